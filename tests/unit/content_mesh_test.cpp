// The four models, loaded through the mesh manager as the game loads them: kinds, normals and
// texture coordinates present, every model inside its cell (file x 0..1, y -1..0, z 0..1), the
// shapes the level relies on, and every part closed with its normals pointing outward.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "scene/ase.h"
#include "content_support.h"

using namespace content_support;

namespace {

struct TModelFile {
    const char* Path;
    bool Textured;
};

// In the game's loading order, so the indexes come out 0 to 3.
const TModelFile Models[] = {{"Data\\Mesh\\lest\\Plane.mxs", true},
                             {"Data\\Mesh\\kanat\\kanat.mxs", false},
                             {"Data\\Mesh\\sunduk1\\box.mxs", true},
                             {"Data\\Mesh\\chel\\chel.mxs", false}};

struct TBounds {
    float Min[3] = {1e9f, 1e9f, 1e9f}, Max[3] = {-1e9f, -1e9f, -1e9f};
};

TBounds BoundsOf(const TMesh& m) {
    TBounds b;
    for (const TVec3& v : m.Vertices) {
        const float p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k)
            b.Min[k] = std::min(b.Min[k], p[k]), b.Max[k] = std::max(b.Max[k], p[k]);
    }
    return b;
}

struct TPoint {
    double X, Y, Z;
};
TPoint Sub(const TVec3& a, const TVec3& b) {
    return {double(a.x) - b.x, double(a.y) - b.y, double(a.z) - b.z};
}
TPoint Cross(TPoint a, TPoint b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}
double Dot(TPoint a, TPoint b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }

class ContentMeshTest : public ContentEngineTest {
protected:
    void SetUp() override {
        ContentEngineTest::SetUp();
        // The meshes load on the headless platform, where no context can be made.
        testing_support::StandInForTheWindow();
        if (IsSkipped()) return;
        for (int i = 0; i < 4; ++i) {
            Indexes[i] = ASE->LoadMesh(Models[i].Path, false);
            ASSERT_EQ(Indexes[i], i) << Models[i].Path;
        }
    }
    const TMesh& Mesh(int i) const { return *static_cast<TASE*>(ASE.Get())->Meshes.at(size_t(Indexes[i])); }
    int32_t Indexes[4] = {};
};

} // namespace

TEST_F(ContentMeshTest, LoadThroughTheMeshManagerWithNormalsAndTheirMaterialKind) {
    for (int i = 0; i < 4; ++i) {
        const TMesh& m = Mesh(i);
        const std::string path = Models[i].Path;
        EXPECT_GT(m.FaceCount, 0) << path;
        EXPECT_EQ(m.Normals.size(), size_t(m.FaceCount) * 3) << path;
        EXPECT_EQ(m.HasTexture, Models[i].Textured) << path;
        EXPECT_EQ(m.HasMaterial, !Models[i].Textured) << path;
        if (m.HasTexture) {
            EXPECT_EQ(m.TexFaceCount, m.FaceCount) << path;
            // Coordinates inside the image: nothing samples across its wrap.
            for (const TVec2& t : m.TexVerts) {
                EXPECT_GE(t.x, 0.0f) << path;
                EXPECT_LE(t.x, 1.0f) << path;
                EXPECT_GE(t.y, 0.0f) << path;
                EXPECT_LE(t.y, 1.0f) << path;
            }
        }
        // Every corner has its own vertex, in order: the mesh's vertex buffer then reads the
        // per-corner lists in place, with no per-vertex copies made for it.
        for (int f = 0; f < m.FaceCount; ++f)
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(m.Faces[size_t(f)][size_t(k)], 3 * f + k) << path;
                if (m.HasTexture) {
                    ASSERT_EQ(m.TexFaces[size_t(f)][size_t(k)], 3 * f + k) << path;
                }
            }
        EXPECT_EQ(m.VertexCount, 3 * m.FaceCount) << path;
    }
    EXPECT_EQ(LogLinesWith("Error Loading"), std::vector<std::string>{});
    EXPECT_EQ(LogLinesWith("Load  SID: ").size(), 4u);
}

TEST_F(ContentMeshTest, EveryModelStaysInsideItsCell) {
    const float lo[3] = {0, -1, 0}, hi[3] = {1, 0, 1};
    for (int i = 0; i < 4; ++i) {
        TBounds b = BoundsOf(Mesh(i));
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(b.Min[k], lo[k] - 1e-5f) << Models[i].Path << " axis " << k;
            EXPECT_LE(b.Max[k], hi[k] + 1e-5f) << Models[i].Path << " axis " << k;
        }
    }
}

TEST_F(ContentMeshTest, ShapesFitTheirPlaceInTheLevel) {
    TBounds ladder = BoundsOf(Mesh(0)), rope = BoundsOf(Mesh(1)), chest = BoundsOf(Mesh(2)),
            hero = BoundsOf(Mesh(3));
    // Ladders stack into one: the rails run the whole height of the cell.
    EXPECT_NEAR(ladder.Min[2], 0.0f, 1e-5f);
    EXPECT_NEAR(ladder.Max[2], 1.0f, 1e-5f);
    // Ropes join across cells near the top, and hang lower in the middle than at the cell's sides.
    EXPECT_NEAR(rope.Min[0], 0.0f, 1e-5f);
    EXPECT_NEAR(rope.Max[0], 1.0f, 1e-5f);
    EXPECT_GT(rope.Min[2], 0.7f);
    EXPECT_LT(rope.Max[2] - rope.Min[2], 0.25f);
    auto heightNear = [&](float x, bool top) {
        float z = top ? -1.0f : 2.0f;
        for (const TVec3& v : Mesh(1).Vertices)
            if (std::fabs(v.x - x) < 0.08f) z = top ? std::max(z, v.z) : std::min(z, v.z);
        return z;
    };
    for (float x : {0.0f, 0.5f, 1.0f}) {
        // At least 3 pixels across from the fixed camera, about 31 pixels a cell at 1024 by 768.
        EXPECT_GT(heightNear(x, true) - heightNear(x, false), 0.1f) << "thickness at x " << x;
    }
    EXPECT_LT(heightNear(0.5f, true), heightNear(0.0f, true) - 0.03f) << "sag";
    // The chest stands on the floor; the hero stands on it too and is about 0.8 of a cell tall.
    EXPECT_NEAR(chest.Min[2], 0.0f, 1e-5f);
    EXPECT_NEAR(hero.Min[2], 0.0f, 1e-5f);
    EXPECT_NEAR(hero.Max[2], 0.8f, 0.05f);
    EXPECT_NEAR((hero.Min[0] + hero.Max[0]) / 2, 0.5f, 0.02f) << "centred in its column";
}

// What a cell costs to draw: every level draws up to 704 of them each frame.
TEST_F(ContentMeshTest, TriangleBudgetsPerCell) {
    const int32_t budget[4] = {80, 100, 220, 320};
    for (int i = 0; i < 4; ++i)
        EXPECT_LE(Mesh(i).FaceCount, budget[i]) << Models[i].Path;
}

TEST_F(ContentMeshTest, EveryPartIsClosedWithItsNormalsPointingOutward) {
    for (int i = 0; i < 4; ++i) {
        const TMesh& m = Mesh(i);
        const std::string path = Models[i].Path;
        // Corner normals are unit length and on the side the triangle winds toward.
        for (int f = 0; f < m.FaceCount; ++f) {
            const TVec3 &a = m.Vertices[size_t(3 * f)], &b = m.Vertices[size_t(3 * f + 1)],
                        &c = m.Vertices[size_t(3 * f + 2)];
            TPoint wound = Cross(Sub(b, a), Sub(c, a));
            for (int k = 0; k < 3; ++k) {
                const TVec3& n = m.Normals[size_t(3 * f + k)];
                TPoint np{n.x, n.y, n.z};
                ASSERT_NEAR(Dot(np, np), 1.0, 1e-3) << path << " face " << f;
                ASSERT_GT(Dot(np, wound), 0.0) << path << " face " << f << " corner " << k;
            }
        }
        // Parts are the groups of triangles that share vertex positions. Each must be closed
        // (every edge used once in each direction) and, wound counter-clockwise from outside,
        // enclose a positive volume.
        std::map<std::tuple<float, float, float>, int> ids;
        auto id = [&](const TVec3& v) {
            return ids.emplace(std::make_tuple(v.x, v.y, v.z), int(ids.size())).first->second;
        };
        std::vector<int> corner(m.Vertices.size());
        for (size_t v = 0; v < m.Vertices.size(); ++v)
            corner[v] = id(m.Vertices[v]);
        std::vector<int> parent(ids.size());
        std::iota(parent.begin(), parent.end(), 0);
        std::function<int(int)> root = [&](int x) {
            return parent[size_t(x)] == x ? x : parent[size_t(x)] = root(parent[size_t(x)]);
        };
        for (int f = 0; f < m.FaceCount; ++f)
            for (int k = 1; k < 3; ++k)
                parent[size_t(root(corner[size_t(3 * f + k)]))] = root(corner[size_t(3 * f)]);
        std::map<std::pair<int, int>, int> edges;
        std::map<int, double> volume;
        for (int f = 0; f < m.FaceCount; ++f) {
            for (int k = 0; k < 3; ++k) {
                int from = corner[size_t(3 * f + k)], to = corner[size_t(3 * f + (k + 1) % 3)];
                ++edges[{from, to}];
                --edges[{to, from}];
            }
            const TVec3 &a = m.Vertices[size_t(3 * f)], &b = m.Vertices[size_t(3 * f + 1)],
                        &c = m.Vertices[size_t(3 * f + 2)];
            TPoint pa{a.x, a.y, a.z};
            volume[root(corner[size_t(3 * f)])] += Dot(pa, Cross(Sub(b, a), Sub(c, a))) / 6.0;
        }
        for (const auto& [edge, balance] : edges)
            ASSERT_EQ(balance, 0) << path << ": an open edge";
        for (const auto& [part, v] : volume)
            EXPECT_GT(v, 1e-7) << path << ": part " << part << " is inside out";
    }
}
