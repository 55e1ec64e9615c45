// GL test support: each test starts the whole engine on the real SDL2 platform (under the X
// server in DISPLAY, Mesa's llvmpipe) in its own working folder, and shuts it down in order.
#pragma once

#include <gtest/gtest.h>

#include <orvex/gl.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/eng.h"
#include "orvex/orvex.h"
#include "os/os.h"
#include "test_support.h"

namespace testing_support {

class GLTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "GL tests need an X display (test.sh starts Xvfb)";
        OrvexStartup("XLOG.txt");
    }
    void TearDown() override { OrvexShutdown(); }

    /// Creates the window with the engine's defaults and sets a windowed mode of W by H.
    void OpenWindow(int32_t W = 256, int32_t H = 192) {
        ASSERT_TRUE(Wnd->Create("Orvex GL test", false));
        ASSERT_TRUE(Wnd->SetMode(false, W, H, 32, 60));
        // Mesa sizes the back buffer to the window at the first swap after a resize.
        OGL->Swap();
    }

    /// Window pixels with y down, no lighting, depth test, culling or texture on stage 0, and a
    /// black clear colour: what a test of flat drawing needs, whatever the engine set up.
    void PlainPixelView(int32_t W, int32_t H) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, W, H, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_LIGHTING);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        Tex->Disable(0);
        glClearColor(0, 0, 0, 0);
    }

    /// The log so far, without time stamps.
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : ReadLogLines(Dir.Path() + "/XLOG.txt"))
            lines.push_back(Unstamped(line));
        return lines;
    }

    /// The RGB colour of window pixel (x, y), y counted from the top, read from the back buffer.
    std::vector<uint8_t> Pixel(int32_t x, int32_t y) const {
        std::vector<uint8_t> rgb(3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, Wnd->Height() - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return rgb;
    }

    TempDir Dir;
};

/// Sets an environment variable for the life of the object, then puts back what was there, so
/// a test's setting never reaches the tests after it.
class ScopedEnv {
public:
    ScopedEnv(const char* Name, const char* Value) : Name_(Name) {
        if (const char* old = std::getenv(Name)) Old_ = old, Had_ = true;
        setenv(Name, Value, 1);
    }
    ~ScopedEnv() {
        if (Had_)
            setenv(Name_.c_str(), Old_.c_str(), 1);
        else
            unsetenv(Name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string Name_, Old_;
    bool Had_ = false;
};

/// Index of the first line equal to Text, or -1.
inline int IndexOf(const std::vector<std::string>& Lines, const std::string& Text) {
    for (size_t i = 0; i < Lines.size(); ++i)
        if (Lines[i] == Text) return static_cast<int>(i);
    return -1;
}

/// Handles the window's messages until Condition holds or five seconds pass (events reach the
/// window through the X server, not at once); false on the deadline.
template <typename F> bool PumpUntil(F Condition) {
    const int32_t deadline = os::MonotonicMs() + 5000;
    while (!Condition()) {
        if (os::MonotonicMs() - deadline > 0) return false;
        while (os::Sys().DispatchNext()) {}
    }
    return true;
}

/// Runs "xdotool Command --window <the main window> What" with its output discarded; false when
/// it fails. For the focused window xdotool goes through the server's own keyboard and pointer.
inline bool XdotoolToWindow(const std::string& Command, const std::string& What) {
    const std::string command =
        "xdotool " + Command + " --window " + std::to_string(Wnd->Handle()) + " " + What + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

/// One integer of GL state.
inline GLint Integer(GLenum Name) {
    GLint value = 0;
    glGetIntegerv(Name, &value);
    return value;
}

} // namespace testing_support
