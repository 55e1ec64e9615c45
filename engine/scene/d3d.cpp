// The fly camera, the sky box and the textured box. The camera reads the mouse and keys once per
// rendered frame, loads the modelview matrix itself and keeps the engine's camera state (camera.cpp)
// where it is. Depends on inp, eng (quit flag), tex.
#include "scene/d3d.h"

#include "orvex/gl.h"

#include <algorithm>
#include <cmath>

#include "core/eng.h"
#include "orvex/camera.h"
#include "scene/camera.h"
#include "platform/inp.h"
#include "orvex/keys.h"
#include "graphics/tex.h"

namespace {

constexpr long double Step = 0.1L;
constexpr long double Pi = 3.14159265358979323846264338327950288L;
constexpr int32_t SkyHalfEdge = 300 / 2;

long double Radians(long double Degrees) { return Degrees / 180.0L * Pi; }

// Geometry is computed in extended precision and stored as 32-bit floats.
void Move(float& Coordinate, long double Delta) { Coordinate = static_cast<float>(Coordinate + Delta); }

struct TCorner {
    float S, T;
    int X, Y, Z; // 0 picks the low coordinate, 1 the high one
};

// Sky faces in the order of SkyTex: back, front, down, up, left, right.
constexpr TCorner SkyFaces[6][4] = {
    {{0, 1, 1, 0, 0}, {0, 0, 1, 1, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 0, 0}},
    {{0, 1, 0, 0, 1}, {0, 0, 0, 1, 1}, {1, 0, 1, 1, 1}, {1, 1, 1, 0, 1}},
    {{0, 1, 0, 0, 0}, {0, 0, 0, 0, 1}, {1, 0, 1, 0, 1}, {1, 1, 1, 0, 0}},
    {{0, 1, 1, 1, 0}, {0, 0, 1, 1, 1}, {1, 0, 0, 1, 1}, {1, 1, 0, 1, 0}},
    {{0, 0, 0, 1, 0}, {1, 0, 0, 1, 1}, {1, 1, 0, 0, 1}, {0, 1, 0, 0, 0}},
    {{1, 1, 1, 0, 0}, {0, 1, 1, 0, 1}, {0, 0, 1, 1, 1}, {1, 0, 1, 1, 0}},
};

// Box faces x = X2, z = Z2, x = X1, y = Y2; the faces z = Z1 and y = Y1 are left open.
constexpr TCorner BoxFaces[4][4] = {
    {{1, 1, 1, 0, 0}, {1, 0, 1, 1, 0}, {0, 0, 1, 1, 1}, {0, 1, 1, 0, 1}},
    {{1, 1, 1, 0, 1}, {1, 0, 1, 1, 1}, {0, 0, 0, 1, 1}, {0, 1, 0, 0, 1}},
    {{1, 1, 0, 0, 1}, {1, 0, 0, 1, 1}, {0, 0, 0, 1, 0}, {0, 1, 0, 0, 0}},
    {{1, 1, 0, 1, 0}, {1, 0, 0, 1, 1}, {0, 0, 1, 1, 1}, {0, 1, 1, 1, 0}},
};

void Quad(const TCorner (&Corners)[4], const float (&X)[2], const float (&Y)[2], const float (&Z)[2]) {
    glBegin(GL_QUADS);
    for (const TCorner& c : Corners) {
        glTexCoord2f(c.S, c.T);
        glVertex3f(X[c.X], Y[c.Y], Z[c.Z]);
    }
    glEnd();
}

} // namespace

TD3D::TD3D() { Print("Initial"); }
TD3D::~TD3D() {
    if (Reg.D3D == this) Reg.D3D = nullptr;
}
void TD3D::Print(const std::string& Text) { LogLine("Draw3D  : ", Text); }

void TD3D::FlyCamera() {
    if (!Ready("ID3D::FlyCamera")) return;
    Mouse = {};
    if (Reg.Inp) Reg.Inp->MouseDelta(Mouse);
    int32_t dx = Mouse.X, dy = Mouse.Y;
    if (MouseSpeed != 1.0f || RestX != 0 || RestY != 0) {
        // Scaled motion and turns keep their fractions for the next pass, so slow looks still move.
        RestX += static_cast<double>(Mouse.X) * MouseSpeed;
        RestY += static_cast<double>(Mouse.Y) * MouseSpeed;
        dx = static_cast<int32_t>(std::clamp(RestX, -1e9, 1e9));
        dy = static_cast<int32_t>(std::clamp(RestY, -1e9, 1e9));
        RestX -= dx;
        RestY -= dy;
    }
    // The sums wrap instead of overflowing when the mouse keeps moving one way for ever.
    MouseY = static_cast<int32_t>(static_cast<uint32_t>(MouseY) + static_cast<uint32_t>(dy));
    MouseX = static_cast<int32_t>(static_cast<uint32_t>(MouseX) + static_cast<uint32_t>(dx));
    Angle.y = static_cast<float>(MouseX) / 10.0f;
    Angle.x = static_cast<float>(MouseY) / 10.0f;
    // Only a camera placed by the game turns from elsewhere than straight ahead.
    if (YawBase != 0 || PitchBase != 0) {
        Angle.y += YawBase;
        Angle.x += PitchBase;
    }

    auto down = [](uint8_t key) { return Reg.Inp && Reg.Inp->KeyDown(key, false); };
    if (down(KEY_ESCAPE) && Reg.Eng) Reg.Eng->Quit();

    const long double yaw = Radians(Angle.y);
    const long double pitch = Radians(Angle.x);
    const long double side = yaw + Radians(90);
    if (down(KEY_S)) {
        Move(Pos.z, std::cos(yaw) * std::cos(pitch) * Step);
        Move(Pos.x, -std::sin(yaw) * std::cos(pitch) * Step);
        Move(Pos.y, std::sin(pitch) * Step);
    }
    if (down(KEY_W)) {
        Move(Pos.z, -std::cos(yaw) * std::cos(pitch) * Step);
        Move(Pos.x, std::sin(yaw) * std::cos(pitch) * Step);
        Move(Pos.y, -std::sin(pitch) * Step);
    }
    if (down(KEY_A)) {
        Move(Pos.z, std::cos(side) * Step);
        Move(Pos.x, -std::sin(side) * Step);
    }
    if (down(KEY_D)) {
        Move(Pos.z, -std::cos(side) * Step);
        Move(Pos.x, std::sin(side) * Step);
    }
    TCamera camera = Camera;
    CameraFromAngles(camera, Pos, Angle.x, Angle.y);
    SetCamera(camera);
    ApplyCamera(Pos.x, Pos.y, Pos.z, Angle.x, Angle.y, Angle.z);
}

void TD3D::ApplyCamera(float X, float Y, float Z, float Pitch, float Yaw, float) {
    glLoadIdentity();
    glRotated(Pitch, 1, 0, 0);
    glRotated(Yaw, 0, 1, 0);
    glTranslated(-X, -Y, -Z);
}

void TD3D::SkyLoad(const char* Prefix) {
    if (!Ready("ID3D::SkyLoad")) return;
    static const char* const Names[6] = {"back.jpg", "front.jpg", "down.jpg",
                                         "up.jpg",   "left.jpg",  "rigth.jpg"};
    if (!Reg.Tex) return;
    const std::string prefix = Prefix ? Prefix : "";
    for (int i = 0; i < 6; ++i) {
        const std::string name = std::string("Data\\Textures") + "\\" + prefix + Names[i];
        SkyTex[i] = static_cast<int32_t>(Reg.Tex->LoadFromFile(name.c_str(), false, true, 0));
    }
}

void TD3D::SkyRender() {
    if (!Ready("ID3D::SkyRender")) return;
    // Around the camera's eye, wherever the game put it; the fly camera keeps it at Pos.
    const TVec3& eye = Camera.Position;
    const float x[2] = {eye.x - SkyHalfEdge, eye.x + SkyHalfEdge};
    const float y[2] = {eye.y - SkyHalfEdge, eye.y + SkyHalfEdge};
    const float z[2] = {eye.z - SkyHalfEdge, eye.z + SkyHalfEdge};
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    for (int i = 0; i < 6; ++i) {
        if (Reg.Tex) Reg.Tex->Enable(static_cast<uint32_t>(SkyTex[i]), 0);
        // Clamped, so the seams between faces do not pick up the opposite edge of the image.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        Quad(SkyFaces[i], x, y, z);
    }
    glEnable(GL_LIGHTING);
}

void TD3D::Box(float X1, float Y1, float Z1, float X2, float Y2, float Z2) {
    if (!Ready("ID3D::Box")) return;
    const float x[2] = {X1, X2};
    const float y[2] = {Y1, Y2};
    const float z[2] = {Z1, Z2};
    glColor3f(1, 1, 1);
    for (const auto& face : BoxFaces)
        Quad(face, x, y, z);
}

void FlyCameraSetMouseSpeed(ID3D* D3D, float Speed) {
    auto* d3d = dynamic_cast<TD3D*>(D3D);
    if (!d3d || !(Speed == Speed)) return;
    d3d->MouseSpeed = std::clamp(Speed, 0.1f, 10.0f);
    d3d->RestX = d3d->RestY = 0;
}

void FlyCameraTurn(ID3D* D3D, float Yaw, float Pitch) {
    auto* d3d = dynamic_cast<TD3D*>(D3D);
    if (!d3d || !std::isfinite(Yaw) || !std::isfinite(Pitch)) return;
    // In the mouse's units, a tenth of a degree each.
    d3d->RestX += static_cast<double>(Yaw) * 10.0;
    d3d->RestY += static_cast<double>(Pitch) * 10.0;
}

TFlyView FlyCameraView(ID3D* D3D) {
    const auto* d3d = dynamic_cast<TD3D*>(D3D);
    if (!d3d) return {};
    return {d3d->Pos.x, d3d->Pos.y, d3d->Pos.z, static_cast<float>(d3d->MouseX) / 10.0f,
            static_cast<float>(d3d->MouseY) / 10.0f};
}

void FlyCameraSetView(ID3D* D3D, const TFlyView& View) {
    auto* d3d = dynamic_cast<TD3D*>(D3D);
    // The angles are the mouse's sums in tenths of a degree, which an int32 holds.
    constexpr double Limit = 2147483647.0;
    const double mouseX = std::round(static_cast<double>(View.Yaw) * 10.0);
    const double mouseY = std::round(static_cast<double>(View.Pitch) * 10.0);
    if (!d3d || !std::isfinite(View.X) || !std::isfinite(View.Y) || !std::isfinite(View.Z) ||
        !(std::fabs(mouseX) <= Limit) || !(std::fabs(mouseY) <= Limit))
        return;
    d3d->Pos = {View.X, View.Y, View.Z};
    d3d->MouseX = static_cast<int32_t>(mouseX);
    d3d->MouseY = static_cast<int32_t>(mouseY);
    d3d->Angle.y = static_cast<float>(d3d->MouseX) / 10.0f;
    d3d->Angle.x = static_cast<float>(d3d->MouseY) / 10.0f;
    d3d->RestX = d3d->RestY = 0;
}
