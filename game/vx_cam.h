// The fixed camera that frames the whole playing field.
#pragma once

/// Quits on Escape (the frame still finishes), then loads the fixed view.
void FixedCamera();
/// Loads the view matrix: rotations by Pitch and Yaw (degrees), then (-17 - X, 10 - Y, 10 - Z).
void CameraSet(float X, float Y, float Z, float Pitch, float Yaw);
