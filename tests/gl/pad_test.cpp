// Gamepads on the SDL2 platform, through SDL's virtual joysticks (no device needed): a pad of the
// standard layout connects and reaches the game as MSG_GAMEPAD, every button and axis reads
// through the engine's calls, pads keep their numbers when others come and go, and an engine
// started again hears of the pads already connected. Pad events reach the engine without the
// focus, so these tests need no window of their own.
#include <cmath>
#include <tuple>
#include <vector>

#include "gl_support.h"
#include "orvex/input.h"
#include "orvex/messages.h"
#include "os/os.h"

using namespace testing_support;

namespace {

// A virtual joystick stands in for the device: the tests change it through os::Sys(), pump events
// until the engine's InpPad calls show the change, and compare the gamepad messages recorded on
// the way. The list is shared by the whole file because the recorder is a plain function, so it is
// emptied before each recording begins.
std::vector<std::tuple<uint32_t, uint32_t, uint32_t>> PadMessages;
// Other messages are dropped so that tests can compare the whole list exactly. WParam is 1 for a
// pad that connects and 0 for one that leaves; LParam is its number.
void RecordPads(uint32_t Msg, uint32_t WParam, uint32_t LParam) {
    if (Msg == MSG_GAMEPAD) PadMessages.emplace_back(Msg, WParam, LParam);
}

class PadTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it has to be
        // checked for here.
        if (HasFatalFailure()) return;
        PadMessages.clear();
        Eng->SetProc(2, ProcPtr(RecordPads));
    }
    // Virtual pads belong to SDL and not to the window, so each is detached here even after a
    // failed test. A handle the test already detached just returns false. The wait lets the engine
    // see the removals before the base fixture goes down.
    void TearDown() override {
        for (int32_t handle : Attached)
            os::Sys().VirtualPadDetach(handle);
        PumpUntil([] { return InpPadCount() == 0; });
        GLTest::TearDown();
    }
    // A negative handle means failure and is not kept for TearDown; callers assert on it.
    int32_t Attach() {
        const int32_t handle = os::Sys().VirtualPadAttach();
        if (handle >= 0) Attached.push_back(handle);
        return handle;
    }
    std::vector<int32_t> Attached;
};

using MessageList = std::vector<std::tuple<uint32_t, uint32_t, uint32_t>>;

} // namespace

TEST_F(PadTest, AVirtualPadsButtonsAndAxesReadThroughTheEngine) {
    const int32_t pad = Attach();
    ASSERT_GE(pad, 0) << "SDL could not attach a virtual joystick";
    ASSERT_TRUE(PumpUntil([] { return InpPadConnected(0); }));
    EXPECT_EQ(InpPadCount(), 1);
    EXPECT_FALSE(InpPadName(0).empty());
    EXPECT_EQ(PadMessages, (MessageList{{MSG_GAMEPAD, 1, 0}}));

    for (int32_t button = 0; button < PAD_BUTTONS; ++button) {
        SCOPED_TRACE(testing::Message() << "button " << button);
        ASSERT_TRUE(os::Sys().VirtualPadButton(pad, button, true));
        // Waits on the held state, which leaves the press itself unread for the one-time check
        // below.
        ASSERT_TRUE(PumpUntil([&] { return InpPadButton(0, button); }));
        for (int32_t other = 0; other < PAD_BUTTONS; ++other)
            if (other != button) {
                EXPECT_FALSE(InpPadButton(0, other)) << "other button " << other;
            }
        // The first query consumes the press, so the second returns false although the button is
        // still down.
        EXPECT_TRUE(InpPadPressed(0, button));
        EXPECT_FALSE(InpPadPressed(0, button));
        ASSERT_TRUE(os::Sys().VirtualPadButton(pad, button, false));
        ASSERT_TRUE(PumpUntil([&] { return !InpPadButton(0, button); }));
        EXPECT_TRUE(InpPadReleased(0, button));
        EXPECT_FALSE(InpPadReleased(0, button));
    }

    struct AxisCase {
        int32_t axis;
        int16_t raw;
        float value;
    };
    // The expected values fit a dead zone of about 8192 with the rest stretched to 1: 16384 gives
    // (16384 - 8192) / (32767 - 8192), or 1/3, and 6000 falls inside and reads 0.
    const AxisCase cases[] = {
        {PAD_LEFTX, 32767, 1.0f},        {PAD_LEFTX, -32768, -1.0f},          {PAD_LEFTY, 16384, 1.0f / 3},
        {PAD_RIGHTX, -24575, -2.0f / 3}, {PAD_RIGHTY, 32767, 1.0f},           {PAD_RIGHTX, 6000, 0.0f},
        {PAD_TRIGGERLEFT, 32767, 1.0f},  {PAD_TRIGGERRIGHT, 16384, 1.0f / 3},
    };
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " at " << c.raw);
        ASSERT_TRUE(os::Sys().VirtualPadAxis(pad, c.axis, c.raw));
        // An axis inside the dead zone reads 0 at once; wait for the value to have arrived anyway.
        const int32_t settled = os::MonotonicMs() + 100;
        // The result is not asserted, because the check after it reports the actual value on a
        // timeout.
        PumpUntil([&] {
            return std::fabs(InpPadAxis(0, c.axis) - c.value) < 0.01f && os::MonotonicMs() - settled > 0;
        });
        EXPECT_NEAR(InpPadAxis(0, c.axis), c.value, 0.01f);
        for (int32_t other = 0; other < PAD_AXES; ++other)
            if (other != c.axis) {
                EXPECT_EQ(InpPadAxis(0, other), 0.0f) << "other axis " << other;
            }
        // Back to rest before the next case, which expects exactly 0 on every other axis.
        ASSERT_TRUE(os::Sys().VirtualPadAxis(pad, c.axis, 0));
        ASSERT_TRUE(PumpUntil([&] { return InpPadAxis(0, c.axis) == 0.0f; }));
    }
    // One past the last button, an axis below the first and a handle that was never attached must
    // all be refused.
    EXPECT_FALSE(os::Sys().VirtualPadButton(pad, PAD_BUTTONS, true));
    EXPECT_FALSE(os::Sys().VirtualPadAxis(pad, -1, 0));
    EXPECT_FALSE(os::Sys().VirtualPadButton(pad + 1, PAD_A, true));
}

TEST_F(PadTest, PadsKeepTheirNumbersAsOthersComeAndGo) {
    const int32_t first = Attach();
    ASSERT_GE(first, 0);
    // Waiting here before attaching the second pad fixes which one gets number 0.
    ASSERT_TRUE(PumpUntil([] { return InpPadConnected(0); }));
    const int32_t second = Attach();
    ASSERT_GE(second, 0);
    ASSERT_TRUE(PumpUntil([] { return InpPadConnected(1); }));
    // X stays held from here on, as the mark that shows whether the second pad's state survives
    // the first one's removal.
    ASSERT_TRUE(os::Sys().VirtualPadButton(second, PAD_X, true));
    ASSERT_TRUE(PumpUntil([] { return InpPadButton(1, PAD_X); }));
    EXPECT_FALSE(InpPadButton(0, PAD_X));

    ASSERT_TRUE(os::Sys().VirtualPadDetach(first));
    EXPECT_FALSE(os::Sys().VirtualPadDetach(first)) << "a pad is removed once";
    ASSERT_TRUE(PumpUntil([] { return !InpPadConnected(0); }));
    EXPECT_TRUE(InpPadButton(1, PAD_X)) << "the second pad kept its number and its state";
    // The newcomer takes the freed number 0 instead of 2.
    const int32_t third = Attach();
    ASSERT_GE(third, 0);
    ASSERT_TRUE(PumpUntil([] { return InpPadConnected(0); }));
    EXPECT_EQ(InpPadCount(), 2);
    EXPECT_EQ(
        PadMessages,
        (MessageList{{MSG_GAMEPAD, 1, 0}, {MSG_GAMEPAD, 1, 1}, {MSG_GAMEPAD, 0, 0}, {MSG_GAMEPAD, 1, 0}}));
}

TEST_F(PadTest, AnEngineStartedAgainHearsOfThePadsAlreadyConnected) {
    const int32_t pad = Attach();
    ASSERT_GE(pad, 0);
    // Pressed before the restart and never released, so the new engine can learn of it only from
    // the pad's current state.
    ASSERT_TRUE(os::Sys().VirtualPadButton(pad, PAD_B, true));
    ASSERT_TRUE(PumpUntil([] { return InpPadButton(0, PAD_B); }));
    OrvexShutdown();
    OrvexStartup("XLOG.txt");
    PadMessages.clear();
    Eng->SetProc(2, ProcPtr(RecordPads));
    // Connections are told while events are pumped, so the recorder set just above is in place in
    // time to hear this one.
    EXPECT_FALSE(InpPadConnected(0));
    ASSERT_TRUE(PumpUntil([] { return InpPadConnected(0); }));
    EXPECT_TRUE(InpPadButton(0, PAD_B)) << "what is held is told with the pad";
    EXPECT_EQ(PadMessages, (MessageList{{MSG_GAMEPAD, 1, 0}}));
}
