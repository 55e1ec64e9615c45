// TWnd: the main window. Creates it (or adopts a host's), starts input, OpenGL and sound on
// it, switches display modes and runs the window procedure that turns messages into engine events.
#pragma once

#include "core/com.h"
#include "core/eng.h"
#include "orvex/interfaces.h"
#include "os/os.h"

class TWnd : public TInterface<IWnd> {
public:
    TWnd();
    ~TWnd() override;

    bool Create(const char* Caption, bool TopMost) override;
    bool Attach(TWndHandle Handle) override;
    TWndHandle Handle() override { return FHandle; }
    void SetCaption(const char* Text) override;
    /// SetCaption for a UTF-8 title (WndSetCaptionUtf8).
    void SetCaptionUtf8(const char* Text);
    int32_t Width() override;
    int32_t Height() override;
    bool SetMode(bool FullScreen, int32_t W, int32_t H, int32_t B, int32_t F) override;
    void Minimize(bool Value) override;
    bool Active() override { return FActive; }

    /// Fits the window (unless attached) and the GL viewport to the stored mode size.
    void ApplyMode();
    /// The engine's window procedure: every message of the main window passes through it.
    static void WindowProc(const os::Message& Platform);
    /// The window procedure's side for input events: makes the game's message of a keyboard, mouse
    /// or gamepad event (virtual-key codes, code-page-1251 characters, packed points) and hands
    /// it to the message procedure.
    static void InputMessage(const os::InputEvent& E);

    bool Created = false;
    bool CreateFailed = false; ///< the last Create could not make the window
    bool Attached = false;
    TWndHandle FHandle = 0;
    int32_t FWidth = 640;  ///< requested client width (the mode size)
    int32_t FHeight = 480; ///< requested client height
    bool FActive = false;
    bool Windowed = true;
    int32_t BPP = 16;
    int32_t Freq = 60;

private:
    void Print(const std::string& Text);
    /// The window guard with this subsystem's log tag.
    bool Ready(const char* Call) { return WindowReady("Window  : ", Call); }
    /// The shut-down guard, for what needs no window (a mode recorded before Create).
    bool Running(const char* Call) { return EngineRunning("Window  : ", Call); }
};
