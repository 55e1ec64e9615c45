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
