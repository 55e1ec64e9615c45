// Mesh drawing in a real context: the immediate and vertex-buffer paths give the same image, the
// -90/+90 degree turn pair leaves the modelview matrix as it was and stands the file's z axis up,
// the colour and material rules, and scenes with textures drawn item by item.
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

using namespace testing_support;
using mesh_files::Face;

namespace {

constexpr int32_t W = 256, H = 192;

/// The cube with every corner its own vertex, so the per-corner normals and texture coordinates
/// the unit takes as per-vertex lists are the right ones and both paths draw the same thing.
mesh_files::Mesh UnsharedCube(int32_t kind) {
    const mesh_files::Mesh cube = mesh_files::Cube(kind, 1);
    mesh_files::Mesh m = cube;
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

class ASETest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        OpenWindow(W, H);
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

    TASE* ase = nullptr;
    TTex* tex = nullptr;
};

TEST_F(ASETest, ImmediateAndUnitDrawTheSameImage) {
    const uint8_t checker[4 * 3] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    const uint32_t id = Tex->Create("checker", GL_RGB8, GL_BGR, 2, 2, checker, false, false, 0);
    struct Case {
        const char* name;
        int32_t kind;
        bool textured;
    };
    const Case cases[] = {{"flat colour, lit", 1, false}, {"material, lit", 2, false}, {"textured", 3, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t mesh =
            Load(std::string("cube") + std::to_string(c.kind) + ".mxs", UnsharedCube(c.kind));
        ASSERT_GE(ase->Meshes.at(size_t(mesh))->VBOUnit, 0);
        Perspective();
        if (c.textured)
            Tex->Enable(id, 0);
        else
            Tex->Disable(0);
        const std::vector<uint8_t> immediate = Draw(mesh, false);
        const std::vector<uint8_t> unit = Draw(mesh, true);
        const auto lit = std::count_if(immediate.begin(), immediate.end(), [](uint8_t v) { return v > 20; });
        EXPECT_GT(lit, 3000) << "the cube is on screen";
        size_t differing = 0;
        for (size_t i = 0; i < immediate.size(); ++i)
            differing += std::abs(immediate[i] - unit[i]) > 2;
        EXPECT_EQ(differing, 0u);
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

TEST_F(ASETest, SceneTexturesLoadIntoGroup1AndAreDisabledAfterEachItem) {
    std::filesystem::create_directories("Data/Scn/tex");
    const std::vector<uint8_t> red = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255}; // blue, green, red
    const std::vector<uint8_t> bmp = picture_files::BmpFile(2, 2, 24, red);
    WriteFile("Data/Scn/tex/red.bmp", std::string(bmp.begin(), bmp.end()));
    WriteFile("Data/Scn/left.mxs", mesh_files::MeshFile(Square(3, -0.9f, -0.1f)));
    WriteFile("Data/Scn/right.mxs", mesh_files::MeshFile(Square(1, 0.1f, 0.9f)));
    // The second item's texture field is junk; without its flag it must not be looked at.
    WriteFile("Data/Scn/s.mxss",
              mesh_files::SceneFile({{1, "left.mxs", "tex\\red.bmp"}, {0, "right.mxs", "tex\\nothing.bmp"}}));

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

} // namespace
