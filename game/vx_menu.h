// The main menu: five image buttons that slide in from the right, highlight under the mouse,
// record clicks with a click sound and slide out; the game's windows bring it back, and during
// play Start or M does.
#pragma once

/// Once per update: the slide step, the gamepad (highlight and A), then the mouse (hover and clicks).
void MenuUpdate();
/// One slide step: in while showing, out while hiding (the menu ends when button 5 is home).
void MenuAnimate();
/// Brings a finished (or leaving) menu back: it slides in again from wherever its buttons are.
void MenuShow();
/// During play: brings the menu back, or sends a menu that is up (and not leaving) away again.
void MenuToggle();
/// Draws the five buttons with lighting off, lit under the mouse and under the gamepad's highlight;
/// needs the 2D projection.
void MenuDraw();
