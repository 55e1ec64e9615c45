/// @file
/// The camera beyond the fixed slots of ID3D: its state, which the fly camera shares, orbit and
/// follow helpers, projection both ways, view tests, and the fly camera's own settings.
#pragma once

#include "collide.h"
#include "export.h"
#include "interfaces.h"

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
    float X = 17;    ///< the eye, in world units
    float Y = -10;   ///< the eye's height
    float Z = 0;     ///< the eye, in world units
    float Yaw = 0;   ///< degrees to the right
    float Pitch = 0; ///< degrees down

    /// Every field equal.
    bool operator==(const TFlyView&) const = default;
};
/// The fly camera's view as its last FlyCamera left it; the start view for a null D3D.
ORVEX_API TFlyView FlyCameraView(ID3D* D3D);
/// Puts the fly camera at View (a saved game's camera), dropping turns not taken yet; the angles
/// are kept to the mouse look's tenth of a degree. Nothing happens for a null D3D, a value that is
/// not finite, or an angle beyond the mouse look's range (about 214 million degrees).
ORVEX_API void FlyCameraSetView(ID3D* D3D, const TFlyView& View);

/// The camera the 3D view is seen through: where the eye is, what it looks at, and its lens.
/// The engine keeps one, on the D3D object. ID3D::FlyCamera moves it and loads its view;
/// IOGL::Set3D sets its lens; CameraPlace sets it all; CameraApply loads both matrices from it;
/// the sky box is drawn around its position, and world-to-window projection, window rays and the
/// view tests follow it. At start-up it stands where the fly camera starts: at (17, -10, 0),
/// looking along -z with +y up, with a 45-degree lens from 0.1 to 1000 units.
struct TCamera {
    TVec3 Position = {17, -10, 0}; ///< the eye, in world units
    TVec3 Target = {17, -10, -1};  ///< a point it looks at (only the direction counts)
    TVec3 Up = {0, 1, 0};          ///< which way is up on the screen (need not be unit length)
    float FOV = 45;                ///< the vertical field of view, degrees, between 0 and 180
    float ZNear = 0.1f;            ///< the near plane, above 0
    float ZFar = 1000;             ///< the far plane, beyond the near one
};

/// The camera as it stands; the start-up camera for a null D3D.
ORVEX_API TCamera CameraGet(ID3D* D3D);
/// Puts the camera at Camera (the fly camera goes on from there: its position and, from the
/// direction, its yaw and pitch; it keeps +y up). False, and nothing changed, for a null D3D, a
/// value that is not finite, a Target at Position, an Up along the view, a FOV outside 0..180
/// (open), a ZNear of 0 or less or a ZFar not beyond it.
ORVEX_API bool CameraPlace(ID3D* D3D, const TCamera& Camera);
/// Loads the projection (the camera's lens, the window's aspect) and the model-view matrix (its
/// view) and enables depth testing, as IOGL::Set3D and ID3D::FlyCamera would; the model-view
/// matrix stays current. Refused like every drawing call before the window exists.
ORVEX_API void CameraApply(ID3D* D3D);

/// An orbit camera: looks at Center from Distance away, turned by Yaw (degrees, positive to the
/// right as the fly camera turns) and Pitch (degrees, positive looking down from above).
struct TOrbitCamera {
    TVec3 Center = {0, 0, 0}; ///< the point it circles and looks at
    float Distance = 10;      ///< from Center to the eye
    float Yaw = 0;            ///< 0 looks along -z
    float Pitch = 20;         ///< kept within MinPitch..MaxPitch
    float MinDistance = 1;    ///< the nearest Zoom may bring it
    float MaxDistance = 100;  ///< the farthest Zoom may take it
    float MinPitch = -89;     ///< the lowest pitch (looking up from below)
    float MaxPitch = 89;      ///< the highest pitch (looking down from above)
};
/// Turns Orbit by TurnYaw and TurnPitch degrees and changes its distance by Zoom units (the mouse's
/// motion / 10 or a stick's axis times degrees per second times the step, and the wheel, say), keeps
/// it in its limits, and places the camera there; a turn or zoom that is not finite counts as 0.
/// Nothing for a null D3D.
ORVEX_API void CameraOrbit(ID3D* D3D, TOrbitCamera& Orbit, float TurnYaw, float TurnPitch, float Zoom);

/// A third-person camera behind a moving object, catching up with it smoothly.
struct TFollowCamera {
    float Distance = 6;     ///< behind the object, in world units
    float Height = 2.5f;    ///< above the object's position
    float LookHeight = 1;   ///< the point looked at, above the object's position
    float Smoothing = 0.2f; ///< seconds to close about two thirds of the gap; 0 follows at once
    TVec3 Eye = {0, 0, 0};  ///< where the eye is now (kept between calls)
    bool Placed = false;    ///< false until the first call, which puts the eye in place at once
};
/// Moves Follow's eye towards its place behind Target (Heading: the way the object faces, degrees,
/// 0 along -z, positive turning right) over Seconds of game time, and places the camera there,
/// looking at the object. A value that is not finite changes nothing; nothing for a null D3D.
ORVEX_API void CameraFollow(ID3D* D3D, TFollowCamera& Follow, const TVec3& Target, float Heading,
                            float Seconds);

/// The window pixel (x right, y down from the client's top-left; pixel (i, j) covers i..i+1,
/// j..j+1) where Point is seen through the camera. False, and Pixel untouched, when the point lies
/// behind the eye or the camera is null.
ORVEX_API bool CameraWorldToScreen(ID3D* D3D, const TVec3& Point, TVec2& Pixel);
/// The ray from the eye through window pixel position X, Y (as CameraWorldToScreen counts them;
/// the centre of pixel (i, j) is i + 0.5, j + 0.5), its direction of unit length. The start-up
/// camera's ray for a null D3D.
ORVEX_API TRay CameraScreenRay(ID3D* D3D, float X, float Y);
/// Whether any of Box may be seen by the camera (inside its view, between near and far); a box
/// near a corner of the view may answer true while just outside it. False for a null D3D.
ORVEX_API bool CameraBoxInView(ID3D* D3D, const TBox& Box);
/// CameraBoxInView for a sphere.
ORVEX_API bool CameraSphereInView(ID3D* D3D, const TSphere& Sphere);

/// With Follow, the sound listener (ISnd::SetListenerPosition and SetListenerOrientation) is kept
/// at the camera's eye, facing where it looks, whenever the camera moves; off at start. Nothing
/// for a null D3D.
ORVEX_API void CameraSetListener(ID3D* D3D, bool Follow);
