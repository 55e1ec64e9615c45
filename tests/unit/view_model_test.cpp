// The model viewer's reading of .mxs and .mxss files: the triangle count and the bounds in the
// frame the renderer draws in, names resolved as the engine's loaders resolve them, and every
// damaged or hostile file refused with its reason, including each cut of a whole file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "mesh_files.h"
#include "test_support.h"
#include "view_model.h"

using namespace mesh_files;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

// Three triangles over four vertices; in the drawn frame (x, z, -y) they span (0, -1, -2) to
// (4, 6, 5).
Mesh Wedge() {
    Mesh m;
    m.Kind = 2;
    // Turned to (x, z, -y) these become (1, 3, -2), (4, 6, 5), (0, -1, 0) and (2, 2, -2). The y of
    // -5 gives the largest drawn depth, 5, so a reader that negated the bounds without swapping
    // minimum and maximum would fail.
    m.Vertices = {{1, 2, 3}, {4, -5, 6}, {0, 0, -1}, {2, 2, 2}};
    m.Faces = {{0, 1, 2}, {1, 2, 3}, {3, 0, 1}};
    return m;
}

// Compares in the drawn frame: a failure on axis 1 concerns the file's z, and one on axis 2 its
// negated y. The checks are not fatal, so one call reports every axis that differs.
void ExpectBounds(const TModelInfo& Info, std::array<float, 3> Min, std::array<float, 3> Max) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(Info.Min[k], Min[size_t(k)]) << "axis " << k;
        EXPECT_FLOAT_EQ(Info.Max[k], Max[size_t(k)]) << "axis " << k;
    }
}

TEST(ViewModelTest, AMeshGivesItsTrianglesAndItsBoundsAsTheRendererTurnsThem) {
    TempDir dir;
    WriteFile("wedge.mxs", MeshFile(Wedge()));
    TModelInfo info;
    std::string why;
    ASSERT_TRUE(ReadModelInfo("wedge.mxs", info, why)) << why;
    EXPECT_EQ(info.Triangles, 3);
    ExpectBounds(info, {0, -1, -2}, {4, 6, 5});
    // Fatal, because Parts[0] is read next. A mesh opened by itself is listed as its own single
    // part.
    ASSERT_EQ(info.Parts.size(), 1u);
    EXPECT_EQ(info.Parts[0].Mesh, "wedge.mxs");
    EXPECT_FALSE(info.Textured);
}

TEST(ViewModelTest, ASceneAddsItsMeshesUpAndNamesTheirFilesAsTheEngineFindsThem) {
    TempDir dir;
    std::filesystem::create_directory("parts");
    WriteFile("parts/wedge.mxs", MeshFile(Wedge()));
    // The unit cube, moved so that it reaches past the wedge on one side.
    Mesh cube = Cube();
    // Drawing leaves x in place, so the shift shows up directly: the cube's largest x goes from
    // 0.5 to 10.5, past the wedge's 4. The other bounds still come from the wedge.
    for (TVec3& v : cube.Vertices)
        v.x += 10;
    // The skin.bmp named by the scene below is not written: the reader reports a texture's name
    // without needing its file.
    WriteFile("parts/cube.mxs", MeshFile(cube));
    // Folders after "\" and names in any case, as the engine's file layer takes them.
    WriteFile("both.mxss",
              SceneFile({{0, "PARTS\\Wedge.MXS", ""}, {1, "parts\\cube.mxs", "parts\\skin.bmp"}}));
    TModelInfo info;
    std::string why;
    ASSERT_TRUE(ReadModelInfo("both.mxss", info, why)) << why;
    EXPECT_EQ(info.Triangles, 3 + 12);
    ExpectBounds(info, {0, -1, -2}, {10.5f, 6, 5});
    ASSERT_EQ(info.Parts.size(), 2u);
    // The separator is turned to "/", but the letters stay as the scene spells them, although the
    // file on disk is parts/wedge.mxs.
    EXPECT_EQ(info.Parts[0].Mesh, "PARTS/Wedge.MXS");
    EXPECT_EQ(info.Parts[0].Texture, "");
    EXPECT_EQ(info.Parts[1].Texture, "parts/skin.bmp");
    // One textured entry out of two is enough to set the flag for the whole scene.
    EXPECT_TRUE(info.Textured);
}

TEST(ViewModelTest, DamagedAndHostileFilesAreRefusedWithTheirReason) {
    // Applies one change to a sound cube before it is written out, so the refusal in each row can
    // be put down to that change.
    auto mesh = [](auto Change) {
        Mesh m = Cube();
        Change(m);
        return MeshFile(m);
    };
    // Says is a part of the expected reason, not the whole text, so the wording around it may
    // change.
    struct Case {
        const char* Name;
        std::string File; ///< written as model.mxs, or model.mxss when it starts with '-'
        const char* Says;
    };
    // Several rows sit just past a limit: 11 texture faces for 12 faces, or a name of 65
    // characters where 64 are allowed. With three 4-byte floats to a vertex, 1 << 30 vertices take
    // 3 * 2^32 bytes, which is 0 in 32-bit arithmetic, so that row also catches a size check that
    // wraps.
    const Case cases[] = {
        {"empty file", "", "shorter than its header"},
        {"wrong version", mesh([](Mesh& m) { m.Version = 46; }), "wrong version"},
        {"negative vertex count", mesh([](Mesh& m) { m.VertexCount = -1; }), "negative count"},
        {"negative texture face count", mesh([](Mesh& m) { m.TexFaceCount = -5; }), "negative count"},
        {"vertex count past the end", mesh([](Mesh& m) { m.VertexCount = 1 << 30; }), "past the end"},
        {"face count past the end", mesh([](Mesh& m) { m.Kind = 1, m.FaceCount = 0x7FFFFFFF; }),
         "past the end"},
        {"fewer texture faces", mesh([](Mesh& m) { m.TexFaceCount = 11; }), "fewer texture faces"},
        {"face index too large", mesh([](Mesh& m) { m.Faces[5][1] = 24; }), "outside the vertex list"},
        {"negative face index", mesh([](Mesh& m) { m.Faces[0][0] = -1; }), "outside the vertex list"},
        {"texture index too large", mesh([](Mesh& m) { m.TexFaces[11][2] = 1000; }), "texture face index"},
        {"position not a number",
         mesh([](Mesh& m) { m.Vertices[3].y = std::numeric_limits<float>::quiet_NaN(); }), "not finite"},
        {"infinite position",
         mesh([](Mesh& m) { m.Vertices[0].z = -std::numeric_limits<float>::infinity(); }), "not finite"},
        {"no faces", mesh([](Mesh& m) { m.Faces.clear(), m.TexFaces.clear(), m.Normals.clear(); }),
         "no vertices or no faces"},
        {"scene of the wrong kind", SceneFile({{0, "cube.mxs", ""}}, '+'), "wrong version"},
        {"scene with a negative count", SceneFile({{0, "cube.mxs", ""}}, '-', -1), "negative count"},
        {"scene count past the end", SceneFile({{0, "cube.mxs", ""}}, '-', 40000000), "past the end"},
        {"scene name over 64", SceneFile({{0, "cube.mxs", "", 65}}), "longer than 64"},
        {"scene texture name over 64", SceneFile({{1, "cube.mxs", "t.bmp", std::nullopt, 200}}),
         "longer than 64"},
        {"scene naming no mesh", SceneFile({{0, "cube.bmp", ""}}), "names no .mxs"},
        {"scene naming a missing mesh", SceneFile({{0, "lost.mxs", ""}}), "cannot read"},
        {"scene without meshes", SceneFile({}), "no meshes"},
        {"scene naming a mesh above its folder", SceneFile({{0, "parts/../../cube.mxs", ""}}),
         "leaves the scene's folder"},
        {"scene naming an absolute mesh", SceneFile({{0, "/tmp/cube.mxs", ""}}), "leaves the scene's folder"},
        {"scene naming an absolute texture", SceneFile({{1, "cube.mxs", "/etc/passwd"}}),
         "leaves the scene's folder in entry 0"},
        {"scene naming a texture on a drive", SceneFile({{1, "cube.mxs", "C:\\t.bmp"}}),
         "leaves the scene's folder"},
        {"scene naming a damaged mesh", SceneFile({{0, "short.mxs", ""}}), "not a mesh the engine loads"},
    };
    TempDir dir;
    WriteFile("cube.mxs", MeshFile(Cube()));
    // A mesh that exists but is cut short, so its row gets another reason than lost.mxs, which is
    // left unwritten.
    WriteFile("short.mxs", MeshFile(Cube()).substr(0, 100));
    for (const Case& c : cases) {
        const std::string name = !c.File.empty() && c.File[0] == '-' ? "model.mxss" : "model.mxs";
        WriteFile(name, c.File);
        TModelInfo info;
        std::string why;
        // Not fatal, so one wrongly accepted file does not hide the rows after it.
        EXPECT_FALSE(ReadModelInfo(name, info, why)) << c.Name;
        EXPECT_NE(why.find(c.Says), std::string::npos) << c.Name << ": " << why;
    }
}

TEST(ViewModelTest, EveryCutOfAWholeMeshOrSceneIsRefused) {
    TempDir dir;
    // Every block present: material, normals, texture coordinates and texture faces.
    Mesh wedge = Wedge();
    wedge.Kind = 3;
    wedge.NormalMode = 1;
    // Nine normals are three for each of the three faces.
    wedge.Normals.assign(9, TVec3{0, 0, 1});
    wedge.TexVerts = {{0, 0}, {1, 0}, {0, 1}};
    // One texture face for each face, as fewer would be refused, with indices inside the three
    // texture vertices.
    wedge.TexFaces = {{0, 1, 2}, {0, 1, 2}, {2, 1, 0}};
    const std::string mesh = MeshFile(wedge),
                      scene = SceneFile({{1, "cube.mxs", "t.bmp"}, {0, "cube.mxs", ""}});
    // Both scene entries name this file, so a cut scene cannot be refused merely because its mesh
    // is missing.
    WriteFile("cube.mxs", mesh);
    for (const auto& [name, whole] : {std::pair{"cut.mxs", mesh}, std::pair{"cut.mxss", scene}}) {
        // Runs from the empty file to one byte short of the whole.
        for (size_t length = 0; length < whole.size(); ++length) {
            WriteFile(name, whole.substr(0, length));
            TModelInfo info;
            std::string why;
            EXPECT_FALSE(ReadModelInfo(name, info, why)) << name << " cut at " << length;
        }
        // The whole file must load, or the refusals above would prove nothing about the cuts. The
        // scene loads although t.bmp does not exist.
        WriteFile(name, whole);
        TModelInfo info;
        std::string why;
        EXPECT_TRUE(ReadModelInfo(name, info, why)) << name << ": " << why;
    }
}

TEST(ViewModelTest, OtherNamesAreNoModelOfTheEngine) {
    TempDir dir;
    // The content is a sound mesh, so only the name can be the cause of the refusal.
    WriteFile("cube.obj", MeshFile(Cube()));
    TModelInfo info;
    std::string why;
    EXPECT_FALSE(ReadModelInfo("cube.obj", info, why));
    EXPECT_NE(why.find("neither a .mxs mesh nor a .mxss scene"), std::string::npos) << why;
    // This name has an accepted ending, so it gets past the name check and fails at reading. The
    // reason must now be the new one, though why still held the text of the first call.
    EXPECT_FALSE(ReadModelInfo("missing.mxs", info, why));
    EXPECT_NE(why.find("cannot read"), std::string::npos) << why;
}

} // namespace
