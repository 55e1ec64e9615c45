// The camera a game places and reads: its state lives on the D3D object beside the fly camera,
// which moves the same state. Projection both ways, view tests, orbit and follow helpers. Depends
// on the D3D object, the window's mode size and, for the listener, the sound object.
#include "scene/camera.h"

#include "orvex/gl.h"

#include <algorithm>
#include <cmath>

#include "core/eng.h"
#include "platform/wnd.h"
#include "scene/d3d.h"
#include "sound/snd.h"

using namespace geom;

namespace {

// Gives null both for a null pointer and for an object that is not a TD3D, so each caller tests
// the result before using it.
TD3D* Of(ID3D* D3D) { return dynamic_cast<TD3D*>(D3D); }

// Yaw and pitch, in the fly camera's degrees, of a unit direction.
void AnglesOf(const TVec3& Direction, float& Pitch, float& Yaw) {
    // The clamp keeps asin in range when rounding leaves a unit vector's y a hair beyond 1, which
    // would give NaN. Positive pitch looks down: a direction y of -1 gives 90.
    Pitch = float(std::asin(std::clamp(-double(Direction.y), -1.0, 1.0)) * 180 / Pi);
    // Yaw 0 looks along -z and 90 along +x. A view straight up or down has no heading, so it gets
    // 0.
    Yaw = std::fabs(Direction.x) + std::fabs(Direction.z) > 0
              ? float(std::atan2(double(Direction.x), -double(Direction.z)) * 180 / Pi)
              : 0.0f;
}

// World to clip space: the view is applied first, then the projection, so frustum planes taken
// from the product are in world space.
TMat4 ClipOf(const TCamera& Camera) {
    double w = 0, h = 0;
    CameraViewport(w, h);
    return CameraProjection(Camera, w / h) * CameraView(Camera);
}

} // namespace

bool CameraValid(const TCamera& c) {
    if (!Finite(c.Position) || !Finite(c.Target) || !Finite(c.Up)) return false;
    if (!std::isfinite(c.FOV) || !std::isfinite(c.ZNear) || !std::isfinite(c.ZFar)) return false;
    if (!(c.FOV > 0 && c.FOV < 180 && c.ZNear > 0 && c.ZFar > c.ZNear)) return false;
    const TVec3 view = c.Target - c.Position;
    if (Length(view) <= 0) return false;
    const TVec3 side = Cross(Unit(view), Unit(c.Up));
    // The cross product of two unit vectors is as long as the sine of the angle between them, so
    // this refuses an Up that lies along the view, for which CameraView would divide by zero.
    return Length(side) > 1e-6f;
}

// Divides by the view's length and the side's length unchecked, so the camera must have passed
// CameraValid. Differences are taken in double, which keeps precision for an eye far from the
// origin.
TMat4 CameraView(const TCamera& c) {
    const double fx = double(c.Target.x) - c.Position.x, fy = double(c.Target.y) - c.Position.y,
                 fz = double(c.Target.z) - c.Position.z;
    const double fl = std::sqrt(fx * fx + fy * fy + fz * fz);
    const double f[3] = {fx / fl, fy / fl, fz / fl};
    double s[3] = {f[1] * c.Up.z - f[2] * c.Up.y, f[2] * c.Up.x - f[0] * c.Up.z,
                   f[0] * c.Up.y - f[1] * c.Up.x};
    const double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    for (double& v : s)
        v /= sl;
    // Side and forward are perpendicular unit vectors, so their product needs no scaling.
    const double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    const double p[3] = {c.Position.x, c.Position.y, c.Position.z};
    TMat4 m;
    for (int k = 0; k < 3; ++k) {
        m.At(0, k) = s[k];
        m.At(1, k) = u[k];
        // Eye space looks down -z, so the third row is the view reversed. CameraScreenRay reads
        // these rows back as directions.
        m.At(2, k) = -f[k];
    }
    // Moves the eye to the origin. With the eye at (0, 0, 5) looking at the origin, forward is (0,
    // 0, -1) and the third entry is -5: the world's origin lands 5 units ahead.
    m.At(0, 3) = -(s[0] * p[0] + s[1] * p[1] + s[2] * p[2]);
    m.At(1, 3) = -(u[0] * p[0] + u[1] * p[1] + u[2] * p[2]);
    m.At(2, 3) = f[0] * p[0] + f[1] * p[1] + f[2] * p[2];
    return m;
}

TMat4 CameraProjection(const TCamera& c, double Aspect) {
    // FOV is the vertical angle in degrees; the width follows from Aspect. 90 degrees gives a
    // cotangent of 1.
    const double cot = 1.0 / std::tan(Radians(c.FOV) / 2);
    const double n = c.ZNear, f = c.ZFar;
    TMat4 m;
    m.At(0, 0) = cot / Aspect;
    m.At(1, 1) = cot;
    // Depth runs from -1 at ZNear to 1 at ZFar. For 1 and 3 the terms are -2 and -3: z = -1 gives
    // -1 over w = 1, and z = -3 gives 3 over w = 3.
    m.At(2, 2) = -(f + n) / (f - n);
    m.At(2, 3) = -2 * f * n / (f - n);
    m.At(3, 2) = -1;
    m.At(3, 3) = 0;
    return m;
}

// Each side falls back on its own when it is not positive, so callers can divide by the height.
void CameraViewport(double& Width, double& Height) {
    Width = Reg.Wnd && Reg.Wnd->FWidth > 0 ? Reg.Wnd->FWidth : 640;
    Height = Reg.Wnd && Reg.Wnd->FHeight > 0 ? Reg.Wnd->FHeight : 480;
}

// The inverse of AnglesOf. Target lies one unit ahead, and Up is turned with the pitch so that it
// stays perpendicular even looking straight down. The lens fields are left as they were.
void CameraFromAngles(TCamera& Camera, const TVec3& Pos, float Pitch, float Yaw) {
    const double y = Radians(Yaw), p = Radians(Pitch);
    Camera.Position = Pos;
    Camera.Target = {float(Pos.x + std::sin(y) * std::cos(p)), float(Pos.y - std::sin(p)),
                     float(Pos.z - std::cos(y) * std::cos(p))};
    Camera.Up = {float(std::sin(p) * std::sin(y)), float(std::cos(p)), float(-std::sin(p) * std::cos(y))};
}

// Stores without checking, so callers pass a valid camera. Setting Camera directly would leave a
// following listener behind.
void TD3D::SetCamera(const TCamera& Next) {
    Camera = Next;
    if (ListenerFollows && Reg.Snd) {
        const TVec3 front = Camera.Target - Camera.Position;
        Reg.Snd->SetListenerPosition(Camera.Position.x, Camera.Position.y, Camera.Position.z);
        Reg.Snd->SetListenerOrientation(front.x, front.y, front.z, Camera.Up.x, Camera.Up.y, Camera.Up.z);
    }
}

TCamera CameraGet(ID3D* D3D) {
    const TD3D* d3d = Of(D3D);
    return d3d ? d3d->Camera : TCamera{};
}

// A refused camera changes nothing, the listener included.
bool CameraPlace(ID3D* D3D, const TCamera& Camera) {
    TD3D* d3d = Of(D3D);
    if (!d3d || !CameraValid(Camera)) return false;
    d3d->SetCamera(Camera);
    // The fly camera goes on from here: its sums start again from the new angles.
    float pitch = 0, yaw = 0;
    AnglesOf(Unit(Camera.Target - Camera.Position), pitch, yaw);
    d3d->Pos = Camera.Position;
    // A roll in Up stays in Camera but is not carried into Angle.
    d3d->Angle = {pitch, yaw, 0};
    d3d->PitchBase = pitch;
    d3d->YawBase = yaw;
    d3d->MouseX = d3d->MouseY = 0;
    d3d->RestX = d3d->RestY = 0;
    return true;
}

void CameraApply(ID3D* D3D) {
    TD3D* d3d = Of(D3D);
    if (!d3d || !WindowReady("Draw3D  : ", "CameraApply")) return;
    double w = 0, h = 0;
    CameraViewport(w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(CameraProjection(d3d->Camera, w / h).M);
    // Comes after the projection is loaded so that the modelview stack is left current for the
    // caller's own transforms.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(CameraView(d3d->Camera).M);
    glEnable(GL_DEPTH_TEST);
}

void CameraOrbit(ID3D* D3D, TOrbitCamera& Orbit, float TurnYaw, float TurnPitch, float Zoom) {
    TD3D* d3d = Of(D3D);
    if (!d3d) return;
    auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    // fmod keeps the sign: 350 + 20 becomes 10, while -10 stays -10.
    Orbit.Yaw = std::fmod(finite(Orbit.Yaw) + finite(TurnYaw), 360.0f);
    // Stops short of 90 degrees, where the view would lie along the fixed Up set below and
    // CameraPlace would refuse it.
    const float lowPitch = std::clamp(finite(Orbit.MinPitch), -89.9f, 89.9f);
    // The upper limit never falls below the lower, as std::clamp requires: limits of 30 and 10
    // both become 30.
    const float highPitch = std::clamp(finite(Orbit.MaxPitch), lowPitch, 89.9f);
    Orbit.Pitch = std::clamp(finite(Orbit.Pitch) + finite(TurnPitch), lowPitch, highPitch);
    // A distance above zero keeps the eye off the centre.
    const float nearest = std::max(finite(Orbit.MinDistance), 1e-3f);
    Orbit.Distance = std::clamp(finite(Orbit.Distance) + finite(Zoom), nearest,
                                std::max(finite(Orbit.MaxDistance), nearest));
    if (!Finite(Orbit.Center)) return;
    // Starts from the current camera to keep its lens.
    TCamera camera = d3d->Camera;
    CameraFromAngles(camera, Orbit.Center, Orbit.Pitch, Orbit.Yaw);
    // CameraFromAngles put the eye at the centre looking ahead; back it away along the view.
    const TVec3 ahead = camera.Target - Orbit.Center;
    // The view is one unit long, so Distance is in world units. At pitch 30 and distance 10 the
    // eye sits 5 above the centre.
    camera.Position = Orbit.Center - ahead * Orbit.Distance;
    camera.Target = Orbit.Center;
    camera.Up = {0, 1, 0};
    CameraPlace(D3D, camera);
}

void CameraFollow(ID3D* D3D, TFollowCamera& Follow, const TVec3& Target, float Heading, float Seconds) {
    TD3D* d3d = Of(D3D);
    if (!d3d || !Finite(Target) || !std::isfinite(Heading) || !std::isfinite(Seconds)) return;
    const double h = Radians(Heading);
    const TVec3 facing = {float(std::sin(h)), 0, float(-std::cos(h))};
    const TVec3 wanted = Target - facing * Follow.Distance + TVec3{0, Follow.Height, 0};
    if (!Finite(wanted)) return;
    // Jumps straight to the wanted place the first time, without smoothing, or when the stored eye
    // is not finite and could never recover by blending.
    if (!Follow.Placed || !(Follow.Smoothing > 0) || !Finite(Follow.Eye)) {
        Follow.Eye = wanted;
        Follow.Placed = true;
    } else {
        // The share depends on elapsed time, not on the number of calls. With Smoothing 0.5, one
        // step of 0.5 s covers about 63% of the gap, as do two of 0.25 s towards a still target.
        // Negative time moves nothing.
        const float share = float(1 - std::exp(-std::max(double(Seconds), 0.0) / Follow.Smoothing));
        Follow.Eye = Follow.Eye + (wanted - Follow.Eye) * share;
    }
    TCamera camera = d3d->Camera;
    camera.Position = Follow.Eye;
    camera.Target = Target + TVec3{0, Follow.LookHeight, 0};
    camera.Up = {0, 1, 0};
    CameraPlace(D3D, camera);
}

bool CameraWorldToScreen(ID3D* D3D, const TVec3& Point, TVec2& Pixel) {
    const TD3D* d3d = Of(D3D);
    if (!d3d || !Finite(Point)) return false;
    double w = 0, h = 0;
    CameraViewport(w, h);
    double clip[4];
    Transform(ClipOf(d3d->Camera), Point, clip);
    // w is the distance ahead of the eye, so points beside or behind it are refused and Pixel is
    // left alone. A point ahead but outside the viewport still succeeds, with a pixel outside it.
    if (!(clip[3] > 0)) return false;
    // Y is flipped because clip space points up while pixel rows count down from the top.
    Pixel = {float((clip[0] / clip[3] + 1) / 2 * w), float((1 - clip[1] / clip[3]) / 2 * h)};
    return true;
}

// Undoes CameraWorldToScreen: the ray starts at the eye, not the near plane, and without a D3D
// object uses a default camera.
TRay CameraScreenRay(ID3D* D3D, float X, float Y) {
    const TD3D* d3d = Of(D3D);
    const TCamera camera = d3d ? d3d->Camera : TCamera{};
    double w = 0, h = 0;
    CameraViewport(w, h);
    const TMat4 view = CameraView(camera);
    const double t = std::tan(Radians(camera.FOV) / 2);
    // Offsets on a plane one unit ahead. At 640 by 480 and FOV 90, pixel (320, 240) gives (0, 0)
    // and (640, 0) gives about (1.33, 1).
    const double ex = (2.0 * X / w - 1) * t * (w / h), ey = (1 - 2.0 * Y / h) * t;
    // The view's rows are the eye's side, up and backward directions in the world.
    TVec3 d = {float(view.At(0, 0) * ex + view.At(1, 0) * ey - view.At(2, 0)),
               float(view.At(0, 1) * ex + view.At(1, 1) * ey - view.At(2, 1)),
               float(view.At(0, 2) * ex + view.At(1, 2) * ey - view.At(2, 2))};
    return {camera.Position, Unit(d)};
}

bool CameraBoxInView(ID3D* D3D, const TBox& Box) {
    const TD3D* d3d = Of(D3D);
    return d3d && BoxInFrustum(FrustumOf(ClipOf(d3d->Camera)), Box);
}

bool CameraSphereInView(ID3D* D3D, const TSphere& Sphere) {
    const TD3D* d3d = Of(D3D);
    return d3d && SphereInFrustum(FrustumOf(ClipOf(d3d->Camera)), Sphere);
}

void CameraSetListener(ID3D* D3D, bool Follow) {
    TD3D* d3d = Of(D3D);
    if (!d3d) return;
    d3d->ListenerFollows = Follow;
    // Setting the same camera again moves the listener at once instead of at the next camera
    // change. Turning following off leaves it where it was last put.
    if (Follow) d3d->SetCamera(d3d->Camera);
}
