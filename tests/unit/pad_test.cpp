// Gamepads through the engine on the headless platform: connection and removal with their
// MSG_GAMEPAD messages and slot numbers, buttons held and their presses and releases once each,
// axes with the dead zone, events that name nothing, and the scripted virtual pad of
// ORVEX_TEST_GAMEPAD played from a file that grows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "core/eng.h"
#include "orvex/input.h"
#include "orvex/orvex.h"
#include "test_support.h"

using namespace testing_support;

namespace {

std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> Messages;
void Record(uint32_t Msg, uint32_t WParam, uint32_t LParam) { Messages.emplace_back(Msg, WParam, LParam); }

class PadEventTest : public testing::Test {
protected:
    void SetUp() override {
        OrvexStartup("XLOG.txt");
        Messages.clear();
        Eng->SetProc(2, ProcPtr(Record));
    }
    void TearDown() override { OrvexShutdown(); }
    void Pump() {
        while (os::Sys().DispatchNext()) {}
    }
    void Post(const os::InputEvent& E) {
        Platform->Post(E);
        Pump();
    }

    TempDir Dir;
    os::HeadlessPlatform* Platform = UseHeadlessPlatform();
};

using MessageList = std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>;

} // namespace

TEST_F(PadEventTest, ConnectingAndRemovingTellTheGameAndKeepEachPadsNumber) {
    EXPECT_EQ(InpPadCount(), 0);
    Post(os::PadDeviceEvent{0, true, "First pad"});
    Post(os::PadDeviceEvent{1, true, "Second pad"});
    EXPECT_EQ(InpPadCount(), 2);
    EXPECT_TRUE(InpPadConnected(0));
    EXPECT_TRUE(InpPadConnected(1));
    EXPECT_FALSE(InpPadConnected(2));
    EXPECT_EQ(InpPadName(1), "Second pad");

    Post(os::PadDeviceEvent{0, false, ""});
    EXPECT_EQ(InpPadCount(), 1);
    EXPECT_FALSE(InpPadConnected(0));
    EXPECT_EQ(InpPadName(0), "");
    EXPECT_EQ(InpPadName(1), "Second pad");
    EXPECT_EQ(Messages, (MessageList{{MSG_GAMEPAD, 1, 0}, {MSG_GAMEPAD, 1, 1}, {MSG_GAMEPAD, 0, 0}}));

    // The headless platform's virtual pads take the lowest free slot, as the SDL platform's pads do.
    const int32_t a = Platform->VirtualPadAttach(), b = Platform->VirtualPadAttach();
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    EXPECT_TRUE(Platform->VirtualPadDetach(a));
    EXPECT_EQ(Platform->VirtualPadAttach(), 0);
    EXPECT_FALSE(Platform->VirtualPadDetach(5));
    // Numbers outside the slots, asked or sent, name nothing.
    for (int32_t pad : {-1, PAD_SLOTS, 1000}) {
        EXPECT_FALSE(InpPadConnected(pad));
        EXPECT_FALSE(InpPadButton(pad, PAD_A));
        EXPECT_EQ(InpPadAxis(pad, PAD_LEFTX), 0.0f);
        Post(os::PadDeviceEvent{pad, true, "nowhere"});
    }
    EXPECT_EQ(InpPadCount(), 2); // the second pad and the virtual one in slot 0
}

TEST_F(PadEventTest, EachButtonReportsEachPressAndReleaseOnce) {
    Post(os::PadDeviceEvent{2, true, "Pad"});
    // A press and a release both before anyone asks: each is reported once.
    Platform->Post(os::PadButtonEvent{2, PAD_A, true});
    Platform->Post(os::PadButtonEvent{2, PAD_A, false});
    Pump();
    EXPECT_FALSE(InpPadButton(2, PAD_A));
    EXPECT_TRUE(InpPadPressed(2, PAD_A));
    EXPECT_FALSE(InpPadPressed(2, PAD_A));
    EXPECT_TRUE(InpPadReleased(2, PAD_A));
    EXPECT_FALSE(InpPadReleased(2, PAD_A));

    // Several held: each its own press, once, however often asked; a repeated down is no new press.
    for (int32_t button : {PAD_B, PAD_UP, PAD_START, PAD_RIGHTSHOULDER})
        Post(os::PadButtonEvent{2, button, true});
    Post(os::PadButtonEvent{2, PAD_B, true});
    for (int round = 0; round < 3; ++round) {
        for (int32_t button = 0; button < PAD_BUTTONS; ++button) {
            const bool held =
                button == PAD_B || button == PAD_UP || button == PAD_START || button == PAD_RIGHTSHOULDER;
            EXPECT_EQ(InpPadButton(2, button), held) << "button " << button;
            EXPECT_EQ(InpPadPressed(2, button), held && round == 0)
                << "button " << button << " round " << round;
            EXPECT_FALSE(InpPadReleased(2, button)) << "button " << button;
        }
    }
    Post(os::PadButtonEvent{2, PAD_UP, false});
    EXPECT_TRUE(InpPadReleased(2, PAD_UP));
    EXPECT_TRUE(InpPadButton(2, PAD_B));
    EXPECT_FALSE(InpPadReleased(2, PAD_B));

    // A pad that goes forgets what was held and pending; the same slot connected again starts clear.
    Post(os::PadButtonEvent{2, PAD_X, true});
    Post(os::PadDeviceEvent{2, false, ""});
    EXPECT_FALSE(InpPadButton(2, PAD_B));
    EXPECT_FALSE(InpPadPressed(2, PAD_X));
    Post(os::PadDeviceEvent{2, true, "Pad"});
    EXPECT_FALSE(InpPadButton(2, PAD_B));
    EXPECT_FALSE(InpPadPressed(2, PAD_X));
    EXPECT_FALSE(InpPadReleased(2, PAD_B));

    // Buttons outside the layout, and events for a slot with no pad, change nothing.
    for (int32_t button : {-1, int32_t{PAD_BUTTONS}, 255}) {
        Post(os::PadButtonEvent{2, button, true});
        EXPECT_FALSE(InpPadButton(2, button));
        EXPECT_FALSE(InpPadPressed(2, button));
    }
    Post(os::PadButtonEvent{3, PAD_A, true});
    Post(os::PadDeviceEvent{3, true, "Late pad"});
    EXPECT_FALSE(InpPadButton(3, PAD_A));
    EXPECT_FALSE(InpPadPressed(3, PAD_A));
}

TEST_F(PadEventTest, AxesReadMinusOneToOneWithTheDeadZone) {
    Post(os::PadDeviceEvent{0, true, "Pad"});
    struct Case {
        int32_t axis;
        int16_t raw;
        float zone;
        float value;
    };
    const Case cases[] = {
        {PAD_LEFTX, 0, 0.25f, 0.0f},
        {PAD_LEFTX, 8000, 0.25f, 0.0f},
        {PAD_LEFTX, -8000, 0.25f, 0.0f},
        {PAD_LEFTX, 32767, 0.25f, 1.0f},
        {PAD_LEFTX, -32768, 0.25f, -1.0f},
        {PAD_LEFTY, 16384, 0.25f, (0.5f - 0.25f) / 0.75f},
        {PAD_RIGHTX, -16384, 0.25f, -(0.5f - 0.25f) / 0.75f},
        {PAD_RIGHTY, 24575, 0.25f, (0.75f - 0.25f) / 0.75f},
        {PAD_TRIGGERLEFT, 32767, 0.25f, 1.0f},
        {PAD_TRIGGERRIGHT, 4000, 0.25f, 0.0f},
        {PAD_LEFTX, 8000, 0.0f, 8000 / 32767.0f},
        {PAD_LEFTX, -32768, 0.0f, -1.0f},
        {PAD_LEFTY, 16384, 0.5f, 0.0f},
        {PAD_LEFTY, 32767, 0.9f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " raw " << c.raw << " dead zone " << c.zone);
        InpPadSetDeadZone(c.zone);
        EXPECT_EQ(InpPadDeadZone(), c.zone);
        Post(os::PadAxisEvent{0, c.axis, c.raw});
        EXPECT_NEAR(InpPadAxis(0, c.axis), c.value, 1e-4);
        for (int32_t other = 0; other < PAD_AXES; ++other)
            if (other != c.axis) {
                EXPECT_EQ(InpPadAxis(0, other), 0.0f) << "axis " << other;
            }
        Post(os::PadAxisEvent{0, c.axis, 0});
    }
    // A dead zone outside 0..0.9 changes nothing; neither do axes outside the layout.
    InpPadSetDeadZone(0.25f);
    for (float zone : {-0.1f, 0.95f, 1.0f, std::nanf("")}) {
        InpPadSetDeadZone(zone);
        EXPECT_EQ(InpPadDeadZone(), 0.25f) << zone;
    }
    for (int32_t axis : {-1, int32_t{PAD_AXES}}) {
        Post(os::PadAxisEvent{0, axis, 32767});
        EXPECT_EQ(InpPadAxis(0, axis), 0.0f);
    }
    // A removed pad reads at rest.
    Post(os::PadAxisEvent{0, PAD_LEFTX, 32767});
    Post(os::PadDeviceEvent{0, false, ""});
    EXPECT_EQ(InpPadAxis(0, PAD_LEFTX), 0.0f);
}

TEST(PadWithoutEngine, EveryCallAnswersNothing) {
    EXPECT_EQ(InpPadCount(), 0);
    EXPECT_FALSE(InpPadConnected(0));
    EXPECT_EQ(InpPadName(0), "");
    EXPECT_FALSE(InpPadButton(0, PAD_A));
    EXPECT_FALSE(InpPadPressed(0, PAD_A));
    EXPECT_FALSE(InpPadReleased(0, PAD_A));
    EXPECT_EQ(InpPadAxis(0, PAD_LEFTX), 0.0f);
    EXPECT_EQ(InpPadDeadZone(), 0.0f);
    InpPadSetDeadZone(0.5f);
    EXPECT_FALSE(InpKeyPressed(KEY_Q));
    EXPECT_FALSE(InpKeyReleased(KEY_Q));
}

// The script behind ORVEX_TEST_GAMEPAD, on the headless platform's virtual pad with its clock
// driven by hand.
TEST_F(PadEventTest, AScriptPlaysItsTimedStepsFromAFileThatGrows) {
    WriteFile("pad.txt", "# a comment line\n"
                         "0 button a 1\n"
                         "100 button a 0   # released 100 ms later\n"
                         "50 axis leftx -1\n"
                         "0 axis lefttrigger 0.5\n");
    Platform->Clock = 1000;
    os::PadScript script;
    ASSERT_TRUE(script.Start(*Platform, "pad.txt"));
    Pump();
    EXPECT_TRUE(InpPadConnected(0));

    script.Run(*Platform, 1000);
    Pump();
    EXPECT_TRUE(InpPadButton(0, PAD_A));
    script.Run(*Platform, 1099);
    Pump();
    EXPECT_TRUE(InpPadButton(0, PAD_A));
    script.Run(*Platform, 1100);
    Pump();
    EXPECT_FALSE(InpPadButton(0, PAD_A));
    EXPECT_EQ(InpPadAxis(0, PAD_LEFTX), 0.0f);
    // A late look plays what is due, one step a call, and the next delay counts from then.
    script.Run(*Platform, 1400);
    Pump();
    EXPECT_EQ(InpPadAxis(0, PAD_LEFTX), -1.0f);
    EXPECT_EQ(InpPadAxis(0, PAD_TRIGGERLEFT), 0.0f);
    script.Run(*Platform, 1400);
    Pump();
    EXPECT_NEAR(InpPadAxis(0, PAD_TRIGGERLEFT), (0.5f - 0.25f) / 0.75f, 1e-3);

    // Lines added later are read at the next look (20 ms on); a line still being written waits.
    WriteFile("pad.txt", ReadFile("pad.txt") + "0 button down 1\n30 detach\n0 bogus step\n0 button up");
    script.Run(*Platform, 1410);
    Pump();
    EXPECT_FALSE(InpPadButton(0, PAD_DOWN));
    script.Run(*Platform, 1420);
    Pump();
    EXPECT_TRUE(InpPadButton(0, PAD_DOWN));
    Messages.clear();
    script.Run(*Platform, 1449);
    Pump();
    EXPECT_TRUE(InpPadConnected(0));
    script.Run(*Platform, 1450);
    Pump();
    EXPECT_FALSE(InpPadConnected(0));
    EXPECT_EQ(Messages, (MessageList{{MSG_GAMEPAD, 0, 0}}));

    // Steps that are no steps do nothing.
    for (const char* step : {"button a", "button a 2", "button q 1", "axis leftx 1.5", "axis leftx x",
                             "axis nothing 0", "attach now", "jump"})
        EXPECT_FALSE(script.Apply(*Platform, step)) << step;
    EXPECT_TRUE(script.Apply(*Platform, "attach"));
    EXPECT_FALSE(script.Apply(*Platform, "attach"));
    EXPECT_TRUE(script.Apply(*Platform, "button y 1"));
    Pump();
    EXPECT_TRUE(InpPadButton(0, PAD_Y));
}

// The engine clock is 32 bits of milliseconds and wraps after 24.8 days; the delays count across
// the wrap as across any other millisecond.
TEST_F(PadEventTest, AScriptsDelaysCountAcrossTheClocksWrap) {
    WriteFile("pad.txt", "0 button a 1\n30 button a 0\n");
    Platform->Clock = INT32_MAX - 10;
    os::PadScript script;
    ASSERT_TRUE(script.Start(*Platform, "pad.txt"));
    script.Run(*Platform, INT32_MAX - 10);
    Pump();
    EXPECT_TRUE(InpPadButton(0, PAD_A));
    script.Run(*Platform, INT32_MIN + 18); // 29 ms after the press
    Pump();
    EXPECT_TRUE(InpPadButton(0, PAD_A));
    script.Run(*Platform, INT32_MIN + 19);
    Pump();
    EXPECT_FALSE(InpPadButton(0, PAD_A));
}

TEST(PadScriptStart, RefusesAFileThatCannotBeRead) {
    os::HeadlessPlatform platform;
    os::PadScript script;
    EXPECT_FALSE(script.Start(platform, "/nonexistent/pad.txt"));
}
