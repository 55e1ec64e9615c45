// The camera's matrices and checks, shared by the camera calls (camera.cpp), the fly camera and
// the sky box (d3d.cpp) and the culling of scenes: the view and projection a TCamera stands for,
// computed as gluLookAt and gluPerspective compute them.
#pragma once

#include "orvex/camera.h"
#include "scene/geom.h"

/// Whether Camera can be used: finite, Target off Position, Up off the view, a lens in range.
bool CameraValid(const TCamera& Camera);
/// The view matrix of Camera, as gluLookAt makes it.
geom::TMat4 CameraView(const TCamera& Camera);
/// The projection of Camera for a view Aspect wide (width / height), as gluPerspective makes it.
geom::TMat4 CameraProjection(const TCamera& Camera, double Aspect);
/// The aspect and size in pixels of the viewport IOGL::Set3D projects into (640 by 480 without a window).
void CameraViewport(double& Width, double& Height);
/// The camera the fly camera's state stands for: eye at Pos, turned by Pitch and Yaw degrees.
void CameraFromAngles(TCamera& Camera, const TVec3& Pos, float Pitch, float Yaw);
