// TMAP: one heightmap of 513 by 513 one-byte samples, read from a file whose first 18 bytes are
// skipped, drawn as a green wireframe grid in the current 3D view, or filled, lit and textured.
#pragma once

#include <string>
#include <vector>

#include "core/com.h"
#include "core/eng.h"
#include "orvex/interfaces.h"

class TMAP : public TInterface<IMAP> {
public:
    TMAP();
    ~TMAP() override;

    void Draw() override;
    bool Load(const char* FileName) override;

    static constexpr int32_t Side = 513;
    static constexpr int32_t SampleCount = Side * Side;
    /// The bytes before the samples (the size of a TGA header), skipped unread.
    static constexpr int32_t HeaderSize = 18;

    /// Sample (A, B): column A along x, row B along z. Past the last column or row the edge
    /// sample repeats, so the grid's far edge stays at the map's own heights. 0 before a load.
    uint8_t Height(int32_t A, int32_t B) const;

    /// Rows of Side samples, row B first at B * Side; empty until a load succeeds.
    std::vector<uint8_t> Heights;

    /// How Draw draws (orvex/shapes.h, MapSetStyle): the wireframe unless the game asks otherwise.
    int32_t Style = 0;
    uint32_t Texture = 0;
    float Tile = 16;
    /// The filled surface's arrays, made from Heights at its first draw after a load or a new tile.
    std::vector<float> SurfaceVertices, SurfaceNormals, SurfaceTex;
    std::vector<uint32_t> SurfaceIndexes;

    /// Draws the filled, textured surface.
    void DrawSurface();

private:
    void Print(const std::string& Text);
    /// The window guard with this subsystem's log tag.
    bool Ready(const char* Call) { return WindowReady("MAP     : ", Call); }
};
