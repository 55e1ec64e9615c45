// Hero control, by the arrow keys or a gamepad's d-pad and left stick. Steps of 0.1 cell are computed in
// double and stored as float; the bounds compare the stored values. Climbing needs a ladder in the hero's own
// rounded cell, descending one in the cell below; at the top of a ladder the hero climbs on until it stands
// on the row above.
#include "vx_game.h"

#include <cmath>

#include <orvex/orvex.h>

#include "vx_3d.h"
#include "vx_gui.h"
#include "vx_pad.h"
#include "vx_var.h"

namespace {
constexpr double HeroStep = 0.1;
/// The float steps of 0.1 drift a little, and a step may overshoot a bound by one.
constexpr double ReachSlack = 0.15;
} // namespace

int32_t RoundCell(float V) { return static_cast<int32_t>(std::nearbyint(static_cast<double>(V))); }

void HeroUpdate() {
    if (LevelSwitchPending) {
        LoadLevel("Data\\Levels\\l1");
        HeroVisible = true;
        LevelSwitchPending = false;
    }
    // The gamepad's directions belong to the menu while it is up and taking them, and to a window.
    const bool pad = (!MenuActive || MenuHiding) && !GuiWindowOpen();
    const bool left = Inp->KeyDown(KEY_LEFT, false) || (pad && PadControls.Left);
    if (left && HeroX > 1.0f) HeroX = static_cast<float>(HeroX - HeroStep);
    const bool right = Inp->KeyDown(KEY_RIGHT, false) || (pad && PadControls.Right);
    if (right && HeroX < 32.0f) HeroX = static_cast<float>(HeroX + HeroStep);
    if (Inp->KeyDown(KEY_UP, false) || (pad && PadControls.Up)) {
        const int32_t c = RoundCell(HeroX), r = RoundCell(HeroY);
        if (LevelCell(c, r) == CellLadder) {
            HeroY = static_cast<float>(HeroY - HeroStep);
        } else if (r >= 1 && LevelCell(c, r + 1) == CellLadder && HeroY > static_cast<float>(r)) {
            // Out over the top of the ladder: on up to the whole row, never past it, and only
            // onto a row of the grid (a ladder in row 1 ends at the field's top).
            const double next = HeroY - HeroStep;
            HeroY = next < r ? static_cast<float>(r) : static_cast<float>(next);
        }
    }
    if (Inp->KeyDown(KEY_DOWN, false) || (pad && PadControls.Down)) {
        const int32_t c = RoundCell(HeroX), r = RoundCell(HeroY);
        if (LevelCell(c, r + 1) == CellLadder) HeroY = static_cast<float>(HeroY + HeroStep);
    }
}

bool HeroCanReach(float StartY, float Y) {
    // The heights reached so far (Top the least), widened while some ladder touches them. A ladder
    // in rows First..Last of a column is climbed from any height whose row rounds to First - 1
    // .. Last; it takes the hero up onto row First - 1 (only to the upper half of row 1 when
    // First is 1: there is no row 0 to climb out onto) and down to where the row first rounds to
    // Last, half a row above it.
    double top = StartY, bottom = StartY;
    for (bool grew = true; grew;) {
        grew = false;
        for (int32_t c = 1; c <= LevelWidth; ++c)
            for (int32_t first = 1; first <= LevelHeight; ++first) {
                if (LevelCell(c, first) != CellLadder || LevelCell(c, first - 1) == CellLadder) continue;
                int32_t last = first;
                while (LevelCell(c, last + 1) == CellLadder)
                    ++last;
                if (bottom < first - 1.5 || top > last + 0.5) continue;
                const double up = first == 1 ? 0.5 : first - 1.0, down = last - 0.4;
                if (up < top) top = up, grew = true;
                if (down > bottom) bottom = down, grew = true;
            }
    }
    return Y >= top - ReachSlack && Y <= bottom + ReachSlack;
}
