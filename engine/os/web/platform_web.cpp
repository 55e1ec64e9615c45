// The web platform: the page's canvas as the main window and its WebGL 1 context (the gles2
// backend's OpenGL ES 2), html5.h's keyboard, mouse, wheel, focus and gamepad events as the
// door's typed input events, the swap as a wait for the browser's next frame (the main loop
// stays a loop through ASYNCIFY), message boxes as page dialogs. The page has no signals: its
// going away (pagehide) is the display being lost, so the game's end of play runs then; being
// hidden is the window losing its activation. Depends on Emscripten's html5.h and webgl headers
// and on library_orvex.js.
#include "os/os.h"
#include "os/web/web.h"
#include "orvex/keys.h"
#include "orvex/messages.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <variant>

extern "C" {
void orvex_web_next_frame(int Interval);
void orvex_web_sleep(int Ms);
int orvex_web_take_event(int* Value);
void orvex_web_set_title(const char* Text);
int orvex_web_canvas_point(long ClientX, long ClientY, int32_t* X, int32_t* Y);
int orvex_web_pointer_locked();
int orvex_web_message_box(const char* Caption, const char* Text, int Kind, int Answer);
void orvex_web_program_ended(int Code);
}

namespace os {

namespace {

constexpr const char* Canvas = "#canvas";
const char* const PageWindow = EMSCRIPTEN_EVENT_TARGET_WINDOW;

// Page events library_orvex.js queues for the platform.
constexpr int PageMusicEnded = 1;
constexpr int PageShown = 2;

// ---- Keyboard ------------------------------------------------------------------------------

struct CodePair {
    const char* Code; ///< KeyboardEvent.code: the physical key, whatever the layout
    uint8_t Key;
};

// clang-format off
constexpr CodePair CodePairs[] = {
    {"Escape", KEY_ESCAPE},
    {"Digit1", KEY_1}, {"Digit2", KEY_2}, {"Digit3", KEY_3}, {"Digit4", KEY_4}, {"Digit5", KEY_5},
    {"Digit6", KEY_6}, {"Digit7", KEY_7}, {"Digit8", KEY_8}, {"Digit9", KEY_9}, {"Digit0", KEY_0},
    {"Minus", KEY_MINUS}, {"Equal", KEY_EQUALS}, {"Backspace", KEY_BACK}, {"Tab", KEY_TAB},
    {"KeyQ", KEY_Q}, {"KeyW", KEY_W}, {"KeyE", KEY_E}, {"KeyR", KEY_R}, {"KeyT", KEY_T},
    {"KeyY", KEY_Y}, {"KeyU", KEY_U}, {"KeyI", KEY_I}, {"KeyO", KEY_O}, {"KeyP", KEY_P},
    {"BracketLeft", KEY_LBRACKET}, {"BracketRight", KEY_RBRACKET}, {"Enter", KEY_RETURN},
    {"ControlLeft", KEY_LCONTROL},
    {"KeyA", KEY_A}, {"KeyS", KEY_S}, {"KeyD", KEY_D}, {"KeyF", KEY_F}, {"KeyG", KEY_G},
    {"KeyH", KEY_H}, {"KeyJ", KEY_J}, {"KeyK", KEY_K}, {"KeyL", KEY_L},
    {"Semicolon", KEY_SEMICOLON}, {"Quote", KEY_APOSTROPHE}, {"Backquote", KEY_GRAVE},
    {"ShiftLeft", KEY_LSHIFT}, {"Backslash", KEY_BACKSLASH},
    {"KeyZ", KEY_Z}, {"KeyX", KEY_X}, {"KeyC", KEY_C}, {"KeyV", KEY_V}, {"KeyB", KEY_B},
    {"KeyN", KEY_N}, {"KeyM", KEY_M},
    {"Comma", KEY_COMMA}, {"Period", KEY_PERIOD}, {"Slash", KEY_SLASH}, {"ShiftRight", KEY_RSHIFT},
    {"NumpadMultiply", KEY_MULTIPLY}, {"AltLeft", KEY_LMENU}, {"Space", KEY_SPACE},
    {"CapsLock", KEY_CAPITAL},
    {"F1", KEY_F1}, {"F2", KEY_F2}, {"F3", KEY_F3}, {"F4", KEY_F4}, {"F5", KEY_F5}, {"F6", KEY_F6},
    {"F7", KEY_F7}, {"F8", KEY_F8}, {"F9", KEY_F9}, {"F10", KEY_F10}, {"F11", KEY_F11},
    {"F12", KEY_F12}, {"F13", KEY_F13}, {"F14", KEY_F14}, {"F15", KEY_F15},
    {"NumLock", KEY_NUMLOCK}, {"ScrollLock", KEY_SCROLL},
    {"Numpad7", KEY_NUMPAD7}, {"Numpad8", KEY_NUMPAD8}, {"Numpad9", KEY_NUMPAD9},
    {"NumpadSubtract", KEY_SUBTRACT},
    {"Numpad4", KEY_NUMPAD4}, {"Numpad5", KEY_NUMPAD5}, {"Numpad6", KEY_NUMPAD6}, {"NumpadAdd", KEY_ADD},
    {"Numpad1", KEY_NUMPAD1}, {"Numpad2", KEY_NUMPAD2}, {"Numpad3", KEY_NUMPAD3},
    {"Numpad0", KEY_NUMPAD0}, {"NumpadDecimal", KEY_DECIMAL},
    {"IntlBackslash", KEY_OEM_102},
    {"MediaTrackPrevious", KEY_PREVTRACK}, {"MediaTrackNext", KEY_NEXTTRACK},
    {"NumpadEnter", KEY_NUMPADENTER}, {"ControlRight", KEY_RCONTROL},
    {"AudioVolumeMute", KEY_MUTE}, {"VolumeMute", KEY_MUTE},
    {"MediaPlayPause", KEY_PLAYPAUSE}, {"MediaStop", KEY_MEDIASTOP},
    {"AudioVolumeDown", KEY_VOLUMEDOWN}, {"VolumeDown", KEY_VOLUMEDOWN},
    {"AudioVolumeUp", KEY_VOLUMEUP}, {"VolumeUp", KEY_VOLUMEUP},
    {"NumpadDivide", KEY_DIVIDE}, {"PrintScreen", KEY_SYSRQ}, {"AltRight", KEY_RMENU},
    {"Pause", KEY_PAUSE},
    {"Home", KEY_HOME}, {"ArrowUp", KEY_UP}, {"PageUp", KEY_PRIOR}, {"ArrowLeft", KEY_LEFT},
    {"ArrowRight", KEY_RIGHT}, {"End", KEY_END}, {"ArrowDown", KEY_DOWN}, {"PageDown", KEY_NEXT},
    {"Insert", KEY_INSERT}, {"Delete", KEY_DELETE},
    {"MetaLeft", KEY_LWIN}, {"OSLeft", KEY_LWIN}, {"MetaRight", KEY_RWIN}, {"OSRight", KEY_RWIN},
    {"ContextMenu", KEY_APPS}, {"Power", KEY_POWER}, {"Sleep", KEY_SLEEP},
};
// clang-format on

uint8_t KeyOfCode(const char* Code) {
    for (const CodePair& pair : CodePairs)
        if (std::strcmp(pair.Code, Code) == 0) return pair.Key;
    return 0;
}

/// Keys the page keeps for itself: reloading, the developer tools, the browser's own full screen
/// and every shortcut with Ctrl, Alt or the system key.
bool PageKeepsKey(const EmscriptenKeyboardEvent& E) {
    if (E.ctrlKey || E.metaKey || E.altKey) return true;
    return std::strcmp(E.code, "F5") == 0 || std::strcmp(E.code, "F11") == 0 ||
           std::strcmp(E.code, "F12") == 0;
}

/// The character a key press types: KeyboardEvent.key when it names one character (not "Enter"
/// or "ArrowUp"), as UTF-8.
bool TypedText(const EmscriptenKeyboardEvent& E, std::string& Text) {
    if (E.ctrlKey || E.metaKey) return false;
    const auto* key = reinterpret_cast<const unsigned char*>(E.key);
    const size_t length = std::strlen(E.key);
    if (length == 0) return false;
    const size_t first = key[0] < 0x80 ? 1 : key[0] < 0xE0 ? 2 : key[0] < 0xF0 ? 3 : 4;
    if (first != length || (length == 1 && key[0] < 0x20)) return false;
    Text.assign(E.key, length);
    return true;
}

// ---- Gamepads ------------------------------------------------------------------------------

// The door's buttons (orvex/input.h's order) in the browser's standard gamepad layout: A B X Y,
// back guide start, the sticks, the shoulders, the d-pad up down left right.
constexpr int StandardButton[PadButtons] = {0, 1, 2, 3, 8, 16, 9, 10, 11, 4, 5, 12, 13, 14, 15};
constexpr int StandardLeftTrigger = 6, StandardRightTrigger = 7;

struct PadState {
    bool Connected = false;
    bool Buttons[PadButtons] = {};
    int16_t Axes[PadAxes] = {};
};

int16_t StickValue(double V) {
    return static_cast<int16_t>(std::lround(std::clamp(V, -1.0, 1.0) * (V < 0 ? 32768.0 : 32767.0)));
}

int16_t TriggerValue(double V) {
    return static_cast<int16_t>(std::lround(std::clamp(V, 0.0, 1.0) * 32767.0));
}

PadState ReadPad(const EmscriptenGamepadEvent& G) {
    PadState pad;
    pad.Connected = G.connected;
    for (int b = 0; b < PadButtons; ++b)
        pad.Buttons[b] = StandardButton[b] < G.numButtons && G.digitalButton[StandardButton[b]];
    for (int a = 0; a < 4; ++a)
        pad.Axes[a] = a < G.numAxes ? StickValue(G.axis[a]) : 0;
    pad.Axes[4] = StandardLeftTrigger < G.numButtons ? TriggerValue(G.analogButton[StandardLeftTrigger]) : 0;
    pad.Axes[5] =
        StandardRightTrigger < G.numButtons ? TriggerValue(G.analogButton[StandardRightTrigger]) : 0;
    return pad;
}

// ---- Message boxes -------------------------------------------------------------------------

// A page dialog has one button (alert) or two (confirm): by the low four bits of the flags, the
// codes of its first and second button. Abort/Retry/Ignore has no page dialog and is told only.
struct BoxCodes {
    int Kind; ///< library_orvex.js: 0 OK, 1 OK/Cancel, 2 Yes/No, 3 Retry/Cancel
    int First, Second;
};
constexpr BoxCodes BoxKinds[] = {
    {0, 1, 1}, {1, 1, 2}, {0, 5, 5}, {2, 6, 7}, {2, 6, 7}, {3, 4, 2},
};

// ---- Display lost --------------------------------------------------------------------------

void (*DisplayLostCallback)() = nullptr;
bool LostDisplay = false;

} // namespace

class WebPlatform;
/// The platform the page's own calls (the page going away) reach.
WebPlatform* Current = nullptr;

// ---- The platform --------------------------------------------------------------------------

class WebPlatform final : public Platform {
public:
    WebPlatform() { Current = this; }
    ~WebPlatform() override {
        WindowDestroy();
        if (Current == this) Current = nullptr;
    }
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    /// The page goes away: the engine hears of it as of a lost display.
    void PageGone() {
        if (LostDisplay) return;
        LostDisplay = true;
        if (DisplayLostCallback) DisplayLostCallback();
    }

    int32_t TimeMs() override {
        // performance.now(): milliseconds since the page started, never going back.
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now())));
    }

    // ---- Messages ----

    void SetWindowProc(WindowProc Proc) override { Proc_ = Proc; }

    void SetInputProc(InputProc Proc) override {
        InputProc_ = Proc;
        // A new receiver hears of the pads connected before it.
        if (Proc)
            for (int32_t slot = 0; slot < PadSlots; ++slot)
                if (Pads_[slot].Connected) AnnouncePad(slot, Pads_[slot], "Gamepad");
    }

    bool DispatchNext() override {
        if (RoundStart_) {
            RoundStart_ = false;
            TakePageEvents();
            if (Window_) ReadPads();
        }
        if (Pending_.empty()) {
            RoundStart_ = true;
            return false;
        }
        const std::variant<Message, InputEvent> next = std::move(Pending_.front());
        Pending_.pop_front();
        if (const Message* m = std::get_if<Message>(&next)) {
            if (Proc_) Proc_(*m);
        } else if (InputProc_) {
            InputProc_(std::get<InputEvent>(next));
        }
        return true;
    }

    void WaitMessage() override {
        // The page's events arrive only while the program waits; it looks for them every few
        // milliseconds, the page running in between.
        while (!LostDisplay) {
            TakePageEvents();
            if (Window_) ReadPads();
            if (!Pending_.empty()) return;
            orvex_web_sleep(10);
        }
    }

    void DefaultWindowProc(const Message& M) override {
        if (M.Msg != MSG_CLOSE || !Window_ || DestroySent_) return;
        DestroySent_ = true;
        Deliver(MSG_DESTROY);
    }

    // ---- Window: the page's canvas ----

    bool WindowCreate(const char* Caption, bool, int32_t Samples) override {
        if (Window_) {
            Error_ = "the main window exists already";
            return false;
        }
        double width = 0, height = 0;
        if (emscripten_get_element_css_size(Canvas, &width, &height) != EMSCRIPTEN_RESULT_SUCCESS) {
            Error_ = "the page has no canvas (an element with the id \"canvas\")";
            return false;
        }
        Window_ = true;
        DestroySent_ = false;
        Samples_ = Samples;
        WindowSetCaption(Caption);
        Listen(true);
        return true;
    }

    bool WindowAttach(uintptr_t) override {
        Error_ = "the web platform draws on its page's canvas only";
        return false;
    }

    std::string WindowError() override { return Error_; }

    void WindowDestroy() override {
        if (!Window_) return;
        if (!DestroySent_) {
            DestroySent_ = true;
            Deliver(MSG_DESTROY);
        }
        GLDeleteContext();
        Listen(false);
        Window_ = false;
    }

    bool WindowExists() override { return Window_; }
    uintptr_t WindowNative() override { return 0; }

    void WindowSetCaption(const char* Text) override {
        if (Window_) orvex_web_set_title(Text ? Text : "");
    }

    // The page decides how the canvas looks; its drawing buffer is the client area.
    void WindowSetStyle(bool) override {}

    void WindowPlace(int32_t Width, int32_t Height) override {
        if (Window_ && Width > 0 && Height > 0) emscripten_set_canvas_element_size(Canvas, Width, Height);
    }

    void WindowShow() override {}
    void WindowMinimize(bool) override {}
    void WindowRaise() override {}

    void WindowClientSize(int32_t& Width, int32_t& Height) override {
        int w = 0, h = 0;
        if (Window_) emscripten_get_canvas_element_size(Canvas, &w, &h);
        Width = w, Height = h;
    }

    // ---- Display modes: the canvas's size is the one mode; full screen shows it on the screen ----

    bool DisplayModeTest(const DisplayMode& Mode) override {
        int32_t w = 0, h = 0;
        WindowClientSize(w, h);
        return Window_ && Mode.Width == w && Mode.Height == h && (Mode.BPP == 32 || Mode.BPP == 24);
    }

    bool DisplayModeApply(const DisplayMode& Mode) override {
        if (!DisplayModeTest(Mode)) return false;
        EmscriptenFullscreenStrategy strategy{};
        strategy.scaleMode = EMSCRIPTEN_FULLSCREEN_SCALE_ASPECT;
        strategy.canvasResolutionScaleMode = EMSCRIPTEN_FULLSCREEN_CANVAS_SCALE_NONE;
        strategy.filteringMode = EMSCRIPTEN_FULLSCREEN_FILTERING_DEFAULT;
        // A browser goes full screen only from the user's own input: outside of it the request
        // waits for the next click or key.
        const EMSCRIPTEN_RESULT result = emscripten_request_fullscreen_strategy(Canvas, EM_TRUE, &strategy);
        return result == EMSCRIPTEN_RESULT_SUCCESS || result == EMSCRIPTEN_RESULT_DEFERRED;
    }

    void DisplayModeRestore() override {
        EmscriptenFullscreenChangeEvent status{};
        if (emscripten_get_fullscreen_status(&status) == EMSCRIPTEN_RESULT_SUCCESS && status.isFullscreen)
            emscripten_exit_fullscreen();
    }

    // ---- GL context: WebGL 1 ----

    int32_t ProbeMultisample(int32_t, bool& QueryAvailable) override {
        // A canvas has one context, asked for with antialiasing or without: nothing to try.
        QueryAvailable = false;
        return 0;
    }

    GLResult GLCreateContext() override {
        if (!Window_) {
            Error_ = "the window has no OpenGL surface";
            return GLResult::NoSurface;
        }
        GLDeleteContext();
        EmscriptenWebGLContextAttributes attributes;
        emscripten_webgl_init_context_attributes(&attributes);
        attributes.alpha = EM_FALSE; // opaque: the page does not show through where the game clears
        attributes.depth = EM_TRUE;
        attributes.stencil = EM_TRUE;
        attributes.antialias = Samples_ > 0 ? EM_TRUE : EM_FALSE;
        // The frame stays readable after it is shown (screenshots, the page's own captures).
        attributes.preserveDrawingBuffer = EM_TRUE;
        attributes.majorVersion = 1;
        attributes.minorVersion = 0;
        attributes.enableExtensionsByDefault = EM_TRUE;
        const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(Canvas, &attributes);
        if (context <= 0) {
            Error_ = "WebGL is not available in this browser";
            return GLResult::NoContext;
        }
        if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
            emscripten_webgl_destroy_context(context);
            Error_ = "the WebGL context cannot be made current";
            return GLResult::NoContext;
        }
        Context_ = context;
        return GLResult::Ok;
    }

    void GLDeleteContext() override {
        if (Context_ <= 0) return;
        emscripten_webgl_destroy_context(Context_);
        Context_ = 0;
    }

    void GLSwap() override {
        // The browser shows what was drawn once the program gives the page its turn.
        if (Context_ > 0 && !LostDisplay) orvex_web_next_frame(SwapInterval_);
    }

    void* GLProcAddress(const char* Name) override {
        return Name && Context_ > 0 ? emscripten_webgl1_get_proc_address(Name) : nullptr;
    }

    bool GLExtensionNamed(const char* Name) override {
        // WebGL names its extensions without OpenGL's "GL_".
        if (!Name || Context_ <= 0) return false;
        const char* name = std::strncmp(Name, "GL_", 3) == 0 ? Name + 3 : Name;
        return emscripten_webgl_enable_extension(Context_, name) == EM_TRUE;
    }

    bool SwapControlAvailable() override { return Context_ > 0; }
    int32_t GetSwapInterval() override { return SwapInterval_; }
    void SetSwapInterval(int32_t Interval) override { SwapInterval_ = std::max(Interval, 0); }

    // ---- Input devices ----

    bool KeyboardOpen() override { return Window_; }
    bool MouseOpen() override { return Window_; }
    // Typed text comes from each key's own character; the page has no input method to place.
    void TextField(bool, int32_t, int32_t, int32_t, int32_t) override {}

    // Virtual pads post their events at once, in the slots above the browser's own pads.
    int32_t VirtualPadAttach() override {
        for (int32_t pad = PadSlots - 1; pad >= 0; --pad) {
            if (VirtualPads_[pad] || Pads_[pad].Connected) continue;
            VirtualPads_[pad] = true;
            Post(PadDeviceEvent{pad, true, "Virtual pad"});
            return pad;
        }
        return -1;
    }

    bool VirtualPadButton(int32_t Handle, int32_t Button, bool Down) override {
        if (!IsVirtual(Handle) || Button < 0 || Button >= PadButtons) return false;
        Post(PadButtonEvent{Handle, Button, Down});
        return true;
    }

    bool VirtualPadAxis(int32_t Handle, int32_t Axis, int16_t Value) override {
        if (!IsVirtual(Handle) || Axis < 0 || Axis >= PadAxes) return false;
        Post(PadAxisEvent{Handle, Axis, Value});
        return true;
    }

    bool VirtualPadDetach(int32_t Handle) override {
        if (!IsVirtual(Handle)) return false;
        VirtualPads_[Handle] = false;
        Post(PadDeviceEvent{Handle, false, ""});
        return true;
    }

    // ---- Message box ----

    int32_t MessageBox(const char* Caption, const char* Text, uint32_t Flags) override {
        const uint32_t kind = Flags & 0x0F;
        const BoxCodes& box = BoxKinds[kind < std::size(BoxKinds) ? kind : 0];
        // Without a dialog (a page under test) the default button answers: bits 8..11 pick it.
        const bool secondDefault = ((Flags >> 8) & 0x0F) == 1;
        const int first =
            orvex_web_message_box(Caption ? Caption : "", Text ? Text : "", box.Kind, secondDefault ? 0 : 1);
        return first ? box.First : box.Second;
    }

    std::unique_ptr<AudioOutput> AudioOpen(int32_t Rate, AudioCallback Callback, void* Context) override {
        return OpenWebAudio(Rate, Callback, Context);
    }

    /// Takes back the music notices not dispatched yet.
    void ForgetMusicNotices() {
        std::erase_if(Pending_, [](const std::variant<Message, InputEvent>& item) {
            const Message* m = std::get_if<Message>(&item);
            return m && m->Msg == MSG_MUSICNOTIFY;
        });
    }

private:
    void Deliver(uint32_t Msg) {
        if (Proc_) Proc_(Message{Msg, 0, 0});
    }

    void Post(const Message& M) { Pending_.emplace_back(M); }
    void Post(const InputEvent& E) {
        if (!DestroySent_) Pending_.emplace_back(E);
    }

    bool IsVirtual(int32_t Handle) const { return Handle >= 0 && Handle < PadSlots && VirtualPads_[Handle]; }

    void TakePageEvents() {
        int value = 0;
        for (int kind; (kind = orvex_web_take_event(&value)) != 0;) {
            if (kind == PageMusicEnded) Post(Message{MSG_MUSICNOTIFY, MUSIC_NOTIFY_SUCCESSFUL, 0});
            if (kind == PageShown && Window_ && !DestroySent_)
                Post(Message{MSG_ACTIVATEAPP, value ? 1u : 0u, 0});
        }
    }

    /// Compares every pad the browser knows with what it was at the last reading, and posts the
    /// changes: a new pad, then what is held on it; each button and axis that moved; a pad gone.
    void ReadPads() {
        if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
        const int count = std::min(emscripten_get_num_gamepads(), int(PadSlots));
        for (int32_t slot = 0; slot < PadSlots; ++slot) {
            if (VirtualPads_[slot]) continue;
            EmscriptenGamepadEvent read{};
            PadState now;
            const bool present =
                slot < count && emscripten_get_gamepad_status(slot, &read) == EMSCRIPTEN_RESULT_SUCCESS;
            if (present) now = ReadPad(read);
            PadState& was = Pads_[slot];
            if (now.Connected && !was.Connected) {
                AnnouncePad(slot, now, read.id);
            } else if (!now.Connected && was.Connected) {
                Post(PadDeviceEvent{slot, false, ""});
            } else if (now.Connected) {
                for (int32_t b = 0; b < PadButtons; ++b)
                    if (now.Buttons[b] != was.Buttons[b]) Post(PadButtonEvent{slot, b, now.Buttons[b]});
                for (int32_t a = 0; a < PadAxes; ++a)
                    if (now.Axes[a] != was.Axes[a]) Post(PadAxisEvent{slot, a, now.Axes[a]});
            }
            was = now;
        }
    }

    void AnnouncePad(int32_t Slot, const PadState& Pad, const char* Name) {
        Post(PadDeviceEvent{Slot, true, Name ? Name : ""});
        for (int32_t b = 0; b < PadButtons; ++b)
            if (Pad.Buttons[b]) Post(PadButtonEvent{Slot, b, true});
        for (int32_t a = 0; a < PadAxes; ++a)
            if (Pad.Axes[a] != 0) Post(PadAxisEvent{Slot, a, Pad.Axes[a]});
    }

    // ---- html5.h events ----

    void Listen(bool On) {
        void* self = On ? this : nullptr;
        emscripten_set_keydown_callback(PageWindow, self, EM_TRUE, On ? OnKey : nullptr);
        emscripten_set_keyup_callback(PageWindow, self, EM_TRUE, On ? OnKey : nullptr);
        // Moves and releases are followed over the whole page, so a drag that leaves the canvas
        // ends where it ends.
        emscripten_set_mousedown_callback(Canvas, self, EM_TRUE, On ? OnMouse : nullptr);
        emscripten_set_mouseup_callback(PageWindow, self, EM_TRUE, On ? OnMouse : nullptr);
        emscripten_set_mousemove_callback(PageWindow, self, EM_TRUE, On ? OnMouse : nullptr);
        emscripten_set_wheel_callback(Canvas, self, EM_TRUE, On ? OnWheel : nullptr);
        emscripten_set_focus_callback(PageWindow, self, EM_TRUE, On ? OnFocus : nullptr);
        emscripten_set_blur_callback(PageWindow, self, EM_TRUE, On ? OnFocus : nullptr);
    }

    static EM_BOOL OnKey(int Type, const EmscriptenKeyboardEvent* E, void* Self) {
        auto* self = static_cast<WebPlatform*>(Self);
        const bool down = Type == EMSCRIPTEN_EVENT_KEYDOWN;
        const uint8_t key = KeyOfCode(E->code);
        if (key != 0) {
            // A key let go that is not down (its press went to another page) sends nothing.
            if (down || self->KeysDown_[key]) self->Post(KeyEvent{key, down, down && self->KeysDown_[key]});
            self->KeysDown_[key] = down;
        }
        std::string text;
        if (down && TypedText(*E, text)) self->Post(TextEvent{text});
        return PageKeepsKey(*E) ? EM_FALSE : EM_TRUE;
    }

    static EM_BOOL OnMouse(int Type, const EmscriptenMouseEvent* E, void* Self) {
        auto* self = static_cast<WebPlatform*>(Self);
        int32_t x = 0, y = 0;
        const bool inside = orvex_web_canvas_point(E->clientX, E->clientY, &x, &y) != 0;
        const bool locked = orvex_web_pointer_locked() != 0;
        if (locked) {
            // A locked pointer does not move on the page: its motion is all there is.
            int32_t w = 0, h = 0;
            self->WindowClientSize(w, h);
            x = std::clamp<int32_t>(self->CursorX_ + int32_t(E->movementX), 0, std::max(w - 1, 0));
            y = std::clamp<int32_t>(self->CursorY_ + int32_t(E->movementY), 0, std::max(h - 1, 0));
        }
        // The page numbers its buttons left, middle, right; the door left, right, middle.
        const int32_t button = E->button == 0 ? 0 : E->button == 2 ? 1 : E->button == 1 ? 2 : -1;
        switch (Type) {
        case EMSCRIPTEN_EVENT_MOUSEMOVE: {
            if (!inside && !locked && !self->AnyButtonDown()) return EM_FALSE;
            const int32_t dx = locked ? int32_t(E->movementX) : x - self->CursorX_;
            const int32_t dy = locked ? int32_t(E->movementY) : y - self->CursorY_;
            self->CursorX_ = x, self->CursorY_ = y;
            self->Post(MouseMoveEvent{x, y, dx, dy});
            return EM_FALSE;
        }
        case EMSCRIPTEN_EVENT_MOUSEDOWN:
            if (button < 0) return EM_FALSE;
            self->ButtonsDown_[button] = true;
            self->Post(MouseButtonEvent{button, true, x, y});
            return EM_TRUE;
        case EMSCRIPTEN_EVENT_MOUSEUP:
            if (button < 0 || !self->ButtonsDown_[button]) return EM_FALSE;
            self->ButtonsDown_[button] = false;
            self->Post(MouseButtonEvent{button, false, x, y});
            return EM_FALSE;
        default: return EM_FALSE;
        }
    }

    static EM_BOOL OnWheel(int, const EmscriptenWheelEvent* E, void* Self) {
        auto* self = static_cast<WebPlatform*>(Self);
        // A notch is 100 pixels of scrolling, or 3 lines, or a page; a touchpad's small steps add up.
        const double perNotch = E->deltaMode == DOM_DELTA_PIXEL  ? 100.0
                                : E->deltaMode == DOM_DELTA_LINE ? 3.0
                                                                 : 1.0;
        self->WheelRest_ -= E->deltaY / perNotch;
        const auto notches = static_cast<int32_t>(self->WheelRest_);
        if (notches != 0) {
            self->WheelRest_ -= notches;
            int32_t x = 0, y = 0;
            orvex_web_canvas_point(E->mouse.clientX, E->mouse.clientY, &x, &y);
            self->Post(MouseWheelEvent{notches, x, y});
        }
        return EM_TRUE;
    }

    static EM_BOOL OnFocus(int Type, const EmscriptenFocusEvent*, void* Self) {
        auto* self = static_cast<WebPlatform*>(Self);
        if (self->Window_ && !self->DestroySent_)
            self->Post(Message{MSG_ACTIVATEAPP, Type == EMSCRIPTEN_EVENT_FOCUS ? 1u : 0u, 0});
        return EM_FALSE;
    }

    bool AnyButtonDown() const {
        return std::any_of(std::begin(ButtonsDown_), std::end(ButtonsDown_), [](bool b) { return b; });
    }

    WindowProc Proc_ = nullptr;
    InputProc InputProc_ = nullptr;
    std::deque<std::variant<Message, InputEvent>> Pending_;
    std::string Error_;
    bool Window_ = false;
    bool DestroySent_ = false;
    int32_t Samples_ = 0;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE Context_ = 0;
    int32_t SwapInterval_ = 1;
    bool RoundStart_ = true;
    bool KeysDown_[256] = {};
    bool ButtonsDown_[MouseButtons] = {};
    int32_t CursorX_ = 0, CursorY_ = 0;
    double WheelRest_ = 0;
    std::array<PadState, PadSlots> Pads_{};
    bool VirtualPads_[PadSlots] = {};
};

void InstallDisplayLostHandler(void (*OnLost)()) { DisplayLostCallback = OnLost; }

bool DisplayLost() { return LostDisplay; }

// main returns through ASYNCIFY's rewinding into the browser's event loop, where nothing exits: the
// page ends the runtime once main has returned, so it hears of the end (Module.onExit) and no
// callback runs the program again.
void EndProgram(int Code) { orvex_web_program_ended(Code); }

std::unique_ptr<Platform> CreateWebPlatform() { return std::make_unique<WebPlatform>(); }

void ForgetMusicNotices() {
    if (Current) Current->ForgetMusicNotices();
}

} // namespace os

extern "C" EMSCRIPTEN_KEEPALIVE void orvex_web_page_gone() {
    if (os::Current) os::Current->PageGone();
}
