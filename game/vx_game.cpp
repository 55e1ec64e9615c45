// Hero control, by the arrow keys or a gamepad's d-pad and left stick. Steps of 0.1 cell are computed in
// double and stored as float; the bounds compare the stored values. Climbing needs a ladder in the hero's own
// rounded cell, descending one in the cell below; at the top of a ladder the hero climbs on until it stands
// on the row above.
#include "vx_game.h"

#include <cmath>

#include <orvex/orvex.h>

#include "vx_3d.h"
#include "vx_pad.h"
#include "vx_var.h"

namespace {
constexpr double HeroStep = 0.1;
} // namespace

int32_t RoundCell(float V) { return static_cast<int32_t>(std::nearbyint(static_cast<double>(V))); }

void HeroUpdate() {
    if (LevelSwitchPending) {
        LoadLevel("Data\\Levels\\l1");
        HeroVisible = true;
        LevelSwitchPending = false;
    }
    // The gamepad's directions belong to the menu while it is up and taking them.
    const bool pad = !MenuActive || MenuHiding;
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
