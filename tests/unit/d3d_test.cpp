// The fly camera's mouse sums, angles, turns by degrees and W/A/S/D steps on the headless
// platform, with the keyboard and mouse scripted; the matrix it loads is checked in the GL tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "scene/d3d.h"
#include "core/eng.h"
#include "platform/inp.h"
#include "orvex/camera.h"
#include "orvex/keys.h"
#include "orvex/orvex.h"
#include "fly_fixture.h"
#include "test_support.h"

using namespace testing_support;

namespace {

class FlyCameraTest : public FlyCameraFixture {};

void ExpectPos(const TVec3& p, float x, float y, float z) {
    EXPECT_NEAR(p.x, x, 1e-5);
    EXPECT_NEAR(p.y, y, 1e-5);
    EXPECT_NEAR(p.z, z, 1e-5);
}

TEST_F(FlyCameraTest, StartsAtItsPositionAndLogsInitial) {
    ExpectPos(d3d->Pos, 17, -10, 0);
    std::vector<std::string> lines;
    for (const std::string& line : ReadLogLines("XLOG.txt"))
        lines.push_back(Unstamped(line));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Draw3D  : Initial"), lines.end());
    Step(0, 0);
    ExpectPos(d3d->Pos, 17, -10, 0);
    ExpectPos(d3d->Angle, 0, 0, 0);
    EXPECT_FALSE(QuitFlag);
}

TEST_F(FlyCameraTest, KeysMoveOneTenthAlongTheView) {
    struct Case {
        const char* name;
        int32_t dx, dy; ///< mouse motion before the step, in counts (ten per degree)
        std::vector<uint8_t> keys;
        TVec3 move;
    };
    const float s = 0.1f, h = 0.1f * std::sqrt(0.5f);
    const Case cases[] = {
        {"W at yaw 0 goes to -z", 0, 0, {KEY_W}, {0, 0, -s}},
        {"S at yaw 0 goes to +z", 0, 0, {KEY_S}, {0, 0, s}},
        {"A strafes left", 0, 0, {KEY_A}, {-s, 0, 0}},
        {"D strafes right", 0, 0, {KEY_D}, {s, 0, 0}},
        {"W and S cancel", 0, 0, {KEY_W, KEY_S}, {0, 0, 0}},
        {"A and D cancel", 0, 0, {KEY_A, KEY_D}, {0, 0, 0}},
        {"+900 counts turn right: W goes to +x", 900, 0, {KEY_W}, {s, 0, 0}},
        {"-450 counts: W goes half left", -450, 0, {KEY_W}, {-h, 0, -h}},
        {"W and D add up", 0, 0, {KEY_W, KEY_D}, {s, 0, -s}},
        {"looking 90 down: W goes to -y", 0, 900, {KEY_W}, {0, -s, 0}},
        {"strafing never changes height", 0, 300, {KEY_A}, {-s, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d3d->Pos = {17, -10, 0};
        d3d->MouseX = d3d->MouseY = 0;
        Step(c.dx, c.dy, c.keys);
        EXPECT_NEAR(d3d->Angle.y, c.dx / 10.0f, 1e-6);
        EXPECT_NEAR(d3d->Angle.x, c.dy / 10.0f, 1e-6);
        EXPECT_EQ(d3d->Angle.z, 0.0f);
        ExpectPos(d3d->Pos, 17 + c.move.x, -10 + c.move.y, c.move.z);
    }
}

TEST_F(FlyCameraTest, MouseMotionIsSummedWithoutWrappingTheAngles) {
    Step(450, -20);
    Step(450, -30);
    EXPECT_EQ(d3d->MouseX, 900);
    EXPECT_EQ(d3d->MouseY, -50);
    EXPECT_FLOAT_EQ(d3d->Angle.y, 90.0f);
    EXPECT_FLOAT_EQ(d3d->Angle.x, -5.0f);
    for (int i = 0; i < 4; ++i)
        Step(900, 0);
    EXPECT_FLOAT_EQ(d3d->Angle.y, 450.0f);
}

TEST_F(FlyCameraTest, EscapeQuitsAndTheStepStillMoves) {
    Step(0, 0, {KEY_ESCAPE, KEY_W});
    EXPECT_TRUE(QuitFlag);
    ExpectPos(d3d->Pos, 17, -10, -0.1f);
    Step(0, 0, {KEY_ESCAPE, KEY_W});
    ExpectPos(d3d->Pos, 17, -10, -0.2f);
}

} // namespace

// FlyCameraTurn (a stick's look) adds degrees to the mouse's turn at the next FlyCamera, keeping
// the fractions of the mouse's tenth-of-a-degree units for later turns.
TEST_F(FlyCameraTest, TurnsAddDegreesToTheMouseLook) {
    FlyCameraTurn(D3D.Get(), 1.25f, -0.5f);
    Step(3, 0);
    EXPECT_NEAR(d3d->Angle.y, 1.5f, 1e-5); // 12.5 tenths and 3 counts: 15 whole tenths
    EXPECT_NEAR(d3d->Angle.x, -0.5f, 1e-5);
    Step(0, 0);
    EXPECT_NEAR(d3d->Angle.y, 1.5f, 1e-5);
    FlyCameraTurn(D3D.Get(), 0.0625f, 0);
    Step(0, 0);
    EXPECT_NEAR(d3d->Angle.y, 1.6f, 1e-5); // the half tenth kept from before makes a whole one
    // With the mouse speed doubled only the mouse's part doubles: 10 + 0.125 kept + 6.
    FlyCameraSetMouseSpeed(D3D.Get(), 2.0f);
    FlyCameraTurn(D3D.Get(), 1.0f, 0);
    Step(3, 0);
    EXPECT_NEAR(d3d->Angle.y, 3.2f, 1e-5);
    // Turns that are not finite, or for no camera, change nothing.
    FlyCameraTurn(D3D.Get(), std::nanf(""), 0);
    FlyCameraTurn(D3D.Get(), 0, INFINITY);
    FlyCameraTurn(nullptr, 5, 5);
    Step(0, 0);
    EXPECT_NEAR(d3d->Angle.y, 3.2f, 1e-5);
    EXPECT_NEAR(d3d->Angle.x, -0.5f, 1e-5);
}

// A view read back and set again is the same view, and the next FlyCamera goes on from it; values
// that no view can have leave the camera as it was.
TEST_F(FlyCameraTest, AViewSetIsTheViewReadAndTheCameraGoesOnFromIt) {
    Step(1234, -567, {KEY_W, KEY_D});
    FlyCameraTurn(D3D.Get(), 3.0f, 0); // a turn not taken yet is dropped by a view set
    const TFlyView seen = FlyCameraView(D3D.Get());
    EXPECT_FLOAT_EQ(seen.Yaw, 123.4f);
    EXPECT_FLOAT_EQ(seen.Pitch, -56.7f);
    EXPECT_EQ(seen.X, d3d->Pos.x);
    for (int i = 0; i < 5; ++i)
        Step(-700, 300, {KEY_S});
    FlyCameraSetView(D3D.Get(), seen);
    EXPECT_EQ(FlyCameraView(D3D.Get()), seen);
    Step(0, 0);
    EXPECT_EQ(FlyCameraView(D3D.Get()), seen);
    EXPECT_FLOAT_EQ(d3d->Angle.y, 123.4f);
    EXPECT_FLOAT_EQ(d3d->Angle.x, -56.7f);
    Step(10, 0, {KEY_W});
    EXPECT_FLOAT_EQ(d3d->Angle.y, 124.4f);
    EXPECT_NE(d3d->Pos.x, seen.X);

    const TFlyView before = FlyCameraView(D3D.Get());
    const TFlyView bad[] = {
        {std::nanf(""), 0, 0, 0, 0}, {0, INFINITY, 0, 0, 0}, {0, 0, 0, 3e8f, 0}, {0, 0, 0, 0, -3e8f}};
    for (const TFlyView& view : bad)
        FlyCameraSetView(D3D.Get(), view);
    FlyCameraSetView(nullptr, seen);
    EXPECT_EQ(FlyCameraView(D3D.Get()), before);
    EXPECT_EQ(FlyCameraView(nullptr), TFlyView());
}
