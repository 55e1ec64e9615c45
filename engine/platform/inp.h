// TInp: keyboard, mouse and gamepads, kept from the OS layer's input events. Every change of a
// device arrives as an event, in order, when the main loop dispatches; the polled queries read the
// state those events left, so a press, release or motion between two queries is never lost.
// A press that no reading of it has seen reads as held once, even when it is already over: a key
// tap or a click quicker than an update is seen by KeyDown and MouseState as a key or button down
// at their next reading. One one-shot latch serves all keys (KeyDown); each key's presses and
// releases are also counted for InpKeyPressed and InpKeyReleased. While a game's text field listens,
// typed text and the editing keys are kept in order for it, in UTF-8.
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

    /// Opens the mouse; true when it is ready. Its events count from then on.
    bool MouseStartup();
    /// Opens the keyboard; true when it is ready. Its events count from then on.
    bool KeyboardStartup();
    /// True once for each press (release) of Key that an event brought and no call took yet.
    bool KeyPressed(uint8_t Key);
    bool KeyReleased(uint8_t Key);

    struct TMouseData {
        int32_t X, Y, Z;
        uint8_t Buttons[8];
    } MouseData = {};       ///< the last mouse reading
    uint8_t Keys[256] = {}; ///< the last keyboard reading, 0x80 for a key down
    bool Latched = false;
    uint8_t LatchedKey = 0;
    bool MouseReady = false;
    bool KeyboardReady = false;

    /// The keyboard as its events left it: each key held, a press no reading of the key has seen
    /// yet, and the presses and releases not yet asked about.
    bool KeyHeld[256] = {};
    bool KeyUnseen[256] = {};
    uint32_t Presses[256] = {};
    uint32_t Releases[256] = {};
    /// The mouse as its events left it: buttons (left, right, middle) as the keys above, the
    /// cursor in client pixels, and the motion since the last MouseDelta.
    bool ButtonHeld[os::MouseButtons] = {};
    bool ButtonUnseen[os::MouseButtons] = {};
    int32_t CursorX = 0, CursorY = 0;
    int64_t PendingX = 0, PendingY = 0;

    /// Text for a game's own field (orvex/input.h): whether one listens, what was typed and not
    /// taken yet (UTF-8 with the editing keys), and the input method's composition with its caret
    /// as a byte offset.
    bool TextListening = false;
    std::string TextTyped;
    std::string TextComposing;
    size_t TextCaret = 0;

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
    /// A field starts listening at X, Y, Width, Height (client pixels), or stops, which drops
    /// what it did not take.
    void TextStart(int32_t X, int32_t Y, int32_t Width, int32_t Height);
    void TextStop();
    /// Takes an input event from the OS layer into the state above.
    void Input(const os::InputEvent& E);
    /// The input procedure the OS layer calls: the input object takes the event, then the window
    /// procedure makes the game's message of it.
    static void OnInput(const os::InputEvent& E);

private:
    void PadInput(const os::InputEvent& E);
    void TextInput(const os::InputEvent& E);
    void ReadMouse();
    /// Reads the keyboard into Keys; the reading sees the unseen press of Key (every key: All).
    void ReadKeyboard(uint8_t Key, bool All);
    uint8_t Button() const;
    void Print(const char* Text);
};
