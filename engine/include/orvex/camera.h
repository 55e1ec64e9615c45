/// @file
/// The fly camera's settings beyond the fixed slots of ID3D.
#pragma once

#include "interfaces.h"
#include "export.h"

/// Scales the fly camera's mouse look: 1 as built (a tenth of a degree per unit of mouse motion),
/// 0.5 half as fast, 2 twice as fast; clamped to 0.1..10. Nothing happens for a null D3D or NaN.
ORVEX_API void FlyCameraSetMouseSpeed(ID3D* D3D, float Speed);
/// Turns the fly camera by Yaw degrees (positive to the right) and Pitch degrees (positive down) at
/// its next FlyCamera, on top of the mouse's turn; a gamepad stick's way to look round. Nothing
/// happens for a null D3D or a value that is not finite.
ORVEX_API void FlyCameraTurn(ID3D* D3D, float Yaw, float Pitch);

/// Where the fly camera stands and how it is turned: Yaw degrees to the right and Pitch degrees
/// down, as its mouse look has summed them.
struct TFlyView {
    float X = 17, Y = -10, Z = 0;
    float Yaw = 0, Pitch = 0;

    bool operator==(const TFlyView&) const = default;
};
/// The fly camera's view as its last FlyCamera left it; the start view for a null D3D.
ORVEX_API TFlyView FlyCameraView(ID3D* D3D);
/// Puts the fly camera at View (a saved game's camera), dropping turns not taken yet; the angles
/// are kept to the mouse look's tenth of a degree. Nothing happens for a null D3D, a value that is
/// not finite, or an angle beyond the mouse look's range (about 214 million degrees).
ORVEX_API void FlyCameraSetView(ID3D* D3D, const TFlyView& View);
