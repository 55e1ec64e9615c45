// The camera, picking, culling and made shapes in a real context: the view as GLU's look-at makes
// it, a box drawn where world-to-screen says, rays from pixels that meet the mesh drawn under them,
// the scene culling's counts and its unchanged pixels, the sky box around a placed camera and the
// textured terrain.
#include <orvex/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "camera_fixture.h"
#include "gl_support.h"
#include "mesh_files.h"
#include "orvex/camera.h"
#include "orvex/collide.h"
#include "orvex/shapes.h"
#include "picture_files.h"
#include "scene/ase.h"
#include "scene/camera.h"

using namespace testing_support;

namespace {

class CameraGLTest : public PlacedCameraTest {
protected:
    void Place(TVec3 eye, TVec3 target, float fov = 60) { PlaceCamera(eye, target, fov, 500); }
    /// Draws Mesh in a flat colour at Place (position and yaw only), as RayMesh's TPlace says:
    /// a made mesh is drawn white, so the colour comes from a texture of that one colour.
    void Draw(int32_t mesh, const TPlace& place, uint8_t r, uint8_t g, uint8_t b) {
        const uint8_t pixels[12] = {r, g, b, r, g, b, r, g, b, r, g, b};
        const std::string name =
            "solid" + std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
        Tex->Enable(Tex->Create(name.c_str(), GL_RGB, GL_RGB, 2, 2, pixels, false, false, 0), 0);
        glPushMatrix();
        glTranslatef(place.Position.x, place.Position.y, place.Position.z);
        glRotatef(place.Rotation.y, 0, 1, 0);
        glScalef(place.Scale, place.Scale, place.Scale);
        ASE->RenderMesh(mesh, true);
        glPopMatrix();
        Tex->Disable(0);
    }
    std::vector<uint8_t> Frame() const {
        std::vector<uint8_t> rgb(size_t(W) * H * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }
};

// Which side of the segment A-B the point P lies (positive: left, counter-clockwise).
float Side(TVec2 a, TVec2 b, TVec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// The convex hull of Points, counter-clockwise (Andrew's monotone chain).
std::vector<TVec2> Hull(std::vector<TVec2> points) {
    std::sort(points.begin(), points.end(),
              [](TVec2 a, TVec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<TVec2> hull(points.size() * 2);
    size_t k = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const size_t start = k;
        for (const TVec2& p : points) {
            while (k >= start + 2 && Side(hull[k - 2], hull[k - 1], p) <= 0)
                --k;
            hull[k++] = p;
        }
        --k;
        std::reverse(points.begin(), points.end());
    }
    hull.resize(k);
    return hull;
}

// The signed distance in pixels from P to the hull's edge: positive inside.
float Inside(const std::vector<TVec2>& hull, TVec2 p) {
    float nearest = INFINITY;
    for (size_t i = 0; i < hull.size(); ++i) {
        const TVec2 a = hull[i], b = hull[(i + 1) % hull.size()];
        nearest = std::min(nearest, Side(a, b, p) / std::hypot(b.x - a.x, b.y - a.y));
    }
    return nearest;
}

// The view a camera stands for is the matrix GLU's look-at leaves on the modelview stack, and a
// matrix multiplied onto the stack (a bone's, for a prop in a hand) is read column by column.
TEST_F(CameraGLTest, TheViewIsWhatLookAtMakesAndMatricesMultiplyOntoTheStack) {
    struct TCase {
        TVec3 Eye, Target, Up;
    };
    const TCase cases[] = {
        {{0, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{3, 2, 5}, {-1, 0.5f, 0}, {0, 1, 0}},
        {{-4, 7, 1}, {2, -3, 8}, {0.2f, 0.9f, 0.3f}},
        {{1, 1, 1}, {1, -5, 1.01f}, {0, 0, 2}},
    };
    glMatrixMode(GL_MODELVIEW);
    for (const TCase& c : cases) {
        TCamera camera;
        camera.Position = c.Eye, camera.Target = c.Target, camera.Up = c.Up;
        const geom::TMat4 view = CameraView(camera);
        glLoadIdentity();
        gluLookAt(c.Eye.x, c.Eye.y, c.Eye.z, c.Target.x, c.Target.y, c.Target.z, c.Up.x, c.Up.y, c.Up.z);
        GLdouble m[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, m);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(m[i], view.M[i], 1e-5)
                << "eye " << c.Eye.x << "," << c.Eye.y << "," << c.Eye.z << " element " << i;
    }
    // A quarter turn about z with a move of (4, 5, 6), after a move of (1, 2, 3).
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    const GLfloat factor[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    glMultMatrixf(factor);
    GLdouble m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    const GLdouble expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 7, 9, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], expected[i]) << i;
    glLoadIdentity();
}

TEST_F(CameraGLTest, ABoxAppearsWhereWorldToScreenSays) {
    const int32_t box = ShapeBox(ASE.Get(), 2, 3, 1.5f);
    ASSERT_GE(box, 0);
    struct Case {
        const char* name;
        TVec3 eye, target, at;
        float yaw;
    };
    for (const Case& c : {Case{"ahead", {0, 0, 10}, {0, 0, 0}, {0, 0, 0}, 0},
                          Case{"off to the side, turned", {0, 1, 10}, {0, 0, 0}, {3, -1, 1}, 30},
                          Case{"from above and behind", {-6, 8, -6}, {0, 0, 0}, {1, 0, 1}, 75},
                          Case{"near a corner of the view", {2, 2, 12}, {2, 2, 0}, {-4, 4, 0}, 10}}) {
        SCOPED_TRACE(c.name);
        Place(c.eye, c.target);
        OGL->Clear(true, true, false);
        const TPlace place = {c.at, {0, c.yaw, 0}, 1};
        Draw(box, place, 255, 0, 0);
        TBox local;
        TSphere sphere;
        ASSERT_TRUE(MeshBounds(ASE.Get(), box, local, sphere));
        // The eight corners as placed, projected: every pixel well inside their hull is the box's,
        // every pixel well outside is background.
        std::vector<TVec2> corners;
        const float s = std::sin(c.yaw * float(M_PI) / 180), k = std::cos(c.yaw * float(M_PI) / 180);
        for (int i = 0; i < 8; ++i) {
            const TVec3 p = {i & 1 ? local.Max.x : local.Min.x, i & 2 ? local.Max.y : local.Min.y,
                             i & 4 ? local.Max.z : local.Min.z};
            const TVec3 w = {c.at.x + k * p.x + s * p.z, c.at.y + p.y, c.at.z - s * p.x + k * p.z};
            TVec2 pixel;
            ASSERT_TRUE(CameraWorldToScreen(D3D.Get(), w, pixel));
            corners.push_back(pixel);
        }
        const std::vector<TVec2> hull = Hull(corners);
        const std::vector<uint8_t> frame = Frame();
        int inside = 0, outside = 0;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const float d = Inside(hull, {float(x) + 0.5f, float(y) + 0.5f});
                if (std::fabs(d) < 1.5f) continue;
                const uint8_t red = frame[(size_t(H - 1 - y) * W + size_t(x)) * 3];
                ASSERT_EQ(red > 128, d > 0) << x << ", " << y;
                ++(d > 0 ? inside : outside);
            }
        EXPECT_GT(inside, 100);
        EXPECT_GT(outside, 100);
    }
}

TEST_F(CameraGLTest, ARayFromAPixelMeetsTheMeshDrawnUnderIt) {
    const int32_t ball = ShapeSphere(ASE.Get(), 1.5f, 24, 16);
    const int32_t crate = ShapeBox(ASE.Get(), 2, 2, 2);
    const int32_t post = ShapeCylinder(ASE.Get(), 0.7f, 4, 16);
    const int32_t ground = ShapePlane(ASE.Get(), 30, 30, 4, 1);
    ASSERT_TRUE(ball >= 0 && crate >= 0 && post >= 0 && ground >= 0);
    struct Item {
        int32_t mesh;
        TPlace place;
        uint8_t r, g, b;
    };
    const Item items[] = {{ball, {{-2.5f, 1.5f, 0}, {0, 0, 0}, 1}, 255, 0, 0},
                          {crate, {{2, 1, -1}, {0, 40, 0}, 1}, 0, 255, 0},
                          {post, {{0.5f, 2, -4}, {0, 0, 0}, 1}, 0, 0, 255},
                          {ground, {}, 255, 255, 0}};
    Place({1, 4, 9}, {0, 1, -1});
    OGL->Clear(true, true, false);
    for (const Item& item : items)
        Draw(item.mesh, item.place, item.r, item.g, item.b);
    const std::vector<uint8_t> frame = Frame();
    auto colour = [&](int32_t x, int32_t y) {
        const uint8_t* p = &frame[(size_t(H - 1 - y) * W + size_t(x)) * 3];
        for (size_t i = 0; i < 4; ++i)
            if (p[0] == items[i].r && p[1] == items[i].g && p[2] == items[i].b) return int(i);
        return p[0] + p[1] + p[2] == 0 ? -1 : -2;
    };
    int tested[5] = {};
    for (int32_t y = 1; y < H - 1; y += 3)
        for (int32_t x = 1; x < W - 1; x += 3) {
            // Pixels on an outline are left out: their centre may lie on either side of it.
            const int here = colour(x, y);
            bool plain = here != -2;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    plain = plain && colour(x + dx, y + dy) == here;
            if (!plain) continue;
            const TRay ray = CameraScreenRay(D3D.Get(), float(x) + 0.5f, float(y) + 0.5f);
            int nearest = -1;
            float best = INFINITY;
            for (size_t i = 0; i < 4; ++i) {
                THit hit;
                if (RayMesh(ASE.Get(), items[i].mesh, ray, hit, &items[i].place) && hit.Distance < best) {
                    best = hit.Distance;
                    nearest = int(i);
                    EXPECT_EQ(hit.Mesh, items[i].mesh);
                }
            }
            ASSERT_EQ(nearest, here) << x << ", " << y;
            ++tested[here + 1];
        }
    for (int i = 1; i < 5; ++i)
        EXPECT_GT(tested[i], 10) << "item " << i - 1;
}

TEST_F(CameraGLTest, ScenesSkipMeshesOutOfViewAndDrawTheSamePixels) {
    // Five unit cubes in a row along x, 4 apart, each its own mesh file; 3 along the file's y,
    // which is -z as the scene is drawn.
    std::vector<mesh_files::SceneEntry> entries;
    for (int i = 0; i < 5; ++i) {
        mesh_files::Mesh cube = mesh_files::Cube(1, 1);
        for (TVec3& v : cube.Vertices)
            v.x += float(i) * 4, v.y += 3;
        const std::string name = "cube" + std::to_string(i) + ".mxs";
        WriteFile(name, mesh_files::MeshFile(cube));
        entries.push_back({0, name, ""});
    }
    WriteFile("row.mxss", mesh_files::SceneFile(entries));
    const int32_t scene = ASE->LoadScene("row.mxss");
    glEnable(GL_CULL_FACE);
    struct Case {
        const char* name;
        TVec3 eye, target;
        TDrawCounts counts;
    };
    for (const Case& c : {Case{"all in view", {8, 3, 17}, {8, 0, -3}, {5, 0}},
                          Case{"the first two", {2, 0, 3}, {2, 0, -3}, {2, 3}},
                          Case{"looking away", {8, 0, 3}, {8, 0, 17}, {0, 5}},
                          Case{"the last", {16, 0, 1}, {16, 0, -3}, {1, 4}}}) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> culled, whole;
        for (const bool cull : {true, false}) {
            SceneSetCulling(ASE.Get(), cull);
            Place(c.eye, c.target, 50);
            OGL->Clear(true, true, false);
            ASE->RenderScene(scene);
            (cull ? culled : whole) = Frame();
            OGL->Swap();
            const TDrawCounts counts = SceneDrawCounts(ASE.Get());
            EXPECT_EQ(counts.Drawn, cull ? c.counts.Drawn : 5);
            EXPECT_EQ(counts.Skipped, cull ? c.counts.Skipped : 0);
        }
        EXPECT_TRUE(culled == whole);
        // The game's own objects: the same answer for each cube's box.
        int inView = 0;
        for (int i = 0; i < 5; ++i)
            inView += CameraBoxInView(
                D3D.Get(), {{float(i) * 4 - 0.5f, -0.5f, -3.5f}, {float(i) * 4 + 0.5f, 0.5f, -2.5f}});
        EXPECT_EQ(inView, c.counts.Drawn);
    }
    // A frame that draws no scene counts nothing.
    OGL->Swap();
    EXPECT_EQ(SceneDrawCounts(ASE.Get()).Drawn, 0);
    SceneSetCulling(ASE.Get(), true);
}

TEST_F(CameraGLTest, TheSkyIsDrawnAroundAPlacedCamera) {
    std::filesystem::create_directories("Data/Textures");
    const char* const faces[6] = {"back", "front", "down", "up", "left", "rigth"};
    for (int f = 0; f < 6; ++f) {
        // Each face one colour: its index + 1 in the red channel, times 40.
        picture_files::Bytes pixels;
        for (int p = 0; p < 16; ++p)
            pixels.insert(pixels.end(), {0, 0, uint8_t(40 * (f + 1))});
        const picture_files::Bytes file = picture_files::BmpFile(4, 4, 24, pixels);
        WriteFile(std::string("Data/Textures/s_") + faces[f] + ".jpg", std::string(file.begin(), file.end()));
    }
    D3D->SkyLoad("s_");
    // Far from where the fly camera starts, looking along -z, then up: the back face, then the up face.
    struct Case {
        TVec3 target;
        int face;
    };
    for (const Case& c : {Case{{500, 40, 400}, 0}, Case{{500.01f, 90, 500}, 3}, Case{{600, 40, 500}, 5}}) {
        Place({500, 40, 500}, c.target, 60);
        OGL->Clear(true, true, false);
        D3D->SkyRender();
        EXPECT_NEAR(Pixel(W / 2, H / 2)[0], 40 * (c.face + 1), 2) << c.face;
    }
}

TEST_F(CameraGLTest, TheTerrainDrawsTexturedWhenAskedAndWireframeByDefault) {
    // A flat map 5 units up (height 50), seen from above its middle.
    std::string file(18 + 513 * 513, char(50));
    WriteFile("flat.raw", file);
    ASSERT_TRUE(MAP->Load("flat.raw"));
    const uint8_t red[4 * 4 * 3] = {255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0,
                                    255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0,
                                    255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0};
    const uint32_t texture = Tex->Create("red", GL_RGB, GL_RGB, 4, 4, red, false, false, 0);
    auto middle = [&] {
        Place({256, 30, 256.01f}, {256, 0, 256}, 60);
        OGL->Clear(true, true, false);
        MAP->Draw();
        return Pixel(W / 2, H / 2);
    };
    // The wireframe's lines leave most of the ground black between them.
    EXPECT_EQ(middle()[0], 0);
    ASSERT_TRUE(MapSetStyle(MAP.Get(), MAP_TEXTURED, texture, 8));
    const std::vector<uint8_t> filled = middle();
    EXPECT_EQ(filled, (std::vector<uint8_t>{255, 0, 0}));
    // Lit from above, the surface's normals light it; from below, not.
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    const GLfloat above[4] = {0, 1, 0, 0}, below[4] = {0, -1, 0, 0};
    glLightfv(GL_LIGHT0, GL_POSITION, above);
    const int lit = middle()[0];
    glLightfv(GL_LIGHT0, GL_POSITION, below);
    const int unlit = middle()[0];
    EXPECT_GT(lit, unlit + 100);
    glDisable(GL_LIGHTING);
    struct Case {
        const char* name;
        int32_t style;
        float tile;
    };
    for (const Case& c : {Case{"unknown style", 7, 8}, Case{"tile 0", MAP_TEXTURED, 0},
                          Case{"NaN tile", MAP_TEXTURED, NAN}}) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(MapSetStyle(MAP.Get(), c.style, texture, c.tile));
    }
    EXPECT_FALSE(MapSetStyle(nullptr, MAP_TEXTURED, texture, 8));
    ASSERT_TRUE(MapSetStyle(MAP.Get(), MAP_WIREFRAME));
    EXPECT_EQ(middle()[0], 0);
}

TEST_F(CameraGLTest, AHeightMapMeshRisesWithItsPicture) {
    // 3 by 2 pixels: grey 0, 128, 255 on the top row, all 255 below.
    picture_files::Bytes pixels;
    for (const uint8_t g : {0, 128, 255, 255, 255, 255})
        pixels.insert(pixels.end(), {g, g, g});
    const picture_files::Bytes file = picture_files::BmpFile(3, 2, 24, pixels);
    WriteFile("hills.bmp", std::string(file.begin(), file.end()));
    const int32_t hills = ShapeHeightMap(ASE.Get(), "hills.bmp", 4, 2, 10);
    ASSERT_GE(hills, 0);
    TBox box;
    TSphere sphere;
    ASSERT_TRUE(MeshBounds(ASE.Get(), hills, box, sphere));
    EXPECT_NEAR(box.Min.y, 0, 1e-5);
    EXPECT_NEAR(box.Max.y, 10, 1e-5);
    // Straight down onto each top-row pixel (the top row lies at -z), a hair inside the edges.
    for (const int i : {0, 1, 2}) {
        THit hit;
        ASSERT_TRUE(RayMesh(ASE.Get(), hills, {{float(i - 1) * 1.999f, 50, -0.999f}, {0, -1, 0}}, hit));
        EXPECT_NEAR(hit.Point.y, float(i == 0 ? 0 : i == 1 ? 128 : 255) / 255 * 10, 0.02) << i;
    }
}

} // namespace
