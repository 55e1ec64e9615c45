// The SDL2 platform: the main window and its GL context, SDL events turned into engine messages and
// into keyboard, mouse and gamepad events, display modes and message boxes. Depends on SDL2 (video and
// events), the layer's code page conversion, and X11 through SDL_syswm.h for native window ids and geometry.
#include "os/os.h"
#include "orvex/keys.h"
#include "orvex/messages.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace os {

namespace {

// ---- Keyboard ------------------------------------------------------------------------------

struct ScanPair {
    SDL_Scancode Sdl;
    uint8_t Key;
};

// SDL scan codes (USB usages) to set-1 scan codes. Some engine keys have two SDL names (mute,
// print screen with and without Alt); both map to the same code.
// clang-format off
constexpr ScanPair ScanPairs[] = {
    {SDL_SCANCODE_ESCAPE, KEY_ESCAPE},
    {SDL_SCANCODE_1, KEY_1}, {SDL_SCANCODE_2, KEY_2}, {SDL_SCANCODE_3, KEY_3}, {SDL_SCANCODE_4, KEY_4},
    {SDL_SCANCODE_5, KEY_5}, {SDL_SCANCODE_6, KEY_6}, {SDL_SCANCODE_7, KEY_7}, {SDL_SCANCODE_8, KEY_8},
    {SDL_SCANCODE_9, KEY_9}, {SDL_SCANCODE_0, KEY_0},
    {SDL_SCANCODE_MINUS, KEY_MINUS}, {SDL_SCANCODE_EQUALS, KEY_EQUALS},
    {SDL_SCANCODE_BACKSPACE, KEY_BACK}, {SDL_SCANCODE_TAB, KEY_TAB},
    {SDL_SCANCODE_Q, KEY_Q}, {SDL_SCANCODE_W, KEY_W}, {SDL_SCANCODE_E, KEY_E}, {SDL_SCANCODE_R, KEY_R},
    {SDL_SCANCODE_T, KEY_T}, {SDL_SCANCODE_Y, KEY_Y}, {SDL_SCANCODE_U, KEY_U}, {SDL_SCANCODE_I, KEY_I},
    {SDL_SCANCODE_O, KEY_O}, {SDL_SCANCODE_P, KEY_P},
    {SDL_SCANCODE_LEFTBRACKET, KEY_LBRACKET}, {SDL_SCANCODE_RIGHTBRACKET, KEY_RBRACKET},
    {SDL_SCANCODE_RETURN, KEY_RETURN}, {SDL_SCANCODE_LCTRL, KEY_LCONTROL},
    {SDL_SCANCODE_A, KEY_A}, {SDL_SCANCODE_S, KEY_S}, {SDL_SCANCODE_D, KEY_D}, {SDL_SCANCODE_F, KEY_F},
    {SDL_SCANCODE_G, KEY_G}, {SDL_SCANCODE_H, KEY_H}, {SDL_SCANCODE_J, KEY_J}, {SDL_SCANCODE_K, KEY_K},
    {SDL_SCANCODE_L, KEY_L},
    {SDL_SCANCODE_SEMICOLON, KEY_SEMICOLON}, {SDL_SCANCODE_APOSTROPHE, KEY_APOSTROPHE},
    {SDL_SCANCODE_GRAVE, KEY_GRAVE}, {SDL_SCANCODE_LSHIFT, KEY_LSHIFT},
    {SDL_SCANCODE_BACKSLASH, KEY_BACKSLASH},
    {SDL_SCANCODE_NONUSHASH, KEY_BACKSLASH}, // the ISO key left of Enter sends the same code
    {SDL_SCANCODE_Z, KEY_Z}, {SDL_SCANCODE_X, KEY_X}, {SDL_SCANCODE_C, KEY_C}, {SDL_SCANCODE_V, KEY_V},
    {SDL_SCANCODE_B, KEY_B}, {SDL_SCANCODE_N, KEY_N}, {SDL_SCANCODE_M, KEY_M},
    {SDL_SCANCODE_COMMA, KEY_COMMA}, {SDL_SCANCODE_PERIOD, KEY_PERIOD}, {SDL_SCANCODE_SLASH, KEY_SLASH},
    {SDL_SCANCODE_RSHIFT, KEY_RSHIFT}, {SDL_SCANCODE_KP_MULTIPLY, KEY_MULTIPLY},
    {SDL_SCANCODE_LALT, KEY_LMENU}, {SDL_SCANCODE_SPACE, KEY_SPACE}, {SDL_SCANCODE_CAPSLOCK, KEY_CAPITAL},
    {SDL_SCANCODE_F1, KEY_F1}, {SDL_SCANCODE_F2, KEY_F2}, {SDL_SCANCODE_F3, KEY_F3},
    {SDL_SCANCODE_F4, KEY_F4}, {SDL_SCANCODE_F5, KEY_F5}, {SDL_SCANCODE_F6, KEY_F6},
    {SDL_SCANCODE_F7, KEY_F7}, {SDL_SCANCODE_F8, KEY_F8}, {SDL_SCANCODE_F9, KEY_F9},
    {SDL_SCANCODE_F10, KEY_F10}, {SDL_SCANCODE_F11, KEY_F11}, {SDL_SCANCODE_F12, KEY_F12},
    {SDL_SCANCODE_F13, KEY_F13}, {SDL_SCANCODE_F14, KEY_F14}, {SDL_SCANCODE_F15, KEY_F15},
    {SDL_SCANCODE_NUMLOCKCLEAR, KEY_NUMLOCK}, {SDL_SCANCODE_SCROLLLOCK, KEY_SCROLL},
    {SDL_SCANCODE_KP_7, KEY_NUMPAD7}, {SDL_SCANCODE_KP_8, KEY_NUMPAD8}, {SDL_SCANCODE_KP_9, KEY_NUMPAD9},
    {SDL_SCANCODE_KP_MINUS, KEY_SUBTRACT},
    {SDL_SCANCODE_KP_4, KEY_NUMPAD4}, {SDL_SCANCODE_KP_5, KEY_NUMPAD5}, {SDL_SCANCODE_KP_6, KEY_NUMPAD6},
    {SDL_SCANCODE_KP_PLUS, KEY_ADD},
    {SDL_SCANCODE_KP_1, KEY_NUMPAD1}, {SDL_SCANCODE_KP_2, KEY_NUMPAD2}, {SDL_SCANCODE_KP_3, KEY_NUMPAD3},
    {SDL_SCANCODE_KP_0, KEY_NUMPAD0}, {SDL_SCANCODE_KP_PERIOD, KEY_DECIMAL},
    {SDL_SCANCODE_NONUSBACKSLASH, KEY_OEM_102},
    {SDL_SCANCODE_AUDIOPREV, KEY_PREVTRACK}, {SDL_SCANCODE_AUDIONEXT, KEY_NEXTTRACK},
    {SDL_SCANCODE_KP_ENTER, KEY_NUMPADENTER}, {SDL_SCANCODE_RCTRL, KEY_RCONTROL},
    {SDL_SCANCODE_MUTE, KEY_MUTE}, {SDL_SCANCODE_AUDIOMUTE, KEY_MUTE},
    {SDL_SCANCODE_AUDIOPLAY, KEY_PLAYPAUSE}, {SDL_SCANCODE_AUDIOSTOP, KEY_MEDIASTOP},
    {SDL_SCANCODE_VOLUMEDOWN, KEY_VOLUMEDOWN}, {SDL_SCANCODE_VOLUMEUP, KEY_VOLUMEUP},
    {SDL_SCANCODE_KP_DIVIDE, KEY_DIVIDE},
    {SDL_SCANCODE_PRINTSCREEN, KEY_SYSRQ}, {SDL_SCANCODE_SYSREQ, KEY_SYSRQ},
    {SDL_SCANCODE_RALT, KEY_RMENU}, {SDL_SCANCODE_PAUSE, KEY_PAUSE},
    {SDL_SCANCODE_HOME, KEY_HOME}, {SDL_SCANCODE_UP, KEY_UP}, {SDL_SCANCODE_PAGEUP, KEY_PRIOR},
    {SDL_SCANCODE_LEFT, KEY_LEFT}, {SDL_SCANCODE_RIGHT, KEY_RIGHT}, {SDL_SCANCODE_END, KEY_END},
    {SDL_SCANCODE_DOWN, KEY_DOWN}, {SDL_SCANCODE_PAGEDOWN, KEY_NEXT},
    {SDL_SCANCODE_INSERT, KEY_INSERT}, {SDL_SCANCODE_DELETE, KEY_DELETE},
    {SDL_SCANCODE_LGUI, KEY_LWIN}, {SDL_SCANCODE_RGUI, KEY_RWIN}, {SDL_SCANCODE_APPLICATION, KEY_APPS},
    {SDL_SCANCODE_POWER, KEY_POWER}, {SDL_SCANCODE_SLEEP, KEY_SLEEP},
};
// clang-format on

constexpr auto KeyOfScancode = [] {
    std::array<uint8_t, SDL_NUM_SCANCODES> table{};
    for (const ScanPair& pair : ScanPairs)
        table[pair.Sdl] = pair.Key;
    return table;
}();

uint8_t KeyOf(SDL_Scancode Code) { return Code >= 0 && Code < SDL_NUM_SCANCODES ? KeyOfScancode[Code] : 0; }

// ---- Gamepads ------------------------------------------------------------------------------

// The door's button and axis numbers (orvex/input.h's) as SDL's game controller names them.
constexpr SDL_GameControllerButton PadButtonOf[PadButtons] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_DPAD_UP,
    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
};
constexpr SDL_GameControllerAxis PadAxisOf[PadAxes] = {
    SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,       SDL_CONTROLLER_AXIS_RIGHTX,
    SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
};

int32_t PadButtonFrom(Uint8 Button) {
    for (int32_t i = 0; i < PadButtons; ++i)
        if (PadButtonOf[i] == Button) return i;
    return -1;
}

int32_t PadAxisFrom(Uint8 Axis) {
    for (int32_t i = 0; i < PadAxes; ++i)
        if (PadAxisOf[i] == Axis) return i;
    return -1;
}

struct ControllerDeleter {
    void operator()(SDL_GameController* C) const { SDL_GameControllerClose(C); }
};
struct JoystickDeleter {
    void operator()(SDL_Joystick* J) const { SDL_JoystickClose(J); }
};
using ControllerPtr = std::unique_ptr<SDL_GameController, ControllerDeleter>;
using JoystickPtr = std::unique_ptr<SDL_Joystick, JoystickDeleter>;

// ---- Display errors -----------------------------------------------------------------------

void (*DisplayLostCallback)() = nullptr;
bool LostDisplay = false;

#if defined(SDL_VIDEO_DRIVER_X11)
/// Protocol errors (a window id that names no window, for one) are counted, so that the call
/// that caused one can fail, instead of ending the process as Xlib's default handler does.
int XErrorCount = 0;

int OnXError(::Display*, XErrorEvent*) {
    ++XErrorCount;
    return 0;
}

/// The connection is gone: Xlib ends the process when this returns, so the engine's handler
/// shuts down in order and ends it first.
int OnXIOError(::Display*) {
    if (!LostDisplay) {
        LostDisplay = true;
        if (DisplayLostCallback) DisplayLostCallback();
    }
    return 0;
}
#endif

/// False for an id that names no window on the display (checked on a connection of its own,
/// so that the error cannot reach SDL's).
bool NativeWindowExists(uintptr_t Native) {
#if defined(SDL_VIDEO_DRIVER_X11)
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return true;
    ::Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const int errors = XErrorCount;
    XWindowAttributes attributes;
    const Status found = XGetWindowAttributes(display, static_cast<::Window>(Native), &attributes);
    XSync(display, False);
    const bool exists = found != 0 && XErrorCount == errors;
    XCloseDisplay(display);
    return exists;
#else
    (void)Native;
    return true;
#endif
}

// ---- Handles -------------------------------------------------------------------------------

struct WindowDeleter {
    void operator()(SDL_Window* W) const { SDL_DestroyWindow(W); }
};
struct ContextDeleter {
    void operator()(void* C) const { SDL_GL_DeleteContext(C); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
using ContextPtr = std::unique_ptr<void, ContextDeleter>;

constexpr Uint32 SubSystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
constexpr Uint32 HiddenGLWindow = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;

/// A software driver (llvmpipe) takes a frame's binned triangles and shaded vertices from the heap
/// and frees them when the frame is drawn: megabytes for a model of a hundred thousand triangles.
/// glibc gives free memory at the heap's top back to the system above 128 KiB until a large block
/// has been freed, so a frame could return them and fault them in again, page by page, in the next
/// one. The threshold is set to the highest glibc's own adjustment reaches (twice its 32 MiB
/// largest heap block), once, before the first context.
void KeepFrameHeap() {
#if defined(__GLIBC__)
    static const bool kept = mallopt(M_TRIM_THRESHOLD, 64 << 20) != 0;
    (void)kept;
#endif
}

/// The surface every window of the engine asks for; SDL reads these when it picks the visual
/// (at window creation) and again when it creates a context.
void SetSurfaceAttributes(int32_t Samples) {
    SDL_GL_ResetAttributes(); // no profile bits: a compatibility context, the renderer is fixed-function
#ifdef ORVEX_GPU_GLES2
    // The gles2 backend draws with its own shaders: an OpenGL ES 2.0 context (or a later one).
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#endif
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, Samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, Samples > 0 ? Samples : 0);
}

/// SDL reports every context failure through its error text; these words mean no visual or
/// frame-buffer configuration matched the requested surface.
bool IsPixelFormatError(const char* Error) {
    std::string text = Error ? Error : "";
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find("visual") != std::string::npos || text.find("pixel format") != std::string::npos ||
           text.find("fbconfig") != std::string::npos;
}

bool ModeMatches(const SDL_DisplayMode& Offered, const DisplayMode& Wanted) {
    // A 24-bit desktop format stores its pixels in 32 bits; callers ask for either.
    const auto depth = [](int Bits) { return Bits == 24 ? 32 : Bits; };
    return Offered.w == Wanted.Width && Offered.h == Wanted.Height &&
           depth(static_cast<int>(SDL_BITSPERPIXEL(Offered.format))) == depth(Wanted.BPP) &&
           (Wanted.Freq == 0 || Offered.refresh_rate == Wanted.Freq);
}

// ---- Message boxes -------------------------------------------------------------------------

struct BoxButton {
    int Code;
    const char* Label;
};

struct BoxLayout {
    BoxButton Buttons[3];
    int Count;
    int EscapeCode; ///< what Escape or closing the box answers; 0: the box cannot be dismissed
};

// By the low four bits of the flags: OK, OK/Cancel, Abort/Retry/Ignore, Yes/No/Cancel, Yes/No,
// Retry/Cancel.
// clang-format off
constexpr BoxLayout BoxLayouts[] = {
    {{{1, "OK"}}, 1, 1},
    {{{1, "OK"}, {2, "Cancel"}}, 2, 2},
    {{{3, "Abort"}, {4, "Retry"}, {5, "Ignore"}}, 3, 0},
    {{{6, "Yes"}, {7, "No"}, {2, "Cancel"}}, 3, 2},
    {{{6, "Yes"}, {7, "No"}}, 2, 0},
    {{{4, "Retry"}, {2, "Cancel"}}, 2, 2},
};
// clang-format on

} // namespace

// ---- The platform --------------------------------------------------------------------------

class SdlPlatform final : public Platform {
public:
    SdlPlatform() = default;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    ~SdlPlatform() override {
        if (LostDisplay) {
            // Freeing them would talk to a display that is gone.
            (void)Context_.release();
            (void)Window_.release();
            return;
        }
        Context_.reset();
        Window_.reset();
        for (ControllerPtr& pad : Pads_)
            pad.reset();
        for (VirtualPad& pad : VirtualPads_)
            DetachVirtual(pad);
        if (PadsReady_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        if (Init_ == InitState::Running) {
            // The sound code may hold SDL's audio; SDL goes away only when nobody holds any part.
            SDL_QuitSubSystem(SubSystems);
            if (SDL_WasInit(0) == 0) SDL_Quit();
        }
    }

    // A test's frame picture (TestShot) asks for a clock that moves with the frames alone.
    int32_t TimeMs() override { return TestShot().Frame > 0 ? ShotClockMs_ : MonotonicMs(); }

    // ---- Messages ----

    void SetWindowProc(WindowProc Proc) override { Proc_ = Proc; }

    void SetInputProc(InputProc Proc) override {
        InputProc_ = Proc;
        // A new receiver (an engine started again) hears of the pads connected before it.
        Announce_ = Proc != nullptr;
    }

    bool DispatchNext() override {
        if (!Ready()) return false;
        if (Announce_) {
            Announce_ = false;
            bool any = false;
            for (int32_t slot = 0; slot < PadSlots; ++slot)
                if (Pads_[slot]) any = true, AnnouncePad(slot);
            if (any) return true;
        }
        if (RoundStart_ && PadsReady_) {
            RoundStart_ = false;
            Script_.Run(*this, MonotonicMs());
            // Pads are read once a round of dispatching (a pass of the main loop), not at every
            // keyboard and mouse reading, which pump SDL's events too.
            SDL_GameControllerUpdate();
        }
        SDL_Event event;
        if (!SDL_PollEvent(&event)) {
            RoundStart_ = true;
            return false;
        }
        if (PadEvent(event) || DeviceEvent(event)) return true;
        Message message{};
        if (Translate(event, message) && Proc_) Proc_(message);
        return true;
    }

    void WaitMessage() override {
        if (Ready()) {
            SDL_WaitEvent(nullptr);
            return;
        }
        // Without a display nothing can ever arrive; a short sleep keeps a waiting loop from
        // spinning a core.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    void DefaultWindowProc(const Message& M) override {
        if (M.Msg != MSG_CLOSE || !Window_ || DestroySent_) return;
        // The window stays alive (hidden) because the GL context is bound to it until the
        // engine shuts the renderer down and calls WindowDestroy.
        if (OwnWindow()) SDL_HideWindow(Window_.get());
        DestroySent_ = true;
        Deliver(MSG_DESTROY);
    }

    // ---- Window ----

    // Both ways to a main window need a ready platform and no window yet; Error_ says which is missing.
    bool CanMakeWindow() {
        if (Window_) {
            Error_ = "the main window exists already";
            return false;
        }
        if (!Ready()) {
            Error_ = InitError_;
            return false;
        }
        return true;
    }

    bool WindowCreate(const char* Caption, bool TopMost, int32_t Samples) override {
        if (!CanMakeWindow()) return false;
        SetSurfaceAttributes(Samples);
        const Uint32 flags = HiddenGLWindow | (TopMost ? static_cast<Uint32>(SDL_WINDOW_ALWAYS_ON_TOP) : 0u);
        // SDL refuses a 0 by 0 window; 1 by 1 stays invisible until WindowPlace sizes it.
        WindowPtr window(SDL_CreateWindow(Caption ? Caption : "", 0, 0, 1, 1, flags));
        if (!window) {
            Error_ = SDL_GetError();
            return false;
        }
        SetUnicodeTitle(window.get(), Caption);
        Adopt(std::move(window), false, Samples);
        return true;
    }

    bool WindowAttach(uintptr_t Native) override {
        if (!CanMakeWindow()) return false;
        if (!Native || !NativeWindowExists(Native)) {
            Error_ = "no window has the id " + std::to_string(Native);
            return false;
        }
        // Without the hint SDL would not load GL for a window it did not create.
        SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
        SetSurfaceAttributes(0);
        WindowPtr window(SDL_CreateWindowFrom(reinterpret_cast<const void*>(Native)));
        if (!window) {
            Error_ = SDL_GetError();
            return false;
        }
        FollowNativeSize(window.get());
        Adopt(std::move(window), true, 0);
        return true;
    }

    std::string WindowError() override { return Error_; }

    void WindowDestroy() override {
        if (!Window_) return;
        if (!Attached_ && !DestroySent_) {
            DestroySent_ = true;
            Deliver(MSG_DESTROY);
        }
        if (LostDisplay) {
            (void)Context_.release();
            (void)Window_.release();
        }
        Context_.reset();
        // For an adopted window this frees only SDL's record; the host's window is left as it is.
        Window_.reset();
        WindowId_ = 0;
        Attached_ = false;
    }

    bool WindowExists() override { return Window_ != nullptr; }

    uintptr_t WindowNative() override {
#if defined(SDL_VIDEO_DRIVER_X11)
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (Window_ && SDL_GetWindowWMInfo(Window_.get(), &info) && info.subsystem == SDL_SYSWM_X11)
            return static_cast<uintptr_t>(info.info.x11.window);
#endif
        return 0;
    }

    // An adopted window belongs to its host: the calls below that would change how it looks or
    // where it is leave it alone.

    // The caption is the one thing the engine sets on an adopted window too: the game names it.
    void WindowSetCaption(const char* Text) override {
        if (!Window_ || LostDisplay) return;
        SDL_SetWindowTitle(Window_.get(), Text ? Text : "");
        SetUnicodeTitle(Window_.get(), Text);
    }

    void WindowSetStyle(bool Caption) override {
        if (OwnWindow()) SDL_SetWindowBordered(Window_.get(), Caption ? SDL_TRUE : SDL_FALSE);
    }

    void WindowPlace(int32_t Width, int32_t Height) override {
        if (!OwnWindow()) return;
        // SDL positions the client area (it subtracts the frame itself), which is what the
        // engine means by the window's place.
        SDL_SetWindowSize(Window_.get(), Width, Height);
        SDL_SetWindowPosition(Window_.get(), 0, 0);
        MatchNativeGeometry();
    }

    void WindowShow() override {
        if (!OwnWindow()) return;
        SDL_ShowWindow(Window_.get());
        MatchNativeGeometry(); // a full-screen state set while hidden takes effect now
    }

    void WindowMinimize(bool Minimized) override {
        if (!OwnWindow()) return;
        if (Minimized)
            SDL_MinimizeWindow(Window_.get());
        else
            SDL_RestoreWindow(Window_.get());
    }

    void WindowRaise() override {
        if (OwnWindow()) SDL_RaiseWindow(Window_.get());
    }

    void WindowClientSize(int32_t& Width, int32_t& Height) override {
        int w = 0, h = 0;
        if (Window_) SDL_GetWindowSize(Window_.get(), &w, &h);
        Width = w, Height = h;
    }

    // ---- Display modes ----

    bool DisplayModeTest(const DisplayMode& Mode) override {
        SDL_DisplayMode found;
        return FindMode(Mode, found);
    }

    bool DisplayModeApply(const DisplayMode& Mode) override {
        SDL_DisplayMode found;
        if (!OwnWindow() || !FindMode(Mode, found)) return false;
        if (SDL_SetWindowDisplayMode(Window_.get(), &found) != 0 ||
            SDL_SetWindowFullscreen(Window_.get(), SDL_WINDOW_FULLSCREEN) != 0)
            return false;
        MatchNativeGeometry();
        return true;
    }

    void DisplayModeRestore() override {
        if (!OwnWindow() || !(SDL_GetWindowFlags(Window_.get()) & SDL_WINDOW_FULLSCREEN)) return;
        SDL_SetWindowFullscreen(Window_.get(), 0);
        MatchNativeGeometry();
    }

    // ---- GL context ----

    int32_t ProbeMultisample(int32_t Samples, bool& QueryAvailable) override {
        QueryAvailable = true;
        if (Samples <= 0) return 0;
        if (!Ready()) {
            QueryAvailable = false;
            return 0;
        }
        // Each try makes its context current; whatever was current before comes back afterwards.
        SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
        SDL_GLContext previousContext = SDL_GL_GetCurrentContext();
        // Holding the library keeps SDL from loading and unloading the driver for every try.
        const bool libraryHeld = SDL_GL_LoadLibrary(nullptr) == 0;
        int32_t found = 0;
        for (int32_t count = Samples; count > 0 && found == 0; --count) {
            SetSurfaceAttributes(count);
            // On X11 the visual is chosen when the window is created, so a count the driver
            // cannot give already fails here.
            WindowPtr window(SDL_CreateWindow("", 0, 0, 1, 1, HiddenGLWindow));
            if (!window) continue;
            ContextPtr context(SDL_GL_CreateContext(window.get()));
            if (!context) continue;
            int buffers = 0, samples = 0;
            if (SDL_GL_GetAttribute(SDL_GL_MULTISAMPLEBUFFERS, &buffers) == 0 &&
                SDL_GL_GetAttribute(SDL_GL_MULTISAMPLESAMPLES, &samples) == 0 && buffers > 0 && samples > 0)
                found = count;
        }
        if (libraryHeld) SDL_GL_UnloadLibrary();
        SDL_GL_ResetAttributes();
        if (previousContext) SDL_GL_MakeCurrent(previousWindow, previousContext);
        return found;
    }

    GLResult GLCreateContext() override {
        if (!Window_ || !(SDL_GetWindowFlags(Window_.get()) & SDL_WINDOW_OPENGL)) {
            Error_ = "the window has no OpenGL surface";
            return GLResult::NoSurface;
        }
        Context_.reset();
        KeepFrameHeap();
        // A probe since WindowCreate may have reset the attributes the context is made from.
        SetSurfaceAttributes(Samples_);
        ContextPtr context(SDL_GL_CreateContext(Window_.get()));
        if (!context) {
            Error_ = SDL_GetError();
            return IsPixelFormatError(Error_.c_str()) ? GLResult::NoPixelFormat : GLResult::NoContext;
        }
        if (SDL_GL_MakeCurrent(Window_.get(), context.get()) != 0) {
            Error_ = SDL_GetError();
            return GLResult::NoContext;
        }
        Context_ = std::move(context);
        return GLResult::Ok;
    }

    void GLDeleteContext() override {
        if (LostDisplay) (void)Context_.release();
        Context_.reset();
    }

    void GLSwap() override {
        if (Window_ && Context_ && !LostDisplay) SDL_GL_SwapWindow(Window_.get());
        ShotClockMs_ = static_cast<int32_t>(static_cast<uint32_t>(ShotClockMs_) + uint32_t(ShotStepMs));
    }

    void* GLProcAddress(const char* Name) override {
        return Name && Window_ ? SDL_GL_GetProcAddress(Name) : nullptr;
    }

    bool GLExtensionNamed(const char* Name) override {
        return Name && Context_ && !DisabledByUser(Name) && SDL_GL_ExtensionSupported(Name) == SDL_TRUE;
    }

    // ORVEX_GL_DISABLE names extensions (separated by spaces) to treat as absent, so the
    // fallback paths can be tried on any driver; Mesa's own override cannot hide the ones it
    // always provides.
    static bool DisabledByUser(const char* Name) {
        const char* list = std::getenv("ORVEX_GL_DISABLE");
        if (!list) return false;
        const size_t length = std::strlen(Name);
        for (const char* p = list; *p;) {
            while (*p == ' ')
                ++p;
            const char* end = p;
            while (*end && *end != ' ')
                ++end;
            if (static_cast<size_t>(end - p) == length && std::strncmp(p, Name, length) == 0) return true;
            p = end;
        }
        return false;
    }

    bool SwapControlAvailable() override {
        return Context_ && SDL_GL_SetSwapInterval(SDL_GL_GetSwapInterval()) == 0;
    }

    int32_t GetSwapInterval() override { return Context_ ? SDL_GL_GetSwapInterval() : 0; }

    void SetSwapInterval(int32_t Interval) override {
        if (Context_ && !LostDisplay) SDL_GL_SetSwapInterval(Interval);
    }

    // ---- Input devices ----

    bool KeyboardOpen() override { return Window_ != nullptr; }

    bool MouseOpen() override { return Window_ != nullptr; }

    // SDL starts its text input with the video subsystem, and MSG_CHAR lives on its events, so
    // text input stays on whether a field listens or not: SDL_StopTextInput would also throw
    // away the text events still queued. Starting it again resets the X input method, which
    // drops the composition a closed field leaves behind.
    void TextField(bool Open, int32_t X, int32_t Y, int32_t Width, int32_t Height) override {
        if (!Ready()) return;
        if (Open) {
            SDL_Rect area{X, Y, Width, Height};
            SDL_SetTextInputRect(&area);
        }
        SDL_StartTextInput();
    }

    // ---- Virtual gamepads ----

    int32_t VirtualPadAttach() override {
        if (!Ready() || !PadsReady_) return -1;
        for (size_t handle = 0; handle < VirtualPads_.size(); ++handle) {
            VirtualPad& pad = VirtualPads_[handle];
            if (pad.Joystick) continue;
            // Buttons and axes in SDL's own order, so SDL maps the device as a standard pad.
            const int index =
                SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1, 0);
            if (index < 0) return -1;
            pad.Joystick.reset(SDL_JoystickOpen(index));
            if (!pad.Joystick) {
                SDL_JoystickDetachVirtual(index);
                return -1;
            }
            pad.Instance = SDL_JoystickInstanceID(pad.Joystick.get());
            return static_cast<int32_t>(handle);
        }
        return -1;
    }

    bool VirtualPadButton(int32_t Handle, int32_t Button, bool Down) override {
        SDL_Joystick* joystick = VirtualJoystick(Handle);
        if (!joystick || Button < 0 || Button >= PadButtons) return false;
        return SDL_JoystickSetVirtualButton(joystick, PadButtonOf[Button], Down ? 1 : 0) == 0;
    }

    bool VirtualPadAxis(int32_t Handle, int32_t Axis, int16_t Value) override {
        SDL_Joystick* joystick = VirtualJoystick(Handle);
        if (!joystick || Axis < 0 || Axis >= PadAxes) return false;
        int32_t raw = Value;
        // SDL reads a trigger's whole device range as 0..32767: at rest it stands at the minimum.
        if (PadAxisOf[Axis] == SDL_CONTROLLER_AXIS_TRIGGERLEFT ||
            PadAxisOf[Axis] == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
            raw = std::max<int32_t>(Value, 0) * 2 - 32768;
        return SDL_JoystickSetVirtualAxis(joystick, PadAxisOf[Axis],
                                          static_cast<Sint16>(std::min(raw, 32767))) == 0;
    }

    bool VirtualPadDetach(int32_t Handle) override {
        if (!VirtualJoystick(Handle)) return false;
        return DetachVirtual(VirtualPads_[static_cast<size_t>(Handle)]);
    }

    // ---- Message box ----

    int32_t MessageBox(const char* Caption, const char* Text, uint32_t Flags) override {
        const uint32_t kind = Flags & 0x0F;
        const BoxLayout& layout = BoxLayouts[kind < std::size(BoxLayouts) ? kind : 0];
        const int defaultIndex = static_cast<int>((Flags >> 8) & 0x0F); // 1, 2: second, third button
        const int defaultButton = defaultIndex < layout.Count ? defaultIndex : 0;

        SDL_MessageBoxButtonData buttons[3] = {};
        for (int i = 0; i < layout.Count; ++i) {
            buttons[i].buttonid = layout.Buttons[i].Code;
            buttons[i].text = layout.Buttons[i].Label;
            if (i == defaultButton) buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            if (layout.Buttons[i].Code == layout.EscapeCode)
                buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        }

        // The icon bits: 0x10 stop, 0x20 question, 0x30 exclamation, 0x40 information.
        Uint32 boxFlags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
        switch (Flags & 0xF0) {
        case 0x10: boxFlags |= SDL_MESSAGEBOX_ERROR; break;
        case 0x30: boxFlags |= SDL_MESSAGEBOX_WARNING; break;
        case 0x20:
        case 0x40: boxFlags |= SDL_MESSAGEBOX_INFORMATION; break;
        default: break;
        }

        SDL_MessageBoxData data{};
        data.flags = boxFlags;
        data.title = Caption ? Caption : "";
        data.message = Text ? Text : "";
        data.numbuttons = layout.Count;
        data.buttons = buttons;

        // After a quit signal nobody may be there to close the box; one that comes while it is up
        // ends the box's process (SDL forks one to show it on X11), which also must not outlive
        // this one, whatever ends it.
        if (QuitSignal()) return 0;
        int pressed = -1;
        int shown = -1;
        {
            const ChildProcessGuard guard;
            shown = SDL_ShowMessageBox(&data, &pressed);
        }
        if (shown != 0) return 0;
        if (pressed < 0) // closed by the window manager
            return layout.EscapeCode ? layout.EscapeCode : layout.Buttons[layout.Count - 1].Code;
        return pressed;
    }

    std::unique_ptr<AudioOutput> AudioOpen(int32_t Rate, AudioCallback Callback, void* Context) override {
        RegisterMusicEvent();
        return OpenSdlAudio(Rate, Callback, Context, MusicEvent_);
    }

private:
    enum class InitState { NotTried, Running, Failed };

    /// Starts SDL on first use: the platform object also exists where no display does (unit
    /// tests), and only the calls that need one fail there. A failed start is not retried.
    bool Ready() {
        if (Init_ == InitState::NotTried) {
            // Closing the window already reports MSG_CLOSE; SDL's own quit event would repeat it.
            SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
            // SIGTERM and SIGINT are the engine's (os::InstallQuitSignalHandler).
            SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
            // A composition longer than an event's 32 bytes comes whole (SDL_TEXTEDITING_EXT).
            SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
            Init_ = InitState::Failed;
            if (SDL_Init(SubSystems) != 0) {
                InitError_ = SDL_GetError();
                return false;
            }
            if (!OnRealDisplay()) {
                const char* driver = SDL_GetCurrentVideoDriver();
                InitError_ = std::string("no display: only the \"") + (driver ? driver : "") +
                             "\" video driver could start";
                SDL_QuitSubSystem(SubSystems);
                return false;
            }
            Init_ = InitState::Running;
            InstallDisplayErrorHandlers();
            RegisterMusicEvent();
            // Pads are read like the keyboard, whichever window has the focus. A system without
            // them still has a window and a keyboard.
            SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
            SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
            PadsReady_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
            const char* script = std::getenv("ORVEX_TEST_GAMEPAD");
            if (PadsReady_ && script && *script) Script_.Start(*this, script);
        }
        return Init_ == InitState::Running && !LostDisplay;
    }

    /// Replaces Xlib's default handlers, which end the process on any protocol error and on a
    /// lost connection (SDL's own handler passes errors on to the default one).
    static void InstallDisplayErrorHandlers() {
#if defined(SDL_VIDEO_DRIVER_X11)
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver || std::strcmp(driver, "x11") != 0) return;
        XSetErrorHandler(OnXError);
        XSetIOErrorHandler(OnXIOError);
#endif
    }

    /// The event type the audio device posts when a piece of music ends; registered once, by
    /// whichever of the window and the audio device starts first.
    void RegisterMusicEvent() {
        if (MusicEvent_ != 0) return;
        const Uint32 type = SDL_RegisterEvents(1);
        MusicEvent_ = type == static_cast<Uint32>(-1) ? 0 : type;
    }

    /// Without a display SDL falls back to drivers that draw nowhere; a game would then run
    /// invisibly instead of failing to open its window. Only a user's explicit choice keeps them.
    static bool OnRealDisplay() {
        const char* chosen = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        if (chosen && *chosen) return true;
        const char* driver = SDL_GetCurrentVideoDriver();
        return driver && std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
    }

    /// SDL does not ask for an adopted window's size changes; without them its size (and so the
    /// engine's viewport) would stay as it was at adoption.
    static void FollowNativeSize(SDL_Window* Window) {
#if defined(SDL_VIDEO_DRIVER_X11)
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(Window, &info) || info.subsystem != SDL_SYSWM_X11) return;
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes)) return;
        XSelectInput(info.info.x11.display, info.info.x11.window,
                     attributes.your_event_mask | StructureNotifyMask);
        XFlush(info.info.x11.display);
#else
        (void)Window;
#endif
    }

    /// Writes both titles a window has from UTF-8: the one desktops show (_NET_WM_NAME) as it is,
    /// and the older WM_NAME that window managers without it and tools such as xdotool read. SDL
    /// converts the title to the process's locale first and, in the C locale, gives up on some
    /// characters (an en dash), leaving the old title in place; and it stores WM_NAME's bytes as
    /// Latin-1 (STRING) even when they are UTF-8, so that "ü" reads back as "Ã¼".
    static void SetUnicodeTitle(SDL_Window* Window, const char* Text) {
#if defined(SDL_VIDEO_DRIVER_X11)
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!SDL_GetWindowWMInfo(Window, &info) || info.subsystem != SDL_SYSWM_X11) return;
        ::Display* display = info.info.x11.display;
        const ::Window window = info.info.x11.window;
        std::string title = Text ? Text : "";
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                        static_cast<int>(title.size()));
        // The ICCCM's own encodings, whatever the locale: STRING when Latin-1 holds the title,
        // COMPOUND_TEXT otherwise; UTF8_STRING only when Xlib cannot convert all of it.
        char* list[] = {title.data()};
        XTextProperty name{};
        const int unconverted = Xutf8TextListToTextProperty(display, list, 1, XStdICCTextStyle, &name);
        if (unconverted == Success)
            XSetWMName(display, window, &name);
        else
            XChangeProperty(display, window, XA_WM_NAME, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(title.data()),
                            static_cast<int>(title.size()));
        if (unconverted >= Success && name.value) XFree(name.value);
        XFlush(display);
#else
        (void)Window;
        (void)Text;
#endif
    }

    bool OwnWindow() const { return Window_ && !Attached_ && !LostDisplay; }

    /// Full-screen switches are carried out by the window manager: SDL records the geometry it
    /// expects and leaves the window alone. With no manager running (a bare X server such as
    /// Xvfb) the window would keep its old size, so it is put where SDL believes it is.
    void MatchNativeGeometry() {
#if defined(SDL_VIDEO_DRIVER_X11)
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!OwnWindow() || !SDL_GetWindowWMInfo(Window_.get(), &info) || info.subsystem != SDL_SYSWM_X11)
            return;
        ::Display* display = info.info.x11.display;
        const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
        if (check != None) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, remaining = 0;
            unsigned char* data = nullptr;
            const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                                  XA_WINDOW, &type, &format, &items, &remaining, &data);
            if (data) XFree(data);
            if (status == Success && items > 0) return;
        }
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(Window_.get(), &x, &y);
        SDL_GetWindowSize(Window_.get(), &w, &h);
        XMoveResizeWindow(display, info.info.x11.window, x, y, static_cast<unsigned>(w),
                          static_cast<unsigned>(h));
        XFlush(display);
#endif
    }

    void Adopt(WindowPtr Window, bool Attached, int32_t Samples) {
        Window_ = std::move(Window);
        WindowId_ = SDL_GetWindowID(Window_.get());
        Attached_ = Attached;
        Samples_ = Samples;
        DestroySent_ = false;
    }

    void Deliver(uint32_t Msg) {
        if (Proc_) Proc_(Message{Msg, 0, 0});
    }

    bool FindMode(const DisplayMode& Wanted, SDL_DisplayMode& Found) {
        if (!Ready()) return false;
        const int display = Window_ ? SDL_GetWindowDisplayIndex(Window_.get()) : 0;
        const int count = SDL_GetNumDisplayModes(display < 0 ? 0 : display);
        for (int i = 0; i < count; ++i)
            if (SDL_GetDisplayMode(display < 0 ? 0 : display, i, &Found) == 0 && ModeMatches(Found, Wanted))
                return true;
        return false;
    }

    struct VirtualPad {
        JoystickPtr Joystick; ///< held open to set its state
        SDL_JoystickID Instance = -1;
    };

    SDL_Joystick* VirtualJoystick(int32_t Handle) {
        if (Handle < 0 || static_cast<size_t>(Handle) >= VirtualPads_.size()) return nullptr;
        return VirtualPads_[static_cast<size_t>(Handle)].Joystick.get();
    }

    static bool DetachVirtual(VirtualPad& Pad) {
        if (!Pad.Joystick) return false;
        Pad.Joystick.reset();
        bool detached = false;
        for (int index = 0; index < SDL_NumJoysticks() && !detached; ++index)
            if (SDL_JoystickGetDeviceInstanceID(index) == Pad.Instance)
                detached = SDL_JoystickDetachVirtual(index) == 0;
        Pad.Instance = -1;
        return detached;
    }

    void DeliverInput(const InputEvent& E) const {
        if (InputProc_) InputProc_(E);
    }

    /// The slot of the open pad with this instance id; -1 for none.
    int32_t PadSlotOf(SDL_JoystickID Instance) const {
        for (int32_t slot = 0; slot < PadSlots; ++slot)
            if (Pads_[slot] &&
                SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(Pads_[slot].get())) == Instance)
                return slot;
        return -1;
    }

    /// Tells of the open pad in Slot: connected, then what is held on it.
    void AnnouncePad(int32_t Slot) const {
        SDL_GameController* controller = Pads_[Slot].get();
        const char* name = SDL_GameControllerName(controller);
        DeliverInput(PadDeviceEvent{Slot, true, name ? name : ""});
        for (int32_t b = 0; b < PadButtons; ++b)
            if (SDL_GameControllerGetButton(controller, PadButtonOf[b]))
                DeliverInput(PadButtonEvent{Slot, b, true});
        for (int32_t a = 0; a < PadAxes; ++a)
            if (const Sint16 v = SDL_GameControllerGetAxis(controller, PadAxisOf[a]); v != 0)
                DeliverInput(PadAxisEvent{Slot, a, v});
    }

    /// The one place where SDL's game controller events become gamepad events: a connected pad
    /// takes the lowest free slot and reports what is held on it. False for any other event.
    bool PadEvent(const SDL_Event& E) {
        switch (E.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            if (PadSlotOf(SDL_JoystickGetDeviceInstanceID(E.cdevice.which)) >= 0) return true;
            int32_t slot = 0;
            while (slot < PadSlots && Pads_[slot])
                ++slot;
            if (slot == PadSlots) return true; // more pads than slots: the extra one is left alone
            ControllerPtr pad(SDL_GameControllerOpen(E.cdevice.which));
            if (!pad) return true;
            Pads_[slot] = std::move(pad);
            AnnouncePad(slot);
            return true;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            const int32_t slot = PadSlotOf(E.cdevice.which);
            if (slot < 0) return true;
            Pads_[slot].reset();
            DeliverInput(PadDeviceEvent{slot, false, ""});
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const int32_t slot = PadSlotOf(E.cbutton.which), button = PadButtonFrom(E.cbutton.button);
            if (slot >= 0 && button >= 0)
                DeliverInput(PadButtonEvent{slot, button, E.type == SDL_CONTROLLERBUTTONDOWN});
            return true;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const int32_t slot = PadSlotOf(E.caxis.which), axis = PadAxisFrom(E.caxis.axis);
            if (slot >= 0 && axis >= 0) DeliverInput(PadAxisEvent{slot, axis, E.caxis.value});
            return true;
        }
        default: return false;
        }
    }

    /// The one place where SDL's keyboard and mouse events become input events, in the order the
    /// user made them. False for any other event.
    bool DeviceEvent(const SDL_Event& E) const {
        switch (E.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const uint8_t key = KeyOf(E.key.keysym.scancode);
            if (key != 0 && !DestroySent_)
                DeliverInput(KeyEvent{key, E.type == SDL_KEYDOWN, E.key.repeat != 0});
            return true;
        }
        case SDL_TEXTINPUT:
            if (!DestroySent_) DeliverInput(TextEvent{E.text.text});
            return true;
        case SDL_TEXTEDITING:
            if (!DestroySent_) DeliverInput(CompositionEvent{E.edit.text, E.edit.start});
            return true;
        case SDL_TEXTEDITING_EXT:
            // The one event whose text is the receiver's to free.
            if (!DestroySent_)
                DeliverInput(CompositionEvent{E.editExt.text ? E.editExt.text : "", E.editExt.start});
            SDL_free(E.editExt.text);
            return true;
        case SDL_MOUSEMOTION:
            if (E.motion.windowID == WindowId_ && !DestroySent_)
                DeliverInput(MouseMoveEvent{E.motion.x, E.motion.y, E.motion.xrel, E.motion.yrel});
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Buttons in the order of the device state: left, right, middle.
            int32_t button = -1;
            switch (E.button.button) {
            case SDL_BUTTON_LEFT: button = 0; break;
            case SDL_BUTTON_RIGHT: button = 1; break;
            case SDL_BUTTON_MIDDLE: button = 2; break;
            default: break;
            }
            if (button >= 0 && E.button.windowID == WindowId_ && !DestroySent_)
                DeliverInput(MouseButtonEvent{button, E.type == SDL_MOUSEBUTTONDOWN, E.button.x, E.button.y});
            return true;
        }
        case SDL_MOUSEWHEEL: {
            const int notches = E.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -E.wheel.y : E.wheel.y;
            // Sideways scrolling is not passed on.
            if (notches != 0 && E.wheel.windowID == WindowId_ && !DestroySent_)
                DeliverInput(MouseWheelEvent{notches, E.wheel.mouseX, E.wheel.mouseY});
            return true;
        }
        default: return false;
        }
    }

    /// The one place where SDL events become engine messages. False: the event means nothing to
    /// the engine (or concerns another window, such as a multisample probe).
    bool Translate(const SDL_Event& E, Message& M) const {
        M = Message{};
        // After MSG_DESTROY the window is gone as far as the engine knows; what follows (the
        // focus loss from hiding it, for one) must not reach a procedure that is shutting down.
        if (DestroySent_) return false;
        switch (E.type) {
        case SDL_QUIT: M.Msg = MSG_CLOSE; return true;

        case SDL_WINDOWEVENT:
            if (!Window_ || E.window.windowID != WindowId_) return false;
            switch (E.window.event) {
            case SDL_WINDOWEVENT_CLOSE: M.Msg = MSG_CLOSE; return true;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                // The engine sizes its own window; an adopted one is sized by its host.
                if (!Attached_) return false;
                M.Msg = MSG_SIZE;
                M.LParam = MakePointParam(E.window.data1, E.window.data2);
                return true;
            case SDL_WINDOWEVENT_FOCUS_GAINED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
                M.Msg = MSG_ACTIVATEAPP;
                M.WParam = E.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ? 1 : 0;
                return true;
            default: return false;
            }

        default:
            if (MusicEvent_ != 0 && E.type == MusicEvent_) {
                M.Msg = MSG_MUSICNOTIFY;
                M.WParam = MUSIC_NOTIFY_SUCCESSFUL;
                return true;
            }
            return false;
        }
    }

    InitState Init_ = InitState::NotTried;
    std::string InitError_; ///< why SDL could not start
    std::string Error_;     ///< why the last window creation or adoption failed
    WindowProc Proc_ = nullptr;
    WindowPtr Window_; ///< declared before Context_: the context goes first
    ContextPtr Context_;
    uint32_t WindowId_ = 0;
    int32_t Samples_ = 0;      ///< the multisample count the window's visual was chosen for
    bool Attached_ = false;    ///< the window is a host's, adopted by WindowAttach
    bool DestroySent_ = false; ///< MSG_DESTROY went out for the current window
    Uint32 MusicEvent_ = 0;    ///< the SDL event type the music code posts when a track ends
    InputProc InputProc_ = nullptr;
    bool PadsReady_ = false; ///< SDL's game controller support started
    bool Announce_ = false;  ///< the open pads are still to be told to the input procedure
    bool RoundStart_ = true; ///< the next DispatchNext begins a round: the pads are read first
    std::array<ControllerPtr, PadSlots> Pads_;
    std::array<VirtualPad, PadSlots> VirtualPads_;
    PadScript Script_;
    int32_t ShotClockMs_ = 0; ///< the clock while a test's frame picture is asked for
};

void InstallDisplayLostHandler(void (*OnLost)()) { DisplayLostCallback = OnLost; }

bool DisplayLost() { return LostDisplay; }

std::unique_ptr<Platform> CreateSdlPlatform() { return std::make_unique<SdlPlatform>(); }

} // namespace os
