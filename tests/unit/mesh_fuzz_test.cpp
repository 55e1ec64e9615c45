// Damaged mesh and scene files: every truncation, random bit flips and hostile counts and indexes
// from a fixed-seed generator. Each case must load whole or be refused, never crash or read outside
// an array; meant for the AddressSanitizer/UBSan build. Headless platform, no GL context.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "scene/ase.h"
#include "core/eng.h"
#include "mesh_files.h"
#include "mesh_unit.h"
#include "orvex/orvex.h"
#include "test_support.h"
#include "graphics/vbo.h"

using namespace testing_support;
using mesh_files::Cube;
using mesh_files::MeshFile;

namespace {

// Truncating a file that holds data makes some file systems flush it first; a fresh file is cheap.
void Rewrite(const std::string& name, const std::string& bytes) {
    std::filesystem::remove(name);
    WriteFile(name, bytes);
}

class MeshFuzzTest : public testing::Test {
protected:
    void SetUp() override {
        UseHeadlessPlatform();
        OrvexStartup();
        // Drawing and loading run on the headless platform, where no context can be made.
        StandInForTheWindow();
        // Thousands of refusal lines: keep them off the disk's sync path.
        Log->SetFlush(false);
        ase = static_cast<TASE*>(ASE.Get());
        vbo = static_cast<TVBO*>(VBO.Get());
    }
    void TearDown() override { OrvexShutdown(); }

    /// Loads Bytes as a mesh file; checks that the new slot holds a whole mesh (arrays matching counts) and
    /// draws it (without a context the draw calls go nowhere, but every array access happens).
    /// Returns whether it loaded.
    bool LoadCase(const std::string& bytes, bool calcNormals) {
        Rewrite("case.mxs", bytes);
        const size_t before = ase->Meshes.size();
        const int32_t result = ASE->LoadMesh("case.mxs", calcNormals);
        if (!(ase->Meshes.size() == before + 1)) {
            ADD_FAILURE() << "every opened file takes a slot";
            return false;
        }
        const int32_t index = static_cast<int32_t>(before);
        const TMesh& m = *ase->Meshes[size_t(index)];
        const bool loaded = m.VertexCount > 0 && m.FaceCount > 0;
        EXPECT_EQ(result, loaded ? index : 0);
        // A refused file leaves every count 0 and every array empty, so this holds for it too.
        ExpectConsistent(m);
        if (loaded) ExpectUnit(m);
        ASE->RenderMesh(index, false);
        ASE->RenderMesh(index, true);
        return loaded;
    }

    void ExpectConsistent(const TMesh& m) {
        ASSERT_EQ(m.Vertices.size(), size_t(m.VertexCount));
        ASSERT_EQ(m.Faces.size(), size_t(m.FaceCount));
        EXPECT_TRUE(m.Normals.empty() || m.Normals.size() == m.Faces.size() * 3);
        for (const auto& face : m.Faces)
            for (int32_t i : face)
                ASSERT_TRUE(i >= 0 && i < m.VertexCount) << i;
        if (m.HasTexture) {
            ASSERT_EQ(m.TexVerts.size(), size_t(m.TexVertexCount));
            ASSERT_EQ(m.TexFaces.size(), size_t(m.TexFaceCount));
            ASSERT_GE(m.TexFaceCount, m.FaceCount);
            for (const auto& face : m.TexFaces)
                for (int32_t i : face)
                    ASSERT_TRUE(i >= 0 && i < m.TexVertexCount) << i;
        } else {
            EXPECT_TRUE(m.TexVerts.empty() && m.TexFaces.empty());
        }
    }

    void ExpectUnit(const TMesh& m) {
        const TVBOunit* unit = vbo->Unit(m.VBOUnit);
        ASSERT_NE(unit, nullptr);
        ExpectUnitDrawsEveryCorner(m, *unit);
    }

    TempDir dir;
    TASE* ase = nullptr;
    TVBO* vbo = nullptr;
};

std::vector<std::string> BaseFiles() {
    std::vector<std::string> files;
    for (auto [kind, mode] : {std::pair{3, 1}, {2, 11}, {1, 0}, {0, 10}, {3, 10}}) {
        mesh_files::Mesh m = Cube(kind, static_cast<uint8_t>(mode));
        files.push_back(MeshFile(m));
    }
    return files;
}

TEST_F(MeshFuzzTest, EveryTruncationIsRefused) {
    int cases = 0;
    for (const std::string& file : BaseFiles()) {
        ASSERT_TRUE(LoadCase(file, false));
        for (size_t length = 0; length < file.size(); ++length, ++cases)
            ASSERT_FALSE(LoadCase(file.substr(0, length), length % 2 == 0)) << "length " << length;
    }
    EXPECT_GT(cases, 3900);
}

TEST_F(MeshFuzzTest, BitFlipsAndHostileValuesLoadOrAreRefused) {
    const std::vector<std::string> bases = BaseFiles();
    const int32_t hostile[] = {-1, INT32_MIN, INT32_MAX,  0,          1,   23,
                               24, 25,        0x10000000, 0x0AAAAAAA, -24, 65536};
    std::mt19937 random(20240611);
    auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    int loaded = 0, refused = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string bytes = bases[below(bases.size())];
        switch (below(3)) {
        case 0: // a few bit flips, half of them in the header where the counts are
            for (size_t n = 1 + below(4); n > 0; --n) {
                const size_t at = below(2) ? below(24) : below(bytes.size());
                bytes[at] = static_cast<char>(bytes[at] ^ (1 << below(8)));
            }
            break;
        case 1: { // a hostile value in a count field
            const int32_t value = hostile[below(std::size(hostile))];
            std::memcpy(&bytes[8 + 4 * below(4)], &value, 4);
            break;
        }
        default: { // a hostile value anywhere after the header: indexes, sizes, floats
            const int32_t value = hostile[below(std::size(hostile))];
            std::memcpy(&bytes[24 + 4 * below((bytes.size() - 24) / 4)], &value, 4);
            break;
        }
        }
        if (LoadCase(bytes, below(2) == 0))
            ++loaded;
        else
            ++refused;
        if (HasFatalFailure()) return;
    }
    // Both outcomes must really occur, or the cases test nothing.
    EXPECT_GT(loaded, 200);
    EXPECT_GT(refused, 200);
}

TEST_F(MeshFuzzTest, DamagedScenesLoadOrAreRefused) {
    WriteFile("a.mxs", MeshFile(Cube(3, 1)));
    WriteFile("b.mxs", MeshFile(Cube(1, 0)));
    const std::string scene =
        mesh_files::SceneFile({{0, "a.mxs", "t.bmp"}, {0, "b.mxs", ""}, {0, "a.mxs", ""}});
    std::mt19937 random(7);
    auto below = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
    std::vector<std::string> cases;
    for (size_t length = 0; length < scene.size(); ++length)
        cases.push_back(scene.substr(0, length));
    for (int i = 0; i < 600; ++i) {
        std::string bytes = scene;
        for (size_t n = 1 + below(3); n > 0; --n) {
            const size_t at = below(2) ? below(8) : below(bytes.size());
            bytes[at] = static_cast<char>(bytes[at] ^ (1 << below(8)));
        }
        cases.push_back(bytes);
    }
    int loaded = 0;
    for (const std::string& bytes : cases) {
        Rewrite("case.mxss", bytes);
        const int32_t index = ASE->LoadScene("case.mxss");
        ASSERT_EQ(size_t(index), ase->Scenes.size() - 1);
        const TScn& s = ase->Scenes.back();
        ASSERT_EQ(s.Items.size(), size_t(s.Count));
        if (!s.Loaded) {
            EXPECT_EQ(s.Count, 0);
            continue;
        }
        ++loaded;
        for (const TScnItem& item : s.Items)
            ASSERT_TRUE(item.Mesh >= 0 && size_t(item.Mesh) < ase->Meshes.size());
    }
    EXPECT_GT(cases.size(), 1000u);
    EXPECT_GT(loaded, 100);
}

} // namespace
