// The game's gamepad controls, read from every connected pad once per update: the d-pad and the
// left stick as directions (held, and pressed for the menu's highlight), A, B, Y and Start
// pressed, and the right stick for the fly camera. Depends on orvex/input.h.
#pragma once

/// What the pads ask for in this update; all false and 0 without a pad.
struct TPadControls {
    bool Left = false, Right = false, Up = false, Down = false; ///< held: d-pad, or left stick past half way
    bool UpPressed = false, DownPressed = false;                ///< a new press of either, this update
    bool Confirm = false;                                       ///< A pressed
    bool Back = false;                                          ///< B pressed
    bool Camera = false;                                        ///< Y pressed
    bool Menu = false;                                          ///< Start pressed
    float TurnX = 0, TurnY = 0;                                 ///< right stick, -1..1 past the dead zone
};
extern TPadControls PadControls;

/// Reads the pads into PadControls; the update procedure calls it first. Every press the game
/// uses is taken here, once an update, so none waits for a later screen to be taken there.
void PadUpdate();
/// Forgets the sticks' directions (the next update sees a stick already pushed as a new press).
void PadReset();
