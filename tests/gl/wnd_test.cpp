// The main window on a real X server: creation, placement, display-mode refusal, activation,
// and adopting a window that a host program made.
#include <cstdio>

#include "gl_support.h"
#include "orvex/text.h"
#include "os/os.h"
#include "platform/wnd.h"

// After the test framework: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace testing_support;

namespace {

class WndTest : public GLTest {};
// Tests that move the keyboard focus or send keys: CTest runs each alone on the display, since
// every window another test opens takes the focus (see tests/CMakeLists.txt).
class WndFocusTest : public WndTest {};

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

// A host program's window, mapped at X, Y with a Width by Height client area.
Window MapHostWindow(Display* D, int X, int Y, unsigned Width, unsigned Height) {
    const Window host = XCreateSimpleWindow(D, DefaultRootWindow(D), X, Y, Width, Height, 0, 0, 0);
    XMapWindow(D, host);
    XSync(D, False);
    return host;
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

struct EarlyModeCase {
    const char* what;
    bool fullScreen;
    int32_t width, height, freq;
    std::vector<std::string> lines; ///< what Create logs about the mode, in order
};

class WndEarlyModeTest : public WndTest, public testing::WithParamInterface<EarlyModeCase> {};

// A mode asked for before the window exists is recorded, and the window opens in it: windowed at
// its size, or, for a full-screen mode the display cannot show, with the fallback SetMode takes
// once the window is there.
TEST_P(WndEarlyModeTest, TheWindowOpensInTheModeSetBeforeCreate) {
    const EarlyModeCase& c = GetParam();
    EXPECT_TRUE(Wnd->SetMode(c.fullScreen, c.width, c.height, 32, c.freq));
    EXPECT_EQ(Wnd->Handle(), 0u) << "recording the mode makes no window";
    ASSERT_TRUE(Wnd->Create("Orvex GL test", false));
    EXPECT_TRUE(static_cast<TWnd*>(Wnd.Get())->Windowed);
    EXPECT_EQ(Wnd->Width(), c.width);
    EXPECT_EQ(Wnd->Height(), c.height);
    XDisplay x;
    ASSERT_NE(x.D, nullptr);
    XSync(x.D, False);
    int left = -1, top = -1;
    unsigned width = 0, height = 0;
    ClientGeometry(x.D, static_cast<Window>(Wnd->Handle()), left, top, width, height);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(width, unsigned(c.width));
    EXPECT_EQ(height, unsigned(c.height));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], c.width);
    EXPECT_EQ(viewport[3], c.height);

    std::vector<std::string> logged;
    for (const std::string& line : LogLines())
        if (line.find("video mode") != std::string::npos || line.find(" refused: ") != std::string::npos)
            logged.push_back(line);
    EXPECT_EQ(logged, c.lines);
}

const EarlyModeCase EarlyModes[] = {
    {"Windowed", false, 800, 600, 60, {}},
    // Xvfb offers only its own screen size.
    {"RefusedFullScreen",
     true,
     1000,
     700,
     100,
     {"Window  : Can't set video mode: 1000x700x32x0", "Window  : Can't set video mode: 1000x700x32x100"}},
};
INSTANTIATE_TEST_SUITE_P(Modes, WndEarlyModeTest, testing::ValuesIn(EarlyModes),
                         [](const testing::TestParamInfo<EarlyModeCase>& Info) { return Info.param.what; });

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

TEST_F(WndFocusTest, FocusChangesFlipActiveAndCallTheActivationProcedure) {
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
    const Window host = MapHostWindow(x.D, 50, 60, 200, 150);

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

TEST_F(WndTest, AttachToAWindowIdThatNamesNoWindowFailsWithItsLogLines) {
    XDisplay x;
    ASSERT_NE(x.D, nullptr);
    // An id of this client's range that it never used: no window has it.
    const Window missing = XCreateSimpleWindow(x.D, DefaultRootWindow(x.D), 0, 0, 1, 1, 0, 0, 0) + 0x1000;
    XSync(x.D, False);

    EXPECT_FALSE(Wnd->Attach(static_cast<TWndHandle>(missing)));
    EXPECT_EQ(Wnd->Handle(), 0u);
    const std::vector<std::string> lines = LogLines();
    const int failed = IndexOf(lines, "Window  : Fatal Error \"AttachWindow\"");
    ASSERT_GE(failed, 0);
    ASSERT_LT(failed + 1, static_cast<int>(lines.size()));
    EXPECT_EQ(lines[failed + 1], "Window  : no window has the id " + std::to_string(missing));

    // The engine goes on: its own window can still be made.
    EXPECT_TRUE(Wnd->Create("Orvex GL test", false));
}

namespace {

// Runs Statement in a fresh copy of this test program (the death-test machinery), so that it
// starts with no display connection, no engine and no window; its log goes to ChildLog, a path
// fixed by the parent (the copy re-runs the test body, and its own folder would differ).
class ChildProcessTest : public testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (!std::getenv("ORVEX_TEST_CHILD_LOG")) {
            setenv("ORVEX_TEST_CHILD_LOG", (Dir.Path() + "/XLOG.txt").c_str(), 1);
            SetVariable = true;
        }
        ChildLog = std::getenv("ORVEX_TEST_CHILD_LOG");
    }
    void TearDown() override {
        if (SetVariable) unsetenv("ORVEX_TEST_CHILD_LOG");
    }
    std::vector<std::string> ChildLogLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : ReadLogLines(ChildLog))
            lines.push_back(Unstamped(line));
        return lines;
    }

    TempDir Dir;
    std::string ChildLog;
    bool SetVariable = false;
};

void OpenAndLeave() {
    OrvexStartup(std::getenv("ORVEX_TEST_CHILD_LOG"));
    if (!Wnd->Create("Orvex GL test", false) || !Wnd->SetMode(false, 200, 100, 32, 60)) std::_Exit(9);
    OGL->Swap();
    // No OrvexShutdown: the process ends as a program that calls exit() does.
    std::exit(0);
}

void OpenWindowOrFail() {
    if (Wnd->Create("Orvex GL test", false)) Eng->MainLoop(50);
}

void RunWithoutADisplay(const char* Variable, const char* Value) {
    setenv(Variable, Value, 1);
    std::exit(OrvexRun(OpenWindowOrFail, std::getenv("ORVEX_TEST_CHILD_LOG")));
}

} // namespace

TEST_F(ChildProcessTest, EndingWithoutShutdownStillShutsDownInOrder) {
    EXPECT_EXIT(OpenAndLeave(), testing::ExitedWithCode(0), "");
    const std::vector<std::string> lines = ChildLogLines();
    const int destroyed = IndexOf(lines, "Window  : Destroy main window");
    EXPECT_GE(destroyed, 0);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "\"Orvex 4.0.0\" log close");
}

struct NoWindowCase {
    const char* what;
    const char* variable;
    const char* value;
};

class NoWindowTest : public ChildProcessTest, public testing::WithParamInterface<NoWindowCase> {};

TEST_P(NoWindowTest, TheReasonIsLoggedAndPrintedAndTheExitCodeSaysSo) {
    EXPECT_EXIT(RunWithoutADisplay(GetParam().variable, GetParam().value),
                testing::ExitedWithCode(OrvexExitNoWindow), "Orvex: the window cannot be created: [^\n]+");
    const std::vector<std::string> lines = ChildLogLines();
    const int failed = IndexOf(lines, "Window  : Fatal Error \"CreateWindoEx\"");
    ASSERT_GE(failed, 0);
    ASSERT_LT(failed + 1, static_cast<int>(lines.size()));
    EXPECT_GT(lines[failed + 1].size(), std::string("Window  : ").size()) << lines[failed + 1];
    EXPECT_EQ(lines.back(), "\"Orvex 4.0.0\" log close");
}

INSTANTIATE_TEST_SUITE_P(Causes, NoWindowTest,
                         testing::Values(NoWindowCase{"NoDisplay", "DISPLAY", ":4242"},
                                         NoWindowCase{"NoVideoDriver", "SDL_VIDEODRIVER", "nosuchdriver"}),
                         [](const testing::TestParamInfo<NoWindowCase>& Info) { return Info.param.what; });

namespace {

std::vector<GLint> Viewport() {
    std::vector<GLint> v(4);
    glGetIntegerv(GL_VIEWPORT, v.data());
    return v;
}

} // namespace

namespace {

// The window's title as desktops read it: _NET_WM_NAME, UTF-8.
std::string NetWmName(Display* d, Window w) {
    const Atom name = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(d, w, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return title;
}

// The older title, WM_NAME, in UTF-8 as window managers without _NET_WM_NAME and xdotool read it
// (whatever its encoding: STRING, COMPOUND_TEXT or UTF8_STRING), with the encoding's name.
std::string WmName(Display* d, Window w, std::string* Encoding = nullptr) {
    XTextProperty property{};
    std::string title;
    if (!XGetWMName(d, w, &property)) return title;
    if (Encoding) {
        char* name = XGetAtomName(d, property.encoding);
        *Encoding = name ? name : "";
        if (name) XFree(name);
    }
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(d, &property, &list, &count) >= Success && list) {
        for (int i = 0; i < count; ++i)
            title += list[i];
        XFreeStringList(list);
    }
    XFree(property.value);
    return title;
}

} // namespace

// Captions are the engine's 8-bit texts (code page 1251), or UTF-8 through WndSetCaptionUtf8; the
// desktop gets them as Unicode, every character of them (the en dash is one SDL alone drops in
// the C locale), in both titles: SDL alone writes WM_NAME as Latin-1 holding UTF-8's bytes.
TEST_F(WndTest, TheCaptionReachesTheDesktopInUnicode) {
    ASSERT_TRUE(Wnd->Create("Orvex \xD2\xE5\xF1\xF2", false));
    XDisplay x;
    ASSERT_NE(x.D, nullptr);
    const Window w = static_cast<Window>(Wnd->Handle());
    EXPECT_TRUE(PumpUntil([&] { return NetWmName(x.D, w) == "Orvex Тест"; })) << NetWmName(x.D, w);
    EXPECT_EQ(WmName(x.D, w), "Orvex Тест");
    Wnd->SetCaption("\xC2\xE5\xEA\xF1\xEC\xE8\xF0 \x96 \x88 3D");
    EXPECT_TRUE(PumpUntil([&] { return NetWmName(x.D, w) == "Вексмир – € 3D"; })) << NetWmName(x.D, w);
    EXPECT_EQ(WmName(x.D, w), "Вексмир – € 3D");
    // Latin-1 holds this one: WM_NAME is plain STRING, which every reader knows.
    std::string encoding;
    WndSetCaptionUtf8(Wnd.Get(), "Gr\xC3\xBC\xC3\x9F"
                                 "e");
    EXPECT_TRUE(PumpUntil([&] { return NetWmName(x.D, w) == "Grüße"; })) << NetWmName(x.D, w);
    EXPECT_EQ(WmName(x.D, w, &encoding), "Grüße");
    EXPECT_EQ(encoding, "STRING");
    WndSetCaptionUtf8(Wnd.Get(), "Gr\xC3\xBC\xC3\x9F"
                                 "e \xC5\xBC\xC3\xB3\xC5\x82\xC4\x87 \xE4\xB8\xAD\xE6\x96\x87");
    EXPECT_TRUE(PumpUntil([&] { return NetWmName(x.D, w) == "Grüße żółć 中文"; })) << NetWmName(x.D, w);
    EXPECT_EQ(WmName(x.D, w, &encoding), "Grüße żółć 中文");
    EXPECT_EQ(encoding, "COMPOUND_TEXT");
    // xdotool finds the window by the name it shows. It walks every window of the display, and
    // gives up on one that the other tests' windows close under it: it is asked again until then.
    const std::string command = "LC_ALL=C.UTF-8 xdotool search --name '^Grüße żółć 中文$' 2>/dev/null";
    std::string found;
    const auto search = [&] {
        found.clear();
        if (FILE* out = popen(command.c_str(), "r")) {
            char line[64];
            while (fgets(line, sizeof line, out))
                found += line;
            pclose(out);
        }
        return found == std::to_string(w) + "\n";
    };
    EXPECT_TRUE(PumpUntil(search)) << found;
}

TEST_F(WndTest, AnAttachedWindowDrawsOverTheHostsClientAreaFollowsItsSizeAndTakesTheCaption) {
    XDisplay x;
    ASSERT_NE(x.D, nullptr);
    const Window host = MapHostWindow(x.D, 10, 10, 320, 200);

    ASSERT_TRUE(Wnd->Attach(static_cast<TWndHandle>(host)));
    EXPECT_EQ(Viewport(), (std::vector<GLint>{0, 0, 320, 200}));

    XResizeWindow(x.D, host, 360, 150);
    XSync(x.D, False);
    EXPECT_TRUE(PumpUntil([] {
        return Viewport() == std::vector<GLint>{0, 0, 360, 150};
    })) << "viewport "
        << Viewport()[2] << "x" << Viewport()[3];

    Wnd->SetCaption("Host window");
    XSync(x.D, False);
    char* name = nullptr;
    ASSERT_NE(XFetchName(x.D, host, &name), 0);
    EXPECT_STREQ(name, "Host window");
    XFree(name);

    OrvexShutdown();
    XDestroyWindow(x.D, host);
}

namespace {

std::vector<os::Message> KeyMessages;
void RecordKeys(uint32_t Msg, uint32_t WParam, uint32_t LParam) {
    if (Msg == MSG_KEYDOWN || Msg == MSG_KEYUP) KeyMessages.push_back({Msg, WParam, LParam});
}

struct KeyCase {
    const char* name; ///< the key's X name, as xdotool takes it
    uint32_t virtualKey;
    uint32_t scanCode; ///< without the extended bit
    bool extended;
};

} // namespace

// Keys sent to the window (xdotool sends them as X events): each message carries the key's
// virtual-key code, its scan code in bits 16..23 and, for an extended key, bit 24.
TEST_F(WndFocusTest, KeyMessagesCarryTheVirtualKeyTheScanCodeAndTheExtendedBit) {
    const KeyCase cases[] = {{"Left", 0x25, 0x4B, true},    {"Home", 0x24, 0x47, true},
                             {"Delete", 0x2E, 0x53, true},  {"KP_Enter", 0x0D, 0x1C, true},
                             {"Next", 0x22, 0x51, true},    {"a", 'A', 0x1E, false},
                             {"KP_Home", 0x24, 0x47, false}};
    OpenWindow();
    KeyMessages.clear();
    Eng->SetProc(2, ProcPtr(RecordKeys));
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        KeyMessages.clear();
        ASSERT_TRUE(XdotoolToWindow("key", c.name));
        ASSERT_TRUE(PumpUntil([] { return KeyMessages.size() >= 2; }));
        const uint32_t lParam = c.scanCode << 16 | (c.extended ? 1u << 24 : 0u);
        EXPECT_EQ(KeyMessages[0].Msg, MSG_KEYDOWN);
        EXPECT_EQ(KeyMessages[1].Msg, MSG_KEYUP);
        for (const os::Message& m : KeyMessages) {
            EXPECT_EQ(m.WParam, c.virtualKey);
            EXPECT_EQ(m.LParam, lParam);
        }
    }
    Eng->SetProc(2, nullptr);
}

TEST_F(WndTest, LoadingATextureBeforeTheWindowIsRefusedAndWorksOnceItExists) {
    // A game that loads before it opens its window: the call fails with a line, nothing breaks.
    const uint32_t pixel = 0xFF0000FF;
    EXPECT_EQ(Tex->LoadFromFile("Data\\Textures\\none.tga", false, true, 0), 0u);
    EXPECT_EQ(Tex->Create("early", GL_RGBA8, GL_RGBA, 1, 1, &pixel, false, true, 0), 0u);
    EXPECT_EQ(D2D->FontLoad("Data\\Fonts\\none.fon"), 0);
    std::vector<std::string> lines = LogLines();
    const std::string why = " refused: no window yet (IWnd::Create has not succeeded)";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Texture : ITex::LoadFromFile" + why), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Texture : ITex::Create" + why), 1);

    OpenWindow();
    const uint32_t id = Tex->Create("early", GL_RGBA8, GL_RGBA, 1, 1, &pixel, false, true, 0);
    EXPECT_NE(id, 0u);
    EXPECT_TRUE(glIsTexture(id));
    Tex->Unload(id);
    lines = LogLines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find(" refused: ") != std::string::npos; }),
              3);
}
