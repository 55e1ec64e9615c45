// The fly camera (mouse look, W/A/S/D moves), the sky box of six textures drawn around it and a
// textured box primitive. Depends on the input object, the engine's quit flag and the texture manager.
#pragma once

#include <string>

#include "core/com.h"
#include "core/eng.h"
#include "orvex/camera.h"
#include "orvex/interfaces.h"

class TD3D : public TInterface<ID3D> {
public:
    TD3D();
    ~TD3D() override;

    void FlyCamera() override;
    void SkyLoad(const char* Prefix) override;
    void SkyRender() override;
    void Box(float X1, float Y1, float Z1, float X2, float Y2, float Z2) override;

    /// Loads the current matrix with the view from (X, Y, Z) turned by Pitch and Yaw degrees; Roll is unused.
    void ApplyCamera(float X, float Y, float Z, float Pitch, float Yaw, float Roll);

    int32_t SkyTex[6] = {};  ///< back, front, down, up, left, right
    TVec3 Angle = {0, 0, 0}; ///< x pitch, y yaw, z roll (never set), in degrees
    TVec3 Pos = {17, -10, 0};
    TMouseState Mouse = {};
    int32_t MouseX = 0;
    int32_t MouseY = 0;
    float MouseSpeed = 1.0f;     ///< FlyCameraSetMouseSpeed's scale of the mouse motion
    double RestX = 0, RestY = 0; ///< scaled motion not turned into whole units yet
    /// The camera the view is seen through (orvex/camera.h); FlyCamera keeps it at Pos and Angle.
    TCamera Camera;
    /// The angles CameraPlace set, which the mouse sums turn from (0 until it is called).
    float PitchBase = 0, YawBase = 0;
    bool ListenerFollows = false; ///< CameraSetListener: the listener moves with the camera
    /// Makes Next the camera, and moves the listener with it when it follows.
    void SetCamera(const TCamera& Next);

private:
    void Print(const std::string& Text);
    /// The window guard with this subsystem's log tag.
    bool Ready(const char* Call) { return WindowReady("Draw3D  : ", Call); }
};
