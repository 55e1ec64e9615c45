// The check that a mesh's vertex-buffer unit draws what the immediate path draws: for every corner,
// the position, normal and texture coordinate its index names in the unit are the corner's own, and
// corners alike in all three share one vertex (no two of the unit's vertices are the same).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "graphics/vbo.h"
#include "scene/ase.h"

namespace testing_support {

/// For a unit kept in memory (client arrays, as on the headless platform).
inline void ExpectUnitDrawsEveryCorner(const TMesh& Mesh, const TVBOunit& Unit) {
    ASSERT_TRUE(Unit.Compiled);
    ASSERT_FALSE(Unit.Faulty);
    ASSERT_FALSE(Unit.IndexData.empty()) << "the unit is kept in memory";
    ASSERT_EQ(Unit.IndexCount, Mesh.FaceCount * 3);
    ASSERT_GE(Unit.VertexCount, 3);
    ASSERT_LE(Unit.VertexCount, int64_t(Mesh.FaceCount) * 3);
    ASSERT_EQ(Unit.HasKind[2], !Mesh.Normals.empty());
    ASSERT_EQ(Unit.HasKind[4], Mesh.HasTexture);
    const auto* positions = reinterpret_cast<const TVec3*>(Unit.KindPtr[1]);
    const auto* normals = reinterpret_cast<const TVec3*>(Unit.KindPtr[2]);
    const auto* texture = reinterpret_cast<const TVec2*>(Unit.KindPtr[4]);
    size_t wrong = 0;
    for (size_t c = 0; c < size_t(Unit.IndexCount); ++c) {
        uint32_t i = 0;
        std::memcpy(&i, Unit.IndexData.data() + c * size_t(Unit.IndexSize), size_t(Unit.IndexSize));
        const size_t f = c / 3, k = c % 3;
        wrong += std::memcmp(&positions[i], &Mesh.Vertices[size_t(Mesh.Faces[f][k])], 12) != 0;
        if (Unit.HasKind[2]) wrong += std::memcmp(&normals[i], &Mesh.Normals[c], 12) != 0;
        if (Unit.HasKind[4])
            wrong += std::memcmp(&texture[i], &Mesh.TexVerts[size_t(Mesh.TexFaces[f][k])], 8) != 0;
    }
    EXPECT_EQ(wrong, 0u) << "corners drawn with another corner's position, normal or texture coordinate";
    std::set<std::string> vertices;
    for (size_t v = 0; v < size_t(Unit.VertexCount); ++v) {
        std::string bytes(reinterpret_cast<const char*>(&positions[v]), 12);
        if (Unit.HasKind[2]) bytes.append(reinterpret_cast<const char*>(&normals[v]), 12);
        if (Unit.HasKind[4]) bytes.append(reinterpret_cast<const char*>(&texture[v]), 8);
        vertices.insert(bytes);
    }
    EXPECT_EQ(vertices.size(), size_t(Unit.VertexCount)) << "identical corners kept apart";
}

} // namespace testing_support
