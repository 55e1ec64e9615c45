// What the model viewer needs to know about a mesh (.mxs) or scene (.mxss) before the engine draws
// it: that it is whole, how many triangles it has, and its bounds as the renderer places them.
// Reads through the engine's file streams, so names resolve exactly as the engine's loaders see them,
// and holds a scene's names to the engine's rule (SceneNameStaysInFolder).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// One mesh file of a model, with the texture its scene gives it (empty when none).
struct TModelPart {
    std::string Mesh;
    std::string Texture;
};

struct TModelInfo {
    std::vector<TModelPart> Parts;
    int64_t Triangles = 0;
    /// Bounds in the drawn frame: the renderer turns a file's (x, y, z) to (x, z, -y).
    float Min[3] = {0, 0, 0}, Max[3] = {0, 0, 0};
    bool Textured = false; ///< some part has texture coordinates
};

/// Reads the .mxs or .mxss file Path (by its extension) and every mesh a scene names. False with
/// Why when a file is missing, damaged, holds a position that is not finite, or the model has no
/// triangle at all; nothing is read outside a file.
bool ReadModelInfo(const std::string& Path, TModelInfo& Info, std::string& Why);
