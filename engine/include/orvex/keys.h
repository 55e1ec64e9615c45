/// @file
/// Keyboard scan codes, the numbering IInp::KeyDown and the 256-byte key state use
/// (PC set-1 codes; the extended keys carry bit 0x80).
#pragma once

#include <cstdint>

/// @name Scan codes
/// The scan code of the key of that name on a US keyboard.
///@{
constexpr uint8_t KEY_ESCAPE = 0x01;
// The digits run 1 to 9 and then 0, so a digit d from 1 to 9 has the code d + 1 (KEY_7 is 0x08),
// while 0 comes last at 0x0B and needs its own case.
constexpr uint8_t KEY_1 = 0x02, KEY_2 = 0x03, KEY_3 = 0x04, KEY_4 = 0x05, KEY_5 = 0x06;
constexpr uint8_t KEY_6 = 0x07, KEY_7 = 0x08, KEY_8 = 0x09, KEY_9 = 0x0A, KEY_0 = 0x0B;
constexpr uint8_t KEY_MINUS = 0x0C;
constexpr uint8_t KEY_EQUALS = 0x0D;
constexpr uint8_t KEY_BACK = 0x0E;
constexpr uint8_t KEY_TAB = 0x0F;
// Letter codes follow the keyboard rows, not the alphabet: KEY_Q + 1 is KEY_W. A letter therefore
// needs a table to find its code, not an offset from KEY_A.
constexpr uint8_t KEY_Q = 0x10, KEY_W = 0x11, KEY_E = 0x12, KEY_R = 0x13, KEY_T = 0x14;
constexpr uint8_t KEY_Y = 0x15, KEY_U = 0x16, KEY_I = 0x17, KEY_O = 0x18, KEY_P = 0x19;
constexpr uint8_t KEY_LBRACKET = 0x1A;
constexpr uint8_t KEY_RBRACKET = 0x1B;
constexpr uint8_t KEY_RETURN = 0x1C;
constexpr uint8_t KEY_LCONTROL = 0x1D;
constexpr uint8_t KEY_A = 0x1E, KEY_S = 0x1F, KEY_D = 0x20, KEY_F = 0x21, KEY_G = 0x22;
constexpr uint8_t KEY_H = 0x23, KEY_J = 0x24, KEY_K = 0x25, KEY_L = 0x26;
constexpr uint8_t KEY_SEMICOLON = 0x27;
constexpr uint8_t KEY_APOSTROPHE = 0x28;
constexpr uint8_t KEY_GRAVE = 0x29;
constexpr uint8_t KEY_LSHIFT = 0x2A;
constexpr uint8_t KEY_BACKSLASH = 0x2B;
constexpr uint8_t KEY_Z = 0x2C, KEY_X = 0x2D, KEY_C = 0x2E, KEY_V = 0x2F, KEY_B = 0x30;
constexpr uint8_t KEY_N = 0x31, KEY_M = 0x32;
constexpr uint8_t KEY_COMMA = 0x33;
constexpr uint8_t KEY_PERIOD = 0x34;
constexpr uint8_t KEY_SLASH = 0x35;
// Unlike the right Control and Alt keys, right Shift has a plain code without bit 0x80, so it
// can't be derived from KEY_LSHIFT.
constexpr uint8_t KEY_RSHIFT = 0x36;
constexpr uint8_t KEY_MULTIPLY = 0x37; ///< keypad *
constexpr uint8_t KEY_LMENU = 0x38;    ///< left Alt
constexpr uint8_t KEY_SPACE = 0x39;
constexpr uint8_t KEY_CAPITAL = 0x3A;
constexpr uint8_t KEY_F1 = 0x3B, KEY_F2 = 0x3C, KEY_F3 = 0x3D, KEY_F4 = 0x3E, KEY_F5 = 0x3F;
constexpr uint8_t KEY_F6 = 0x40, KEY_F7 = 0x41, KEY_F8 = 0x42, KEY_F9 = 0x43, KEY_F10 = 0x44;
constexpr uint8_t KEY_NUMLOCK = 0x45;
constexpr uint8_t KEY_SCROLL = 0x46;
// The keypad codes go row by row from the top, with KEY_SUBTRACT and KEY_ADD in between, so a
// keypad digit can't be computed from KEY_NUMPAD0.
constexpr uint8_t KEY_NUMPAD7 = 0x47, KEY_NUMPAD8 = 0x48, KEY_NUMPAD9 = 0x49;
constexpr uint8_t KEY_SUBTRACT = 0x4A; ///< keypad -
constexpr uint8_t KEY_NUMPAD4 = 0x4B, KEY_NUMPAD5 = 0x4C, KEY_NUMPAD6 = 0x4D;
constexpr uint8_t KEY_ADD = 0x4E; ///< keypad +
constexpr uint8_t KEY_NUMPAD1 = 0x4F, KEY_NUMPAD2 = 0x50, KEY_NUMPAD3 = 0x51;
constexpr uint8_t KEY_NUMPAD0 = 0x52;
constexpr uint8_t KEY_DECIMAL = 0x53; ///< keypad .
constexpr uint8_t KEY_OEM_102 = 0x56; ///< the extra key beside left Shift on 102-key keyboards
// The function keys are not one range: F10 is 0x44 but F11 is 0x57, and F13 starts again at 0x64.
// A loop from KEY_F1 is valid only up to KEY_F10.
constexpr uint8_t KEY_F11 = 0x57, KEY_F12 = 0x58;
constexpr uint8_t KEY_F13 = 0x64, KEY_F14 = 0x65, KEY_F15 = 0x66;
// Clearing bit 0x80 on a media key gives an unrelated key: 0x90 becomes 0x10, which is KEY_Q.
// Compare the full byte.
constexpr uint8_t KEY_PREVTRACK = 0x90;
constexpr uint8_t KEY_NEXTTRACK = 0x99;
// The main key's code plus the extended bit: 0x1C | 0x80 = 0x9C, so the two Enter keys stay
// distinct in the key state.
constexpr uint8_t KEY_NUMPADENTER = 0x9C;
constexpr uint8_t KEY_RCONTROL = 0x9D;
constexpr uint8_t KEY_MUTE = 0xA0;
constexpr uint8_t KEY_PLAYPAUSE = 0xA2;
constexpr uint8_t KEY_MEDIASTOP = 0xA4;
constexpr uint8_t KEY_VOLUMEDOWN = 0xAE;
constexpr uint8_t KEY_VOLUMEUP = 0xB0;
constexpr uint8_t KEY_DIVIDE = 0xB5; ///< keypad /
constexpr uint8_t KEY_SYSRQ = 0xB7;  ///< Print Screen
constexpr uint8_t KEY_RMENU = 0xB8;  ///< right Alt
constexpr uint8_t KEY_PAUSE = 0xC5;
// From here to KEY_DELETE each code is a keypad key's with bit 0x80 set: KEY_HOME is KEY_NUMPAD7
// (0x47 | 0x80 = 0xC7), KEY_DELETE is KEY_DECIMAL.
constexpr uint8_t KEY_HOME = 0xC7;
constexpr uint8_t KEY_UP = 0xC8;
constexpr uint8_t KEY_PRIOR = 0xC9; ///< Page Up
constexpr uint8_t KEY_LEFT = 0xCB;
constexpr uint8_t KEY_RIGHT = 0xCD;
constexpr uint8_t KEY_END = 0xCF;
constexpr uint8_t KEY_DOWN = 0xD0;
constexpr uint8_t KEY_NEXT = 0xD1; ///< Page Down
constexpr uint8_t KEY_INSERT = 0xD2;
constexpr uint8_t KEY_DELETE = 0xD3;
constexpr uint8_t KEY_LWIN = 0xDB;
constexpr uint8_t KEY_RWIN = 0xDC;
constexpr uint8_t KEY_APPS = 0xDD;
constexpr uint8_t KEY_POWER = 0xDE;
constexpr uint8_t KEY_SLEEP = 0xDF;
///@}
