// Keyboard, mouse and gamepads from the OS layer's input events. The events keep the devices'
// state (keys and buttons held, presses no reading has seen, presses and releases to report, the
// cursor and the motion); the queries read it. A device that is not started reads as nothing pressed.
#include "platform/inp.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/eng.h"
#include "core/utf8.h"
#include "orvex/input.h"
#include "orvex/keys.h"
#include "orvex/messages.h"
#include "os/os.h"
#include "platform/keys.h"
#include "platform/wnd.h"

TInp::TInp() {
    Print("Initial");
    // OnInput is handed over without an object and finds its target through Reg.Inp, so events
    // reach Input only while that pointer is set.
    os::Sys().SetInputProc(OnInput);
}

TInp::~TInp() {
    // Only the registered object removes the receiver. Destroying one that is not in Reg.Inp must
    // not cut the registered one off from its events.
    if (Reg.Inp == this) {
        Reg.Inp = nullptr;
        os::Sys().SetInputProc(nullptr);
    }
}

void TInp::OnInput(const os::InputEvent& E) {
    if (Reg.Inp) Reg.Inp->Input(E);
    // The state first: a message procedure that asks the input object sees the event's effect.
    TWnd::InputMessage(E);
}

void TInp::Input(const os::InputEvent& E) {
    // Text goes first because the key branch below returns early on a repeat. A held Backspace
    // thus adds an editing character for each repeat while KeyHeld and the counters stay as they
    // are.
    TextInput(E);
    if (const auto* key = std::get_if<os::KeyEvent>(&E)) {
        if (!KeyboardReady) return;
        const uint8_t k = key->Key;
        // A repeat, or an up for a key never seen down, changes nothing.
        if (key->Down == KeyHeld[k]) return;
        KeyHeld[k] = key->Down;
        if (key->Down) {
            // Remembers the press until a reading takes it, so a key that goes down and up between
            // two readings still reads as pressed once.
            KeyUnseen[k] = true;
            // The counter stops at its maximum: wrapping to 0 would make KeyPressed forget every
            // press still waiting.
            if (Presses[k] < UINT32_MAX) ++Presses[k];
        } else if (Releases[k] < UINT32_MAX) {
            ++Releases[k];
        }
    } else if (const auto* move = std::get_if<os::MouseMoveEvent>(&E)) {
        if (!MouseReady) return;
        CursorX = move->X, CursorY = move->Y;
        // Motion adds up until MouseDelta takes it. The bounds keep the sum within what its cast
        // to int32_t can hold.
        PendingX = std::clamp<int64_t>(PendingX + move->DX, INT32_MIN, INT32_MAX);
        PendingY = std::clamp<int64_t>(PendingY + move->DY, INT32_MIN, INT32_MAX);
    } else if (const auto* button = std::get_if<os::MouseButtonEvent>(&E)) {
        if (!MouseReady || button->Button < 0 || button->Button >= os::MouseButtons) return;
        CursorX = button->X, CursorY = button->Y;
        const int32_t b = button->Button;
        // Only a change from up to down counts as a new click; a second down without an up between
        // them marks nothing.
        if (button->Down && !ButtonHeld[b]) ButtonUnseen[b] = true;
        ButtonHeld[b] = button->Down;
    } else if (const auto* wheel = std::get_if<os::MouseWheelEvent>(&E)) {
        // Only the pointer position is kept from a wheel event; the notches go on to the window
        // through OnInput.
        if (MouseReady) CursorX = wheel->X, CursorY = wheel->Y;
    } else {
        PadInput(E);
    }
}

namespace {

/// Appends to Typed the characters of Text that printing shows (controls dropped, faults as
/// U+FFFD), whole characters while Typed stays within Limit bytes.
void AppendPrintable(std::string& Typed, const std::string& Text, size_t Limit) {
    std::string c;
    for (size_t pos = 0; pos < Text.size();) {
        const uint32_t u = Utf8Next(Text.data(), Text.size(), pos);
        // Drops the codes below 0x20 and 0x7F to 0x9F; 0xA0 and above stay. Utf8Next has already
        // moved pos on, so skipping is enough.
        if (u < 0x20 || (u >= 0x7F && u < 0xA0)) continue;
        c.clear();
        Utf8Append(c, u);
        // Stops at the first character that does not fit, even if a shorter one follows. With a
        // Limit of 10 and 9 bytes typed, a two-byte character would make 11, so the rest of Text
        // is dropped.
        if (Typed.size() + c.size() > Limit) return;
        Typed += c;
    }
}

/// The character an editing key puts among typed text; 0 for any other key.
char EditingChar(uint8_t Key) {
    // These codes stand in TextTyped in the order of typing, where InpTextEdit picks them out and
    // acts on them.
    switch (Key) {
    case KEY_BACK: return INP_TEXT_BACKSPACE;
    case KEY_TAB: return INP_TEXT_TAB;
    case KEY_RETURN:
    case KEY_NUMPADENTER: return INP_TEXT_ENTER;
    case KEY_ESCAPE: return INP_TEXT_ESCAPE;
    default: return 0;
    }
}

} // namespace

void TInp::TextInput(const os::InputEvent& E) {
    if (!KeyboardReady || !TextListening) return;
    if (const auto* text = std::get_if<os::TextEvent>(&E)) {
        AppendPrintable(TextTyped, text->Text, INP_TEXT_MAX);
    } else if (const auto* key = std::get_if<os::KeyEvent>(&E)) {
        // Each press and each repeat: a held Backspace goes on erasing.
        const char c = key->Down ? EditingChar(key->Key) : 0;
        if (c != 0 && TextTyped.size() < INP_TEXT_MAX) TextTyped += c;
    } else if (const auto* composing = std::get_if<os::CompositionEvent>(&E)) {
        // A composition event carries the whole text being composed, so it replaces the earlier
        // one, and an empty one clears it.
        TextComposing.clear();
        AppendPrintable(TextComposing, composing->Text, INP_TEXT_MAX);
        // The input method counts its caret in characters.
        TextCaret = 0;
        // Turns the count of characters into a byte offset: for a two-byte letter followed by "a",
        // a Cursor of 1 gives a TextCaret of 2. A Cursor past the end stops at the end, and a
        // negative one gives 0.
        for (int32_t n = 0; n < composing->Cursor && TextCaret < TextComposing.size(); ++n)
            Utf8Next(TextComposing.data(), TextComposing.size(), TextCaret);
    }
}

void TInp::TextStart(int32_t X, int32_t Y, int32_t Width, int32_t Height) {
    TextListening = true;
    os::Sys().TextField(true, X, Y, Width, Height);
}

void TInp::TextStop() {
    // Without a TextStart before it nothing happens. Otherwise text not taken yet is thrown away,
    // so the next field does not begin with it.
    if (!TextListening) return;
    TextListening = false;
    TextTyped.clear();
    TextComposing.clear();
    TextCaret = 0;
    os::Sys().TextField(false, 0, 0, 0, 0);
}

void TInp::PadInput(const os::InputEvent& E) {
    if (const auto* device = std::get_if<os::PadDeviceEvent>(&E)) {
        if (device->Pad < 0 || device->Pad >= os::PadSlots) return;
        TPad& pad = Pads[device->Pad];
        // Connecting and disconnecting both reset the slot, so held buttons, axis values and
        // unreported presses never pass to the next pad. The device event must therefore come
        // before the events for what is held on the pad; those of an unconnected slot are ignored
        // below.
        pad = TPad{};
        pad.Connected = device->Connected;
        if (device->Connected) pad.Name = device->Name;
    } else if (const auto* button = std::get_if<os::PadButtonEvent>(&E)) {
        if (button->Pad < 0 || button->Pad >= os::PadSlots || button->Button < 0 ||
            button->Button >= os::PadButtons)
            return;
        TPad& pad = Pads[button->Pad];
        const int32_t b = button->Button;
        if (!pad.Connected || pad.Down[b] == button->Down) return;
        // The pending marks are flags, not counters as for keys: two presses before a query are
        // reported as one.
        pad.Down[b] = button->Down;
        (button->Down ? pad.PressPending : pad.ReleasePending)[b] = true;
    } else if (const auto* axis = std::get_if<os::PadAxisEvent>(&E)) {
        if (axis->Pad < 0 || axis->Pad >= os::PadSlots || axis->Axis < 0 || axis->Axis >= os::PadAxes) return;
        if (Pads[axis->Pad].Connected) Pads[axis->Pad].Axes[axis->Axis] = axis->Value;
    }
}

void TInp::Print(const char* Text) { LogLine("DXInput : ", Text); }

bool TInp::MouseStartup() {
    if (!os::Sys().MouseOpen()) {
        Print("\xD3\xF1\xF2\xF0\xEE\xE9\xF1\xF2\xE2\xEE \xEE\xE1\xFA\xE5\xEA\xF2\xE0 \xED\xE5 "
              "\xF1\xEE\xE7\xE4\xE0\xED\xEE!"); // "Device object not created!"
        return false;
    }
    Print("\xD3\xF1\xF2\xF0\xEE\xE9\xF1\xF2\xE2\xEE \xEC\xFB\xF8\xE8 \xF1\xEE\xE7\xE4\xE0\xED\xEE "
          "\xF3\xF1\xEF\xE5\xF8\xED\xEE!!!"); // "Mouse device created successfully!!!"
    // Until this is set, Input drops mouse events and the readings stay at zero.
    MouseReady = true;
    return true;
}

bool TInp::KeyboardStartup() {
    Latched = false;
    if (!os::Sys().KeyboardOpen()) {
        Print("\xD3\xF1\xF2\xF0\xEE\xE9\xF1\xF2\xE2\xEE \xEE\xE1\xFA\xE5\xEA\xF2\xE0 \xE2\xE2\xEE\xE4\xE0 "
              "\xED\xE5 \xF1\xEE\xE7\xE4\xE0\xED\xEE!"); // "Input device object not created!"
        return false;
    }
    Print(
        "\xD3\xF1\xF2\xF0\xEE\xE9\xF1\xF2\xE2\xEE \xEA\xEB\xE0\xE2\xE8\xE0\xF2\xF3\xF0\xFB "
        "\xF1\xEE\xE7\xE4\xE0\xED\xEE \xF3\xF1\xEF\xE5\xF8\xED\xEE!!!"); // "Keyboard device created successfully!!!"
    KeyboardReady = true;
    return true;
}

void TInp::ReadMouse() {
    // Builds the snapshot anew, which Button then reads. A click that began and ended since the
    // last reading shows as 0x80 once. MouseDelta and MouseState both read through here, so
    // whichever comes first uses up that click.
    MouseData = {};
    if (!MouseReady) return;
    for (int32_t b = 0; b < os::MouseButtons; ++b) {
        MouseData.Buttons[b] = ButtonHeld[b] || ButtonUnseen[b] ? 0x80 : 0;
        ButtonUnseen[b] = false;
    }
}

void TInp::ReadKeyboard(uint8_t Key, bool All) {
    std::memset(Keys, 0, sizeof(Keys));
    if (!KeyboardReady) return;
    for (int i = 0; i < 256; ++i)
        Keys[i] = KeyHeld[i] || KeyUnseen[i] ? 0x80 : 0;
    // A query for one key uses up only that key's unseen press. If A and B are both tapped between
    // readings, asking for A leaves B's tap for its own query.
    if (All)
        std::memset(KeyUnseen, 0, sizeof(KeyUnseen));
    else
        KeyUnseen[Key] = false;
}

bool TInp::KeyPressed(uint8_t Key) {
    // Each call takes one press: after three presses it returns true three times, then false.
    // These counts are separate from the unseen marks, so KeyDown does not use them up.
    if (!KeyboardReady || Presses[Key] == 0) return false;
    --Presses[Key];
    return true;
}

bool TInp::KeyReleased(uint8_t Key) {
    if (!KeyboardReady || Releases[Key] == 0) return false;
    --Releases[Key];
    return true;
}

uint8_t TInp::Button() const {
    // The lowest index wins, so buttons 0 and 1 held together give 1. ReadMouse must have run
    // first, since this looks only at its snapshot.
    if (MouseData.Buttons[0] == 0x80) return 1;
    if (MouseData.Buttons[1] == 0x80) return 2;
    if (MouseData.Buttons[2] == 0x80) return 3;
    return 0;
}

void TInp::MouseDelta(TMouseState& State) {
    ReadMouse();
    if (MouseReady) {
        MouseData.X = static_cast<int32_t>(PendingX);
        MouseData.Y = static_cast<int32_t>(PendingY);
        // The motion is handed out once; the next call reports only what has moved since.
        PendingX = PendingY = 0;
    }
    State.X = MouseData.X;
    State.Y = MouseData.Y;
    State.Button = Button();
}

void TInp::MouseState(TMouseState& State) {
    ReadMouse();
    // The motion stays for the next MouseDelta, so a pointer query in between takes none of it.
    State.Button = Button();
    State.X = MouseReady ? CursorX : 0;
    State.Y = MouseReady ? CursorY : 0;
}

bool TInp::KeyDown(uint8_t Key, bool Once) {
    ReadKeyboard(Key, false);
    if (Keys[Key] == 0x80) {
        // With Once, a held key answers true on the first call, which latches it, and false on the
        // next. Without Once it answers true on every call and clears the latch.
        if (Once && !Latched) {
            LatchedKey = Key;
            Latched = true;
            return true;
        }
        if (Key == LatchedKey && Once) return false;
        LatchedKey = 0;
        Latched = false;
        return true;
    }
    // Finding the latched key up releases the latch, so its next press counts again.
    if (Key == LatchedKey) {
        LatchedKey = 0;
        Latched = false;
    }
    return false;
}

std::string TInp::KeyChar() {
    // Takes the unseen presses of all keys, not only of the one returned.
    ReadKeyboard(0, true);
    int code = 0;
    // The highest code wins: with 30 and 57 both held, 57 is returned. Code 0 is left out because
    // it stands for no key.
    for (int i = 255; i > 0; --i) {
        if (Keys[i] == 0x80) {
            code = i;
            break;
        }
    }
    if (code == 0) return {};
    return std::string(1, static_cast<char>(ScanCodeToVirtualKey(static_cast<uint8_t>(code))));
}

bool InpKeyPressed(uint8_t Key) { return Reg.Inp && Reg.Inp->KeyPressed(Key); }

bool InpKeyReleased(uint8_t Key) { return Reg.Inp && Reg.Inp->KeyReleased(Key); }

void InpTextStart(int32_t X, int32_t Y, int32_t Width, int32_t Height) {
    if (Reg.Inp) Reg.Inp->TextStart(X, Y, Width, Height);
}

void InpTextStop() {
    if (Reg.Inp) Reg.Inp->TextStop();
}

bool InpTextActive() { return Reg.Inp && Reg.Inp->TextListening; }

// Hands over the typed text and leaves it empty, so a second call in a row returns nothing.
std::string InpTextTake() { return Reg.Inp ? std::exchange(Reg.Inp->TextTyped, {}) : std::string(); }

std::string InpTextComposition(size_t* Caret) {
    if (Caret) *Caret = Reg.Inp ? Reg.Inp->TextCaret : 0;
    return Reg.Inp ? Reg.Inp->TextComposing : std::string();
}

bool InpTextBackspace(std::string& Field) {
    if (Field.empty()) return false;
    // The last character is the one whose decoding ends at the end: a sequence of up to four
    // bytes, or a single byte that begins none.
    for (size_t start = Field.size() > 4 ? Field.size() - 4 : 0;; ++start) {
        // For "a" and a two-byte letter, decoding from 0 ends at 1, not 3; from 1 it ends at 3, so
        // both bytes of the letter go. Trying the earliest start first keeps a trailing byte from
        // being cut off alone.
        size_t end = start;
        Utf8Next(Field.data(), Field.size(), end);
        if (end == Field.size()) {
            Field.erase(start);
            return true;
        }
    }
}

char InpTextEdit(std::string& Field, size_t MaxBytes) {
    if (!Reg.Inp) return 0;
    std::string& typed = Reg.Inp->TextTyped;
    size_t pos = 0;
    char ended = 0;
    // Stops after Enter or Escape and leaves the rest for the next call: from "ab", Enter, "cd",
    // the field gets "ab" and "cd" stays waiting.
    while (pos < typed.size() && ended == 0) {
        // The distance from here to pos is the character's length in bytes. One that would pass
        // MaxBytes is dropped whole, yet a shorter one after it may still fit.
        const size_t start = pos;
        const uint32_t c = Utf8Next(typed.data(), typed.size(), pos);
        if (c == static_cast<uint32_t>(INP_TEXT_BACKSPACE))
            InpTextBackspace(Field);
        else if (c == static_cast<uint32_t>(INP_TEXT_ENTER) || c == static_cast<uint32_t>(INP_TEXT_ESCAPE))
            ended = static_cast<char>(c);
        else if (c != static_cast<uint32_t>(INP_TEXT_TAB) && Field.size() + (pos - start) <= MaxBytes)
            Field.append(typed, start, pos - start);
    }
    typed.erase(0, pos);
    return ended;
}

// PadInput checks its indexes against the os constants and the queries below against the PAD_
// ones, over the same arrays, so the two sets must agree.
static_assert(PAD_SLOTS == os::PadSlots && PAD_BUTTONS == os::PadButtons && PAD_AXES == os::PadAxes,
              "the OS layer numbers pads, buttons and axes as orvex/input.h does");

namespace {

/// The pad in slot Pad when it is connected; null otherwise.
TInp::TPad* ConnectedPad(int32_t Pad) {
    if (!Reg.Inp || Pad < 0 || Pad >= PAD_SLOTS || !Reg.Inp->Pads[Pad].Connected) return nullptr;
    return &Reg.Inp->Pads[Pad];
}

bool ValidButton(int32_t Button) { return Button >= 0 && Button < PAD_BUTTONS; }

} // namespace

int32_t InpPadCount() {
    // Connected slots need not be the first ones, so the count is no upper bound for slot numbers.
    int32_t count = 0;
    for (int32_t pad = 0; pad < PAD_SLOTS; ++pad)
        count += ConnectedPad(pad) ? 1 : 0;
    return count;
}

bool InpPadConnected(int32_t Pad) { return ConnectedPad(Pad) != nullptr; }

std::string InpPadName(int32_t Pad) {
    const TInp::TPad* pad = ConnectedPad(Pad);
    return pad ? pad->Name : std::string();
}

bool InpPadButton(int32_t Pad, int32_t Button) {
    const TInp::TPad* pad = ConnectedPad(Pad);
    return pad && ValidButton(Button) && pad->Down[Button];
}

bool InpPadPressed(int32_t Pad, int32_t Button) {
    TInp::TPad* pad = ConnectedPad(Pad);
    // The exchange runs last, after both checks, and clears the mark. A press is still reported if
    // the button is already up again.
    return pad && ValidButton(Button) && std::exchange(pad->PressPending[Button], false);
}

bool InpPadReleased(int32_t Pad, int32_t Button) {
    TInp::TPad* pad = ConnectedPad(Pad);
    return pad && ValidButton(Button) && std::exchange(pad->ReleasePending[Button], false);
}

float InpPadAxis(int32_t Pad, int32_t Axis) {
    const TInp::TPad* pad = ConnectedPad(Pad);
    if (!pad || Axis < 0 || Axis >= PAD_AXES) return 0.0f;
    // -32768 / 32767 falls just below -1, hence the clamp.
    const float value = std::clamp(pad->Axes[Axis] / 32767.0f, -1.0f, 1.0f);
    // Reg.Inp needs no check here: ConnectedPad returns null without it.
    const float zone = Reg.Inp->PadDeadZone;
    const float beyond = std::fabs(value) - zone;
    // Past the dead zone the value starts again from 0, so it grows smoothly to 1 at the stop.
    if (beyond <= 0.0f) return 0.0f;
    // With a zone of 0.2, a value of 0.6 gives 0.4 / 0.8 = 0.5, and -0.6 gives -0.5.
    return std::copysign(std::min(beyond / (1.0f - zone), 1.0f), value);
}

void InpPadSetDeadZone(float Zone) {
    // A zone out of range, or NaN, is ignored and the old one stays. The upper bound keeps the
    // divisor in InpPadAxis well above zero.
    if (Reg.Inp && Zone >= 0.0f && Zone <= 0.9f) Reg.Inp->PadDeadZone = Zone;
}

float InpPadDeadZone() { return Reg.Inp ? Reg.Inp->PadDeadZone : 0.0f; }
