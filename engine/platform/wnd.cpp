// The main window and display modes, on the OS layer's window. The window procedure is the
// one place where window messages become engine events (quit, activation, ProcMessage), and where
// keyboard, mouse and gamepad events become the game's messages.
#include "platform/wnd.h"

#include "orvex/gl.h"

#include <cstdio>
#include <variant>

#include "core/codepage.h"
#include "core/eng.h"
#include "core/utf8.h"
#include "orvex/text.h"
#include "platform/inp.h"
#include "platform/keys.h"
#include "orvex/messages.h"
#include "graphics/ogl.h"
#include "sound/snd.h"
#include "orvex/sys_main.h"

TWnd::TWnd() { Print("Initial"); }

TWnd::~TWnd() {
    if (Created && !Attached) {
        Created = false;
        // The window procedure still runs here (MSG_DESTROY sets the quit flag).
        os::Sys().WindowDestroy();
        Print("Destroy main window");
    } else if (Created) {
        // An adopted window outlives the engine: stop routing its messages to destroyed objects.
        os::Sys().WindowDestroy();
    }
    os::Sys().SetWindowProc(nullptr);
    if (Reg.Wnd == this) Reg.Wnd = nullptr;
}

void TWnd::Print(const std::string& Text) { LogLine("Window  : ", Text); }

bool TWnd::Create(const char* Caption, bool TopMost) {
    if (Created) return true;
    os::Platform& sys = os::Sys();
    bool result;
    if (Attached) {
        Print("Setting main window");
        sys.SetWindowProc(WindowProc);
        if (!sys.WindowAttach(FHandle)) {
            Print("Fatal Error \"AttachWindow\"");
            Print(sys.WindowError());
            Attached = false;
            FHandle = 0;
            return false;
        }
        Created = true;
        // The host decides the size: the viewport covers its client area, and follows it (MSG_SIZE).
        // A mode recorded before does not apply to a window the engine never restyles.
        Windowed = true;
        int32_t w = 0, h = 0;
        sys.WindowClientSize(w, h);
        if (w > 0 && h > 0) FWidth = w, FHeight = h;
        result = true;
    } else {
        if (Reg.OGL) Reg.OGL->ProbeAA();
        Print("Create main window");
        sys.SetWindowProc(WindowProc);
        int32_t samples = Reg.OGL && Reg.OGL->PixelFormat > 0 ? Reg.OGL->AASamples : 0;
        Created = sys.WindowCreate(Cp1251ToUtf8(Caption).c_str(), TopMost, samples);
        CreateFailed = !Created;
        if (!Created) {
            const std::string reason = sys.WindowError();
            Print("Fatal Error \"CreateWindoEx\"");
            Print(reason);
            // The log is a file the person at the terminal may never open.
            std::fprintf(stderr, "Orvex: the window cannot be created: %s\n", reason.c_str());
            return false;
        }
        FHandle = sys.WindowNative();
        result = false;
    }

    if (Reg.Inp && Reg.Inp->MouseStartup()) Reg.Inp->KeyboardStartup();
    if (!Reg.OGL || !Reg.OGL->Init()) {
        // A window without a context shows nothing: for the program it is no window at all.
        if (!Attached) {
            CreateFailed = true;
            const std::string error = sys.WindowError();
            const std::string reason =
                "OpenGL cannot be set up on the window" + (error.empty() ? std::string() : ": " + error);
            Print(reason);
            std::fprintf(stderr, "Orvex: the window cannot be created: %s\n", reason.c_str());
        }
        return result;
    }
    if (Reg.Snd) Reg.Snd->Init();
    if (!Attached) {
        sys.WindowRaise();
        sys.WindowShow();
    }
    // A full-screen mode recorded before the window existed is tried now, with SetMode's
    // fallback to windowed presentation; a windowed one only needs the window fitted to it.
    if (!Attached && !Windowed)
        SetMode(true, FWidth, FHeight, BPP, Freq);
    else
        ApplyMode();
    return true;
}

bool TWnd::Attach(TWndHandle Handle) {
    if (Created) return false;
    Attached = true;
    FHandle = Handle;
    return Create(nullptr, false);
}

void TWnd::SetCaption(const char* Text) {
    if (!Ready("IWnd::SetCaption")) return;
    os::Sys().WindowSetCaption(Cp1251ToUtf8(Text).c_str());
}

void WndSetCaptionUtf8(IWnd* Window, const char* Text) {
    if (auto* wnd = dynamic_cast<TWnd*>(Window)) wnd->SetCaptionUtf8(Text);
}

void TWnd::SetCaptionUtf8(const char* Text) {
    if (!Ready("WndSetCaptionUtf8")) return;
    os::Sys().WindowSetCaption(Utf8Valid(Text).c_str());
}

int32_t TWnd::Width() {
    if (!Ready("IWnd::Width")) return 0;
    int32_t w, h;
    os::Sys().WindowClientSize(w, h);
    return w;
}

int32_t TWnd::Height() {
    if (!Ready("IWnd::Height")) return 0;
    int32_t w, h;
    os::Sys().WindowClientSize(w, h);
    return h;
}

void TWnd::ApplyMode() {
    if (!Attached) {
        os::Platform& sys = os::Sys();
        sys.WindowSetStyle(Windowed);
        sys.WindowPlace(FWidth, FHeight);
        sys.WindowShow();
    }
    glViewport(0, 0, FWidth, FHeight);
}

bool TWnd::SetMode(bool FullScreen, int32_t W, int32_t H, int32_t B, int32_t F) {
    if (!Created) {
        // Before the window exists the mode is only recorded: Create opens the window in it.
        if (!Running("IWnd::SetMode") || Attached) return false;
        Windowed = !FullScreen;
        FWidth = W, FHeight = H, BPP = B, Freq = F;
        return true;
    }
    if (!Ready("IWnd::SetMode")) return false;
    if (Attached) return false;
    os::Platform& sys = os::Sys();
    if (!FullScreen) {
        sys.DisplayModeRestore();
        Windowed = true;
        FWidth = W, FHeight = H, BPP = B, Freq = F;
        ApplyMode();
        return true;
    }
    if (sys.DisplayModeTest({W, H, B, F})) {
        sys.DisplayModeApply({W, H, B, F});
        Windowed = false;
        FWidth = W, FHeight = H, BPP = B, Freq = F;
        ApplyMode();
        return true;
    }
    if (F > 0 && SetMode(true, W, H, B, 0)) {
        Windowed = false;
        FWidth = W, FHeight = H, BPP = B, Freq = F;
        ApplyMode();
        return true;
    }
    Print("Can't set video mode: " + IntToStr(W) + "x" + IntToStr(H) + "x" + IntToStr(B) + "x" + IntToStr(F));
    SetMode(false, W, H, BPP, Freq);
    Windowed = true;
    ApplyMode();
    return false;
}

void TWnd::Minimize(bool Value) {
    if (!Ready("IWnd::Minimize")) return;
    if (!Attached) os::Sys().WindowMinimize(Value);
}

void TWnd::WindowProc(const os::Message& Platform) {
    TWnd* wnd = Reg.Wnd;
    if (!wnd) return;
    const os::Message& M = Platform;
    if (M.Msg == MSG_MUSICNOTIFY && M.WParam == MUSIC_NOTIFY_SUCCESSFUL && Reg.Snd) Reg.Snd->MusicNotify();

    if (wnd->Attached && M.Msg == MSG_SIZE) {
        wnd->FWidth = static_cast<int32_t>(M.LParam & 0xFFFF);
        wnd->FHeight = static_cast<int32_t>(M.LParam >> 16);
        glViewport(0, 0, wnd->FWidth, wnd->FHeight);
    }
    if (!wnd->Attached) {
        if (M.Msg == MSG_DESTROY) {
            QuitFlag = true;
            return;
        }
        if (M.Msg == MSG_ACTIVATEAPP) {
            if ((M.WParam & 0xFFFF) == 1) {
                wnd->FActive = true;
                if (!wnd->Windowed) {
                    wnd->Minimize(false);
                    wnd->SetMode(true, wnd->FWidth, wnd->FHeight, wnd->BPP, wnd->Freq);
                }
                if (Reg.Eng && Reg.Eng->ActiveUpdate) Reg.Eng->ResetTimer();
            } else {
                wnd->FActive = false;
                if (!wnd->Windowed) {
                    wnd->Minimize(true);
                    wnd->SetMode(false, wnd->FWidth, wnd->FHeight, wnd->BPP, wnd->Freq);
                    // Back to full screen on the next activation.
                    wnd->Windowed = false;
                }
            }
            if (Reg.Eng) Reg.Eng->CallActive();
        }
        os::Sys().DefaultWindowProc(M);
    }
    if (Reg.Eng) Reg.Eng->CallMessage(M.Msg, M.WParam, M.LParam);
}

namespace {

/// The message of a keyboard, mouse or gamepad event, as the game receives it; false for none.
bool MessageOf(const os::InputEvent& E, os::Message& M) {
    M = os::Message{};
    if (const auto* key = std::get_if<os::KeyEvent>(&E)) {
        // Keys by virtual-key code; LParam bits 16..23 hold the scan code without its extended
        // bit, which goes to bit 24.
        M.Msg = key->Down ? MSG_KEYDOWN : MSG_KEYUP;
        M.WParam = KeyMessageVirtualKey(key->Key);
        M.LParam = static_cast<uint32_t>(key->Key & 0x7F) << 16 | (key->Key & 0x80 ? 1u << 24 : 0u);
        return true;
    }
    if (const auto* text = std::get_if<os::TextEvent>(&E)) {
        // The character of one key in code page 1251. One the code page lacks is not passed on,
        // nor is text an input method commits several characters at a time.
        const std::string& t = text->Text;
        if (t.empty()) return false;
        size_t end = 0;
        const uint32_t c = Utf8Next(t.data(), t.size(), end);
        M.Msg = MSG_CHAR;
        M.WParam = end == t.size() ? Cp1251FromUnicode(c) : 0;
        return M.WParam != 0;
    }
    if (const auto* move = std::get_if<os::MouseMoveEvent>(&E)) {
        M.Msg = MSG_MOUSEMOVE;
        M.LParam = MakePointParam(move->X, move->Y);
        return true;
    }
    if (const auto* button = std::get_if<os::MouseButtonEvent>(&E)) {
        constexpr uint32_t Downs[os::MouseButtons] = {MSG_LBUTTONDOWN, MSG_RBUTTONDOWN, MSG_MBUTTONDOWN};
        constexpr uint32_t Ups[os::MouseButtons] = {MSG_LBUTTONUP, MSG_RBUTTONUP, MSG_MBUTTONUP};
        if (button->Button < 0 || button->Button >= os::MouseButtons) return false;
        M.Msg = (button->Down ? Downs : Ups)[button->Button];
        M.LParam = MakePointParam(button->X, button->Y);
        return true;
    }
    if (const auto* wheel = std::get_if<os::MouseWheelEvent>(&E)) {
        // WParam's high word: the signed distance, 120 a notch.
        const auto delta = static_cast<uint16_t>(static_cast<int16_t>(wheel->Notches * 120));
        M.Msg = MSG_MOUSEWHEEL;
        M.WParam = static_cast<uint32_t>(delta) << 16;
        M.LParam = MakePointParam(wheel->X, wheel->Y);
        return true;
    }
    if (const auto* device = std::get_if<os::PadDeviceEvent>(&E)) {
        if (device->Pad < 0 || device->Pad >= os::PadSlots) return false;
        M.Msg = MSG_GAMEPAD;
        M.WParam = device->Connected ? 1 : 0;
        M.LParam = static_cast<uint32_t>(device->Pad);
        return true;
    }
    return false;
}

} // namespace

void TWnd::InputMessage(const os::InputEvent& E) {
    os::Message M;
    if (Reg.Eng && MessageOf(E, M)) Reg.Eng->CallMessage(M.Msg, M.WParam, M.LParam);
}
