// TInp: keyboard and mouse, polled through the OS layer. No queue and no cache: every query
// reads the device's current state. One one-shot latch serves all keys (KeyDown); besides it,
// every reading notes each key's presses and releases for InpKeyPressed and InpKeyReleased.
// Gamepads are the exception to polling: their state is kept from the OS layer's pad events.
#pragma once

#include "core/com.h"
#include "orvex/interfaces.h"
#include "os/os.h"

#include <string>

class TInp : public TInterface<IInp> {
public:
    TInp();
    ~TInp() override;

    void MouseDelta(TMouseState& State) override;
    std::string KeyChar() override;
    void MouseState(TMouseState& State) override;
    bool KeyDown(uint8_t Key, bool Once) override;

    /// Opens the mouse; true when it is ready.
    bool MouseStartup();
    /// Opens the keyboard; true when it is ready.
    bool KeyboardStartup();
    /// Reads the keyboard; true once for each press (release) of Key that a reading saw.
    bool KeyPressed(uint8_t Key);
    bool KeyReleased(uint8_t Key);

    struct TMouseData {
        int32_t X, Y, Z;
        uint8_t Buttons[8];
    } MouseData = {};
    /// Motion read by MouseState, handed to the next MouseDelta.
    int64_t PendingX = 0, PendingY = 0;
    uint8_t Keys[256] = {};
    bool Latched = false;
    uint8_t LatchedKey = 0;
    /// Each key as the last successful reading saw it, and the edges seen and not yet asked about.
    bool WasDown[256] = {};
    bool PressPending[256] = {};
    bool ReleasePending[256] = {};
    bool MouseReady = false;
    bool KeyboardReady = false;

    /// One gamepad slot, as its events left it.
    struct TPad {
        bool Connected = false;
        std::string Name;
        bool Down[os::PadButtons] = {};
        bool PressPending[os::PadButtons] = {};
        bool ReleasePending[os::PadButtons] = {};
        int16_t Axes[os::PadAxes] = {};
    };
    TPad Pads[os::PadSlots];
    float PadDeadZone = 0.25f;
    /// Takes a pad event from the OS layer into Pads; a connection or removal also reaches the
    /// game's message procedure as MSG_GAMEPAD.
    void PadInput(const os::InputEvent& E);
    /// The input procedure the OS layer calls: hands the event to the input object, if any.
    static void OnInput(const os::InputEvent& E);

private:
    void ReadMouse();
    void ReadKeyboard();
    uint8_t Button() const;
    void Print(const char* Text);
};
