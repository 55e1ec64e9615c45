// The main menu: five image buttons that slide in from the right, highlight under the mouse,
// record clicks and slide out for good.
#pragma once

/// Once per update: the slide step, then the mouse (hover and clicks).
void MenuUpdate();
/// One slide step: in while showing, out while hiding (the menu ends when button 5 is home).
void MenuAnimate();
/// Draws the five buttons with lighting off; needs the 2D projection.
void MenuDraw();
