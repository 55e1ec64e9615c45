// Mesh drawing in a real context: the immediate and vertex-buffer paths give the same image, with
// one vertex per corner or vertices shared by corners of other normals and texture coordinates, the
// -90/+90 degree turn pair leaves the modelview matrix as it was and stands the file's z axis up,
// the colour and material rules, scenes with textures drawn item by item, and meshes and scenes
// loaded before the window drawn once it exists.
#include <GL/glu.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "scene/ase.h"
#include "gl_support.h"
#include "mesh_files.h"
#include "picture_files.h"
#include "graphics/tex.h"
#include "graphics/vbo.h"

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

TEST_F(ASETest, ImmediateAndUnitDrawTheSameImage) {
    const uint32_t id = Checker();
    struct Case {
        const char* name;
        mesh_files::Mesh (*make)(int32_t kind);
        int32_t vertices; ///< in the unit
    };
    const Case shapes[] = {
        {"a vertex per corner", mesh_files::UnsharedCube, 36},
        {"four vertices per side", [](int32_t kind) { return mesh_files::Cube(kind, 1); }, 24},
        {"eight vertices, each on three sides", mesh_files::SharedCube, 24},
    };
    for (const Case& shape : shapes)
        for (int32_t kind : {1, 2, 3}) {
            SCOPED_TRACE(std::string(shape.name) + ", kind " + std::to_string(kind));
            const int32_t mesh = Load("cube.mxs", shape.make(kind));
            const TVBOunit* unit = static_cast<TVBO*>(VBO.Get())->Unit(ase->Meshes.at(size_t(mesh))->VBOUnit);
            ASSERT_NE(unit, nullptr);
            EXPECT_EQ(unit->VertexCount, shape.vertices);
            Perspective();
            if (kind == 3)
                Tex->Enable(id, 0);
            else
                Tex->Disable(0);
            const std::vector<uint8_t> immediate = Draw(mesh, false);
            const std::vector<uint8_t> drawn = Draw(mesh, true);
            const auto lit =
                std::count_if(immediate.begin(), immediate.end(), [](uint8_t v) { return v > 20; });
            EXPECT_GT(lit, 3000) << "the cube is on screen";
            EXPECT_EQ(Differing(immediate, drawn), 0u);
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

    ASE->RenderScene(1);
    ASE->RenderScene(-1);
}

// A game that loads its meshes and scenes before it opens its window: the files are read then, with
// the indexes and lines they get after it; the buffer objects and the scene's texture wait for the
// context, and every mesh draws as one loaded with the window open.
TEST_F(ASEView, MeshesAndScenesLoadedBeforeTheWindowDrawOnceItExists) {
    // Shared vertices give the unit lists of its own; one vertex per corner lends the mesh's lists,
    // which the upload then gathers from where they lie.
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
