// Heightmap terrain: a bounded read of 513 x 513 samples after the header, and an immediate-mode
// wireframe of one 16-unit quad per sample, heights divided by 10; or, when the game asks, the
// samples as a filled, lit, textured surface drawn from arrays made once per load.
#include "scene/map.h"

#include "orvex/gl.h"

#include <algorithm>
#include <cmath>

#include "core/eng.h"
#include "core/reader.h"
#include "graphics/tex.h"
#include "orvex/shapes.h"
#include "orvex/sys_main.h"

TMAP::TMAP() { Print("Initial"); }

TMAP::~TMAP() {
    if (Reg.MAP == this) Reg.MAP = nullptr;
}

void TMAP::Print(const std::string& Text) { LogLine("MAP     : ", Text); }

bool TMAP::Load(const char* FileName) {
    const std::string name = FileName ? FileName : "";
    // A fresh block each time; the heights in use change only when the whole block was read.
    std::vector<uint8_t> block(SampleCount);
    TFileStream file(name.c_str());
    TReader in(file);
    if (!in.Skip(HeaderSize) || !in.Read(block.data(), SampleCount)) {
        Print("Error Loading \"" + name + "\"");
        return false;
    }
    Heights = std::move(block);
    SurfaceIndexes.clear();
    return true;
}

uint8_t TMAP::Height(int32_t A, int32_t B) const {
    if (Heights.empty()) return 0;
    A = std::clamp(A, 0, Side - 1);
    B = std::clamp(B, 0, Side - 1);
    return Heights[static_cast<size_t>(B) * Side + static_cast<size_t>(A)];
}

void TMAP::Draw() {
    if (!Ready("IMAP::Draw")) return;
    // Nothing loaded, nothing to draw.
    if (Heights.empty()) return;
    if (Style == MAP_TEXTURED) {
        DrawSurface();
        return;
    }
    glColor3f(0, 1, 0);
    // The two halves of a crossed quad face opposite ways: with back faces culled (the engine's
    // default) half of every quad's lines would go. Culling is put back as it was.
    const bool culling = glIsEnabled(GL_CULL_FACE);
    if (culling) glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glBegin(GL_QUADS);
    const auto y = [this](int32_t a, int32_t b) { return static_cast<float>(Height(a, b) / 10.0); };
    for (int32_t a = 0; a < Side; ++a) {
        const float x1 = static_cast<float>(a), x2 = static_cast<float>(a + 16);
        for (int32_t b = 0; b < Side; ++b) {
            const float z1 = static_cast<float>(b), z2 = static_cast<float>(b + 16);
            // In this order each quad is a crossed shape in line mode: two sides and both diagonals.
            glVertex3f(x1, y(a, b), z1);
            glVertex3f(x1, y(a, b + 1), z2);
            glVertex3f(x2, y(a + 1, b), z1);
            glVertex3f(x2, y(a + 1, b + 1), z2);
        }
    }
    glEnd();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (culling) glEnable(GL_CULL_FACE);
}

void TMAP::DrawSurface() {
    if (SurfaceIndexes.empty()) {
        const size_t count = size_t(Side) * Side;
        SurfaceVertices.resize(count * 3);
        SurfaceNormals.resize(count * 3);
        SurfaceTex.resize(count * 2);
        const auto y = [this](int32_t a, int32_t b) { return static_cast<float>(Height(a, b) / 10.0); };
        for (int32_t b = 0; b < Side; ++b)
            for (int32_t a = 0; a < Side; ++a) {
                const size_t k = size_t(b) * Side + size_t(a);
                const float sx = (y(std::min(a + 1, Side - 1), b) - y(std::max(a - 1, 0), b)) /
                                 float(std::min(a + 1, Side - 1) - std::max(a - 1, 0));
                const float sz = (y(a, std::min(b + 1, Side - 1)) - y(a, std::max(b - 1, 0))) /
                                 float(std::min(b + 1, Side - 1) - std::max(b - 1, 0));
                const float length = std::sqrt(sx * sx + 1 + sz * sz);
                const float v[3] = {float(a), y(a, b), float(b)},
                            n[3] = {-sx / length, 1 / length, -sz / length};
                std::copy(v, v + 3, SurfaceVertices.begin() + long(k * 3));
                std::copy(n, n + 3, SurfaceNormals.begin() + long(k * 3));
                SurfaceTex[k * 2] = float(a) / Tile;
                SurfaceTex[k * 2 + 1] = float(b) / Tile;
            }
        SurfaceIndexes.reserve(size_t(Side - 1) * (Side - 1) * 6);
        for (uint32_t b = 0; b + 1 < uint32_t(Side); ++b)
            for (uint32_t a = 0; a + 1 < uint32_t(Side); ++a) {
                const uint32_t i = b * Side + a, right = i + 1, below = i + Side, both = below + 1;
                // Counter-clockwise seen from above (+y), so back-face culling keeps the top.
                SurfaceIndexes.insert(SurfaceIndexes.end(), {i, below, both, i, both, right});
            }
    }
    glColor3f(1, 1, 1);
    if (Reg.Tex) Reg.Tex->Enable(Texture, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, SurfaceVertices.data());
    glNormalPointer(GL_FLOAT, 0, SurfaceNormals.data());
    glTexCoordPointer(2, GL_FLOAT, 0, SurfaceTex.data());
    glDrawElements(GL_TRIANGLES, GLsizei(SurfaceIndexes.size()), GL_UNSIGNED_INT, SurfaceIndexes.data());
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    if (Reg.Tex) Reg.Tex->Disable(0);
}

bool MapSetStyle(IMAP* Map, int32_t Style, uint32_t Texture, float Tile) {
    auto* map = dynamic_cast<TMAP*>(Map);
    if (!map || (Style != MAP_WIREFRAME && Style != MAP_TEXTURED) || !std::isfinite(Tile) || !(Tile > 0))
        return false;
    if (Tile != map->Tile) map->SurfaceIndexes.clear();
    map->Style = Style;
    map->Texture = Texture;
    map->Tile = Tile;
    return true;
}
