/// @file
/// Input beyond IInp's fixed slots: each key's presses and releases reported once, text typed in
/// UTF-8 for a game's text fields, and gamepads (buttons, sticks and triggers in the standard
/// layout, hot plug).
/// Free functions on the engine's input object; each answers false (or 0) before the engine
/// exists and after it has shut down.
#pragma once

#include <cstddef>
#include <cstdint>
#include "export.h"
#include <string>

/// True once for each press of scan code Key (KEY_*), for every key on its own however many are
/// held. Presses come from the keyboard's events and are counted: every press not yet asked about
/// is remembered, so taps quicker than an update, or several between two calls, are each reported
/// by a call of their own. A key's automatic repeat is no press. Independent of IInp::KeyDown's
/// one-shot latch.
ORVEX_API bool InpKeyPressed(uint8_t Key);
/// True once for each release of Key, by the same rule as InpKeyPressed.
ORVEX_API bool InpKeyReleased(uint8_t Key);

/// Text typed for a game's own text field, in UTF-8, beside MSG_CHAR (which keeps giving each typed
/// character in code page 1251, field or no field). Text is collected only while a field listens
/// (from InpTextStart to InpTextStop): keys pressed for play never pour into a field opened later.
/// Between two takes up to INP_TEXT_MAX bytes are kept, in the order typed; what comes beyond is
/// dropped a whole character at a time. Besides the characters, four editing keys are kept in
/// their place among them, once for each press and each automatic repeat: Backspace as
/// INP_TEXT_BACKSPACE, Tab, Enter (both) and Escape. No other control character is ever taken.
constexpr size_t INP_TEXT_MAX = 16384;
constexpr char INP_TEXT_BACKSPACE = '\b'; ///< Backspace among typed text
constexpr char INP_TEXT_TAB = '\t';       ///< Tab among typed text
constexpr char INP_TEXT_ENTER = '\r';     ///< Enter (either) among typed text
constexpr char INP_TEXT_ESCAPE = '\x1B';  ///< Escape among typed text

/// A text field starts listening: X, Y, Width, Height is its place in client pixels, where an input
/// method shows its list of candidates. Called while one listens, only moves that place.
ORVEX_API void InpTextStart(int32_t X = 0, int32_t Y = 0, int32_t Width = 0, int32_t Height = 0);
/// The field stops listening: text not taken yet and a composition in progress are dropped.
ORVEX_API void InpTextStop();
/// Whether a field listens.
ORVEX_API bool InpTextActive();
/// Everything typed since the last take (or since InpTextStart): valid UTF-8 with the editing keys
/// among it; empty when nothing was, or no field listens.
ORVEX_API std::string InpTextTake();
/// What an input method is composing and has not committed yet (drawn in the field at its caret,
/// usually underlined), UTF-8; empty when it composes nothing. Caret, when given, receives the
/// byte offset in it of the input method's caret.
ORVEX_API std::string InpTextComposition(size_t* Caret = nullptr);
/// Removes the last character of Field, all the bytes of its UTF-8 sequence (of a fault in it: the
/// bytes that decode as one U+FFFD), as Backspace does; false when Field is empty.
ORVEX_API bool InpTextBackspace(std::string& Field);
/// Types into Field what was typed since the last take, as a one-line field does: characters are
/// appended while Field stays within MaxBytes (the rest are dropped), Backspace removes a
/// character, Tab is ignored. Stops after an Enter or an Escape and returns it (INP_TEXT_ENTER,
/// INP_TEXT_ESCAPE), leaving what was typed after it for the next call; 0 when all was applied.
ORVEX_API char InpTextEdit(std::string& Field, size_t MaxBytes);

/// Gamepads are numbered by slot, 0 to PAD_SLOTS - 1: a pad keeps its number while it is connected,
/// and one connected later takes the lowest free number. Connecting and removing one sends
/// MSG_GAMEPAD to the game's message procedure (orvex/messages.h).
constexpr int32_t PAD_SLOTS = 8;

/// Buttons in the standard layout (named after their places on an Xbox-style pad: A is the lowest
/// of the four face buttons, B the right one, X the left one, Y the top one).
enum TPadButton : int32_t {
    PAD_A,
    PAD_B,
    PAD_X,
    PAD_Y,
    PAD_BACK,
    PAD_GUIDE,
    PAD_START,
    PAD_LEFTSTICK,  ///< the left stick pressed in
    PAD_RIGHTSTICK, ///< the right stick pressed in
    PAD_LEFTSHOULDER,
    PAD_RIGHTSHOULDER,
    PAD_UP, ///< the d-pad
    PAD_DOWN,
    PAD_LEFT,
    PAD_RIGHT,
    PAD_BUTTONS ///< how many there are
};

/// Axes in the standard layout.
enum TPadAxis : int32_t {
    PAD_LEFTX,        ///< left stick, -1 left .. 1 right
    PAD_LEFTY,        ///< left stick, -1 up .. 1 down
    PAD_RIGHTX,       ///< right stick, -1 left .. 1 right
    PAD_RIGHTY,       ///< right stick, -1 up .. 1 down
    PAD_TRIGGERLEFT,  ///< 0 released .. 1 pulled
    PAD_TRIGGERRIGHT, ///< 0 released .. 1 pulled
    PAD_AXES          ///< how many there are
};

/// How many gamepads are connected.
ORVEX_API int32_t InpPadCount();
/// Whether a gamepad is connected in slot Pad; false for a number outside 0..PAD_SLOTS - 1.
ORVEX_API bool InpPadConnected(int32_t Pad);
/// What the system calls the pad in slot Pad; empty when none is connected there.
ORVEX_API std::string InpPadName(int32_t Pad);
/// Whether Button (PAD_A ...) is held on pad Pad; false when it is not connected.
ORVEX_API bool InpPadButton(int32_t Pad, int32_t Button);
/// True once for each press of Button on pad Pad. Presses come from the pad's events, so one
/// shorter than an update step counts too; one not yet asked about is remembered until this call
/// asks for that button. A removed pad forgets its presses and releases.
ORVEX_API bool InpPadPressed(int32_t Pad, int32_t Button);
/// True once for each release of Button on pad Pad, by the same rule as InpPadPressed.
ORVEX_API bool InpPadReleased(int32_t Pad, int32_t Button);
/// Axis (PAD_LEFTX ...) of pad Pad: sticks -1..1, triggers 0..1; 0 inside the dead zone, and from
/// its edge on rescaled to reach 1 at the stop. 0 when the pad is not connected.
ORVEX_API float InpPadAxis(int32_t Pad, int32_t Axis);
/// Sets the dead zone of every axis as a fraction of its travel, 0 to 0.9 (0.25 at start-up);
/// other values change nothing.
ORVEX_API void InpPadSetDeadZone(float Zone);
/// The dead zone in force; 0 before the engine exists.
ORVEX_API float InpPadDeadZone();
