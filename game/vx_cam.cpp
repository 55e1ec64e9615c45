// The fixed camera: the eye at world (17, -10, 30) once the render procedure has moved the
// world 30 units away, looking along -z at the whole frame.
#include "vx_cam.h"

#include <orvex/gl.h>

#include <orvex/orvex.h>

void CameraSet(float X, float Y, float Z, float Pitch, float Yaw) {
    glLoadIdentity();
    glRotated(Pitch, 1, 0, 0);
    glRotated(Yaw, 0, 1, 0);
    glTranslated(-17.0 - X, 10.0 - Y, 10.0 - Z);
}

void FixedCamera() {
    if (Inp->KeyDown(KEY_ESCAPE, false)) Eng->Quit();
    CameraSet(0, 0, 10, 0, 0);
}
