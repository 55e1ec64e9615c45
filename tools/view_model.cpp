// The bounded reading of the viewer's model files: every count is checked against what is left of
// the file before anything is read, as the engine's own loaders do.
#include "view_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <orvex/scene.h>
#include <orvex/sys_main.h>

namespace {

constexpr uint8_t MeshVersion = 47;
constexpr uint8_t SceneMarker = '-';
// An entry's 131 bytes are a texture flag at 0, the mesh name's length at 1 with its 64
// characters, then the texture name's length at 66 with its 64: 1 + 65 + 65.
constexpr int32_t MeshHeaderSize = 24, SceneHeaderSize = 8, SceneEntrySize = 131;
constexpr uint8_t MaxNameLength = 64;

// Builds the value from its bytes, lowest first, so neither the host's byte order nor the
// alignment of P matters. P must have four readable bytes. FF FF FF FF gives -1, which is why
// callers test their counts for a negative sign.
int32_t Int32At(const uint8_t* P) {
    uint32_t v = uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
    int32_t out;
    std::memcpy(&out, &v, 4);
    return out;
}

// Same byte order as Int32At, with the bits copied unchanged into the float: 00 00 80 3F gives
// 1.0. NaN and infinity come through too, so the caller has to test for them.
float FloatAt(const uint8_t* P) {
    uint32_t v = uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
    float out;
    std::memcpy(&out, &v, 4);
    return out;
}

// The whole file at Path into Bytes; false with Why when it cannot be read.
bool ReadAll(const std::string& Path, std::vector<uint8_t>& Bytes, std::string& Why) {
    TFileStream file(Path.c_str());
    // -1 stands for a stream that did not open, so one test below covers both failures. An empty
    // file succeeds with no bytes and is turned away by the callers' header checks.
    const int32_t size = file.Valid() ? file.Size() : -1;
    if (size >= 0) Bytes.resize(size_t(size));
    if (size < 0 || (size > 0 && file.Read(Bytes.data(), size) != size)) {
        Why = "cannot read \"" + Path + "\"";
        return false;
    }
    return true;
}

// Adds one mesh to Info without resetting it, so that ReadScene can call it once per entry. The
// checks build on each other: header, signs of the counts, total size, indices, positions. After a
// false return Info may already hold part of this mesh's bounds.
bool ReadMesh(const std::string& Path, TModelInfo& Info, std::string& Why) {
    std::vector<uint8_t> bytes;
    if (!ReadAll(Path, bytes, Why)) return false;
    auto damaged = [&](const char* what) {
        Why = "\"" + Path + "\" is not a mesh the engine loads: " + what;
        return false;
    };
    if (bytes.size() < size_t(MeshHeaderSize)) return damaged("shorter than its header");
    if (bytes[0] != MeshVersion) return damaged("wrong version");
    const uint8_t normalMode = bytes[1];
    const int32_t kind = Int32At(&bytes[4]), vertexCount = Int32At(&bytes[8]),
                  faceCount = Int32At(&bytes[12]), texVertexCount = Int32At(&bytes[16]),
                  texFaceCount = Int32At(&bytes[20]);
    const bool normals = normalMode == 1 || normalMode == 11, textured = kind == 3;
    // The texture counts matter only for kind 3; in other kinds those header fields may hold
    // anything.
    if (vertexCount < 0 || faceCount < 0 || (textured && (texVertexCount < 0 || texFaceCount < 0)))
        return damaged("negative count");
    if (textured && texFaceCount < faceCount) return damaged("fewer texture faces than faces");
    const int64_t colourBlock = (kind == 2 || kind == 3) ? 40 : 12;
    // Summed in 64 bits, since a count near the int32 limit times 12 would overflow 32. With kind
    // 2, no normals, 8 vertices and 12 faces this is 24 + 40 + 96 + 144 = 304 bytes. Extra bytes
    // at the end of the file are accepted.
    int64_t needed = MeshHeaderSize + colourBlock + int64_t(vertexCount) * 12 + int64_t(faceCount) * 12;
    if (normals) needed += int64_t(faceCount) * 36;
    if (textured) needed += int64_t(texVertexCount) * 8 + int64_t(texFaceCount) * 12;
    if (needed > int64_t(bytes.size())) return damaged("blocks reach past the end of the file");
    // Past this point at least one vertex and one face exist, so the pointers below start inside
    // the buffer and a mesh that is read always raises Triangles above 0.
    if (vertexCount == 0 || faceCount == 0) return damaged("no vertices or no faces");

    const uint8_t* vertices = &bytes[size_t(MeshHeaderSize + colourBlock)];
    const uint8_t* faces = vertices + size_t(vertexCount) * 12;
    for (int64_t i = 0; i < int64_t(faceCount) * 3; ++i) {
        const int32_t index = Int32At(faces + i * 4);
        if (index < 0 || index >= vertexCount) return damaged("face index outside the vertex list");
    }
    if (textured) {
        // The texture faces come last, behind the vertices, the faces, 36 bytes per face when
        // normals are present, and the texture vertices.
        const uint8_t* texFaces = faces + size_t(faceCount) * 12 + (normals ? size_t(faceCount) * 36 : 0) +
                                  size_t(texVertexCount) * 8;
        for (int64_t i = 0; i < int64_t(texFaceCount) * 3; ++i) {
            const int32_t index = Int32At(texFaces + i * 4);
            if (index < 0 || index >= texVertexCount) return damaged("texture face index outside its list");
        }
    }
    // No triangles so far means no earlier mesh has set the bounds. The first vertex then replaces
    // the zeros in Min and Max; otherwise a model spanning 5 to 7 would be reported as 0 to 7.
    const bool first = Info.Triangles == 0;
    for (int32_t v = 0; v < vertexCount; ++v) {
        const float x = FloatAt(vertices + size_t(v) * 12), y = FloatAt(vertices + size_t(v) * 12 + 4),
                    z = FloatAt(vertices + size_t(v) * 12 + 8);
        // Has to come before the comparisons: std::min and std::max keep their first argument when
        // the second is NaN, so a bad position would pass unnoticed.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
            return damaged("a position is not finite");
        // A file position (1, 2, 3) becomes (1, 3, -2). The sign change swaps low and high on the
        // last axis, so the bounds are taken after the turn.
        const float drawn[3] = {x, z, -y};
        for (int k = 0; k < 3; ++k) {
            if (first && v == 0) {
                Info.Min[k] = Info.Max[k] = drawn[k];
            } else {
                Info.Min[k] = std::min(Info.Min[k], drawn[k]);
                Info.Max[k] = std::max(Info.Max[k], drawn[k]);
            }
        }
    }
    Info.Triangles += faceCount;
    Info.Textured = Info.Textured || textured;
    return true;
}

// A scene entry's name: its length byte and that many characters, with "\" as the folder separator.
std::string EntryName(const uint8_t* Field) {
    // The length byte is taken at its word, so the caller must have held it to MaxNameLength
    // first.
    std::string name(reinterpret_cast<const char*>(Field + 1), Field[0]);
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// Checks the scene's own table, then hands each named mesh to ReadMesh, which gathers triangles
// and bounds into the same Info. The first bad entry ends the reading. A mesh named twice is read
// and counted twice.
bool ReadScene(const std::string& Path, TModelInfo& Info, std::string& Why) {
    std::vector<uint8_t> bytes;
    if (!ReadAll(Path, bytes, Why)) return false;
    auto damaged = [&](const std::string& what) {
        Why = "\"" + Path + "\" is not a scene the engine loads: " + what;
        return false;
    };
    if (bytes.size() < size_t(SceneHeaderSize)) return damaged("shorter than its header");
    if (bytes[0] != SceneMarker) return damaged("wrong version");
    const int32_t count = Int32At(&bytes[4]);
    if (count < 0) return damaged("negative count");
    // Dividing what is left avoids a large product: a 270-byte file leaves 262 bytes, room for 2
    // entries. The subtraction is unsigned and relies on the header check above.
    if (int64_t(count) > int64_t(bytes.size() - SceneHeaderSize) / SceneEntrySize)
        return damaged("entries reach past the end of the file");
    const std::string folder = FilePath(Path);
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* entry = &bytes[size_t(SceneHeaderSize) + size_t(i) * SceneEntrySize];
        const bool hasTexture = entry[0] != 0;
        // Both lengths are tested before EntryName uses them. The texture's length is ignored when
        // the flag is 0, as that field is then never read.
        if (entry[1] > MaxNameLength || (hasTexture && entry[66] > MaxNameLength))
            return damaged("name longer than 64 characters in entry " + std::to_string(i));
        // The engine's rule: names stay inside the scene's folder, or the scene is not loaded.
        const std::string mesh = EntryName(entry + 1), texture = hasTexture ? EntryName(entry + 66) : "";
        if (!SceneNameStaysInFolder(mesh) || !SceneNameStaysInFolder(texture))
            return damaged("name leaves the scene's folder in entry " + std::to_string(i));
        TModelPart part{folder + mesh, hasTexture ? folder + texture : ""};
        // The extension is compared without regard to case. Since only .mxs passes, a scene cannot
        // name another scene.
        if (LowerCase(FileExt(part.Mesh)) != "mxs")
            return damaged("entry " + std::to_string(i) + " names no .mxs file");
        // Why is passed on as ReadMesh set it, so the message names the mesh file and not the
        // scene.
        if (!ReadMesh(part.Mesh, Info, Why)) return false;
        Info.Parts.push_back(std::move(part));
    }
    // Reached with no triangles only when the scene has no entries, because ReadMesh refuses a
    // mesh without faces.
    if (Info.Triangles == 0) return damaged("no meshes");
    return true;
}

} // namespace

// Info is cleared first, so one object can be used for several files. After false only Why is
// meaningful, as Info may hold the parts read before the failure.
bool ReadModelInfo(const std::string& Path, TModelInfo& Info, std::string& Why) {
    Info = TModelInfo();
    const std::string ext = LowerCase(FileExt(Path));
    if (ext == "mxss") return ReadScene(Path, Info, Why);
    if (ext != "mxs") {
        Why = "\"" + Path + "\" is neither a .mxs mesh nor a .mxss scene";
        return false;
    }
    if (!ReadMesh(Path, Info, Why)) return false;
    Info.Parts.push_back({Path, ""});
    return true;
}
