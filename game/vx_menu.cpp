// The main menu's logic and drawing, and its click sound; the gamepad moves a highlight over the
// buttons with up and down and presses the lit one with A. The slide arithmetic is exact: buttons 1 and 4
// pass an offset of -2 and button 3 an offset of 2 on their way in, and all rest from the 55th update.
#include "vx_menu.h"

#include <orvex/gl.h>

#include <string>

#include <orvex/orvex.h>

#include "vx_3d.h"
#include "vx_game.h"
#include "vx_gui.h"
#include "vx_pad.h"
#include "vx_var.h"

namespace {

struct TButton {
    int32_t Y;       ///< drawn at
    int32_t BandTop; ///< hit band, both ends included
    int32_t BandBottom;
    uint8_t Alpha;
    int32_t Limit; ///< offset the slide-out runs to
};

const TButton Buttons[6] = {
    {},
    {250, 256, 294, 230, 250},
    {300, 306, 344, 230, 270},
    {350, 356, 394, 230, 290},
    {400, 406, 444, 250, 310},
    {450, 456, 494, 230, 330},
};

constexpr int32_t RestX = 770;
constexpr int32_t HitLeft = 781;
constexpr int32_t HitRight = 999;

// The left button was down over a band at the last reading: a click sounds once per press,
// though the press is taken as a click in every update it lasts.
bool PressSounded = false;

void Click(int32_t n) {
    MenuChosen = true;
    switch (n) {
    case 1:
        NewClicked = true;
        LevelSwitchPending = true;
        break;
    case 2: LoadClicked = true; break;
    case 3: SaveClicked = true; break;
    case 4: OptionsClicked = true; break;
    case 5: ExitClicked = true; break;
    default: break;
    }
}

// Up and down move the highlight, wrapping round (the first move shows it on "new"); A presses the
// lit button as a click would, and the menu leaves. A leaving menu, or one under a window, leaves
// the pad to the hero and the window; the A that pressed a button is not seen by the window it opens.
void PadChoose() {
    if (MenuHiding || GuiWindowOpen()) return;
    if (PadControls.UpPressed)
        MenuPadFocus = MenuPadFocus == 0 ? 1 : MenuPadFocus == 1 ? 5 : MenuPadFocus - 1;
    if (PadControls.DownPressed) MenuPadFocus = MenuPadFocus == 0 ? 1 : MenuPadFocus % 5 + 1;
    if (!PadControls.Confirm) return;
    if (MenuPadFocus == 0) {
        MenuPadFocus = 1;
        return;
    }
    PadControls.Confirm = false;
    Click(MenuPadFocus);
    PlayClick();
    MenuHiding = true;
    MenuShowing = false;
}

} // namespace

void MenuAnimate() {
    if (MenuShowing)
        for (int n = 1; n <= 5; ++n)
            MenuOffset[n] = MenuOffset[n] >= 4 ? MenuOffset[n] - 6 : 0;
    if (MenuHiding) {
        for (int n = 1; n <= 5; ++n) {
            if (MenuOffset[n] > Buttons[n].Limit) {
                MenuOffset[n] = Buttons[n].Limit;
                if (n == 5) {
                    MenuHiding = false;
                    MenuActive = false;
                    MenuShowing = true;
                    MenuVisible = false;
                }
            } else {
                MenuOffset[n] += 6;
            }
        }
    }
}

void MenuUpdate() {
    if (!MenuActive) return;
    MenuAnimate();
    PadChoose();
    Inp->MouseState(MenuMouse);
    if (MenuMouse.X < HitLeft || MenuMouse.X > HitRight) {
        for (int n = 1; n <= 5; ++n)
            MenuHover[n] = 0;
        PressSounded = false;
        return;
    }
    bool pressed = false;
    for (int n = 1; n <= 5; ++n) {
        if (MenuMouse.Y >= Buttons[n].BandTop && MenuMouse.Y <= Buttons[n].BandBottom) {
            MenuHover[n] = 1;
            if (MenuMouse.Button == 1) {
                Click(n);
                pressed = true;
            }
        } else {
            MenuHover[n] = 0;
        }
    }
    if (pressed && !PressSounded) PlayClick();
    PressSounded = pressed;
    // A choice on this showing of the menu sends it away. Not the click flags themselves: "new"
    // stays set through play, and a menu called back then would leave at once.
    if (MenuChosen) {
        MenuHiding = true;
        MenuShowing = false;
    }
}

void MenuShow() {
    MenuVisible = MenuActive = MenuShowing = true;
    MenuHiding = MenuChosen = false;
    PressSounded = false;
}

void MenuToggle() {
    if (!MenuActive || MenuHiding) {
        MenuShow();
        return;
    }
    MenuHiding = true;
    MenuShowing = false;
}

void MenuDraw() {
    const uint32_t normal[6] = {0, TexNew, TexLoad, TexSave, TexOptions, TexExit};
    const uint32_t highlighted[6] = {0, TexNewOn, TexLoadOn, TexSaveOn, TexOptionsOn, TexExitOn};
    glDisable(GL_LIGHTING);
    for (int n = 1; n <= 5; ++n)
        DrawButton(MenuHover[n] || MenuPadFocus == n ? highlighted[n] : normal[n], RestX + MenuOffset[n],
                   Buttons[n].Y, 384, 48, Buttons[n].Alpha);
    // Below the buttons, the rules New plays by, and under the arcade rules the best times.
    constexpr uint32_t Orange = 0x0099FF;
    const bool arcade = GameSettings.Rules == RulesArcade;
    D2D->TextOut(GameFont, 790, 508, arcade ? "Rules: Arcade (Options)" : "Rules: Walk (Options)", Orange,
                 255, 1.0, 1);
    for (int32_t n = 1; arcade && n <= ArcadeLevels; ++n) {
        const std::string line =
            "Level " + std::to_string(n) +
            " best: " + (BestTimes.Ms[n] > 0 ? ArcadeTimeText(BestTimes.Ms[n]) : std::string("none yet"));
        D2D->TextOut(GameFont, 790, 508 + 20 * n, line.c_str(), Orange, 255, 1.0, 1);
    }
    glEnable(GL_LIGHTING);
}
