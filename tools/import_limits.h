// The limits of orvex-import: what a model may hold to be converted, and the defaults of the
// limits on the reader's process. Shared by the tool, its reader and the checks of what the
// reader hands back.
#pragma once

#include <cstddef>
#include <cstdint>

/// Limits a model must keep to be converted; a model over any of them is refused.
namespace import_limits {
constexpr uint64_t MaxInputBytes = 256ull << 20;  ///< the model file, and each file it names
constexpr uint64_t MaxNamedBytes = 1024ull << 20; ///< all the files one model reads together
constexpr uint64_t MaxTextureBytes = 64ull << 20; ///< one texture file or embedded picture
constexpr int32_t MaxTextureSide = 8192;          ///< pixels, either side of a texture
constexpr uint64_t MaxTriangles = 4'000'000;      ///< all meshes together, node instances counted
constexpr uint32_t MaxParts = 65536;              ///< scene entries (mesh files), and textures
constexpr uint32_t MaxNodeDepth = 256;            ///< nesting of the node tree
constexpr double MaxCoordinate = 1e9;             ///< any position after scaling, either sign
constexpr uint64_t MaxAllocation = 1ull << 30;    ///< one block of memory asked for while reading
constexpr uint32_t MaxPolygonCorners = 8192;      ///< corners of one face before triangulation
constexpr uint64_t MaxPolygonWork = 250'000'000;  ///< the sum of corners squared over all faces
constexpr size_t MaxNameBytes = 1024;             ///< a mesh name or texture reference
constexpr size_t MaxReferenceBytes = 4096;        ///< a file name the reader asks for

/// Defaults of the limits on the reader's process (options change them).
constexpr uint32_t DefaultTimeSeconds = 20;  ///< CPU seconds; the wall-clock deadline is 3 times it
constexpr uint32_t DefaultMemoryMiB = 1024;  ///< memory the reader may hold
constexpr uint32_t DefaultOutputMiB = 512;   ///< the converted model it hands back
constexpr uint32_t MaxLimitValue = 1u << 20; ///< the most any of those options accepts
} // namespace import_limits
