// The keyboard read through its device while the X server delivers key events to the window
// (sent with xdotool): the keys the game and the examples use.
#include <cstdlib>
#include <string>

#include "gl_support.h"
#include "orvex/keys.h"
#include "os/os.h"

using namespace testing_support;

namespace {

class InpTest : public GLTest {
  protected:
    void SetUp() override {
        GLTest::SetUp();
        OpenWindow();
    }
    /// Runs "xdotool Command --window <the window> What"; false when it fails.
    bool Xdotool(const std::string& Command, const std::string& What) {
        const std::string command = "xdotool " + Command + " --window " + std::to_string(Wnd->Handle()) +
                                    " " + What + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }
};

// Reads the devices until Condition holds or a few seconds pass (the events reach the window
// through the X server, not at once).
template <typename F> bool ReadUntil(F Condition) {
    const int32_t deadline = os::MonotonicMs() + 5000;
    while (!Condition()) {
        if (os::MonotonicMs() - deadline > 0) return false;
        while (os::Sys().DispatchNext()) {
        }
    }
    return true;
}

struct KeyCase {
    const char* name; ///< the key's X name
    uint8_t key;      ///< the engine's scan code
};

} // namespace

TEST_F(InpTest, HeldKeysReadAsDownAndReleasedOnesAsUp) {
    const KeyCase cases[] = {{"Left", KEY_LEFT}, {"Right", KEY_RIGHT},  {"Up", KEY_UP},
                             {"Down", KEY_DOWN}, {"a", KEY_A},          {"s", KEY_S},
                             {"d", KEY_D},       {"w", KEY_W},          {"q", KEY_Q},
                             {"f", KEY_F},       {"Escape", KEY_ESCAPE}};
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Xdotool("keydown", c.name));
        ASSERT_TRUE(ReadUntil([&] { return Inp->KeyDown(c.key, false); }));
        ASSERT_TRUE(Xdotool("keyup", c.name));
        ASSERT_TRUE(ReadUntil([&] { return !Inp->KeyDown(c.key, false); }));
    }
}
