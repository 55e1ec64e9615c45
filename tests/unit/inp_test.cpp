// Keyboard and mouse queries of TInp on the headless platform, driven by the input events a real
// keyboard and mouse post: the one-shot latch shared by all keys, each key's presses and releases
// counted (InpKeyPressed, InpKeyReleased) however quick and however slow the updates, a press
// between two readings read as held once, KeyChar, mouse buttons, cursor and motion, a click
// quicker than an update reaching the GUI, and devices that are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/eng.h"
#include "platform/inp.h"
#include "orvex/input.h"
#include "orvex/keys.h"
#include "orvex/messages.h"
#include "orvex/orvex.h"
#include "scene/win.h"
#include "test_support.h"

using namespace testing_support;

namespace {

class InpTest : public testing::Test {
protected:
    // The events reach the input object through the registry, as in a running engine.
    InpTest() { Reg.Inp = inp; }
    void StartDevices() {
        ASSERT_TRUE(inp->MouseStartup());
        ASSERT_TRUE(inp->KeyboardStartup());
    }
    /// The keyboard with exactly these keys held, as the main loop hands it on.
    void HoldOnly(const std::vector<uint8_t>& keys) {
        platform->PostKeysHeld(keys);
        platform->DispatchAll();
    }
    /// A key pressed and let go between two readings.
    void Tap(uint8_t key) {
        platform->PostKey(key, true);
        platform->PostKey(key, false);
        platform->DispatchAll();
    }
    /// The mouse buttons (left, right, middle) with exactly these held.
    void Buttons(bool left, bool right, bool middle) {
        platform->PostButton(0, left);
        platform->PostButton(1, right);
        platform->PostButton(2, middle);
        platform->DispatchAll();
    }

    os::HeadlessPlatform* platform = UseHeadlessPlatform();
    TInp* inp = CreateObject<TInp>();
    Ref<IInp> ref{inp};
};

// One query in a latch sequence: the keys held at that moment, the query and its answer.
struct Query {
    // The complete keyboard state for this query, not a change from the previous one: a key left
    // out is up.
    std::vector<uint8_t> held;
    uint8_t key;
    // Passed as the second argument of KeyDown: true asks through the latch, false is a plain
    // query.
    bool once;
    bool down;
};

// The queries of one case run in order against the same latch, so each answer depends on the ones
// before it and reordering them changes the meaning.
struct LatchCase {
    const char* name;
    std::vector<Query> queries;
};

TEST_F(InpTest, OneShotLatchSequences) {
    const LatchCase cases[] = {
        {"a held key reports once, then again after a release",
         {{{KEY_Q}, KEY_Q, true, true},
          {{KEY_Q}, KEY_Q, true, false},
          {{KEY_Q}, KEY_Q, true, false},
          {{}, KEY_Q, true, false},
          {{KEY_Q}, KEY_Q, true, true},
          {{KEY_Q}, KEY_Q, true, false}}},
        {"a plain query of a second held key frees the latch",
         {{{KEY_Q, KEY_A}, KEY_Q, true, true},
          {{KEY_Q, KEY_A}, KEY_A, false, true},
          {{KEY_Q, KEY_A}, KEY_Q, true, true},
          {{KEY_Q, KEY_A}, KEY_Q, true, false}}},
        {"a one-shot query of a second held key frees the latch",
         {{{KEY_Q, KEY_W}, KEY_Q, true, true},
          {{KEY_Q, KEY_W}, KEY_W, true, true},
          {{KEY_Q, KEY_W}, KEY_W, true, true},
          {{KEY_Q, KEY_W}, KEY_Q, true, true}}},
        {"a plain query of the latched key frees it",
         {{{KEY_Q}, KEY_Q, true, true}, {{KEY_Q}, KEY_Q, false, true}, {{KEY_Q}, KEY_Q, true, true}}},
        {"plain queries report a held key every time",
         {{{KEY_UP}, KEY_UP, false, true},
          {{KEY_UP}, KEY_UP, false, true},
          {{KEY_UP}, KEY_UP, false, true},
          {{}, KEY_UP, false, false}}},
        {"another key found up leaves the latch",
         {{{KEY_Q}, KEY_Q, true, true}, {{KEY_Q}, KEY_W, true, false}, {{KEY_Q}, KEY_Q, true, false}}},
        {"a release that no query sees keeps the latch",
         {{{KEY_Q}, KEY_Q, true, true}, {{}, KEY_ESCAPE, false, false}, {{KEY_Q}, KEY_Q, true, false}}},
    };
    StartDevices();
    for (const LatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        inp->Latched = false;
        inp->LatchedKey = 0;
        for (size_t i = 0; i < c.queries.size(); ++i) {
            const Query& q = c.queries[i];
            HoldOnly(q.held);
            EXPECT_EQ(inp->KeyDown(q.key, q.once), q.down) << "query " << i;
        }
        HoldOnly({});
    }
}

// One step of an edge sequence: the keys held, then one call and its answer.
struct EdgeStep {
    std::vector<uint8_t> held;
    // Pressed and Released go to the free functions; Down and Once both go to KeyDown, with once
    // false and true.
    enum { Pressed, Released, Down, Once } call;
    uint8_t key;
    bool answer;
};

TEST_F(InpTest, EachKeyReportsEachPressAndReleaseOnce) {
    using E = EdgeStep;
    const std::pair<const char*, std::vector<EdgeStep>> cases[] = {
        {"two keys held: each press once, however often asked",
         {{{KEY_Q, KEY_A}, E::Pressed, KEY_Q, true},
          {{KEY_Q, KEY_A}, E::Pressed, KEY_A, true},
          {{KEY_Q, KEY_A}, E::Pressed, KEY_Q, false},
          {{KEY_Q, KEY_A}, E::Pressed, KEY_A, false},
          {{KEY_Q, KEY_A}, E::Pressed, KEY_Q, false},
          {{KEY_Q, KEY_A}, E::Released, KEY_Q, false}}},
        {"queries with Once false of other held keys leave every key's press alone",
         {{{KEY_LEFT, KEY_F}, E::Down, KEY_LEFT, true},
          {{KEY_LEFT, KEY_F, KEY_Q}, E::Pressed, KEY_Q, true},
          {{KEY_LEFT, KEY_F, KEY_Q}, E::Down, KEY_LEFT, true},
          {{KEY_LEFT, KEY_F, KEY_Q}, E::Pressed, KEY_F, true},
          {{KEY_LEFT, KEY_F, KEY_Q}, E::Down, KEY_F, true},
          {{KEY_LEFT, KEY_F, KEY_Q}, E::Pressed, KEY_Q, false},
          {{KEY_LEFT, KEY_F, KEY_Q}, E::Pressed, KEY_F, false}}},
        {"a release once, then the next press",
         {{{KEY_Q}, E::Pressed, KEY_Q, true},
          {{}, E::Released, KEY_Q, true},
          {{}, E::Released, KEY_Q, false},
          {{}, E::Pressed, KEY_Q, false},
          {{KEY_Q}, E::Pressed, KEY_Q, true},
          {{KEY_Q}, E::Released, KEY_Q, false}}},
        {"a press and release seen by other readings are both remembered until asked",
         {{{}, E::Down, KEY_UP, false},
          {{KEY_Q}, E::Down, KEY_UP, false},
          {{}, E::Down, KEY_UP, false},
          {{}, E::Pressed, KEY_Q, true},
          {{}, E::Pressed, KEY_Q, false},
          {{}, E::Released, KEY_Q, true},
          {{}, E::Released, KEY_Q, false}}},
        {"the one-shot latch of KeyDown is kept as it is",
         {{{KEY_Q}, E::Once, KEY_Q, true},
          {{KEY_Q}, E::Pressed, KEY_Q, true},
          {{KEY_Q}, E::Once, KEY_Q, false},
          {{KEY_Q, KEY_A}, E::Down, KEY_A, true},
          {{KEY_Q, KEY_A}, E::Once, KEY_Q, true},
          {{KEY_Q, KEY_A}, E::Pressed, KEY_Q, false}}},
    };
    StartDevices();
    for (const auto& [name, steps] : cases) {
        SCOPED_TRACE(name);
        inp->Latched = false;
        inp->LatchedKey = 0;
        HoldOnly({});
        std::fill(std::begin(inp->Presses), std::end(inp->Presses), 0u);
        std::fill(std::begin(inp->Releases), std::end(inp->Releases), 0u);
        for (size_t i = 0; i < steps.size(); ++i) {
            const EdgeStep& step = steps[i];
            HoldOnly(step.held);
            bool answer = false;
            switch (step.call) {
            case EdgeStep::Pressed: answer = InpKeyPressed(step.key); break;
            case EdgeStep::Released: answer = InpKeyReleased(step.key); break;
            case EdgeStep::Down: answer = inp->KeyDown(step.key, false); break;
            case EdgeStep::Once: answer = inp->KeyDown(step.key, true); break;
            }
            EXPECT_EQ(answer, step.answer) << "step " << i;
        }
    }
}

// Taps of a key against a game that asks once an update, as the game's camera key and screenshot
// key do: every tap counts, be the taps instant, all between two updates, or shorter than an
// update at 10 updates a second; and KeyDown sees the key down at the first update after each
// tap began, even when the tap was over by then.
TEST_F(InpTest, EveryTapCountsAtAnyUpdateRate) {
    struct Case {
        const char* name;
        int32_t tapMs;    ///< how long each tap holds the key
        int32_t periodMs; ///< from one tap's start to the next
        int32_t updateMs; ///< from one update to the next
    };
    const Case cases[] = {
        {"20 instant taps between two updates", 0, 0, 20},
        {"instant taps at 50 updates a second", 0, 7, 20},
        {"30 ms taps at 10 updates a second", 30, 50, 100},
        {"taps of 1 ms at 10 updates a second", 1, 95, 100},
        {"taps longer than an update", 45, 90, 20},
    };
    constexpr int Taps = 20;
    StartDevices();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The key's events in time order: down at tap * period, up tapMs later.
        struct Timed {
            int32_t ms;
            bool down;
        };
        std::vector<Timed> events;
        for (int tap = 0; tap < Taps; ++tap) {
            events.push_back({tap * c.periodMs + 1, true});
            events.push_back({tap * c.periodMs + 1 + c.tapMs, false});
        }
        std::stable_sort(events.begin(), events.end(),
                         [](const Timed& a, const Timed& b) { return a.ms < b.ms; });
        int pressed = 0, released = 0, updatesSeeingDown = 0, updatesWithAPress = 0;
        size_t next = 0;
        // Each update: the main loop hands on what came since the last one, the game asks.
        for (int32_t now = c.updateMs; next < events.size() || pressed < Taps || released < Taps;
             now += c.updateMs) {
            ASSERT_LT(now, 100000) << "the presses were not all reported: " << pressed << " and " << released;
            bool pressBegan = false;
            for (; next < events.size() && events[next].ms <= now; ++next) {
                platform->PostKey(KEY_Q, events[next].down);
                pressBegan |= events[next].down;
            }
            platform->DispatchAll();
            const bool held = next > 0 && events[next - 1].down;
            updatesWithAPress += pressBegan || held ? 1 : 0;
            updatesSeeingDown += inp->KeyDown(KEY_Q, false) ? 1 : 0;
            pressed += InpKeyPressed(KEY_Q) ? 1 : 0;
            released += InpKeyReleased(KEY_Q) ? 1 : 0;
        }
        EXPECT_EQ(pressed, Taps);
        EXPECT_EQ(released, Taps);
        EXPECT_EQ(updatesSeeingDown, updatesWithAPress);
        EXPECT_FALSE(InpKeyPressed(KEY_Q));
        EXPECT_FALSE(inp->KeyDown(KEY_Q, false));
    }
}

// A press that begins and ends between two readings is read as held by the next reading of it,
// and by that one only; a press a reading has seen is not held longer than it lasts.
TEST_F(InpTest, APressBetweenTwoReadingsIsReadAsHeldOnce) {
    StartDevices();
    TMouseState state{};
    Buttons(true, false, false);
    Buttons(false, false, false);
    inp->MouseState(state);
    EXPECT_EQ(state.Button, 1);
    inp->MouseState(state);
    EXPECT_EQ(state.Button, 0);

    // MouseDelta reads the buttons too.
    Buttons(false, true, false);
    Buttons(false, false, false);
    inp->MouseDelta(state);
    EXPECT_EQ(state.Button, 2);
    inp->MouseDelta(state);
    EXPECT_EQ(state.Button, 0);

    Buttons(true, false, false);
    inp->MouseState(state);
    EXPECT_EQ(state.Button, 1);
    Buttons(false, false, false);
    inp->MouseState(state);
    EXPECT_EQ(state.Button, 0);

    // A tapped key: KeyDown sees it once; with Once it latches and frees as for a held key.
    Tap(KEY_ESCAPE);
    EXPECT_TRUE(inp->KeyDown(KEY_ESCAPE, false));
    EXPECT_FALSE(inp->KeyDown(KEY_ESCAPE, false));
    Tap(KEY_Q);
    EXPECT_TRUE(inp->KeyDown(KEY_Q, true));
    EXPECT_FALSE(inp->KeyDown(KEY_Q, true));
    Tap(KEY_Q);
    EXPECT_TRUE(inp->KeyDown(KEY_Q, true));
    // Each key's tap waits for a reading of that key; KeyChar reads them all.
    Tap(KEY_A);
    Tap(KEY_S);
    EXPECT_FALSE(inp->KeyDown(KEY_D, false));
    EXPECT_TRUE(inp->KeyDown(KEY_A, false));
    EXPECT_EQ(inp->KeyChar(), "S");
    EXPECT_EQ(inp->KeyChar(), "");
}

TEST_F(InpTest, ARepeatIsNoPressAndAReleaseOfAKeyThatIsUpIsNothing) {
    StartDevices();
    platform->PostKey(KEY_UP, true);
    platform->PostKey(KEY_UP, true); // the keyboard's automatic repeat
    platform->Post(os::KeyEvent{KEY_LEFT, false, false});
    platform->DispatchAll();
    EXPECT_TRUE(InpKeyPressed(KEY_UP));
    EXPECT_FALSE(InpKeyPressed(KEY_UP));
    EXPECT_FALSE(InpKeyReleased(KEY_LEFT));
    EXPECT_TRUE(inp->KeyDown(KEY_UP, false));
    HoldOnly({});
    EXPECT_TRUE(InpKeyReleased(KEY_UP));
    EXPECT_FALSE(InpKeyReleased(KEY_UP));
}

TEST_F(InpTest, NothingIsReportedWithoutAKeyboardOrAnEngine) {
    // Events that come before the keyboard is started are not its.
    HoldOnly({KEY_Q});
    EXPECT_FALSE(InpKeyPressed(KEY_Q));
    StartDevices();
    EXPECT_FALSE(InpKeyPressed(KEY_Q));
    HoldOnly({});
    EXPECT_FALSE(InpKeyReleased(KEY_Q));
    HoldOnly({KEY_Q});
    Reg.Inp = nullptr;
    EXPECT_FALSE(InpKeyPressed(KEY_Q));
    EXPECT_FALSE(InpKeyReleased(KEY_Q));
    Reg.Inp = inp;
    EXPECT_TRUE(InpKeyPressed(KEY_Q));
}

TEST_F(InpTest, KeyboardStartupFreesTheLatch) {
    StartDevices();
    HoldOnly({KEY_Q});
    EXPECT_TRUE(inp->KeyDown(KEY_Q, true));
    EXPECT_FALSE(inp->KeyDown(KEY_Q, true));
    ASSERT_TRUE(inp->KeyboardStartup());
    EXPECT_TRUE(inp->KeyDown(KEY_Q, true));
}

TEST_F(InpTest, KeyCharGivesTheUsLayoutCharacterOfTheHighestKeyHeld) {
    const std::pair<std::vector<uint8_t>, std::string> cases[] = {
        {{}, ""},
        {{KEY_A}, "A"},
        {{KEY_1}, "1"},
        {{KEY_1, KEY_A}, "A"},
        {{KEY_A, KEY_Q, KEY_ESCAPE}, "A"},
        {{KEY_SPACE}, " "},
        {{KEY_ESCAPE}, "\x1B"},
        // No virtual key for the code: one character 0, not the empty string.
        {{KEY_UP}, std::string(1, '\0')},
        {{KEY_A, KEY_UP}, std::string(1, '\0')},
    };
    StartDevices();
    for (const auto& [held, text] : cases) {
        HoldOnly(held);
        EXPECT_EQ(inp->KeyChar(), text) << "highest held " << (held.empty() ? 0 : int(held.back()));
    }
}

TEST_F(InpTest, MouseButtonIsTheLowestOfTheFirstThreeHeld) {
    struct Case {
        bool buttons[3];
        uint8_t button;
    };
    const Case cases[] = {
        {{false, false, false}, 0}, {{true, false, false}, 1}, {{false, true, false}, 2},
        {{false, false, true}, 3},  {{true, true, false}, 1},  {{false, true, true}, 2},
        {{true, true, true}, 1},
    };
    StartDevices();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.buttons[0] << " " << c.buttons[1] << " " << c.buttons[2]);
        Buttons(c.buttons[0], c.buttons[1], c.buttons[2]);
        TMouseState state{};
        inp->MouseDelta(state);
        EXPECT_EQ(state.Button, c.button);
        inp->MouseState(state);
        EXPECT_EQ(state.Button, c.button);
    }
}

TEST_F(InpTest, MouseDeltaIsTheMotionSinceThePreviousReading) {
    StartDevices();
    platform->PostMotion(12, -7);
    platform->DispatchAll();
    TMouseState state{};
    inp->MouseDelta(state);
    EXPECT_EQ(state.X, 12);
    EXPECT_EQ(state.Y, -7);
    inp->MouseDelta(state);
    EXPECT_EQ(state.X, 0);
    EXPECT_EQ(state.Y, 0);

    // MouseState reads the cursor and the buttons; the motion it finds waits for the next
    // MouseDelta, so a pointer query between two relative reads loses none of it. Every motion
    // between two reads adds up.
    platform->PostMotion(5, 5);
    platform->PostMove(317, 42);
    platform->PostButton(1, true);
    platform->DispatchAll();
    inp->MouseState(state);
    EXPECT_EQ(state.X, 317);
    EXPECT_EQ(state.Y, 42);
    EXPECT_EQ(state.Button, 2);
    platform->PostMotion(-2, 4);
    platform->DispatchAll();
    inp->MouseState(state);
    inp->MouseDelta(state);
    EXPECT_EQ(state.X, 317 - 12 - 2);
    EXPECT_EQ(state.Y, 42 + 7 + 4);
    EXPECT_EQ(state.Button, 2);
    inp->MouseDelta(state);
    EXPECT_EQ(state.X, 0);
    EXPECT_EQ(state.Y, 0);
}

TEST_F(InpTest, NothingIsPressedBeforeTheDevicesExist) {
    HoldOnly({KEY_Q, KEY_A});
    platform->PostMove(100, 200);
    Buttons(true, false, false);

    EXPECT_FALSE(inp->KeyDown(KEY_Q, true));
    EXPECT_FALSE(inp->KeyDown(KEY_A, false));
    EXPECT_EQ(inp->KeyChar(), "");
    TMouseState state{-1, -1, 9};
    inp->MouseDelta(state);
    EXPECT_EQ(state.X, 0);
    EXPECT_EQ(state.Y, 0);
    EXPECT_EQ(state.Button, 0);
    state = {-1, -1, 9};
    inp->MouseState(state);
    EXPECT_EQ(state.X, 0);
    EXPECT_EQ(state.Y, 0);
    EXPECT_EQ(state.Button, 0);

    // Once started, what the devices do from then on reads through.
    StartDevices();
    HoldOnly({KEY_A});
    HoldOnly({KEY_A, KEY_Q});
    platform->PostMotion(9, 0);
    Buttons(false, false, false);
    Buttons(true, false, false);
    EXPECT_TRUE(inp->KeyDown(KEY_Q, true));
    EXPECT_EQ(inp->KeyChar(), "Q");
    inp->MouseDelta(state);
    EXPECT_EQ(state.X, 9);
    EXPECT_EQ(state.Button, 1);
}

TEST_F(InpTest, DevicesThatFailToOpenReadAsNothingPressed) {
    platform->DevicesOpen = false;
    EXPECT_FALSE(inp->MouseStartup());
    EXPECT_FALSE(inp->KeyboardStartup());
    HoldOnly({KEY_Q});
    Buttons(false, false, true);
    EXPECT_FALSE(inp->KeyDown(KEY_Q, false));
    EXPECT_FALSE(InpKeyPressed(KEY_Q));
    EXPECT_EQ(inp->KeyChar(), "");
    TMouseState state{};
    inp->MouseDelta(state);
    EXPECT_EQ(state.Button, 0);
}

// ---- A click quicker than an update, through the engine --------------------------------------

// The whole engine on the headless platform, with a GUI window whose clicks come from the
// message procedure, as a game wires it.
class QuickClickTest : public testing::Test {
protected:
    void SetUp() override {
        platform = UseHeadlessPlatform();
        OrvexStartup();
        StandInForTheWindow();
        auto* input = static_cast<TInp*>(Inp.Get());
        ASSERT_TRUE(input->MouseStartup() && input->KeyboardStartup());
        Messages.clear();
        Clicks.clear();
        Eng->SetProc(2, ProcPtr(OnMessage));
        GuiWin->Init("no-skin.tga", 100, 50, 200, 120);
        GuiWin->AddButton(20, 40, 60, 24, "One");
        GuiWin->AddButton(100, 40, 60, 24, "Two");
        GuiWin->AddCheck(20, 80, false);
        for (TButton& b : static_cast<TGuiWin*>(GuiWin.Get())->Buttons)
            b.OnClick = [](TButton& button) { Clicks.push_back(button.Index); };
    }
    void TearDown() override {
        Eng->SetProc(2, nullptr);
        OrvexShutdown();
    }
    static void OnMessage(uint32_t Msg, uint32_t, uint32_t LParam) {
        Messages.push_back(Msg);
        if (Msg == MSG_LBUTTONUP) GuiWin->MouseUp(int16_t(LParam & 0xFFFF), int16_t(LParam >> 16));
    }
    /// A press and release of the left button at X, Y, all between two passes of the main loop,
    /// then one pass: the events handed on, the window and its cursor drawn.
    void ClickWithinOnePass(int32_t X, int32_t Y) {
        platform->PostMove(X, Y);
        platform->PostButton(0, true);
        platform->PostButton(0, false);
        platform->DispatchAll();
        GuiWin->Draw();
        GuiWin->DrawCursor();
    }
    bool Checked() const { return static_cast<TGuiWin*>(GuiWin.Get())->Checks[0].Checked; }

    TempDir Dir;
    os::HeadlessPlatform* platform = nullptr;
    static inline std::vector<uint32_t> Messages;
    static inline std::vector<int32_t> Clicks;
};

TEST_F(QuickClickTest, EachClickReachesTheGuiWhereItLands) {
    ClickWithinOnePass(100 + 22, 50 + 50);
    EXPECT_EQ(Clicks, std::vector<int32_t>{0});
    EXPECT_EQ(Messages, (std::vector<uint32_t>{MSG_MOUSEMOVE, MSG_LBUTTONDOWN, MSG_LBUTTONUP}));
    // The next quick click, somewhere else, counts too: the first one's press, read after its
    // release, is not taken for a press still going on.
    ClickWithinOnePass(100 + 25, 50 + 85);
    EXPECT_TRUE(Checked());
    ClickWithinOnePass(100 + 120, 50 + 50);
    EXPECT_EQ(Clicks, (std::vector<int32_t>{0, 1}));
    ClickWithinOnePass(100 + 25, 50 + 85);
    EXPECT_FALSE(Checked());
}

} // namespace
