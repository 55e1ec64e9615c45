// Mesh drawing in a real context: both paths draw the mesh's indexed vertex buffer and give the
// image of a draw face by face, with one vertex per corner in the file or vertices shared by corners
// of other normals and texture coordinates, on fixtures and on the game's meshes; the lists only the
// buffer draws are given up once the driver holds it; a scene drawn whole or mesh by mesh; the
// -90/+90 degree turn pair leaves the modelview matrix as it was and stands the file's z axis up,
// the colour and material rules, scenes with textures drawn item by item, and meshes and scenes
// loaded before the window drawn once it exists.
#include <orvex/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "scene/ase.h"
#include "gl_support.h"
#include "mesh_files.h"
#include "picture_files.h"
#include "graphics/tex.h"
#include "graphics/vbo.h"
#include "orvex/collide.h"
#include "orvex/scene.h"

using namespace testing_support;
using mesh_files::Face;

namespace {

constexpr int32_t W = 256, H = 192;

/// A square in the file's x-z plane (upright once drawn), from x0 to x1 and z -0.5 to 0.5.
mesh_files::Mesh Square(int32_t kind, float x0, float x1) {
    mesh_files::Mesh m;
    m.Kind = kind;
    m.Vertices = {{x0, 0, -0.5f}, {x1, 0, -0.5f}, {x1, 0, 0.5f}, {x0, 0, 0.5f}};
    m.Faces = {{0, 1, 2}, {0, 2, 3}};
    m.TexVerts = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    m.TexFaces = m.Faces;
    m.Color[0] = 0, m.Color[1] = 1, m.Color[2] = 0;
    return m;
}

class ASEView : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        ase = static_cast<TASE*>(ASE.Get());
        tex = static_cast<TTex*>(Tex.Get());
    }

    int32_t Load(const std::string& name, const mesh_files::Mesh& m) {
        WriteFile(name, mesh_files::MeshFile(m));
        return ASE->LoadMesh(name.c_str(), false);
    }

    void Perspective() {
        OGL->Set3D(45, 0.1f, 100);
        glLoadIdentity();
        glTranslatef(0, 0, -4);
        glRotatef(30, 1, 1, 0);
    }

    void Flat() {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-1, 1, -1, 1, -10, 10);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
    }

    std::vector<uint8_t> Frame() const {
        std::vector<uint8_t> rgb(size_t(W) * H * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }

    std::vector<uint8_t> Draw(int32_t mesh, bool useVBO) {
        OGL->Clear(true, true, false);
        ASE->RenderMesh(mesh, useVBO);
        return Frame();
    }

    /// Bytes of two frames that differ by more than rounding.
    static size_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        size_t differing = 0;
        for (size_t i = 0; i < a.size(); ++i)
            differing += std::abs(a[i] - b[i]) > 2;
        return differing;
    }

    /// A 2 by 2 texture of red, green, blue and white texels.
    uint32_t Checker() {
        const uint8_t checker[4 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
        return Tex->Create("checker", GL_RGB8, GL_BGR, 2, 2, checker, false, false, 0);
    }

    TASE* ase = nullptr;
    TTex* tex = nullptr;
};

class ASETest : public ASEView {
protected:
    void SetUp() override {
        ASEView::SetUp();
        OpenWindow(W, H);
    }
};

std::string BuildData() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/Data";
}

/// A dome over the file's x-y plane, Cells by Cells quads on shared vertices, each with its own
/// smooth normal: every inner vertex is a corner of six triangles that agree on it.
mesh_files::Mesh Dome(int32_t kind, int32_t Cells) {
    mesh_files::Mesh m = mesh_files::Grid(Cells, Cells);
    m.Kind = kind;
    m.Normals.clear();
    std::vector<TVec3> normals;
    for (TVec3& v : m.Vertices) {
        v.z = 0.6f - 0.3f * (v.x * v.x + v.y * v.y);
        const TVec3 n = {0.6f * v.x, 0.6f * v.y, 1};
        const float l = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        normals.push_back({n.x / l, n.y / l, n.z / l});
        m.TexVerts.push_back({v.x * 2, v.y * 2});
    }
    for (const Face& f : m.Faces)
        for (int32_t i : f)
            m.Normals.push_back(normals[size_t(i)]);
    m.TexFaces = m.Faces;
    return m;
}

/// The same mesh with one vertex (and texture vertex) per corner, as a converter writes it.
mesh_files::Mesh PerCorner(const mesh_files::Mesh& shared) {
    mesh_files::Mesh m = shared;
    m.Vertices.clear(), m.TexVerts.clear(), m.Faces.clear(), m.TexFaces.clear();
    for (size_t f = 0; f < shared.Faces.size(); ++f) {
        for (size_t k = 0; k < 3; ++k) {
            m.Vertices.push_back(shared.Vertices[size_t(shared.Faces[f][k])]);
            m.TexVerts.push_back(shared.TexVerts[size_t(shared.TexFaces[f][k])]);
        }
        const int32_t b = int32_t(f * 3);
        m.Faces.push_back({b, b + 1, b + 2});
        m.TexFaces.push_back({b, b + 1, b + 2});
    }
    return m;
}

// Each mesh drawn by both paths against the same file drawn face by face (a mesh record without a
// unit, read by a manager of its own), lit, in perspective, textured where it is: the same bytes
// but for rounding. Corners alike in position, normal and texture coordinate share a vertex.
TEST_F(ASETest, BothPathsDrawTheIndexedBufferWithThePixelsOfAFaceByFaceDraw) {
    const uint32_t id = Checker();
    struct Case {
        std::string name;
        std::string file;
        int32_t vertices; ///< in the unit; 0: not checked
    };
    std::vector<Case> cases;
    auto add = [&](const std::string& name, const mesh_files::Mesh& m, int32_t vertices) {
        const std::string file = "m" + std::to_string(cases.size()) + ".mxs";
        WriteFile(file, mesh_files::MeshFile(m));
        cases.push_back({name + ", kind " + std::to_string(m.Kind), file, vertices});
    };
    for (int32_t kind : {1, 2, 3}) {
        add("a vertex per corner", mesh_files::UnsharedCube(kind), 24);
        add("four vertices per side", mesh_files::Cube(kind, 1), 24);
        add("eight vertices, each on three sides", mesh_files::SharedCube(kind), 24);
        add("a dome on shared vertices", Dome(kind, 12), 13 * 13);
        add("a dome with a vertex per corner", PerCorner(Dome(kind, 12)), 13 * 13);
    }
    // Positions alike, normals apart by their sign bit alone: not the same corner.
    // The first triangle's corners get a normal of -0 for +0; its side's other triangle shares two
    // of their positions, which now take a vertex each.
    mesh_files::Mesh signs = mesh_files::UnsharedCube(1);
    ASSERT_EQ(signs.Normals[0].y, 0.0f);
    for (size_t c = 0; c < 3; ++c)
        signs.Normals[c].y = -0.0f;
    add("normals apart by the sign of a zero", signs, 24 + 2);
    if (std::filesystem::is_directory(BuildData()))
        for (const char* mesh : {"lest/Plane.mxs", "kanat/kanat.mxs", "sunduk1/box.mxs", "chel/chel.mxs"})
            cases.push_back({mesh, BuildData() + "/Mesh/" + mesh, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t mesh = ASE->LoadMesh(c.file.c_str(), false);
        ASSERT_TRUE(MeshValid(ASE.Get(), mesh));
        const TVBOunit* unit = static_cast<TVBO*>(VBO.Get())->Unit(ase->Meshes.at(size_t(mesh))->VBOUnit);
        ASSERT_NE(unit, nullptr);
        if (c.vertices) {
            EXPECT_EQ(unit->VertexCount, c.vertices);
        }
        const TMeshBuffer buffer = MeshBuffer(ASE.Get(), mesh);
        EXPECT_EQ(buffer.Vertices, unit->VertexCount);
        EXPECT_EQ(buffer.Indexes, ase->Meshes[size_t(mesh)]->FaceCount * 3);

        TASE faces;
        TFileHandle file = FileOpen(c.file.c_str(), false);
        ASSERT_TRUE(FileValid(file));
        faces.NewMesh();
        faces.Meshes[0]->Used = true;
        faces.Meshes[0]->VBOUnit = -1;
        ASSERT_TRUE(faces.ReadMesh(c.file, file, 0));
        FileClose(file);
        const bool textured = faces.Meshes[0]->HasTexture;

        Perspective();
        if (textured)
            Tex->Enable(id, 0);
        else
            Tex->Disable(0);
        OGL->Clear(true, true, false);
        faces.RenderMesh(0, false);
        const std::vector<uint8_t> reference = Frame();
        const auto lit = std::count_if(reference.begin(), reference.end(), [](uint8_t v) { return v > 20; });
        EXPECT_GT(lit, 1000) << "the mesh is on screen";
        EXPECT_EQ(Differing(Draw(mesh, false), reference), 0u);
        EXPECT_EQ(Differing(Draw(mesh, true), reference), 0u);
    }
}

// The driver holds a unit made with the window open at once: the mesh gives up the lists only the
// unit draws, and the unit its copy of the indexes; its positions and faces go too, its bounds made
// first from every vertex of the file (one that no face names among them). The first ray reads
// them back from the buffer objects, for indexes of one, two and four bytes: every face keeps its
// number and its corners' positions. Drawing goes on from the buffer objects; the last corner's
// normal and texture coordinate stay current after the draw, as after a draw face by face.
TEST_F(ASETest, ListsTheDriverHoldsAreGivenUp) {
    struct Case {
        const char* name;
        mesh_files::Mesh file;
        int32_t indexSize;
    };
    const Case cases[] = {{"a dome, byte indexes", Dome(3, 6), 1},
                          {"a grid, two-byte indexes", mesh_files::Grid(200, 200), 2},
                          {"a grid, four-byte indexes", mesh_files::Grid(260, 260), 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mesh_files::Mesh file = c.file;
        // Drawn at (3, 5, 4), beyond every face.
        file.Vertices.push_back({3, -4, 5});
        const int32_t mesh = Load("shape.mxs", file);
        TMesh& m = *ase->Meshes.at(size_t(mesh));
        EXPECT_TRUE(m.DrawListsReleased);
        EXPECT_TRUE(m.Normals.empty() && m.TexVerts.empty() && m.TexFaces.empty());
        EXPECT_TRUE(m.UnitLists.Positions.empty() && m.UnitLists.Normals.empty());
        EXPECT_TRUE(m.ShapeListsReleased);
        EXPECT_TRUE(m.Vertices.empty() && m.Faces.empty());
        const TVBOunit* unit = static_cast<TVBO*>(VBO.Get())->Unit(m.VBOUnit);
        ASSERT_NE(unit, nullptr);
        EXPECT_NE(unit->VertexBuffer, 0u);
        EXPECT_EQ(unit->IndexSize, c.indexSize);
        EXPECT_TRUE(unit->IndexCopy.empty() && unit->IndexData.empty() && unit->VertexData.empty());
        EXPECT_TRUE(MeshBuffer(ASE.Get(), mesh).InDriver);
        TBox box;
        TSphere sphere;
        ASSERT_TRUE(MeshBounds(ASE.Get(), mesh, box, sphere));
        EXPECT_EQ(box.Max.x, 3.0f);
        EXPECT_EQ(box.Max.y, 5.0f);
        EXPECT_EQ(box.Max.z, 4.0f);

        // Straight down onto the face under (0.31, 0.17) in the file's x-y plane.
        const TRay ray = {{0.31f, 3, -0.17f}, {0, -1, 0}};
        THit hit;
        ASSERT_TRUE(RayMesh(ASE.Get(), mesh, ray, hit));
        EXPECT_FALSE(m.ShapeListsReleased);
        ASSERT_EQ(m.Faces.size(), c.file.Faces.size());
        size_t moved = 0;
        for (size_t f = 0; f < m.Faces.size(); ++f)
            for (size_t k = 0; k < 3; ++k)
                moved += std::memcmp(&m.Vertices.at(size_t(m.Faces[f][k])),
                                     &file.Vertices[size_t(file.Faces[f][k])], 12) != 0;
        EXPECT_EQ(moved, 0u) << "corners read back in other places";
        const Face& met = file.Faces.at(size_t(hit.Triangle));
        auto drawn = [&](int32_t v) {
            const TVec3& p = file.Vertices[size_t(v)];
            return TVec3{p.x, p.z, -p.y};
        };
        THit alone;
        ASSERT_TRUE(RayTriangle(ray, drawn(met[0]), drawn(met[1]), drawn(met[2]), alone));
        EXPECT_EQ(alone.Distance, hit.Distance);
    }

    const mesh_files::Mesh file = Dome(3, 6);
    const int32_t mesh = Load("dome.mxs", file);
    for (bool useVBO : {false, true}) {
        SCOPED_TRACE(useVBO ? "unit" : "face-by-face path");
        Perspective();
        glNormal3f(9, 9, 9);
        glTexCoord2f(9, 9);
        const std::vector<uint8_t> frame = Draw(mesh, useVBO);
        EXPECT_GT(std::count_if(frame.begin(), frame.end(), [](uint8_t v) { return v > 20; }), 1500);
        GLfloat normal[4], coord[4];
        glGetFloatv(GL_CURRENT_NORMAL, normal);
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coord);
        const TVec3 n = file.Normals.back();
        const TVec2 t = file.TexVerts[size_t(file.TexFaces.back()[2])];
        EXPECT_EQ(normal[0], n.x);
        EXPECT_EQ(normal[2], n.z);
        EXPECT_EQ(coord[0], t.x);
        EXPECT_EQ(coord[1], t.y);
    }
}

TEST_F(ASETest, TheTurnPairLeavesTheMatrixAndStandsZUp) {
    const int32_t mesh = Load("tri.mxs", [] {
        mesh_files::Mesh m;
        m.Vertices = {{-0.5f, 0, 0.2f}, {0.5f, 0, 0.2f}, {0, 0, 0.9f}};
        m.Faces = {{0, 1, 2}};
        m.Color[0] = m.Color[1] = m.Color[2] = 1;
        return m;
    }());
    for (bool useVBO : {false, true}) {
        SCOPED_TRACE(useVBO ? "unit" : "immediate");
        Flat();
        glTranslatef(0.01f, 0.02f, 0);
        glRotatef(10, 0.3f, 0.5f, 0.1f);
        GLdouble before[16], after[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, before);
        ASE->RenderMesh(mesh, useVBO);
        glGetDoublev(GL_MODELVIEW_MATRIX, after);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(after[i], before[i], 1e-5) << i;

        // File z is up on screen: the triangle lies in the upper half.
        Flat();
        Draw(mesh, useVBO);
        EXPECT_EQ(Pixel(W / 2, H / 4), (std::vector<uint8_t>{255, 255, 255}));
        EXPECT_EQ(Pixel(W / 2, 3 * H / 4), (std::vector<uint8_t>{0, 0, 0}));
    }
}

TEST_F(ASETest, ColourAndMaterialRules) {
    mesh_files::Mesh material = Square(2, -1, 1);
    const float m[10] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.25f};
    std::copy(m, m + 10, material.Material);
    const int32_t withMaterial = Load("material.mxs", material);
    mesh_files::Mesh colour = Square(1, -1, 1);
    colour.Color[0] = 0.2f, colour.Color[1] = 0.4f, colour.Color[2] = 0.6f;
    const int32_t withColour = Load("colour.mxs", colour);
    const int32_t withNone = Load("none.mxs", Square(0, -1, 1));

    auto current = [] {
        std::vector<float> c(4);
        glGetFloatv(GL_CURRENT_COLOR, c.data());
        return c;
    };
    auto specular = [] {
        std::vector<float> c(4);
        glGetMaterialfv(GL_FRONT, GL_SPECULAR, c.data());
        return c;
    };
    auto near = [](const std::vector<float>& a, std::vector<float> b) {
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(a[i], b[i], 1e-6) << i;
    };

    glColor3f(0, 0, 0);
    ASE->RenderMesh(withMaterial, false);
    // Ambient, specular, then diffuse go through the current colour; diffuse stays.
    near(current(), {0.4f, 0.5f, 0.6f, 1});
    near(specular(), {0.7f, 0.8f, 0.9f, 1});
    GLfloat shininess = 0;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
    EXPECT_NEAR(shininess, 0.25f * 128, 1e-4);

    ASE->RenderMesh(withColour, true);
    near(current(), {0.2f, 0.4f, 0.6f, 1});
    // Nothing resets the material: the next mesh is lit with the last specular colour.
    near(specular(), {0.7f, 0.8f, 0.9f, 1});

    ASE->RenderMesh(withNone, false);
    near(current(), {1, 1, 1, 1});

    // Unknown indexes draw nothing and change nothing.
    glColor3f(0.5f, 0.5f, 0.5f);
    for (int32_t bad : {-1, 3, 1000})
        ASE->RenderMesh(bad, false);
    near(current(), {0.5f, 0.5f, 0.5f, 1});
}

/// A scene of two squares: a red-textured one on the left, a green one without texture on the
/// right, whose texture field is junk (without its flag it must not be looked at).
void WriteTwoSquareScene() {
    std::filesystem::create_directories("Data/Scn/tex");
    const std::vector<uint8_t> red = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255}; // blue, green, red
    const std::vector<uint8_t> bmp = picture_files::BmpFile(2, 2, 24, red);
    WriteFile("Data/Scn/tex/red.bmp", std::string(bmp.begin(), bmp.end()));
    WriteFile("Data/Scn/left.mxs", mesh_files::MeshFile(Square(3, -0.9f, -0.1f)));
    WriteFile("Data/Scn/right.mxs", mesh_files::MeshFile(Square(1, 0.1f, 0.9f)));
    WriteFile("Data/Scn/s.mxss",
              mesh_files::SceneFile({{1, "left.mxs", "tex\\red.bmp"}, {0, "right.mxs", "tex\\nothing.bmp"}}));
}

TEST_F(ASETest, SceneTexturesLoadIntoGroup1AndAreDisabledAfterEachItem) {
    WriteTwoSquareScene();
    const int32_t scene = ASE->LoadScene("Data\\Scn\\s.mxss");
    ASSERT_EQ(scene, 0);
    const TScn& s = ase->Scenes[0];
    ASSERT_EQ(s.Count, 2);
    EXPECT_TRUE(s.Items[0].HasTexture);
    auto entry = std::find_if(tex->Textures.begin(), tex->Textures.end(),
                              [](const TTexData& t) { return t.Name == "Data\\Scn\\tex\\red.bmp"; });
    ASSERT_NE(entry, tex->Textures.end());
    EXPECT_EQ(entry->Group, 1);
    EXPECT_FALSE(entry->MipMap);
    EXPECT_EQ(uint32_t(s.Items[0].Texture), entry->ID);

    Flat();
    OGL->Clear(true, true, false);
    ASE->RenderScene(scene);
    EXPECT_EQ(Pixel(W / 4, H / 2), (std::vector<uint8_t>{255, 0, 0}));
    // Drawn untextured: the first item's texture went off after it.
    EXPECT_EQ(Pixel(3 * W / 4, H / 2), (std::vector<uint8_t>{0, 255, 0}));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(uint32_t(tex->Bound[0]), tex->DefaultTex);

    const std::vector<uint8_t> whole = Frame();

    // The same scene listed and drawn mesh by mesh.
    ASSERT_EQ(SceneMeshCount(ASE.Get(), scene), 2);
    EXPECT_EQ(SceneMesh(ASE.Get(), scene, 0), s.Items[0].Mesh);
    EXPECT_EQ(SceneMesh(ASE.Get(), scene, 1), s.Items[1].Mesh);
    EXPECT_EQ(SceneMeshTexture(ASE.Get(), scene, 0), entry->ID);
    EXPECT_EQ(SceneMeshTexture(ASE.Get(), scene, 1), 0u) << "no texture without its flag";
    OGL->Clear(true, true, false);
    for (int32_t item = 0; item < SceneMeshCount(ASE.Get(), scene); ++item)
        EXPECT_TRUE(RenderSceneMesh(ASE.Get(), scene, item));
    EXPECT_EQ(Frame(), whole);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));

    // Indexes that name nothing: nothing drawn, and each call's failure result.
    OGL->Clear(true, true, false);
    const std::vector<uint8_t> blank = Frame();
    for (auto [badScene, badItem] : {std::pair{scene, 2}, {scene, -1}, {1, 0}, {-1, 0}}) {
        EXPECT_FALSE(RenderSceneMesh(ASE.Get(), badScene, badItem));
        EXPECT_EQ(SceneMesh(ASE.Get(), badScene, badItem), -1);
        EXPECT_EQ(SceneMeshTexture(ASE.Get(), badScene, badItem), 0u);
    }
    EXPECT_EQ(SceneMeshCount(ASE.Get(), 1), 0);
    EXPECT_EQ(SceneMeshCount(nullptr, scene), 0);
    EXPECT_FALSE(RenderSceneMesh(nullptr, scene, 0));
    EXPECT_EQ(MeshBuffer(nullptr, 0).Vertices, 0);
    EXPECT_EQ(MeshBuffer(ASE.Get(), 99).Indexes, 0);
    ASE->RenderScene(1);
    ASE->RenderScene(-1);
    EXPECT_EQ(Frame(), blank);
}

// A game that loads its meshes and scenes before it opens its window: the files are read then, with
// the indexes and lines they get after it; the buffer objects and the scene's texture wait for the
// context, and every mesh draws as one loaded with the window open.
TEST_F(ASEView, MeshesAndScenesLoadedBeforeTheWindowDrawOnceItExists) {
    // The units read their lists where they lie, and the upload gathers them from there.
    WriteFile("shared.mxs", mesh_files::MeshFile(mesh_files::SharedCube(3)));
    WriteFile("unshared.mxs", mesh_files::MeshFile(mesh_files::UnsharedCube(3)));
    WriteTwoSquareScene();
    EXPECT_EQ(ASE->LoadMesh("shared.mxs", false), 0);
    EXPECT_EQ(VBO->LoadMesh("shared.mxs"), 1) << "the second mesh's unit";
    EXPECT_EQ(ASE->LoadMesh("unshared.mxs", false), 2);
    EXPECT_EQ(ASE->LoadScene("Data\\Scn\\s.mxss"), 0);
    ASSERT_EQ(ase->Meshes.size(), 5u);
    const std::vector<std::string> early = LogLines();
    for (const char* line :
         {"Scene   : Load  SID: 0\tshared.mxs", "VBuffer : Load  SID: 1\tshared.mxs",
          "VBuffer : Compile #0\t( 0: 36 1: 24 2: 24 4: 24 )", "Scene   : Load  SID: 2\tunshared.mxs",
          "Scene   : Load  SID: 3\tData\\Scn\\left.mxs", "Scene   : Load  XID: 0\tData\\Scn\\s.mxss"})
        EXPECT_GE(IndexOf(early, line), 0) << line;

    // Until their units are in buffer objects, the meshes keep every list.
    for (int32_t mesh : {0, 2}) {
        const TMesh& m = *ase->Meshes[size_t(mesh)];
        EXPECT_FALSE(m.DrawListsReleased);
        EXPECT_EQ(m.Normals.size(), 36u);
        EXPECT_FALSE(m.UnitLists.Positions.empty());
    }

    OpenWindow(W, H);
    const uint32_t id = Checker();
    auto* vbo = static_cast<TVBO*>(VBO.Get());
    struct Case {
        const char* file;
        std::vector<int32_t> early; ///< meshes loaded from it before the window
    };
    for (const Case& c : {Case{"shared.mxs", {0, 1}}, Case{"unshared.mxs", {2}}}) {
        SCOPED_TRACE(c.file);
        const int32_t late = ASE->LoadMesh(c.file, false);
        Perspective();
        Tex->Enable(id, 0);
        const std::vector<uint8_t> reference = Draw(late, true);
        EXPECT_GT(std::count_if(reference.begin(), reference.end(), [](uint8_t v) { return v > 20; }), 3000);
        for (int32_t mesh : c.early) {
            SCOPED_TRACE(mesh);
            EXPECT_EQ(Differing(Draw(mesh, false), reference), 0u);
            EXPECT_EQ(Differing(Draw(mesh, true), reference), 0u);
            const TVBOunit* unit = vbo->Unit(ase->Meshes[size_t(mesh)]->VBOUnit);
            ASSERT_NE(unit, nullptr);
            EXPECT_NE(unit->VertexBuffer, 0u) << "in buffer objects once drawn";
            EXPECT_TRUE(unit->VertexData.empty());
            EXPECT_TRUE(ase->Meshes[size_t(mesh)]->DrawListsReleased);
            EXPECT_TRUE(ase->Meshes[size_t(mesh)]->Normals.empty());
        }
    }
    // The unit IVBO.LoadMesh handed out, drawn alone as its caller does, with the colour and
    // material RenderMesh left for the same cube.
    Perspective();
    const std::vector<uint8_t> reference = Draw(0, true);
    glPushMatrix();
    glRotatef(-90, 1, 0, 0);
    OGL->Clear(true, true, false);
    VBO->Render(1, GL_TRIANGLES, 0);
    glPopMatrix();
    EXPECT_EQ(Differing(Frame(), reference), 0u);

    Flat();
    OGL->Clear(true, true, false);
    ASE->RenderScene(0);
    EXPECT_EQ(Pixel(W / 4, H / 2), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(Pixel(3 * W / 4, H / 2), (std::vector<uint8_t>{0, 255, 0}));
    auto entry = std::find_if(tex->Textures.begin(), tex->Textures.end(),
                              [](const TTexData& t) { return t.Name == "Data\\Scn\\tex\\red.bmp"; });
    ASSERT_NE(entry, tex->Textures.end());
    EXPECT_EQ(entry->Group, 1);
    EXPECT_EQ(uint32_t(ase->Scenes[0].Items[0].Texture), entry->ID);
    for (const std::string& line : LogLines())
        EXPECT_EQ(line.find(" refused: "), std::string::npos) << line;
}

} // namespace
