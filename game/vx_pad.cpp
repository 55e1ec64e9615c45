// The game's gamepad controls. A stick counts as a direction past half its travel; its press in
// a direction is the update in which it first gets there, as a d-pad press would be.
#include "vx_pad.h"

#include <orvex/input.h>

TPadControls PadControls;

namespace {

constexpr float StickDirection = 0.5f;
bool StickWasUp = false, StickWasDown = false;

} // namespace

void PadReset() {
    PadControls = {};
    StickWasUp = StickWasDown = false;
}

void PadUpdate() {
    TPadControls c;
    bool stickUp = false, stickDown = false;
    for (int32_t pad = 0; pad < PAD_SLOTS; ++pad) {
        if (!InpPadConnected(pad)) continue;
        const float x = InpPadAxis(pad, PAD_LEFTX), y = InpPadAxis(pad, PAD_LEFTY);
        stickUp |= y <= -StickDirection;
        stickDown |= y >= StickDirection;
        c.Left |= InpPadButton(pad, PAD_LEFT) || x <= -StickDirection;
        c.Right |= InpPadButton(pad, PAD_RIGHT) || x >= StickDirection;
        c.Up |= InpPadButton(pad, PAD_UP);
        c.Down |= InpPadButton(pad, PAD_DOWN);
        // Each press is taken from every pad, so that none is left over for a later update.
        c.UpPressed |= InpPadPressed(pad, PAD_UP);
        c.DownPressed |= InpPadPressed(pad, PAD_DOWN);
        c.Confirm |= InpPadPressed(pad, PAD_A);
        c.Back |= InpPadPressed(pad, PAD_B);
        c.Camera |= InpPadPressed(pad, PAD_Y);
        c.Menu |= InpPadPressed(pad, PAD_START);
        const float turnX = InpPadAxis(pad, PAD_RIGHTX), turnY = InpPadAxis(pad, PAD_RIGHTY);
        if (turnX * turnX + turnY * turnY > c.TurnX * c.TurnX + c.TurnY * c.TurnY)
            c.TurnX = turnX, c.TurnY = turnY;
    }
    c.Up |= stickUp;
    c.Down |= stickDown;
    c.UpPressed |= stickUp && !StickWasUp;
    c.DownPressed |= stickDown && !StickWasDown;
    StickWasUp = stickUp;
    StickWasDown = stickDown;
    PadControls = c;
}
