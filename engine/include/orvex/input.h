/// @file
/// Input beyond IInp's fixed slots: each key's presses and releases reported once, and gamepads
/// (buttons, sticks and triggers in the standard layout, hot plug).
/// Free functions on the engine's input object; each answers false (or 0) before the engine
/// exists and after it has shut down.
#pragma once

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
