// The keyboard read through its device while the X server delivers key events to the window
// (sent with xdotool): the keys the game and the examples use, each key's press once whatever else
// is held, and the three mouse buttons. The suite's name ends in FocusTest, so CTest runs each of
// its tests alone on the display (see tests/CMakeLists.txt).
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/utf8.h"
#include "gl_support.h"
#include "orvex/input.h"
#include "orvex/keys.h"
#include "orvex/messages.h"
#include "os/os.h"

// After the test framework: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>

using namespace testing_support;

namespace {

class InpFocusTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        OpenWindow();
    }
    // xdotool presses a key for the focused window through the server's own keyboard, so a key
    // that a failed case leaves down would stay down for every later client of the display: let
    // go of every key pressed, whatever happened.
    void TearDown() override {
        for (const std::string& key : Pressed)
            std::system(("xdotool keyup " + key + " >/dev/null 2>&1").c_str());
        GLTest::TearDown();
    }
    /// XdotoolToWindow, noting each key pressed.
    bool Xdotool(const std::string& Command, const std::string& What) {
        if (Command == "keydown") Pressed.push_back(What);
        return XdotoolToWindow(Command, What);
    }
    std::vector<std::string> Pressed;
};

struct KeyCase {
    const char* name; ///< the key's X name
    uint8_t key;      ///< the engine's scan code
};

} // namespace

TEST_F(InpFocusTest, HeldKeysReadAsDownAndReleasedOnesAsUp) {
    const KeyCase cases[] = {{"Left", KEY_LEFT}, {"Right", KEY_RIGHT},  {"Up", KEY_UP},
                             {"Down", KEY_DOWN}, {"a", KEY_A},          {"s", KEY_S},
                             {"d", KEY_D},       {"w", KEY_W},          {"q", KEY_Q},
                             {"f", KEY_F},       {"Escape", KEY_ESCAPE}};
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Xdotool("keydown", c.name));
        ASSERT_TRUE(PumpUntil([&] { return Inp->KeyDown(c.key, false); }));
        ASSERT_TRUE(Xdotool("keyup", c.name));
        ASSERT_TRUE(PumpUntil([&] { return !Inp->KeyDown(c.key, false); }));
    }
}

namespace {

std::vector<uint32_t> ButtonMessages;
void RecordButtons(uint32_t Msg, uint32_t, uint32_t) {
    if (Msg >= MSG_LBUTTONDOWN && Msg <= MSG_MBUTTONUP) ButtonMessages.push_back(Msg);
}

struct ButtonCase {
    const char* name;
    int xButton;    ///< X's number: 1 left, 2 middle, 3 right
    uint8_t button; ///< what the mouse device reports: 1 left, 2 right, 3 middle
    uint32_t down, up;
};

} // namespace

// Buttons pressed with the pointer over the window, the presses sent to the window itself (so a
// window of a test running beside this one cannot take them): the mouse device reads each held
// button as its number, and the window procedure gets its down and up messages.
TEST_F(InpFocusTest, HeldMouseButtonsReadAsTheirNumberAndReachTheWindow) {
    const ButtonCase cases[] = {{"right", 3, 2, MSG_RBUTTONDOWN, MSG_RBUTTONUP},
                                {"middle", 2, 3, MSG_MBUTTONDOWN, MSG_MBUTTONUP},
                                {"left", 1, 1, MSG_LBUTTONDOWN, MSG_LBUTTONUP}};
    ASSERT_TRUE(Xdotool("mousemove", "60 60"));
    ASSERT_TRUE(PumpUntil([] {
        TMouseState state{};
        Inp->MouseState(state);
        return state.X == 60 && state.Y == 60;
    }));
    // The pointer's arrival focuses the window (no window manager: focus follows the pointer),
    // and SDL drops a press that comes within 10 ms of a focus change, as the click that focuses
    // a window. Let that moment pass with the events handled.
    const int32_t settled = os::MonotonicMs() + 100;
    PumpUntil([&] { return os::MonotonicMs() - settled > 0; });

    ButtonMessages.clear();
    Eng->SetProc(2, ProcPtr(RecordButtons));
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        ButtonMessages.clear();
        TMouseState state{};
        ASSERT_TRUE(Xdotool("mousedown", std::to_string(c.xButton)));
        EXPECT_TRUE(PumpUntil([&] {
            Inp->MouseDelta(state);
            return state.Button == c.button;
        })) << "the device read button "
            << int(state.Button);
        ASSERT_TRUE(Xdotool("mouseup", std::to_string(c.xButton)));
        EXPECT_TRUE(PumpUntil([&] {
            Inp->MouseDelta(state);
            return state.Button == 0;
        }));
        PumpUntil([] { return ButtonMessages.size() >= 2; });
        EXPECT_EQ(ButtonMessages, (std::vector<uint32_t>{c.down, c.up}));
    }
    Eng->SetProc(2, nullptr);
}

// Real key presses: with an arrow and Q held together, each key's press is reported once, while
// the arrow is read as down at every query (the game's hero and camera toggle in one update).
TEST_F(InpFocusTest, EachHeldKeysPressIsReportedOnceWhateverElseIsHeld) {
    ASSERT_TRUE(PumpUntil([] {
        InpKeyPressed(KEY_Q);
        InpKeyPressed(KEY_LEFT);
        return !Inp->KeyDown(KEY_Q, false) && !Inp->KeyDown(KEY_LEFT, false);
    }));
    InpKeyReleased(KEY_Q);
    ASSERT_TRUE(Xdotool("keydown", "Left"));
    ASSERT_TRUE(PumpUntil([] { return Inp->KeyDown(KEY_LEFT, false); }));
    ASSERT_TRUE(Xdotool("keydown", "q"));
    ASSERT_TRUE(PumpUntil([] { return Inp->KeyDown(KEY_Q, false); }));
    EXPECT_TRUE(InpKeyPressed(KEY_LEFT));
    EXPECT_TRUE(InpKeyPressed(KEY_Q));
    for (int update = 0; update < 10; ++update) {
        EXPECT_TRUE(Inp->KeyDown(KEY_LEFT, false));
        EXPECT_FALSE(InpKeyPressed(KEY_Q)) << "update " << update;
        EXPECT_FALSE(InpKeyPressed(KEY_LEFT)) << "update " << update;
        EXPECT_FALSE(InpKeyReleased(KEY_Q)) << "update " << update;
    }
    ASSERT_TRUE(Xdotool("keyup", "q"));
    ASSERT_TRUE(PumpUntil([] { return InpKeyReleased(KEY_Q); }));
    EXPECT_FALSE(InpKeyReleased(KEY_Q));
    ASSERT_TRUE(Xdotool("keydown", "q"));
    ASSERT_TRUE(PumpUntil([] { return InpKeyPressed(KEY_Q); }));
    EXPECT_FALSE(InpKeyPressed(KEY_Q));
    ASSERT_TRUE(Xdotool("keyup", "q"));
    ASSERT_TRUE(Xdotool("keyup", "Left"));
}

// Twenty taps of Q sent at once, each released as soon as pressed: every one is a press and a
// release, however few passes of the loop they span.
TEST_F(InpFocusTest, EveryInstantTapIsAPressAndARelease) {
    ASSERT_TRUE(PumpUntil([] { return !Inp->KeyDown(KEY_Q, false); }));
    while (InpKeyPressed(KEY_Q) || InpKeyReleased(KEY_Q)) {}
    ASSERT_TRUE(XdotoolToWindow("key", "--repeat 20 --delay 10 q"));
    int pressed = 0, released = 0;
    EXPECT_TRUE(PumpUntil([&] {
        while (InpKeyPressed(KEY_Q))
            ++pressed;
        while (InpKeyReleased(KEY_Q))
            ++released;
        return pressed >= 20 && released >= 20;
    })) << pressed
        << " presses and " << released << " releases";
    EXPECT_EQ(pressed, 20);
    EXPECT_EQ(released, 20);
}

namespace {

std::string TypedChars;
void RecordChars(uint32_t Msg, uint32_t WParam, uint32_t) {
    if (Msg == MSG_CHAR) TypedChars += static_cast<char>(WParam);
}

/// While it lives, the characters of a text that the server's keyboard map lacks are bound to keys
/// that have no symbol, so that xdotool types them with keys the map holds. Left to itself it binds
/// each to a spare key for the moment of the press and unbinds it at once, before the window has
/// looked the key up, and the character is lost.
class KeysForText {
public:
    explicit KeysForText(const std::string& Text) : D(XOpenDisplay(nullptr)) {
        if (!D) return;
        int low = 0, high = 0, per = 0;
        XDisplayKeycodes(D, &low, &high);
        KeySym* map = XGetKeyboardMapping(D, static_cast<KeyCode>(low), high - low + 1, &per);
        const auto symbolless = [&](int code) {
            for (int i = 0; i < per; ++i)
                if (map[(code - low) * per + i] != NoSymbol) return false;
            return true;
        };
        std::set<KeySym> present(map, map + (high - low + 1) * per);
        int code = high;
        for (const char32_t c : Utf8Decode(Text.c_str())) {
            // Latin-1's letters by their own symbols, as keyboard maps have them.
            const KeySym symbol = c < 0x100 ? c : 0x1000000 | c;
            if (present.count(symbol)) continue;
            while (code >= low && !symbolless(code))
                --code;
            if (code < low) break;
            KeySym both[2] = {symbol, symbol}; // with and without Shift
            XChangeKeyboardMapping(D, code, 2, both, 1);
            Bound.push_back(code--);
            present.insert(symbol);
        }
        XFree(map);
        XSync(D, False);
    }
    ~KeysForText() {
        if (!D) return;
        for (const int code : Bound) {
            KeySym none[2] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(D, code, 2, none, 1);
        }
        XCloseDisplay(D);
    }
    KeysForText(const KeysForText&) = delete;
    KeysForText& operator=(const KeysForText&) = delete;

private:
    Display* D;
    std::vector<int> Bound;
};

/// Types Text (UTF-8) on the server's keyboard for the main window, 20 ms a key.
bool TypeText(const std::string& Text) {
    // xdotool reads its text in the locale's encoding.
    const std::string command = "LC_ALL=C.UTF-8 xdotool type --window " + std::to_string(Wnd->Handle()) +
                                " --delay 20 '" + Text + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

} // namespace

// Text typed on the server's keyboard, letters of several scripts among it: a listening field
// takes it as UTF-8 with the Backspace in its place, and MSG_CHAR gives each character code page
// 1251 has, as before.
TEST_F(InpFocusTest, TypedTextReachesAFieldAsUtf8AndMsgCharInCodePage1251) {
    // "Grüße żółćx", Backspace, " Привет"
    const std::string first = "Gr\xC3\xBC\xC3\x9F"
                              "e \xC5\xBC\xC3\xB3\xC5\x82\xC4\x87x";
    const std::string second = " \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    const KeysForText keys(first + second);
    InpTextStart(10, 10, 200, 20);
    TypedChars.clear();
    Eng->SetProc(2, ProcPtr(RecordChars));
    ASSERT_TRUE(TypeText(first));
    ASSERT_TRUE(XdotoolToWindow("key", "BackSpace"));
    ASSERT_TRUE(TypeText(second));
    const std::string expected = first + "\b" + second;
    std::string typed;
    EXPECT_TRUE(PumpUntil([&] {
        typed += InpTextTake();
        return typed.size() >= expected.size();
    })) << typed;
    EXPECT_EQ(typed, expected);
    EXPECT_EQ(TypedChars, "Gre x \xCF\xF0\xE8\xE2\xE5\xF2");
    Eng->SetProc(2, nullptr);
    InpTextStop();
}
