// Keyboard and mouse queries of TInp on the headless platform: the one-shot latch shared by
// all keys, each key's presses and releases once (InpKeyPressed, InpKeyReleased), KeyChar, mouse
// buttons and motion, and devices that are missing or unreadable.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/eng.h"
#include "platform/inp.h"
#include "orvex/input.h"
#include "orvex/keys.h"
#include "test_support.h"

namespace {

// Construction starts no device, so a test can set up key, button and motion state and query it
// before StartDevices. The tests change the platform's fields directly, and the TInp calls are
// expected to see the change on their next reading.
class InpTest : public testing::Test {
protected:
    void StartDevices() {
        ASSERT_TRUE(inp->MouseStartup());
        ASSERT_TRUE(inp->KeyboardStartup());
    }
    // 0x80 is the value these tests store for a key or button that is down. Nothing tells TInp
    // about the change; it shows up at the next query that reads the keyboard.
    void Hold(uint8_t key) { platform->Keys[key] = 0x80; }
    void Release(uint8_t key) { platform->Keys[key] = 0; }

    // Members are initialised in declaration order, so the headless platform is in place before
    // the TInp is created. The raw pointer gives access to Latched and LatchedKey, while ref holds
    // the object for the length of the test.
    os::HeadlessPlatform* platform = testing_support::UseHeadlessPlatform();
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

// The latch remembers a single key. A held key asked with once set takes a free latch and answers
// true, then false while it stays latched. Any other query that finds a key down while the latch
// is taken answers true and frees it without taking it over. With Q and W held, Q takes the latch,
// the first W frees it, and so the second W still answers true. A key found up frees the latch
// only if it is the latched one.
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
        // The cases share one TInp. The first ends with Q latched, and without this reset the
        // second case's opening one-shot query of Q would answer false.
        inp->Latched = false;
        inp->LatchedKey = 0;
        for (size_t i = 0; i < c.queries.size(); ++i) {
            const Query& q = c.queries[i];
            // Clearing the whole table first makes q.held the full state; otherwise keys from the
            // previous query would still be down.
            std::fill(std::begin(platform->Keys), std::end(platform->Keys), uint8_t{0});
            for (uint8_t key : q.held)
                Hold(key);
            EXPECT_EQ(inp->KeyDown(q.key, q.once), q.down) << "query " << i;
        }
    }
}

// The free functions reach the input object through the registry, as in a running engine.
class KeyEdgeTest : public InpTest {
protected:
    // The base fixture is built first, so inp already exists when it is registered here.
    KeyEdgeTest() { Reg.Inp = inp; }
    void HoldOnly(const std::vector<uint8_t>& keys) {
        std::fill(std::begin(platform->Keys), std::end(platform->Keys), uint8_t{0});
        for (uint8_t key : keys)
            Hold(key);
    }
};

// One step of an edge sequence: the keys held, then one call and its answer.
struct EdgeStep {
    std::vector<uint8_t> held;
    // Pressed and Released go to the free functions; Down and Once both go to KeyDown, with once
    // false and true.
    enum { Pressed, Released, Down, Once } call;
    uint8_t key;
    bool answer;
};

// Presses and releases are remembered per key, whichever query's reading notices them, and are
// used up by asking. In the fourth case Q goes down and up while only KEY_UP is queried, yet
// Pressed and then Released of Q each answer true once, although Q is up by then.
TEST_F(KeyEdgeTest, EachKeyReportsEachPressAndReleaseOnce) {
    using E = EdgeStep;
    // The last case shows that the latch and the remembered presses are independent. Pressed
    // answers true while Q is latched and does not free the latch, so the next Once is false. The
    // plain query of A frees it, so Once is true again, but Pressed stays false because that press
    // was already reported.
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
        // With every key up, asking both questions of all 256 codes uses up what the previous case
        // left behind, such as the releases of Q and A after the first one. The counter is an int
        // because a uint8_t could never reach 256.
        for (int key = 0; key < 256; ++key) {
            InpKeyPressed(static_cast<uint8_t>(key));
            InpKeyReleased(static_cast<uint8_t>(key));
        }
        for (size_t i = 0; i < steps.size(); ++i) {
            const EdgeStep& step = steps[i];
            // The keys must be set before the call, since the call itself takes the reading.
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

// For presses and releases, a failed reading keeps the last known key state instead of counting as
// all keys up.
TEST_F(KeyEdgeTest, AFailedReadingSeesNoKeyGoUpOrDown) {
    StartDevices();
    HoldOnly({KEY_Q});
    EXPECT_TRUE(InpKeyPressed(KEY_Q));
    platform->DevicesReadable = false;
    EXPECT_FALSE(InpKeyReleased(KEY_Q));
    EXPECT_FALSE(inp->KeyDown(KEY_Q, false));
    platform->DevicesReadable = true;
    // Q was held throughout. Had the failed reading counted as a release, a second press would be
    // reported here and a release on the next line.
    EXPECT_FALSE(InpKeyPressed(KEY_Q));
    EXPECT_FALSE(InpKeyReleased(KEY_Q));
}

TEST_F(KeyEdgeTest, NothingIsReportedWithoutAKeyboardOrAnEngine) {
    HoldOnly({KEY_Q});
    EXPECT_FALSE(InpKeyPressed(KEY_Q)); // the keyboard is not started
    // The registry entry is cleared before the keyboard starts, so the next two calls test a
    // missing input object alone.
    Reg.Inp = nullptr;
    StartDevices();
    EXPECT_FALSE(InpKeyPressed(KEY_Q));
    EXPECT_FALSE(InpKeyReleased(KEY_Q));
    Reg.Inp = inp;
    // The earlier calls answered false without using up the press, so it is still reported now.
    EXPECT_TRUE(InpKeyPressed(KEY_Q));
}

TEST_F(InpTest, KeyboardStartupFreesTheLatch) {
    StartDevices();
    Hold(KEY_Q);
    EXPECT_TRUE(inp->KeyDown(KEY_Q, true));
    EXPECT_FALSE(inp->KeyDown(KEY_Q, true));
    // Q is never seen up between the queries, so the second startup alone must free the latch.
    ASSERT_TRUE(inp->KeyboardStartup());
    EXPECT_TRUE(inp->KeyDown(KEY_Q, true));
}

// Highest means the largest key code, not the last one pressed or the largest character.
TEST_F(InpTest, KeyCharGivesTheUsLayoutCharacterOfTheHighestKeyHeld) {
    // A high key with no character hides a lower one that has one: A with KEY_UP gives the single
    // zero character, not "A". It is built with a count because a plain "\0" literal would convert
    // to an empty string.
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
        std::fill(std::begin(platform->Keys), std::end(platform->Keys), uint8_t{0});
        for (uint8_t key : held)
            Hold(key);
        EXPECT_EQ(inp->KeyChar(), text) << "highest held " << (held.empty() ? 0 : int(held.back()));
    }
}

// Buttons are numbered from 1, with 0 for none held, and MouseDelta and MouseState must agree.
TEST_F(InpTest, MouseButtonIsTheLowestOfTheFirstThreeHeld) {
    struct Case {
        uint8_t buttons[3];
        uint8_t button;
    };
    const Case cases[] = {
        {{0, 0, 0}, 0},       {{0x80, 0, 0}, 1},    {{0, 0x80, 0}, 2},       {{0, 0, 0x80}, 3},
        {{0x80, 0x80, 0}, 1}, {{0, 0x80, 0x80}, 2}, {{0x80, 0x80, 0x80}, 1},
    };
    StartDevices();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << int(c.buttons[0]) << " " << int(c.buttons[1]) << " " << int(c.buttons[2]));
        std::copy(std::begin(c.buttons), std::end(c.buttons), platform->Buttons);
        TMouseState state{};
        inp->MouseDelta(state);
        EXPECT_EQ(state.Button, c.button);
        inp->MouseState(state);
        EXPECT_EQ(state.Button, c.button);
    }
}

TEST_F(InpTest, MouseDeltaIsTheMotionSinceThePreviousReading) {
    StartDevices();
    platform->MouseDX = 12;
    platform->MouseDY = -7;
    TMouseState state{};
    inp->MouseDelta(state);
    EXPECT_EQ(state.X, 12);
    EXPECT_EQ(state.Y, -7);
    // The first reading used up the motion, so a second one with no new movement gives zero.
    inp->MouseDelta(state);
    EXPECT_EQ(state.X, 0);
    EXPECT_EQ(state.Y, 0);

    // MouseState reads the cursor and the buttons; the motion it finds waits for the next
    // MouseDelta, so a pointer query between two relative reads loses none of it.
    platform->MouseDX = 5;
    platform->MouseDY = 5;
    platform->CursorX = 317;
    platform->CursorY = 42;
    platform->Buttons[1] = 0x80;
    inp->MouseState(state);
    EXPECT_EQ(state.X, 317);
    EXPECT_EQ(state.Y, 42);
    EXPECT_EQ(state.Button, 2);
    // These assignments replace the platform's values, so the earlier 5, 5 survives only if
    // MouseState took it and kept it. The next MouseDelta then gives 5 - 2 = 3 and 5 + 4 = 9.
    platform->MouseDX = -2;
    platform->MouseDY = 4;
    inp->MouseState(state);
    inp->MouseDelta(state);
    EXPECT_EQ(state.X, 3);
    EXPECT_EQ(state.Y, 9);
    EXPECT_EQ(state.Button, 2);
    inp->MouseDelta(state);
    EXPECT_EQ(state.X, 0);
    EXPECT_EQ(state.Y, 0);
}

// Keys, buttons, motion and cursor are all set first, so the zero answers come from the missing
// devices and not from idle ones.
TEST_F(InpTest, NothingIsPressedBeforeTheDevicesExist) {
    Hold(KEY_Q);
    Hold(KEY_A);
    platform->Buttons[0] = 0x80;
    platform->MouseDX = 9;
    platform->MouseDY = 9;
    platform->CursorX = 100;
    platform->CursorY = 200;

    EXPECT_FALSE(inp->KeyDown(KEY_Q, true));
    EXPECT_FALSE(inp->KeyDown(KEY_A, false));
    EXPECT_EQ(inp->KeyChar(), "");
    // Starting from nonzero values proves that the call writes the zeros itself; the state is
    // refilled before MouseState for the same reason.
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

    // Once started, the same state reads through.
    StartDevices();
    EXPECT_TRUE(inp->KeyDown(KEY_Q, true));
    EXPECT_EQ(inp->KeyChar(), "A");
    inp->MouseDelta(state);
    // The motion of 9 was not used up by the queries made before startup.
    EXPECT_EQ(state.X, 9);
    EXPECT_EQ(state.Button, 1);
}

TEST_F(InpTest, DevicesThatFailToOpenReadAsNothingPressed) {
    platform->DevicesOpen = false;
    EXPECT_FALSE(inp->MouseStartup());
    EXPECT_FALSE(inp->KeyboardStartup());
    Hold(KEY_Q);
    platform->Buttons[2] = 0x80;
    EXPECT_FALSE(inp->KeyDown(KEY_Q, false));
    EXPECT_EQ(inp->KeyChar(), "");
    TMouseState state{};
    inp->MouseDelta(state);
    EXPECT_EQ(state.Button, 0);
}

TEST_F(InpTest, AFailedReadAnswersNothingPressedForThatQueryOnly) {
    StartDevices();
    Hold(KEY_Q);
    platform->Buttons[1] = 0x80;
    platform->MouseDX = 4;
    // This takes the latch, which the failed query below is expected to free. Here a failed read
    // does act as a key going up, unlike for InpKeyPressed and InpKeyReleased.
    EXPECT_TRUE(inp->KeyDown(KEY_Q, true));

    platform->DevicesReadable = false;
    EXPECT_FALSE(inp->KeyDown(KEY_Q, false));
    EXPECT_EQ(inp->KeyChar(), "");
    TMouseState state{};
    inp->MouseDelta(state);
    EXPECT_EQ(state.X, 0);
    EXPECT_EQ(state.Button, 0);

    platform->DevicesReadable = true;
    // The failed read saw Q up, which freed the latch.
    EXPECT_TRUE(inp->KeyDown(KEY_Q, true));
    inp->MouseDelta(state);
    // The failed MouseDelta reported 0 but did not use up the motion, so the 4 arrives with the
    // first reading that works.
    EXPECT_EQ(state.X, 4);
    EXPECT_EQ(state.Button, 2);
}

} // namespace
