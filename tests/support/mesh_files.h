// Mesh (.mxs) and scene (.mxss) files written byte by byte for the mesh tests and benchmarks,
// with every header field settable so that damaged and hostile files can be made as easily.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "orvex/types.h"

namespace mesh_files {

using Face = std::array<int32_t, 3>;

/// The blocks a mesh file holds: the colour block unless Kind is 2 or 3, the material block when
/// it is, normals only for NormalMode 1 or 11, texture blocks only for Kind 3. Counts in the
/// header come from the arrays unless overridden.
struct Mesh {
    uint8_t Version = 47;
    uint8_t NormalMode = 0;
    int32_t Kind = 1;
    float Color[3] = {0.25f, 0.5f, 0.75f};
    float Material[10] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.5f};
    std::vector<TVec3> Vertices;
    std::vector<Face> Faces;
    std::vector<TVec3> Normals; ///< three per face
    std::vector<TVec2> TexVerts;
    std::vector<Face> TexFaces;
    std::optional<int32_t> VertexCount = std::nullopt;
    std::optional<int32_t> FaceCount = std::nullopt;
    std::optional<int32_t> TexVertexCount = std::nullopt;
    std::optional<int32_t> TexFaceCount = std::nullopt;
};

inline void Put(std::string& out, const void* data, size_t bytes) {
    out.append(static_cast<const char*>(data), bytes);
}
inline void Put32(std::string& out, int32_t value) { Put(out, &value, 4); }

inline std::string MeshFile(const Mesh& m) {
    std::string out;
    out += static_cast<char>(m.Version);
    out += static_cast<char>(m.NormalMode);
    out += std::string(2, '\x7E');
    Put32(out, m.Kind);
    Put32(out, m.VertexCount.value_or(static_cast<int32_t>(m.Vertices.size())));
    Put32(out, m.FaceCount.value_or(static_cast<int32_t>(m.Faces.size())));
    Put32(out, m.TexVertexCount.value_or(static_cast<int32_t>(m.TexVerts.size())));
    Put32(out, m.TexFaceCount.value_or(static_cast<int32_t>(m.TexFaces.size())));
    if (m.Kind == 2 || m.Kind == 3)
        Put(out, m.Material, sizeof(m.Material));
    else
        Put(out, m.Color, sizeof(m.Color));
    Put(out, m.Vertices.data(), m.Vertices.size() * 12);
    Put(out, m.Faces.data(), m.Faces.size() * 12);
    if (m.NormalMode == 1 || m.NormalMode == 11) Put(out, m.Normals.data(), m.Normals.size() * 12);
    if (m.Kind == 3) {
        Put(out, m.TexVerts.data(), m.TexVerts.size() * 8);
        Put(out, m.TexFaces.data(), m.TexFaces.size() * 12);
    }
    return out;
}

/// A unit cube of 12 triangles on 24 vertices (four per side), with per-corner normals and one
/// texture vertex per vertex: the shape of the game's simple models.
inline Mesh Cube(int32_t Kind = 3, uint8_t NormalMode = 1) {
    Mesh m;
    m.Kind = Kind;
    m.NormalMode = NormalMode;
    const TVec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int side = 0; side < 6; ++side) {
        const TVec3 n = normals[side];
        // Two axes across the side, so the four corners are n + ±u ± v.
        const TVec3 u = n.x != 0 ? TVec3{0, 1, 0} : TVec3{1, 0, 0};
        const TVec3 v = {n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x};
        const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
        const int32_t base = static_cast<int32_t>(m.Vertices.size());
        for (int c = 0; c < 4; ++c) {
            m.Vertices.push_back({0.5f * (n.x + su[c] * u.x + sv[c] * v.x),
                                  0.5f * (n.y + su[c] * u.y + sv[c] * v.y),
                                  0.5f * (n.z + su[c] * u.z + sv[c] * v.z)});
            m.TexVerts.push_back({c == 1 || c == 2 ? 1.0f : 0.0f, c >= 2 ? 1.0f : 0.0f});
        }
        for (const Face& f : {Face{base, base + 1, base + 2}, Face{base, base + 2, base + 3}}) {
            m.Faces.push_back(f);
            m.TexFaces.push_back(f);
            for (int k = 0; k < 3; ++k)
                m.Normals.push_back(n);
        }
    }
    return m;
}

/// The cube with every corner its own vertex, as the game's meshes are made: the per-corner
/// normals and texture coordinates read by vertex index are each corner's own.
inline Mesh UnsharedCube(int32_t Kind = 3) {
    const Mesh cube = Cube(Kind, 1);
    Mesh m = cube;
    m.Vertices.clear();
    m.TexVerts.clear();
    m.Faces.clear();
    m.TexFaces.clear();
    for (size_t f = 0; f < cube.Faces.size(); ++f) {
        for (size_t k = 0; k < 3; ++k) {
            m.Vertices.push_back(cube.Vertices[size_t(cube.Faces[f][k])]);
            m.TexVerts.push_back(cube.TexVerts[size_t(cube.TexFaces[f][k])]);
        }
        const int32_t b = int32_t(f * 3);
        m.Faces.push_back({b, b + 1, b + 2});
        m.TexFaces.push_back({b, b + 1, b + 2});
    }
    return m;
}

/// A cube on its eight corners, each shared by the three sides that meet there. A side's corners
/// carry its flat normal, so each vertex is named with three normals, and the texture faces name
/// four texture vertices, not the vertex indexes.
inline Mesh SharedCube(int32_t Kind = 3) {
    Mesh m;
    m.Kind = Kind;
    m.NormalMode = 1;
    for (int32_t i = 0; i < 8; ++i)
        m.Vertices.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    m.TexVerts = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int32_t axis = 0; axis < 3; ++axis)
        for (int32_t side = 0; side < 2; ++side) {
            const int32_t u = 1 << ((axis + 1) % 3), v = 1 << ((axis + 2) % 3), base = side << axis;
            const int32_t corners[4] = {base, base | u, base | u | v, base | v};
            float normal[3] = {0, 0, 0};
            normal[axis] = side ? 1.0f : -1.0f;
            for (const Face& t : {Face{0, 1, 2}, Face{0, 2, 3}}) {
                // Wound counter-clockwise seen from outside: u, v and the outward axis are
                // right-handed on the far side only.
                const Face corner = side ? t : Face{t[0], t[2], t[1]};
                m.Faces.push_back({corners[corner[0]], corners[corner[1]], corners[corner[2]]});
                m.TexFaces.push_back(corner);
                for (int k = 0; k < 3; ++k)
                    m.Normals.push_back({normal[0], normal[1], normal[2]});
            }
        }
    return m;
}

/// A gently waved grid of Columns by Rows squares (two triangles each) over -1..1 in the file's x-y
/// plane, a flat colour and one upward normal per corner: a large mesh for the benchmarks.
inline Mesh Grid(int32_t Columns, int32_t Rows) {
    Mesh m;
    m.Kind = 1;
    m.NormalMode = 1;
    for (int32_t r = 0; r <= Rows; ++r)
        for (int32_t c = 0; c <= Columns; ++c) {
            const float x = -1 + 2.0f * float(c) / float(Columns), y = -1 + 2.0f * float(r) / float(Rows);
            m.Vertices.push_back({x, y, 0.05f * float((c + r) % 7) / 7.0f});
        }
    for (int32_t r = 0; r < Rows; ++r)
        for (int32_t c = 0; c < Columns; ++c) {
            const int32_t a = r * (Columns + 1) + c, b = a + 1, d = a + Columns + 1, e = d + 1;
            m.Faces.push_back({a, b, e});
            m.Faces.push_back({a, e, d});
        }
    m.Normals.assign(m.Faces.size() * 3, TVec3{0, 0, 1});
    return m;
}

/// One scene entry; the length bytes come from the names unless overridden.
struct SceneEntry {
    uint8_t HasTexture = 0;
    std::string MeshName;
    std::string TextureName;
    std::optional<uint8_t> MeshLength = std::nullopt;
    std::optional<uint8_t> TextureLength = std::nullopt;
};

inline std::string SceneFile(const std::vector<SceneEntry>& Entries, char Marker = '-',
                             std::optional<int32_t> Count = std::nullopt) {
    std::string out;
    out += Marker;
    out += "\x01\x02\x03";
    Put32(out, Count.value_or(static_cast<int32_t>(Entries.size())));
    for (const SceneEntry& e : Entries) {
        std::string entry(131, '\0');
        entry[0] = static_cast<char>(e.HasTexture);
        entry[1] = static_cast<char>(e.MeshLength.value_or(static_cast<uint8_t>(e.MeshName.size())));
        entry.replace(2, std::min<size_t>(e.MeshName.size(), 64), e.MeshName.substr(0, 64));
        entry[66] = static_cast<char>(e.TextureLength.value_or(static_cast<uint8_t>(e.TextureName.size())));
        entry.replace(67, std::min<size_t>(e.TextureName.size(), 64), e.TextureName.substr(0, 64));
        out += entry;
    }
    return out;
}

} // namespace mesh_files
