// The check that a mesh's vertex-buffer unit draws what the immediate path draws: for every corner,
// the position, normal and texture coordinate its index names in the unit are the corner's own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "graphics/vbo.h"
#include "scene/ase.h"

namespace testing_support {

/// For a unit kept in memory (client arrays, as on the headless platform).
inline void ExpectUnitDrawsEveryCorner(const TMesh& Mesh, const TVBOunit& Unit) {
    ASSERT_TRUE(Unit.Compiled);
    ASSERT_FALSE(Unit.Faulty);
    ASSERT_FALSE(Unit.IndexData.empty()) << "the unit is kept in memory";
    ASSERT_EQ(Unit.IndexCount, Mesh.FaceCount * 3);
    ASSERT_GE(Unit.VertexCount, Mesh.VertexCount);
    ASSERT_LE(Unit.VertexCount, int64_t(Mesh.VertexCount) + int64_t(Mesh.FaceCount) * 3);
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
}

} // namespace testing_support
