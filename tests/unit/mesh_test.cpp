// The mesh reader and the mesh manager on the headless platform: every material kind and normal
// mode, refused files, load results and log lines, flat normals, the units built for meshes, and
// scenes. Files are written by the tests; no GL context is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "scene/ase.h"
#include "core/eng.h"
#include "core/pool.h"
#include "mesh_files.h"
#include "mesh_unit.h"
#include "orvex/orvex.h"
#include "orvex/scene.h"
#include "test_support.h"
#include "graphics/vbo.h"

using namespace testing_support;
using mesh_files::Cube;
using mesh_files::Face;
using mesh_files::MeshFile;
using mesh_files::SceneEntry;
using mesh_files::SceneFile;

namespace {

const std::string WrongMeshVersion = "\xD4\xE0\xE9\xEB \xEC\xEE\xE4\xE5\xEB\xE8 (\"";
const std::string WrongSceneVersion = "\xD4\xE0\xE9\xEB \xF1\xF6\xE5\xED\xFB (\"";
const std::string VersionTail = "\") \xED\xE5\xF1\xEE\xEE\xF2\xE2\xE5\xF6\xF2\xE2\xF3\xFE\xF9\xE5\xE9 "
                                "\xE2\xE5\xF0\xF1\xE8\xE8";

class MeshTest : public testing::Test {
protected:
    void SetUp() override {
        platform = UseHeadlessPlatform();
        OrvexStartup();
        StandInForTheWindow();
        ase = static_cast<TASE*>(ASE.Get());
        vbo = static_cast<TVBO*>(VBO.Get());
    }
    void TearDown() override { OrvexShutdown(); }

    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : ReadLogLines(dir.Path() + "/XLOG.txt"))
            lines.push_back(Unstamped(line));
        return lines;
    }
    bool Logged(const std::string& line) const {
        auto lines = LogLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    /// Decodes a file straight through ReadMesh into a new slot; returns the slot.
    int32_t Read(const std::string& name, bool* result = nullptr) {
        TFileHandle file = FileOpen(name.c_str(), false);
        EXPECT_TRUE(FileValid(file)) << name;
        int32_t index = ase->NewMesh();
        ase->Meshes[index]->Used = true;
        bool ok = ase->ReadMesh(name, file, index);
        if (result) *result = ok;
        FileClose(file);
        return index;
    }
    const TMesh& MeshAt(int32_t index) const { return *ase->Meshes.at(index); }

    TempDir dir;
    os::HeadlessPlatform* platform = nullptr;
    TASE* ase = nullptr;
    TVBO* vbo = nullptr;
};

template <typename A> void ExpectVec3s(const A& actual, const std::vector<TVec3>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_EQ(actual[i].x, expected[i].x) << i;
        EXPECT_EQ(actual[i].y, expected[i].y) << i;
        EXPECT_EQ(actual[i].z, expected[i].z) << i;
    }
}

void ExpectEmpty(const TMesh& m) {
    EXPECT_EQ(m.VertexCount, 0);
    EXPECT_EQ(m.FaceCount, 0);
    EXPECT_EQ(m.TexVertexCount, 0);
    EXPECT_EQ(m.TexFaceCount, 0);
    EXPECT_TRUE(m.Vertices.empty() && m.Faces.empty() && m.Normals.empty() && m.TexVerts.empty() &&
                m.TexFaces.empty());
    EXPECT_FALSE(m.HasColor || m.HasMaterial || m.HasTexture);
}

// A cube whose every value is distinct, so a block read at the wrong offset shows.
mesh_files::Mesh DistinctCube(int32_t kind, uint8_t normalMode) {
    mesh_files::Mesh m = Cube(kind, normalMode);
    for (size_t i = 0; i < m.Vertices.size(); ++i)
        m.Vertices[i].x += 0.001f * float(i);
    for (size_t i = 0; i < m.Normals.size(); ++i)
        m.Normals[i].z += 0.01f * float(i);
    for (size_t i = 0; i < m.TexVerts.size(); ++i)
        m.TexVerts[i].y += 2.0f + float(i);
    return m;
}

TEST_F(MeshTest, DecodesEveryMaterialKindAndNormalMode) {
    struct Case {
        int32_t kind;
        uint8_t normalMode;
        bool hasColor, hasMaterial, hasTexture;
    };
    const Case cases[] = {
        {0, 1, false, false, false},  // the colour block is still there and kept
        {1, 11, true, false, false},  //
        {2, 0, false, true, false},   //
        {3, 1, false, false, true},   // material block kept, only HasTexture set
        {3, 10, false, false, true},  // no normal block: the texture blocks follow the faces
        {7, 11, false, false, false}, // unknown kinds read a colour block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + ", normal mode " + std::to_string(c.normalMode));
        const mesh_files::Mesh file = DistinctCube(c.kind, c.normalMode);
        WriteFile("m.mxs", MeshFile(file));
        bool ok = false;
        const TMesh& m = MeshAt(Read("m.mxs", &ok));
        ASSERT_TRUE(ok);
        EXPECT_EQ(m.HasColor, c.hasColor);
        EXPECT_EQ(m.HasMaterial, c.hasMaterial);
        EXPECT_EQ(m.HasTexture, c.hasTexture);
        EXPECT_EQ(m.VertexCount, 24);
        EXPECT_EQ(m.FaceCount, 12);
        // The texture counts are stored for every kind, whether used or not.
        EXPECT_EQ(m.TexVertexCount, 24);
        EXPECT_EQ(m.TexFaceCount, 12);
        if (c.kind == 2 || c.kind == 3) {
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(m.Ambient[i], file.Material[i]);
                EXPECT_EQ(m.Diffuse[i], file.Material[3 + i]);
                EXPECT_EQ(m.Specular[i], file.Material[6 + i]);
                EXPECT_EQ(m.Color[i], 0.0f);
            }
            EXPECT_EQ(m.Shininess, file.Material[9]);
        } else {
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(m.Color[i], file.Color[i]);
        }
        ExpectVec3s(m.Vertices, file.Vertices);
        EXPECT_TRUE(std::ranges::equal(m.Faces, file.Faces));
        ExpectVec3s(m.Normals, c.normalMode == 10 || c.normalMode == 0 ? std::vector<TVec3>{} : file.Normals);
        if (c.hasTexture) {
            ASSERT_EQ(m.TexVerts.size(), file.TexVerts.size());
            for (size_t i = 0; i < m.TexVerts.size(); ++i)
                EXPECT_EQ(m.TexVerts[i].y, file.TexVerts[i].y);
            EXPECT_TRUE(std::ranges::equal(m.TexFaces, file.TexFaces));
        } else {
            EXPECT_TRUE(m.TexVerts.empty() && m.TexFaces.empty());
        }
    }
}

TEST_F(MeshTest, WrongVersionLogsInCodePage1251AndKeepsTheSlot) {
    mesh_files::Mesh file = Cube(1, 1);
    file.Version = 46;
    WriteFile("old.mxs", MeshFile(file));
    WriteFile("good.mxs", MeshFile(Cube(1, 1)));

    EXPECT_EQ(ASE->LoadMesh("old.mxs", false), 0);
    EXPECT_EQ(LogLines().back(), "Scene   : " + WrongMeshVersion + "old.mxs" + VersionTail);
    ASSERT_EQ(ase->Meshes.size(), 1u);
    EXPECT_TRUE(MeshAt(0).Used);
    ExpectEmpty(MeshAt(0));
    // The failed load still took slot 0.
    EXPECT_EQ(ASE->LoadMesh("good.mxs", false), 1);
}

TEST_F(MeshTest, TryLoadMeshAndMeshValidTellTheFirstMeshFromAFailure) {
    WriteFile("good.mxs", MeshFile(Cube(1, 1)));
    WriteFile("empty.mxs", MeshFile(mesh_files::Mesh{}));
    mesh_files::Mesh old = Cube(1, 1);
    old.Version = 46;
    WriteFile("old.mxs", MeshFile(old));
    struct Case {
        const char* File;
        int32_t Tried; ///< what TryLoadMesh returns
    };
    // In order: the first mesh is 0; after it, every failure would also be 0 from LoadMesh.
    const Case cases[] = {{"good.mxs", 0},      {"missing.mxs", -1}, {"empty.mxs", -1}, {"old.mxs", -1},
                          {"good.mxs.bak", -1}, {"good.mxs", 3},     {nullptr, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File ? c.File : "null");
        const int32_t mesh = TryLoadMesh(ASE.Get(), c.File, false);
        EXPECT_EQ(mesh, c.Tried);
        EXPECT_EQ(MeshValid(ASE.Get(), mesh), c.Tried >= 0);
    }
    // The slots of the damaged files hold no mesh; indexes outside the table none either.
    EXPECT_EQ(ase->Meshes.size(), 4u);
    EXPECT_FALSE(MeshValid(ASE.Get(), 1));
    EXPECT_FALSE(MeshValid(ASE.Get(), 2));
    EXPECT_FALSE(MeshValid(ASE.Get(), 4));
    EXPECT_FALSE(MeshValid(ASE.Get(), INT32_MIN));
    EXPECT_FALSE(MeshValid(nullptr, 0));
    EXPECT_EQ(TryLoadMesh(nullptr, "good.mxs", false), -1);
    // LoadMesh itself keeps its results.
    EXPECT_EQ(ASE->LoadMesh("missing.mxs", false), 0);
}

TEST_F(MeshTest, LoadMeshResultsAndMessages) {
    WriteFile("Model.MXS", MeshFile(Cube(1, 1)));
    WriteFile("model.mxs.bak", MeshFile(Cube(1, 1)));
    WriteFile("model", MeshFile(Cube(1, 1)));
    WriteFile("empty.mxs", MeshFile(mesh_files::Mesh{}));
    std::filesystem::create_directories("Data/Mesh/box");
    WriteFile("Data/Mesh/box/box.mxs", MeshFile(Cube(3, 1)));

    EXPECT_EQ(ASE->LoadMesh("Model.MXS", false), 0);
    EXPECT_EQ(ASE->LoadMesh("model.mxs.bak", false), 0);
    EXPECT_EQ(ASE->LoadMesh("model", false), 0);
    EXPECT_EQ(ASE->LoadMesh("missing.mxs", false), 0);
    // An empty mesh opens and reads fine but counts as a failure that still takes a slot.
    EXPECT_EQ(ASE->LoadMesh("empty.mxs", false), 0);
    EXPECT_EQ(ASE->LoadMesh("Data\\Mesh\\box\\box.mxs", false), 2);
    EXPECT_EQ(ASE->LoadMesh("Model.MXS", false), 3);
    EXPECT_EQ(ase->Meshes.size(), 4u);

    for (const char* line :
         {"Scene   : Load  SID: 0\tModel.MXS", "Scene   : Wrong File \"model.mxs.bak\"",
          "Scene   : Wrong File \"model\"", "Scene   : Error Loading\"missing.mxs\" file not found",
          "Scene   : Load  SID: 2\tData\\Mesh\\box\\box.mxs", "Scene   : Load  SID: 3\tModel.MXS"})
        EXPECT_TRUE(Logged(line)) << line;
    EXPECT_EQ(MeshAt(1).VBOUnit, 0) << "an empty mesh gets no unit";
    EXPECT_EQ(MeshAt(2).VBOUnit, 1);
}

TEST_F(MeshTest, DamagedFilesAreRefusedWithAReason) {
    using Mutation = std::function<void(mesh_files::Mesh&, std::string&)>;
    struct Case {
        const char* name;
        Mutation mutate;
        std::string reason; ///< empty: the file loads
    };
    auto cut = [](size_t length) {
        return [length](mesh_files::Mesh&, std::string& b) { b.resize(length); };
    };
    auto rewrite = [](auto change) {
        return [change](mesh_files::Mesh& m, std::string& b) {
            change(m);
            b = MeshFile(m);
        };
    };
    const std::string past = "blocks reach past the end of the file";
    const std::vector<Case> cases = {
        {"header cut", cut(23), "shorter than its header"},
        {"material block cut", cut(24 + 39), past},
        {"one byte missing", [](mesh_files::Mesh&, std::string& b) { b.pop_back(); }, past},
        {"negative vertex count", rewrite([](mesh_files::Mesh& m) { m.VertexCount = -1; }), "negative count"},
        {"negative face count", rewrite([](mesh_files::Mesh& m) { m.FaceCount = INT32_MIN; }),
         "negative count"},
        {"negative texture count", rewrite([](mesh_files::Mesh& m) { m.TexVertexCount = -3; }),
         "negative count"},
        {"huge face count", rewrite([](mesh_files::Mesh& m) {
             m.Kind = 1;
             m.FaceCount = INT32_MAX;
         }),
         past},
        {"huge vertex count", rewrite([](mesh_files::Mesh& m) { m.VertexCount = 0x10000000; }), past},
        {"huge texture face count", rewrite([](mesh_files::Mesh& m) { m.TexFaceCount = INT32_MAX / 12; }),
         past},
        {"face index at the vertex count", rewrite([](mesh_files::Mesh& m) { m.Faces[5][1] = 24; }),
         "face index outside the vertex list"},
        {"negative face index", rewrite([](mesh_files::Mesh& m) { m.Faces[11][2] = -1; }),
         "face index outside the vertex list"},
        {"texture face index at the count", rewrite([](mesh_files::Mesh& m) { m.TexFaces[0][0] = 24; }),
         "texture face index outside the texture vertex list"},
        {"fewer texture faces than faces", rewrite([](mesh_files::Mesh& m) { m.TexFaces.pop_back(); }),
         "fewer texture faces than faces"},
        {"more texture faces than faces", rewrite([](mesh_files::Mesh& m) {
             m.TexFaces.push_back({0, 1, 2});
         }),
         ""},
        {"trailing bytes", [](mesh_files::Mesh&, std::string& b) { b += "tail"; }, ""},
        {"texture counts of an untextured kind are not used", rewrite([](mesh_files::Mesh& m) {
             m.Kind = 2;
             m.TexVertexCount = -7;
             m.TexFaceCount = INT32_MAX;
         }),
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mesh_files::Mesh file = Cube(3, 1);
        std::string bytes = MeshFile(file);
        c.mutate(file, bytes);
        WriteFile("d.mxs", bytes);
        bool ok = false;
        const TMesh& m = MeshAt(Read("d.mxs", &ok));
        EXPECT_EQ(ok, c.reason.empty());
        if (c.reason.empty()) {
            EXPECT_EQ(m.FaceCount, 12);
            continue;
        }
        ExpectEmpty(m);
        EXPECT_EQ(LogLines().back(), "Scene   : Damaged mesh file (\"d.mxs\"): " + c.reason);
        EXPECT_EQ(ASE->LoadMesh("d.mxs", false), 0);
        EXPECT_EQ(LogLines().back(), "Scene   : Damaged mesh file (\"d.mxs\"): " + c.reason)
            << "no unit built";
    }
}

TEST_F(MeshTest, ComputedNormalsAreFlatAndZeroForDegenerateTriangles) {
    mesh_files::Mesh file;
    file.NormalMode = 1;
    file.Vertices = {{0, 0, 0},  {1, 0, 0},  {0, 1, 0}, {0, 0, 0},
                     {0, 0, 30}, {0, 40, 0}, {2, 2, 2}, {4, 4, 4}};
    file.Faces = {{0, 1, 2}, {3, 4, 5}, {0, 6, 7}, {6, 6, 1}};
    file.Normals.assign(12, TVec3{9, 9, 9});
    WriteFile("n.mxs", MeshFile(file));
    const int32_t index = ASE->LoadMesh("n.mxs", true);
    const TMesh& m = MeshAt(index);
    // (A - B) x (B - C): counter-clockwise in the xy plane faces +z; the second triangle lies in
    // the yz plane, the last two have no area.
    const std::vector<TVec3> expected = {{0, 0, 1}, {-1, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    ASSERT_EQ(m.Normals.size(), 12u);
    for (size_t f = 0; f < 4; ++f)
        for (size_t k = 0; k < 3; ++k) {
            const TVec3& n = m.Normals[f * 3 + k];
            EXPECT_NEAR(n.x, expected[f].x, 1e-6) << f;
            EXPECT_NEAR(n.y, expected[f].y, 1e-6) << f;
            EXPECT_NEAR(n.z, expected[f].z, 1e-6) << f;
        }

    // Without the flag, the file's normals stay.
    const TMesh& kept = MeshAt(ASE->LoadMesh("n.mxs", false));
    EXPECT_EQ(kept.Normals[0].x, 9.0f);
}

// Computed normals are exactly what normalising each triangle's normalised cross product once
// more with the vector object gives, to the bit: for triangles of every size and shape (the
// loader takes that second normalisation without long double arithmetic where it can).
TEST_F(MeshTest, ComputedNormalsMatchTheVectorObjectToTheBit) {
    std::mt19937 random(18);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> exponent(-28, 28);
    mesh_files::Mesh file;
    for (int32_t f = 0; f < 20000; ++f) {
        // Scales from 2^-28 to 2^28 (the squares of the cross product stay floats), some triangles
        // flattened along one axis.
        const float scale = std::ldexp(1.0f, exponent(random));
        for (int k = 0; k < 3; ++k) {
            TVec3 v = {unit(random) * scale, unit(random) * scale, unit(random) * scale};
            if (f % 5 == 0) v.z *= 1e-4f;
            file.Vertices.push_back(v);
        }
        file.Faces.push_back({3 * f, 3 * f + 1, 3 * f + 2});
    }
    WriteFile("r.mxs", MeshFile(file));
    const TMesh& m = MeshAt(ASE->LoadMesh("r.mxs", true));
    ASSERT_EQ(m.Normals.size(), file.Faces.size() * 3);
    size_t rescaled = 0;
    for (size_t f = 0; f < file.Faces.size(); ++f) {
        const TVec3& a = file.Vertices[3 * f];
        const TVec3& b = file.Vertices[3 * f + 1];
        const TVec3& c = file.Vertices[3 * f + 2];
        const TVec3 d = {a.x - b.x, a.y - b.y, a.z - b.z};
        const TVec3 e = {b.x - c.x, b.y - c.y, b.z - c.z};
        const TVec3 n = {d.y * e.z - d.z * e.y, d.z * e.x - d.x * e.z, d.x * e.y - d.y * e.x};
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        ASSERT_TRUE(length > 0.0f && std::isfinite(length)) << f;
        const TVec3 once = {n.x / length, n.y / length, n.z / length};
        const TVec3 expected = Vec->Normalize(once);
        if (std::memcmp(&expected, &once, sizeof(once)) != 0) ++rescaled;
        for (size_t k = 0; k < 3; ++k)
            ASSERT_EQ(std::memcmp(&m.Normals[f * 3 + k], &expected, sizeof(expected)), 0)
                << "face " << f << " corner " << k;
    }
    // The second normalisation changes a fair share of them, so skipping it would show.
    EXPECT_GT(rescaled, file.Faces.size() / 10);
}

// Every corner of the unit is drawn with its own normal and texture coordinate, as the immediate
// path draws it, and corners alike in position, normal and texture coordinate (bit for bit) share
// one vertex, in the order the faces first name them; a vertex no corner names is not in the unit.
TEST_F(MeshTest, EveryLoadedMeshGetsAUnitOfItsDistinctCorners) {
    struct Case {
        const char* name;
        mesh_files::Mesh file;
        std::string list;
    };
    // Texture vertices shared by the corners of a side, each corner still its vertex's.
    mesh_files::Mesh sharedTexture = Cube(3, 1);
    sharedTexture.TexVerts.resize(4);
    for (Face& f : sharedTexture.TexFaces)
        for (int32_t& i : f)
            i %= 4;
    // Vertices no corner names, past the corners' own.
    mesh_files::Mesh unused = mesh_files::UnsharedCube(3);
    unused.Vertices.insert(unused.Vertices.end(), 4, TVec3{9, 9, 9});
    // One texture coordinate a bit apart, at a corner the triangle before shares: that corner
    // takes a vertex of its own.
    mesh_files::Mesh apart = mesh_files::UnsharedCube(3);
    apart.TexVerts[33].x = std::nextafter(apart.TexVerts[33].x, 2.0f);
    // Flat faces each alone with its normal: no corner of one can be another's. Then a face whose
    // two corners are alike, two faces alike in normal that share a side's edge, the same two with
    // their normals apart by the sign of a zero, and with one texture coordinate a bit apart.
    mesh_files::Mesh alone = mesh_files::UnsharedCube(3);
    for (size_t c = 0; c < alone.Normals.size(); ++c)
        alone.Normals[c].z += 0.001f * float(c / 3 + 1);
    mesh_files::Mesh degenerate = alone;
    degenerate.Faces[0][2] = degenerate.Faces[0][1];
    degenerate.TexFaces[0][2] = degenerate.TexFaces[0][1];
    mesh_files::Mesh pair = alone;
    for (size_t c = 3; c < 6; ++c)
        pair.Normals[c] = pair.Normals[0];
    mesh_files::Mesh signs = pair;
    ASSERT_EQ(signs.Normals[0].y, 0.0f);
    for (size_t c = 3; c < 6; ++c)
        signs.Normals[c].y = -0.0f;
    mesh_files::Mesh pairApart = pair;
    const int32_t shared = pairApart.TexFaces[1][0];
    pairApart.TexVerts[size_t(shared)].y = std::nextafter(pairApart.TexVerts[size_t(shared)].y, 9.0f);
    // A normal for every corner on the cube's eight vertices: more distinct corners than the table
    // sized from the vertices holds, each named again after the table has grown.
    mesh_files::Mesh perCorner = Cube(1, 1);
    for (size_t c = 0; c < perCorner.Normals.size(); ++c)
        perCorner.Normals[c].x += 0.001f * float(c + 1);
    perCorner.Faces.insert(perCorner.Faces.end(), perCorner.Faces.begin(), perCorner.Faces.end());
    perCorner.Normals.insert(perCorner.Normals.end(), perCorner.Normals.begin(), perCorner.Normals.end());
    const std::vector<Case> cases = {
        {"a vertex per corner", mesh_files::UnsharedCube(3), "( 0: 36 1: 24 2: 24 4: 24 )"},
        {"unused vertices after the corners'", unused, "( 0: 36 1: 24 2: 24 4: 24 )"},
        {"one texture coordinate a bit apart", apart, "( 0: 36 1: 25 2: 25 4: 25 )"},
        {"four vertices per side", Cube(3, 1), "( 0: 36 1: 24 2: 24 4: 24 )"},
        {"untextured, no normals: the cube's eight corners", Cube(1, 0), "( 0: 36 1: 8 )"},
        // Without normals, corners of two sides meet where their texture coordinates agree too.
        {"textured, no normals", Cube(3, 0), "( 0: 36 1: 20 4: 20 )"},
        {"shared texture vertices", sharedTexture, "( 0: 36 1: 24 2: 24 4: 24 )"},
        {"eight vertices, each on three sides", mesh_files::SharedCube(3), "( 0: 36 1: 24 2: 24 4: 24 )"},
        {"a grid on shared vertices", mesh_files::Grid(10, 10), "( 0: 600 1: 121 2: 121 )"},
        {"flat faces each alone with its normal", alone, "( 0: 36 1: 36 2: 36 4: 36 )"},
        {"a face alone with its normal, two of its corners alike", degenerate, "( 0: 36 1: 35 2: 35 4: 35 )"},
        {"two faces alike in normal among faces alone", pair, "( 0: 36 1: 34 2: 34 4: 34 )"},
        {"the two with normals apart by the sign of a zero", signs, "( 0: 36 1: 36 2: 36 4: 36 )"},
        {"the two with a texture coordinate a bit apart", pairApart, "( 0: 36 1: 35 2: 35 4: 35 )"},
        {"a normal for every corner on eight vertices, twice", perCorner, "( 0: 72 1: 36 2: 36 )"},
    };
    // Three units first, so the first case compiles unit 3.
    for (int i = 0; i < 3; ++i) {
        const int32_t index = 0;
        VBO->AddData(0, 1, &index);
        VBO->AddData(1, 1, &Cube().Vertices[0]);
        ASSERT_EQ(VBO->Compile(), i);
    }
    int32_t unit = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("u.mxs", MeshFile(c.file));
        const TMesh& m = MeshAt(ASE->LoadMesh("u.mxs", false));
        EXPECT_EQ(m.VBOUnit, unit);
        const TVBOunit* u = vbo->Unit(unit);
        ASSERT_NE(u, nullptr);
        EXPECT_TRUE(Logged("VBuffer : Compile #" + std::to_string(unit) + "\t" + c.list))
            << "unit of " << u->VertexCount << " vertices";
        ExpectUnitDrawsEveryCorner(m, *u);
        // Kept in memory (no buffer objects here), the unit draws the mesh's merged lists where they
        // lie, and the mesh keeps all of its own.
        EXPECT_EQ(u->KindPtr[1], reinterpret_cast<uintptr_t>(m.UnitLists.Positions.data()));
        EXPECT_FALSE(m.DrawListsReleased);
        EXPECT_EQ(m.Normals.size(), c.file.NormalMode == 1 ? c.file.Normals.size() : 0);
        // The first corner's vertex comes first.
        const auto* positions = reinterpret_cast<const TVec3*>(u->KindPtr[1]);
        EXPECT_EQ(std::memcmp(&positions[0], &c.file.Vertices[size_t(c.file.Faces[0][0])], 12), 0);
        ++unit;
    }
}

TEST_F(MeshTest, VertexBufferLoadMesh) {
    WriteFile("cube.mxs", MeshFile(Cube(3, 1)));
    mesh_files::Mesh old = Cube(3, 1);
    old.Version = 1;
    WriteFile("old.mxs", MeshFile(old));
    const int32_t index = 0;
    VBO->AddData(0, 1, &index);
    VBO->AddData(1, 1, &Cube().Vertices[0]);
    ASSERT_EQ(VBO->Compile(), 0);

    EXPECT_EQ(VBO->LoadMesh("missing.mxs"), 0);
    EXPECT_EQ(LogLines().back(), "VBuffer : Error Loading\"missing.mxs\" file not found");
    EXPECT_EQ(VBO->LoadMesh("old.mxs"), 0);
    EXPECT_EQ(LogLines().back(), "Scene   : " + WrongMeshVersion + "old.mxs" + VersionTail);
    // There is no extension test on this path.
    WriteFile("cube.bin", MeshFile(Cube(3, 1)));
    EXPECT_EQ(VBO->LoadMesh("cube.bin"), 1);
    EXPECT_EQ(VBO->LoadMesh("cube.mxs"), 2);
    EXPECT_EQ(LogLines().back(), "VBuffer : Load  SID: 2\tcube.mxs");
    // The meshes stay in the mesh manager's table, the failed one included.
    ASSERT_EQ(ase->Meshes.size(), 3u);
    EXPECT_EQ(MeshAt(2).VBOUnit, 2);
    EXPECT_EQ(MeshAt(2).FaceCount, 12);
}

class SceneTest : public MeshTest {};

TEST_F(SceneTest, LoadsMeshesBesideTheSceneWithFlatNormals) {
    std::filesystem::create_directories("Data/Scenes/parts");
    mesh_files::Mesh part = Cube(1, 1);
    part.Normals.assign(36, TVec3{5, 5, 5});
    WriteFile("Data/Scenes/parts/a.mxs", MeshFile(part));
    WriteFile("Data/Scenes/b.MXS", MeshFile(Cube(2, 0)));
    // An entry without a texture may hold anything in its texture-name field.
    SceneEntry garbage{0, "b.MXS", std::string(64, '\xFF')};
    garbage.TextureLength = 200;
    WriteFile("Data/Scenes/level.mxss",
              SceneFile({{0, "parts\\a.mxs", ""}, {0, "parts/a.mxs", ""}, garbage}, '-'));

    EXPECT_EQ(ASE->LoadScene("Data\\Scenes\\level.mxss"), 0);
    EXPECT_EQ(ASE->LoadScene("Data/Scenes/level.MXSS"), 1);
    ASSERT_EQ(ase->Scenes.size(), 2u);
    const TScn& scene = ase->Scenes[1];
    EXPECT_TRUE(scene.Loaded);
    ASSERT_EQ(scene.Count, 3);
    ASSERT_EQ(scene.Items.size(), 3u);
    EXPECT_EQ(scene.Items[0].Mesh, 3);
    EXPECT_EQ(scene.Items[1].Mesh, 4);
    EXPECT_EQ(scene.Items[2].Mesh, 5);
    for (const TScnItem& item : scene.Items)
        EXPECT_FALSE(item.HasTexture);
    // Stored normals are replaced by one computed normal per triangle, pointing out of the cube.
    const std::vector<TVec3> outward = Cube(1, 1).Normals;
    ASSERT_EQ(MeshAt(3).Normals.size(), outward.size());
    for (size_t i = 0; i < outward.size(); ++i) {
        EXPECT_NEAR(MeshAt(3).Normals[i].x, outward[i].x, 1e-6) << i;
        EXPECT_NEAR(MeshAt(3).Normals[i].y, outward[i].y, 1e-6) << i;
        EXPECT_NEAR(MeshAt(3).Normals[i].z, outward[i].z, 1e-6) << i;
    }
    EXPECT_TRUE(MeshAt(5).HasMaterial);
    EXPECT_TRUE(Logged("Scene   : Load  SID: 0\tData\\Scenes\\parts\\a.mxs"));
    EXPECT_TRUE(Logged("Scene   : Load  SID: 4\tData/Scenes/parts/a.mxs"));
    EXPECT_EQ(LogLines().back(), "Scene   : Load  XID: 1\tData/Scenes/level.MXSS");
}

// A scene's meshes are sized together: their arrays (and their units' indexes) share large-page
// regions, which stay as long as the meshes do and go when the engine shuts down. A mesh loaded
// on its own takes heap blocks.
TEST_F(SceneTest, AScenesArraysShareRegionsThatGoWithItsMeshes) {
    {
        pool::TBatch probe;
        void* block = pool::Take(64);
        if (!block) GTEST_SKIP() << "the memory tools watching this process see heap blocks only";
        pool::Give(block);
    }
    const size_t before = pool::Regions();
    mesh_files::Mesh big = DistinctCube(1, 0);
    // Enough corners for arrays past the prefault size.
    for (int copy = 0; copy < 200; ++copy)
        for (size_t f = 0; f < 12; ++f)
            big.Faces.push_back(big.Faces[f]);
    WriteFile("a.mxs", MeshFile(big));
    WriteFile("s.mxss", SceneFile({{0, "a.mxs", ""}, {0, "a.mxs", ""}}));
    ASSERT_EQ(ASE->LoadMesh("a.mxs", true), 0);
    EXPECT_EQ(pool::Regions(), before);
    ASSERT_EQ(ASE->LoadScene("s.mxss"), 0);
    EXPECT_EQ(pool::Regions(), before + 1);
    for (int32_t mesh : {1, 2}) {
        SCOPED_TRACE(mesh);
        ASSERT_EQ(MeshAt(mesh).Faces.size(), big.Faces.size());
        ExpectVec3s(MeshAt(mesh).Vertices, big.Vertices);
        ExpectVec3s(MeshAt(mesh).Normals, {MeshAt(0).Normals.begin(), MeshAt(0).Normals.end()});
        EXPECT_EQ(std::memcmp(MeshAt(mesh).Faces.data(), MeshAt(0).Faces.data(), big.Faces.size() * 12), 0);
    }
    OrvexShutdown();
    EXPECT_EQ(pool::Regions(), before);
    OrvexStartup();
    StandInForTheWindow();
}

TEST_F(SceneTest, RefusedScenes) {
    WriteFile("a.mxs", MeshFile(Cube(1, 1)));
    SceneEntry longName{0, "a.mxs", ""};
    longName.MeshLength = 65;
    SceneEntry longTexture{1, "a.mxs", "t.bmp"};
    longTexture.TextureLength = 65;
    struct Case {
        const char* name;
        std::string bytes;
        std::string line; ///< after "Scene   : " + the file's name in the messages
    };
    const std::string damaged = "Damaged scene file (\"s.mxss\"): ";
    const std::vector<Case> cases = {
        {"wrong marker", SceneFile({{0, "a.mxs", ""}}, '+'), WrongSceneVersion + "s.mxss" + VersionTail},
        {"header cut", SceneFile({}).substr(0, 7), damaged + "shorter than its header"},
        {"negative count", SceneFile({{0, "a.mxs", ""}}, '-', -1), damaged + "negative count"},
        {"count past the end", SceneFile({{0, "a.mxs", ""}}, '-', 2),
         damaged + "entries reach past the end of the file"},
        {"mesh name of 65", SceneFile({{0, "a.mxs", ""}, longName}),
         damaged + "name longer than 64 characters in entry 1"},
        {"texture name of 65", SceneFile({longTexture}),
         damaged + "name longer than 64 characters in entry 0"},
    };
    int32_t expectedIndex = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("s.mxss", c.bytes);
        EXPECT_EQ(ASE->LoadScene("s.mxss"), expectedIndex);
        ASSERT_EQ(ase->Scenes.size(), size_t(expectedIndex + 1));
        EXPECT_FALSE(ase->Scenes.back().Loaded);
        EXPECT_EQ(ase->Scenes.back().Count, 0);
        EXPECT_EQ(LogLines().back(), "Scene   : " + c.line);
        // Nothing of a refused scene is loaded, also not the entries before the bad one.
        EXPECT_TRUE(ase->Meshes.empty());
        ++expectedIndex;
    }

    EXPECT_EQ(ASE->LoadScene("s.mxs"), 0);
    EXPECT_EQ(LogLines().back(), "Scene   : Wrong File \"s.mxs\"");
    EXPECT_EQ(ASE->LoadScene("none.mxss"), 0);
    EXPECT_EQ(LogLines().back(), "Scene   : Error Loading\"none.mxss\" file not found");
    EXPECT_EQ(ase->Scenes.size(), size_t(expectedIndex));
}

TEST_F(SceneTest, TryLoadSceneAndSceneValidTellTheFirstSceneFromAFailure) {
    WriteFile("a.mxs", MeshFile(Cube(1, 1)));
    WriteFile("empty.mxs", MeshFile(mesh_files::Mesh{}));
    WriteFile("good.mxss", SceneFile({{0, "a.mxs", ""}, {0, "a.mxs", ""}}));
    WriteFile("old.mxss", SceneFile({{0, "a.mxs", ""}}, '+'));
    WriteFile("cut.mxss", SceneFile({{0, "a.mxs", ""}}).substr(0, 100));
    WriteFile("holey.mxss", SceneFile({{0, "a.mxs", ""}, {0, "gone.mxs", ""}}));
    WriteFile("hollow.mxss", SceneFile({{0, "empty.mxs", ""}}));
    WriteFile("none.mxss", SceneFile({}));
    struct Case {
        const char* File;
        int32_t Tried; ///< what TryLoadScene returns
        bool NewSlot;  ///< whether the scene table grows (LoadScene appends a scene)
    };
    // In order: the first scene is 0, which LoadScene also returns for a missing file.
    const Case cases[] = {{"good.mxss", 0, true},    {"missing.mxss", -1, false}, {"good.mxs", -1, false},
                          {"old.mxss", -1, true},    {"cut.mxss", -1, true},      {"holey.mxss", -1, true},
                          {"hollow.mxss", -1, true}, {nullptr, -1, false},        {"none.mxss", 5, true},
                          {"good.mxss", 6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File ? c.File : "null");
        const size_t before = ase->Scenes.size();
        const int32_t scene = TryLoadScene(ASE.Get(), c.File);
        EXPECT_EQ(scene, c.Tried);
        EXPECT_EQ(SceneValid(ASE.Get(), scene), c.Tried >= 0);
        EXPECT_EQ(ase->Scenes.size(), before + (c.NewSlot ? 1 : 0));
        if (c.NewSlot) {
            EXPECT_EQ(SceneValid(ASE.Get(), int32_t(before)), c.Tried >= 0);
        }
    }
    // The scene that lost a mesh still lists it, as LoadScene leaves it: the item's mesh is 0.
    EXPECT_EQ(SceneMesh(ASE.Get(), 3, 1), 0);
    EXPECT_TRUE(Logged("Scene   : Error Loading\"gone.mxs\" file not found"));
    EXPECT_FALSE(SceneValid(ASE.Get(), 7));
    EXPECT_FALSE(SceneValid(ASE.Get(), -1));
    EXPECT_FALSE(SceneValid(ASE.Get(), INT32_MIN));
    EXPECT_FALSE(SceneValid(nullptr, 0));
    EXPECT_EQ(TryLoadScene(nullptr, "good.mxss"), -1);
    // LoadScene itself keeps its results; a scene it reads whole is valid.
    EXPECT_EQ(ASE->LoadScene("missing.mxss"), 0);
    EXPECT_EQ(ASE->LoadScene("good.mxss"), 7);
    EXPECT_TRUE(SceneValid(ASE.Get(), 7));
}

// The normals a mesh file carries are kept when asked, bit for bit; a mesh file without any gets
// the flat ones, as LoadScene gives every mesh.
TEST_F(SceneTest, TryLoadSceneKeepsTheFilesNormalsWhenAsked) {
    mesh_files::Mesh tilted = DistinctCube(1, 1);
    for (TVec3& n : tilted.Normals)
        n = {n.x * 0.6f + 0.1f, n.y * 0.8f, n.z * 0.6f - 0.2f};
    WriteFile("tilted.mxs", MeshFile(tilted));
    WriteFile("bare.mxs", MeshFile(DistinctCube(1, 0)));
    WriteFile("s.mxss", SceneFile({{0, "tilted.mxs", ""}, {0, "bare.mxs", ""}}));
    ASSERT_EQ(ASE->LoadScene("s.mxss"), 0);
    const std::vector<TVec3> flatTilted(MeshAt(0).Normals.begin(), MeshAt(0).Normals.end());
    const std::vector<TVec3> flatBare(MeshAt(1).Normals.begin(), MeshAt(1).Normals.end());
    ASSERT_EQ(flatTilted.size(), 36u);
    ASSERT_EQ(flatBare.size(), 36u);
    EXPECT_EQ(TryLoadScene(ASE.Get(), "s.mxss", {}), 1);
    ExpectVec3s(MeshAt(2).Normals, flatTilted);
    ExpectVec3s(MeshAt(3).Normals, flatBare);
    TSceneOptions keep;
    keep.KeepNormals = true;
    EXPECT_EQ(TryLoadScene(ASE.Get(), "s.mxss", keep), 2);
    ExpectVec3s(MeshAt(4).Normals, tilted.Normals);
    ExpectVec3s(MeshAt(5).Normals, flatBare);
    // The unit draws the kept normals: every corner's own, as the mesh holds them.
    for (const int32_t mesh : {0, 4}) {
        SCOPED_TRACE(mesh);
        const TVBOunit* unit = vbo->Unit(MeshAt(mesh).VBOUnit);
        ASSERT_NE(unit, nullptr);
        ExpectUnitDrawsEveryCorner(MeshAt(mesh), *unit);
    }
    EXPECT_TRUE(SceneValid(ASE.Get(), 2));
}

// Entry names are paths below the scene's folder: one that climbs out of it (past the folder by
// "..", or absolute) is refused before anything is loaded, with the loader's line. A ".." that
// stays inside the folder ("a/../x.mxs") names a file in it and is accepted.
TEST_F(SceneTest, EntriesThatLeaveTheScenesFolderAreRefused) {
    std::filesystem::create_directories("Data/Scenes/sub");
    std::filesystem::create_directories("abs");
    for (const char* mesh :
         {"Data/x.mxs", "x.mxs", "abs/x.mxs", "Data/Scenes/x.mxs", "Data/Scenes/sub/x.mxs"})
        WriteFile(mesh, MeshFile(Cube(1, 1)));
    const std::string absolute = std::filesystem::current_path().string() + "/abs/x.mxs";
    const std::string damaged = "Damaged scene file (\"Data/Scenes/s.mxss\"): ";
    const struct {
        const char* Name;
        SceneEntry Entry;
        bool Accepted;
    } rows[] = {
        {"parent", {0, "../x.mxs", ""}, false},
        {"grandparent", {0, "../../x.mxs", ""}, false},
        {"grandparent with backslashes", {0, "..\\..\\x.mxs", ""}, false},
        {"absolute", {0, absolute, ""}, false},
        {"absolute with a backslash", {0, "\\abs\\x.mxs", ""}, false},
        {"drive letter", {0, "C:x.mxs", ""}, false},
        {"down and out again", {0, "sub/../../x.mxs", ""}, false},
        {"texture in the parent", {1, "x.mxs", "../t.bmp"}, false},
        {"subfolder", {0, "sub/x.mxs", ""}, true},
        {"down and back", {0, "sub/../x.mxs", ""}, true},
        {"down and back with backslashes", {0, "sub\\..\\x.mxs", ""}, true},
    };
    int32_t index = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        ASSERT_LE(row.Entry.MeshName.size(), 64u);
        const size_t meshesBefore = ase->Meshes.size();
        // The bad entry comes second: nothing of the scene may be loaded when it is refused.
        WriteFile("Data/Scenes/s.mxss", SceneFile({{0, "x.mxs", ""}, row.Entry}));
        EXPECT_EQ(ASE->LoadScene("Data/Scenes/s.mxss"), index);
        ASSERT_EQ(ase->Scenes.size(), size_t(index + 1));
        EXPECT_EQ(ase->Scenes.back().Loaded, row.Accepted);
        if (row.Accepted) {
            EXPECT_EQ(LogLines().back(),
                      "Scene   : Load  XID: " + std::to_string(index) + "\tData/Scenes/s.mxss");
            EXPECT_EQ(ase->Meshes.size(), meshesBefore + 2);
            for (size_t i = meshesBefore; i < ase->Meshes.size(); ++i)
                EXPECT_GT(ase->Meshes[i]->FaceCount, 0) << i;
        } else {
            EXPECT_EQ(LogLines().back(),
                      "Scene   : " + damaged + "name leaves the scene's folder in entry 1");
            EXPECT_EQ(ase->Meshes.size(), meshesBefore);
        }
        ++index;
    }
}

} // namespace
