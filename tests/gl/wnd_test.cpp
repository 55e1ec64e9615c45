// The main window on a real X server: creation, placement, display-mode refusal, activation,
// and adopting a window that a host program made.
#include "gl_support.h"
#include "os/os.h"
#include "platform/wnd.h"

// After the test framework: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>

using namespace testing_support;

namespace {

class WndTest : public GLTest {};

struct XDisplay {
    Display* D = XOpenDisplay(nullptr);
    ~XDisplay() {
        if (D) XCloseDisplay(D);
    }
};

// Client-area geometry of an X window in root coordinates.
void ClientGeometry(Display* d, Window w, int& x, int& y, unsigned& width, unsigned& height) {
    Window root, child;
    int wx, wy;
    unsigned border, depth;
    XGetGeometry(d, w, &root, &wx, &wy, &width, &height, &border, &depth);
    XTranslateCoordinates(d, w, root, 0, 0, &x, &y, &child);
}

// Pumps messages until Condition holds or a few seconds pass.
template <typename F> bool PumpUntil(F Condition) {
    const int32_t deadline = os::MonotonicMs() + 5000;
    while (!Condition()) {
        if (os::MonotonicMs() - deadline > 0) return false;
        while (os::Sys().DispatchNext()) {
        }
    }
    return true;
}

} // namespace

TEST_F(WndTest, CreateOnceAndPlaceTheClientAreaAtTheTopLeft) {
    ASSERT_TRUE(Wnd->Create("Orvex GL test", true));
    // Before any mode: the default 640 by 480.
    EXPECT_EQ(Wnd->Width(), 640);
    EXPECT_EQ(Wnd->Height(), 480);
    const TWndHandle handle = Wnd->Handle();
    EXPECT_TRUE(Wnd->Create("Again", false));
    EXPECT_EQ(Wnd->Handle(), handle);
    EXPECT_FALSE(Wnd->Attach(handle));

    ASSERT_TRUE(Wnd->SetMode(false, 400, 300, 32, 100));
    EXPECT_EQ(Wnd->Width(), 400);
    EXPECT_EQ(Wnd->Height(), 300);
    XDisplay x;
    ASSERT_NE(x.D, nullptr);
    XSync(x.D, False);
    int left = -1, top = -1;
    unsigned width = 0, height = 0;
    ClientGeometry(x.D, static_cast<Window>(handle), left, top, width, height);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(width, 400u);
    EXPECT_EQ(height, 300u);

    std::vector<std::string> lines = LogLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Window  : Create main window"), 1);
}

TEST_F(WndTest, RefusedFullScreenModeFallsBackToWindowed) {
    ASSERT_TRUE(Wnd->Create("Orvex GL test", false));
    // Xvfb offers only its own screen size: 1000 by 700 at 100 Hz cannot be shown.
    EXPECT_FALSE(Wnd->SetMode(true, 1000, 700, 32, 100));
    auto* wnd = static_cast<TWnd*>(Wnd.Get());
    EXPECT_TRUE(wnd->Windowed);
    EXPECT_EQ(Wnd->Width(), 1000);
    EXPECT_EQ(Wnd->Height(), 700);
    std::vector<std::string> lines = LogLines();
    int first = IndexOf(lines, "Window  : Can't set video mode: 1000x700x32x0");
    int second = IndexOf(lines, "Window  : Can't set video mode: 1000x700x32x100");
    ASSERT_GE(first, 0);
    EXPECT_EQ(second, first + 1);
}

TEST_F(WndTest, FocusChangesFlipActiveAndCallTheActivationProcedure) {
    OpenWindow();
    static std::vector<bool> calls;
    calls.clear();
    Eng->SetProc(3, ProcPtr(+[](bool Active) { calls.push_back(Active); }));

    XDisplay x;
    ASSERT_NE(x.D, nullptr);
    XSetInputFocus(x.D, static_cast<Window>(Wnd->Handle()), RevertToParent, CurrentTime);
    XSync(x.D, False);
    ASSERT_TRUE(PumpUntil([] { return Wnd->Active(); }));
    XSetInputFocus(x.D, PointerRoot, RevertToParent, CurrentTime);
    XSync(x.D, False);
    ASSERT_TRUE(PumpUntil([] { return !Wnd->Active(); }));
    ASSERT_GE(calls.size(), 2u);
    EXPECT_TRUE(calls[calls.size() - 2]);
    EXPECT_FALSE(calls.back());
}

TEST_F(WndTest, AttachDrawsIntoTheHostWindowAndLeavesItAlive) {
    XDisplay x;
    ASSERT_NE(x.D, nullptr);
    Window host = XCreateSimpleWindow(x.D, DefaultRootWindow(x.D), 50, 60, 200, 150, 0, 0, 0);
    XMapWindow(x.D, host);
    XSync(x.D, False);

    ASSERT_TRUE(Wnd->Attach(static_cast<TWndHandle>(host)));
    EXPECT_EQ(Wnd->Handle(), static_cast<TWndHandle>(host));
    EXPECT_GE(IndexOf(LogLines(), "Window  : Setting main window"), 0);
    EXPECT_EQ(Wnd->Width(), 200);
    EXPECT_FALSE(Wnd->SetMode(false, 640, 480, 32, 60)); // never resized by the engine
    EXPECT_EQ(Wnd->Width(), 200);

    OGL->Swap();
    glClearColor(0, 1, 0, 1);
    OGL->Clear(true, false, false);
    EXPECT_EQ(Pixel(100, 75), (std::vector<uint8_t>{0, 255, 0}));

    OrvexShutdown();
    XWindowAttributes attributes;
    EXPECT_NE(XGetWindowAttributes(x.D, host, &attributes), 0);
    EXPECT_EQ(attributes.width, 200);
    EXPECT_LT(IndexOf(LogLines(), "Window  : Destroy main window"), 0);
    XDestroyWindow(x.D, host);
}
