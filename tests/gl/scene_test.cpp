// Scenes in a real context: a curved model keeps its smooth normals when asked (and looks
// faceted by default), and one loaded scene drawn at two placements appears at both, where
// world-to-screen says, found there by rays and skipped by culling where it is out of view.
#include <orvex/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "camera_fixture.h"
#include "gl_support.h"
#include "mesh_files.h"
#include "orvex/camera.h"
#include "orvex/collide.h"
#include "orvex/scene.h"

using namespace testing_support;

namespace {

class SceneGLTest : public PlacedCameraTest {
protected:
    void Place(TVec3 eye, TVec3 target) { PlaceCamera(eye, target, 45, 100); }
    std::vector<uint8_t> Frame() const {
        std::vector<uint8_t> rgb(size_t(W) * H * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }
    /// Red of window pixel (x, y), y down from the top.
    static int Red(const std::vector<uint8_t>& Frame, int32_t X, int32_t Y) {
        return Frame[(size_t(H - 1 - Y) * W + size_t(X)) * 3];
    }
};

// A sphere of radius 1 in a white mesh file, every corner's normal the sphere's own there.
mesh_files::Mesh SmoothSphere(int Slices, int Stacks) {
    mesh_files::Mesh m;
    m.Kind = 1;
    m.NormalMode = 1;
    m.Color[0] = m.Color[1] = m.Color[2] = 1;
    for (int j = 0; j <= Stacks; ++j)
        for (int i = 0; i <= Slices; ++i) {
            const double theta = M_PI * j / Stacks, phi = 2 * M_PI * i / Slices;
            m.Vertices.push_back({float(std::sin(theta) * std::cos(phi)),
                                  float(std::sin(theta) * std::sin(phi)), float(std::cos(theta))});
        }
    auto at = [&](int i, int j) { return j * (Slices + 1) + i; };
    for (int j = 0; j < Stacks; ++j)
        for (int i = 0; i < Slices; ++i) {
            const mesh_files::Face quad[2] = {{at(i, j), at(i, j + 1), at(i + 1, j + 1)},
                                              {at(i, j), at(i + 1, j + 1), at(i + 1, j)}};
            for (const mesh_files::Face& f : quad) {
                m.Faces.push_back(f);
                for (int32_t v : f)
                    m.Normals.push_back(m.Vertices[size_t(v)]);
            }
        }
    return m;
}

TEST_F(SceneGLTest, ACurvedModelKeepsItsSmoothNormalsWhenAsked) {
    WriteFile("ball.mxs", mesh_files::MeshFile(SmoothSphere(16, 10)));
    WriteFile("ball.mxss", mesh_files::SceneFile({{0, "ball.mxs", ""}}));
    const int32_t flat = TryLoadScene(ASE.Get(), "ball.mxss");
    TSceneOptions keep;
    keep.KeepNormals = true;
    const int32_t smooth = TryLoadScene(ASE.Get(), "ball.mxss", keep);
    ASSERT_TRUE(flat >= 0 && smooth >= 0);

    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat none[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, none);
    Place({0, 0, 4}, {0, 0, 0});
    glPushMatrix();
    glLoadIdentity();
    // From the viewer, a little from the left and above.
    const GLfloat light[4] = {-0.3f, 0.4f, 1, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, light);
    glPopMatrix();

    // Along the middle row, across the inner part of the ball: the largest step between
    // neighbouring pixels and how many different shades there are.
    struct TLook {
        int Step = 0;
        int Shades = 0;
    };
    auto look = [&](int32_t Scene) {
        OGL->Clear(true, true, false);
        ASE->RenderScene(Scene);
        const std::vector<uint8_t> frame = Frame();
        TVec2 centre, rim;
        EXPECT_TRUE(CameraWorldToScreen(D3D.Get(), {0, 0, 0}, centre));
        EXPECT_TRUE(CameraWorldToScreen(D3D.Get(), {1, 0, 0}, rim));
        const int32_t reach = int32_t((rim.x - centre.x) * 0.7f), y = int32_t(centre.y);
        EXPECT_GT(reach, 20);
        TLook out;
        std::vector<int> shades;
        for (int32_t x = int32_t(centre.x) - reach; x < int32_t(centre.x) + reach; ++x) {
            const int here = Red(frame, x, y);
            EXPECT_GT(here, 0) << x;
            out.Step = std::max(out.Step, std::abs(Red(frame, x + 1, y) - here));
            shades.push_back(here);
        }
        std::sort(shades.begin(), shades.end());
        out.Shades = int(std::unique(shades.begin(), shades.end()) - shades.begin());
        return out;
    };
    const TLook faceted = look(flat), curved = look(smooth);
    // Flat facets: a few shades, each a facet, with steps between them; the file's normals shade
    // the same triangles as one smooth surface.
    EXPECT_GE(faceted.Step, 20);
    EXPECT_LE(faceted.Shades, 12);
    EXPECT_LE(curved.Step, 8);
    EXPECT_GE(curved.Shades, 30);
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
}

TEST_F(SceneGLTest, OneSceneDrawnAtTwoPlacementsAppearsAtBoth) {
    mesh_files::Mesh cube = mesh_files::Cube(1, 1);
    cube.Color[0] = 1, cube.Color[1] = 0, cube.Color[2] = 0;
    WriteFile("cube.mxs", mesh_files::MeshFile(cube));
    WriteFile("cube.mxss", mesh_files::SceneFile({{0, "cube.mxs", ""}}));
    const int32_t scene = TryLoadScene(ASE.Get(), "cube.mxss");
    ASSERT_GE(scene, 0);
    const TPlace places[2] = {{{-3, 0, 0}, {0, 30, 0}, 1}, {{3, 1, -2}, {20, -15, 10}, 1.5f}};
    Place({0, 3, 12}, {0, 0, 0});

    GLdouble before[16], after[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, before);
    OGL->Clear(true, true, false);
    for (const TPlace& place : places)
        ASSERT_TRUE(RenderScenePlaced(ASE.Get(), scene, place));
    glGetDoublev(GL_MODELVIEW_MATRIX, after);
    EXPECT_TRUE(std::equal(before, before + 16, after));
    const std::vector<uint8_t> placed = Frame();
    OGL->Swap();
    EXPECT_EQ(SceneDrawCounts(ASE.Get()).Drawn, 2);

    // Where each placement's centre is seen, the cube is; halfway between them and at the
    // scene's own origin, nothing is.
    for (const TPlace& place : places) {
        TVec2 pixel;
        ASSERT_TRUE(CameraWorldToScreen(D3D.Get(), place.Position, pixel));
        EXPECT_GT(Red(placed, int32_t(pixel.x), int32_t(pixel.y)), 200) << pixel.x << ", " << pixel.y;
        // The ray through that pixel meets the placed scene at its front, not the unplaced one.
        const TRay ray = CameraScreenRay(D3D.Get(), pixel.x, pixel.y);
        THit hit;
        ASSERT_TRUE(RayScene(ASE.Get(), scene, ray, hit, &place));
        EXPECT_EQ(hit.Item, 0);
        const float toCentre = std::hypot(place.Position.x - ray.Origin.x, place.Position.y - ray.Origin.y,
                                          place.Position.z - ray.Origin.z);
        EXPECT_LT(hit.Distance, toCentre);
        EXPECT_GT(hit.Distance, toCentre - 0.9f * place.Scale);
        EXPECT_FALSE(RayScene(ASE.Get(), scene, ray, hit));
    }
    for (const TVec3& empty : {TVec3{0, 0.5f, -1}, TVec3{0, 0, 0}}) {
        TVec2 pixel;
        ASSERT_TRUE(CameraWorldToScreen(D3D.Get(), empty, pixel));
        EXPECT_EQ(Red(placed, int32_t(pixel.x), int32_t(pixel.y)), 0) << empty.x << ", " << empty.y;
    }

    // The same picture as the game's own matrix calls around RenderScene.
    OGL->Clear(true, true, false);
    for (const TPlace& place : places) {
        glPushMatrix();
        glTranslatef(place.Position.x, place.Position.y, place.Position.z);
        glRotatef(place.Rotation.y, 0, 1, 0);
        glRotatef(place.Rotation.x, 1, 0, 0);
        glRotatef(place.Rotation.z, 0, 0, 1);
        glScalef(place.Scale, place.Scale, place.Scale);
        ASE->RenderScene(scene);
        glPopMatrix();
    }
    EXPECT_TRUE(Frame() == placed);
    OGL->Swap();

    // Culling sees each placement where it stands: one behind the eye is skipped.
    OGL->Clear(true, true, false);
    ASSERT_TRUE(RenderScenePlaced(ASE.Get(), scene, places[0]));
    ASSERT_TRUE(RenderScenePlaced(ASE.Get(), scene, {{0, 0, 20}, {0, 0, 0}, 1}));
    OGL->Swap();
    const TDrawCounts counts = SceneDrawCounts(ASE.Get());
    EXPECT_EQ(counts.Drawn, 1);
    EXPECT_EQ(counts.Skipped, 1);

    // Refused: nothing drawn, nothing counted.
    OGL->Clear(true, true, false);
    EXPECT_FALSE(RenderScenePlaced(ASE.Get(), scene, {{0, 0, 0}, {0, 0, 0}, 0}));
    EXPECT_FALSE(RenderScenePlaced(ASE.Get(), scene, {{NAN, 0, 0}, {0, 0, 0}, 1}));
    EXPECT_FALSE(RenderScenePlaced(ASE.Get(), scene + 1, {}));
    EXPECT_FALSE(RenderScenePlaced(ASE.Get(), -1, {}));
    EXPECT_FALSE(RenderScenePlaced(nullptr, scene, {}));
    const std::vector<uint8_t> nothing = Frame();
    EXPECT_TRUE(std::all_of(nothing.begin(), nothing.end(), [](uint8_t v) { return v == 0; }));
    OGL->Swap();
    EXPECT_EQ(SceneDrawCounts(ASE.Get()).Drawn, 0);
}

// A scaled placement lengthens the normals with the positions; the light sees them made unit
// again, so a cube drawn three times larger (or at a third), seen from three times as far, is
// lit as the unscaled one is, and the normalising is left as it was found.
TEST_F(SceneGLTest, AScaledPlacementIsLitAsTheUnscaledOne) {
    mesh_files::Mesh cube = mesh_files::Cube(1, 1);
    cube.Color[0] = cube.Color[1] = cube.Color[2] = 1;
    WriteFile("cube.mxs", mesh_files::MeshFile(cube));
    WriteFile("cube.mxss", mesh_files::SceneFile({{0, "cube.mxs", ""}}));
    const int32_t scene = TryLoadScene(ASE.Get(), "cube.mxss");
    ASSERT_GE(scene, 0);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat none[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
    glLightfv(GL_LIGHT0, GL_SPECULAR, none);
    // The shades of the front and the top side's middles, seen from ahead and above.
    auto shades = [&](float Scale) {
        Place({0, 2 * Scale, 4 * Scale}, {0, 0, 0});
        // A direction in the world, the same for each view.
        const GLfloat light[4] = {-0.3f, 0.4f, 1, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, light);
        OGL->Clear(true, true, false);
        EXPECT_TRUE(RenderScenePlaced(ASE.Get(), scene, {{0, 0, 0}, {0, 0, 0}, Scale}));
        EXPECT_FALSE(glIsEnabled(GL_NORMALIZE));
        const std::vector<uint8_t> frame = Frame();
        OGL->Swap();
        std::vector<int> out;
        for (const TVec3& side : {TVec3{0, 0, 0.5f}, TVec3{0, 0.5f, 0}}) {
            TVec2 pixel;
            EXPECT_TRUE(
                CameraWorldToScreen(D3D.Get(), {side.x * Scale, side.y * Scale, side.z * Scale}, pixel));
            out.push_back(Red(frame, int32_t(pixel.x), int32_t(pixel.y)));
        }
        return out;
    };
    const std::vector<int> unscaled = shades(1);
    ASSERT_EQ(unscaled.size(), 2u);
    // Lit, and the sides apart: the light falls on the front more than on the top.
    EXPECT_GT(unscaled[0], unscaled[1] + 40);
    EXPECT_GT(unscaled[1], 30);
    for (const float scale : {3.0f, 0.3f}) {
        SCOPED_TRACE(scale);
        const std::vector<int> scaled = shades(scale);
        for (size_t k = 0; k < 2; ++k)
            EXPECT_NEAR(scaled[k], unscaled[k], 2) << k;
    }
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
}

} // namespace
