// Keyboard and mouse. Device reads fill the 256-byte key state (0x80 = down, by scan code) and
// the relative mouse motion; a device that is missing or unreadable reads as nothing pressed.
#include "platform/inp.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/eng.h"
#include "orvex/input.h"
#include "os/os.h"
#include "platform/keys.h"

TInp::TInp() { Print("Initial"); }

TInp::~TInp() {
    if (Reg.Inp == this) Reg.Inp = nullptr;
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
    Print("\xD3\xF1\xF2\xF0\xEE\xE9\xF1\xF2\xE2\xEE \xEA\xEB\xE0\xE2\xE8\xE0\xF2\xF3\xF0\xFB "
          "\xF1\xEE\xE7\xE4\xE0\xED\xEE \xF3\xF1\xEF\xE5\xF8\xED\xEE!!!"); // "Keyboard device created successfully!!!"
    KeyboardReady = true;
    return true;
}

void TInp::ReadMouse() {
    MouseData = {};
    if (!MouseReady) return;
    uint8_t buttons[3] = {};
    if (!os::Sys().MouseRead(MouseData.X, MouseData.Y, buttons)) {
        MouseData = {};
        return;
    }
    std::memcpy(MouseData.Buttons, buttons, 3);
}

void TInp::ReadKeyboard() {
    std::memset(Keys, 0, sizeof(Keys));
    if (!KeyboardReady) return;
    if (!os::Sys().KeyboardRead(Keys)) {
        // A failed reading answers nothing pressed, but it saw no key go up or down.
        std::memset(Keys, 0, sizeof(Keys));
        return;
    }
    for (int i = 0; i < 256; ++i) {
        const bool down = Keys[i] == 0x80;
        if (down == WasDown[i]) continue;
        WasDown[i] = down;
        (down ? PressPending : ReleasePending)[i] = true;
    }
}

bool TInp::KeyPressed(uint8_t Key) {
    ReadKeyboard();
    return std::exchange(PressPending[Key], false);
}

bool TInp::KeyReleased(uint8_t Key) {
    ReadKeyboard();
    return std::exchange(ReleasePending[Key], false);
}

uint8_t TInp::Button() const {
    if (MouseData.Buttons[0] == 0x80) return 1;
    if (MouseData.Buttons[1] == 0x80) return 2;
    if (MouseData.Buttons[2] == 0x80) return 3;
    return 0;
}

void TInp::MouseDelta(TMouseState& State) {
    ReadMouse();
    State.X = static_cast<int32_t>(std::clamp<int64_t>(PendingX + MouseData.X, INT32_MIN, INT32_MAX));
    State.Y = static_cast<int32_t>(std::clamp<int64_t>(PendingY + MouseData.Y, INT32_MIN, INT32_MAX));
    PendingX = PendingY = 0;
    State.Button = Button();
}

void TInp::MouseState(TMouseState& State) {
    ReadMouse();
    // The device gives the buttons only together with the motion since its last read; the
    // motion is kept for the next MouseDelta, so a pointer query in between takes none of it.
    PendingX = std::clamp<int64_t>(PendingX + MouseData.X, INT32_MIN, INT32_MAX);
    PendingY = std::clamp<int64_t>(PendingY + MouseData.Y, INT32_MIN, INT32_MAX);
    State.Button = Button();
    // The OS layer reports the cursor in client pixels already, in either presentation.
    State.X = State.Y = 0;
    if (MouseReady) os::Sys().CursorPos(State.X, State.Y);
}

bool TInp::KeyDown(uint8_t Key, bool Once) {
    ReadKeyboard();
    if (Keys[Key] == 0x80) {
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
    if (Key == LatchedKey) {
        LatchedKey = 0;
        Latched = false;
    }
    return false;
}

std::string TInp::KeyChar() {
    ReadKeyboard();
    int code = 0;
    for (int i = 255; i > 0; --i) {
        if (Keys[i] == 0x80) {
            code = i;
            break;
        }
    }
    if (code == 0) return {};
    return std::string(1, static_cast<char>(ScanCodeToVirtualKey(static_cast<uint8_t>(code))));
}

bool InpKeyPressed(uint8_t Key) {
    return Reg.Inp && Reg.Inp->KeyPressed(Key);
}

bool InpKeyReleased(uint8_t Key) {
    return Reg.Inp && Reg.Inp->KeyReleased(Key);
}

