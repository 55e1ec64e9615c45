// The camera state on the headless platform: what the fly camera, IOGL::Set3D and the game write
// into it, projection of points and window rays both ways, the view tests, the orbit and follow
// helpers and the listener that follows. The pixels it stands for are checked in the GL tests.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/eng.h"
#include "orvex/camera.h"
#include "orvex/keys.h"
#include "orvex/orvex.h"
#include "platform/inp.h"
#include "platform/wnd.h"
#include "scene/camera.h"
#include "scene/d3d.h"
#include "sound/snd.h"
#include "fly_fixture.h"
#include "test_support.h"

using namespace testing_support;
using geom::Length;
using geom::Unit;
using geom::operator-;

namespace {

class CameraTest : public FlyCameraFixture {
protected:
    void SetUp() override {
        FlyCameraFixture::SetUp();
        Reg.Wnd->FWidth = 400;
        Reg.Wnd->FHeight = 200;
    }
};

void ExpectNear(const TVec3& a, const TVec3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TVec3 Direction(const TCamera& c) { return Unit(c.Target - c.Position); }

TEST_F(CameraTest, StartsWhereTheFlyCameraStartsAndFollowsIt) {
    TCamera c = CameraGet(D3D.Get());
    ExpectNear(c.Position, {17, -10, 0});
    ExpectNear(Direction(c), {0, 0, -1});
    ExpectNear(c.Up, {0, 1, 0});
    EXPECT_EQ(c.FOV, 45);
    // IOGL::Set3D sets the lens.
    OGL->Set3D(60, 0.5f, 200);
    c = CameraGet(D3D.Get());
    EXPECT_EQ(c.FOV, 60);
    EXPECT_EQ(c.ZNear, 0.5f);
    EXPECT_EQ(c.ZFar, 200);
    // Turned 90 degrees right and 30 down, then a step forward: the camera is where the fly
    // camera's position and forward direction say.
    Step(900, 300, {KEY_W});
    c = CameraGet(D3D.Get());
    ExpectNear(c.Position, d3d->Pos);
    const double p = 30 * M_PI / 180;
    ExpectNear(Direction(c), {float(std::cos(p)), float(-std::sin(p)), 0});
    ExpectNear(c.Up, {float(std::sin(p)), float(std::cos(p)), 0});
    EXPECT_EQ(c.FOV, 60);
}

TEST_F(CameraTest, APlacedCameraIsWhereTheFlyCameraGoesOnFrom) {
    TCamera c;
    c.Position = {1, 2, 3};
    c.Target = {1 + 1, 2, 3 - 1}; // 45 degrees right of -z
    ASSERT_TRUE(CameraPlace(D3D.Get(), c));
    ExpectNear(CameraGet(D3D.Get()).Position, {1, 2, 3});
    // No mouse, no keys: the view stays as placed.
    Step(0, 0);
    ExpectNear(d3d->Pos, {1, 2, 3});
    EXPECT_NEAR(d3d->Angle.y, 45, 1e-4);
    EXPECT_NEAR(d3d->Angle.x, 0, 1e-4);
    ExpectNear(Direction(CameraGet(D3D.Get())), Unit({1, 0, -1}));
    // W steps along the placed direction; the mouse turns from it.
    Step(0, 0, {KEY_W});
    ExpectNear(d3d->Pos, {1 + 0.1f * float(M_SQRT1_2), 2, 3 - 0.1f * float(M_SQRT1_2)});
    Step(450, 0);
    EXPECT_NEAR(d3d->Angle.y, 90, 1e-4);
    // Looking down 30 degrees.
    c.Position = {0, 0, 0};
    c.Target = {0, -float(std::sin(M_PI / 6)), -float(std::cos(M_PI / 6))};
    ASSERT_TRUE(CameraPlace(D3D.Get(), c));
    Step(0, 0);
    EXPECT_NEAR(d3d->Angle.x, 30, 1e-3);
    EXPECT_NEAR(d3d->Angle.y, 0, 1e-3);
}

TEST_F(CameraTest, ACameraThatCannotBeUsedIsRefused) {
    const TCamera good;
    struct Case {
        const char* name;
        TCamera camera;
    };
    std::vector<Case> cases;
    auto with = [&](const char* name, auto change) {
        TCamera c = good;
        change(c);
        cases.push_back({name, c});
    };
    with("target at the eye", [](TCamera& c) { c.Target = c.Position; });
    with("up along the view", [](TCamera& c) { c.Up = c.Target - c.Position; });
    with("zero up", [](TCamera& c) { c.Up = {0, 0, 0}; });
    with("NaN position", [](TCamera& c) { c.Position.x = NAN; });
    with("infinite target", [](TCamera& c) { c.Target.y = INFINITY; });
    with("FOV 0", [](TCamera& c) { c.FOV = 0; });
    with("FOV 180", [](TCamera& c) { c.FOV = 180; });
    with("near 0", [](TCamera& c) { c.ZNear = 0; });
    with("far at near", [](TCamera& c) { c.ZFar = c.ZNear; });
    TCamera moved = good;
    moved.Position = {5, 5, 5};
    moved.Target = {5, 5, 0};
    ASSERT_TRUE(CameraPlace(D3D.Get(), moved));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(CameraPlace(D3D.Get(), c.camera));
        ExpectNear(CameraGet(D3D.Get()).Position, {5, 5, 5});
    }
    EXPECT_FALSE(CameraPlace(nullptr, good));
    // A null D3D reads as the start-up camera.
    ExpectNear(CameraGet(nullptr).Position, {17, -10, 0});
}

TEST_F(CameraTest, PointsAndWindowRaysMapBothWays) {
    TCamera c;
    c.Position = {3, 4, 5};
    c.Target = {-2, 1, -6};
    c.Up = {0.1f, 1, 0};
    c.FOV = 50;
    ASSERT_TRUE(CameraPlace(D3D.Get(), c));
    TVec2 pixel;
    // The target is at the middle of the 400 by 200 window.
    ASSERT_TRUE(CameraWorldToScreen(D3D.Get(), c.Target, pixel));
    EXPECT_NEAR(pixel.x, 200, 1e-3);
    EXPECT_NEAR(pixel.y, 100, 1e-3);
    // The top edge of the view, half the field of view up from the view line, is row 0.
    const TRay top = CameraScreenRay(D3D.Get(), 200, 0);
    EXPECT_NEAR(std::acos(geom::Dot(top.Direction, Direction(c))) * 180 / M_PI, 25, 1e-3);
    // Each window position's ray passes through points that project back onto it.
    for (const TVec2 at : {TVec2{0.5f, 0.5f}, TVec2{399.5f, 10}, TVec2{37.25f, 150}, TVec2{200, 199}}) {
        const TRay ray = CameraScreenRay(D3D.Get(), at.x, at.y);
        ExpectNear(ray.Origin, c.Position);
        EXPECT_NEAR(Length(ray.Direction), 1, 1e-5);
        for (const float distance : {1.0f, 10.0f, 100.0f}) {
            const TVec3 p = {ray.Origin.x + ray.Direction.x * distance,
                             ray.Origin.y + ray.Direction.y * distance,
                             ray.Origin.z + ray.Direction.z * distance};
            ASSERT_TRUE(CameraWorldToScreen(D3D.Get(), p, pixel));
            EXPECT_NEAR(pixel.x, at.x, 2e-3);
            EXPECT_NEAR(pixel.y, at.y, 2e-3);
        }
    }
    // Behind the eye: no pixel.
    pixel = {-1, -1};
    EXPECT_FALSE(CameraWorldToScreen(D3D.Get(), {8, 7, 16}, pixel));
    EXPECT_EQ(pixel.x, -1);
}

TEST_F(CameraTest, ViewTestsSeeWhatLiesBetweenTheViewsPlanes) {
    TCamera c;
    c.Position = {0, 0, 0};
    c.Target = {0, 0, -1};
    c.FOV = 90; // 45 degrees up and down; 400 by 200: 63.4 degrees left and right
    c.ZNear = 1;
    c.ZFar = 100;
    ASSERT_TRUE(CameraPlace(D3D.Get(), c));
    struct Case {
        const char* name;
        TVec3 centre;
        float radius;
        bool seen;
    };
    for (const Case& k :
         {Case{"ahead", {0, 0, -10}, 1, true}, Case{"behind", {0, 0, 10}, 1, false},
          Case{"beyond far", {0, 0, -102}, 1, false}, Case{"reaching past far", {0, 0, -100.5f}, 1, true},
          Case{"before near", {0, 0, -0.2f}, 0.5f, false},
          Case{"above the top plane", {0, 12, -10}, 1, false},
          Case{"just over the top plane", {0, 10.5f, -10}, 1, true},
          Case{"right, inside the wider side", {18, 0, -10}, 1, true},
          Case{"right, outside", {24, 0, -10}, 1, false}}) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(CameraSphereInView(D3D.Get(), {k.centre, k.radius}), k.seen);
        const TVec3 r = {k.radius, k.radius, k.radius};
        EXPECT_EQ(CameraBoxInView(D3D.Get(),
                                  {k.centre - r, {k.centre.x + r.x, k.centre.y + r.y, k.centre.z + r.z}}),
                  k.seen);
    }
    EXPECT_FALSE(CameraSphereInView(nullptr, {{0, 0, -10}, 1}));
}

TEST_F(CameraTest, OrbitAndFollowCamerasPlaceTheEye) {
    TOrbitCamera orbit;
    orbit.Center = {1, 2, 3};
    orbit.Distance = 10;
    orbit.Pitch = 0;
    CameraOrbit(D3D.Get(), orbit, 90, 0, 0);
    // Turned 90 degrees right it looks along +x, so the eye is 10 units on -x.
    ExpectNear(CameraGet(D3D.Get()).Position, {-9, 2, 3}, 1e-4f);
    ExpectNear(CameraGet(D3D.Get()).Target, {1, 2, 3});
    // Looking down 30 degrees from above and zoomed out by 2.
    CameraOrbit(D3D.Get(), orbit, -90, 30, 2);
    EXPECT_NEAR(orbit.Distance, 12, 1e-5);
    ExpectNear(CameraGet(D3D.Get()).Position, {1, 2 + 6, 3 + 12 * float(std::cos(M_PI / 6))}, 1e-4f);
    // Limits: pitch, distance, and non-finite turns.
    CameraOrbit(D3D.Get(), orbit, NAN, 500, -1000);
    EXPECT_EQ(orbit.Pitch, 89);
    EXPECT_EQ(orbit.Distance, orbit.MinDistance);
    EXPECT_EQ(orbit.Yaw, 0);

    TFollowCamera follow;
    follow.Distance = 4;
    follow.Height = 2;
    follow.LookHeight = 1;
    follow.Smoothing = 0.5f;
    // The first call puts the eye in place: 4 behind an object facing +x (heading 90), 2 up.
    CameraFollow(D3D.Get(), follow, {10, 0, 0}, 90, 0.016f);
    ExpectNear(CameraGet(D3D.Get()).Position, {6, 2, 0});
    ExpectNear(CameraGet(D3D.Get()).Target, {10, 1, 0});
    // The object jumps 10 along x: after one smoothing time the eye has closed 1 - 1/e of the gap,
    // and after many it is in place.
    CameraFollow(D3D.Get(), follow, {20, 0, 0}, 90, 0.5f);
    EXPECT_NEAR(CameraGet(D3D.Get()).Position.x, 6 + 10 * (1 - std::exp(-1.0)), 1e-4);
    for (int i = 0; i < 100; ++i)
        CameraFollow(D3D.Get(), follow, {20, 0, 0}, 90, 0.1f);
    ExpectNear(CameraGet(D3D.Get()).Position, {16, 2, 0}, 1e-3f);
    // A step that is not finite changes nothing.
    CameraFollow(D3D.Get(), follow, {20, 0, 0}, 90, INFINITY);
    ExpectNear(follow.Eye, {16, 2, 0}, 1e-3f);
}

TEST_F(CameraTest, TheListenerFollowsTheCameraWhenAskedTo) {
    auto* snd = static_cast<TSnd*>(Snd.Get());
    ASSERT_TRUE(snd->Init());
    TCamera c;
    c.Position = {4, 5, 6};
    c.Target = {5, 5, 6};
    ASSERT_TRUE(CameraPlace(D3D.Get(), c));
    // Not asked: the listener stays where the sound object put it.
    ExpectNear(snd->ListenerPos, {0, 0, 0});
    CameraSetListener(D3D.Get(), true);
    ExpectNear(snd->ListenerPos, {4, 5, 6});
    ExpectNear(Unit(snd->ListenerFront), {1, 0, 0});
    Step(0, 0, {KEY_W});
    ExpectNear(snd->ListenerPos, {4.1f, 5, 6});
    CameraSetListener(D3D.Get(), false);
    Step(0, 0, {KEY_W});
    ExpectNear(snd->ListenerPos, {4.1f, 5, 6});
}

} // namespace
