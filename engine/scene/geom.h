// Small geometry shared by the camera, collision and shape units: vector arithmetic on TVec3, 4x4
// matrices in OpenGL's column order, placements, and the turn between a mesh file's z-up space and
// the y-up space it is drawn in. Header only; no OpenGL.
#pragma once

#include <cmath>

#include "orvex/collide.h"
#include "orvex/types.h"

namespace geom {

inline TVec3 operator+(const TVec3& A, const TVec3& B) { return {A.x + B.x, A.y + B.y, A.z + B.z}; }
inline TVec3 operator-(const TVec3& A, const TVec3& B) { return {A.x - B.x, A.y - B.y, A.z - B.z}; }
inline TVec3 operator*(const TVec3& A, float S) { return {A.x * S, A.y * S, A.z * S}; }
inline float Dot(const TVec3& A, const TVec3& B) { return A.x * B.x + A.y * B.y + A.z * B.z; }
inline TVec3 Cross(const TVec3& A, const TVec3& B) {
    return {A.y * B.z - A.z * B.y, A.z * B.x - A.x * B.z, A.x * B.y - A.y * B.x};
}
inline float Length(const TVec3& A) { return std::sqrt(Dot(A, A)); }
/// A unit vector along A; the zero vector for one too short to have a direction.
inline TVec3 Unit(const TVec3& A) {
    const float length = Length(A);
    return length > 1e-30f ? A * (1.0f / length) : TVec3{0, 0, 0};
}
inline bool Finite(const TVec3& A) { return std::isfinite(A.x) && std::isfinite(A.y) && std::isfinite(A.z); }

/// A mesh file's point (z up) where IASE::RenderMesh draws it (y up): turned -90 degrees about x.
inline TVec3 FromFile(const TVec3& P) { return {P.x, P.z, -P.y}; }
/// The inverse of FromFile.
inline TVec3 ToFile(const TVec3& P) { return {P.x, -P.z, P.y}; }

constexpr double Pi = 3.14159265358979323846;
inline double Radians(double Degrees) { return Degrees / 180.0 * Pi; }

/// 4x4 matrix, element (row r, column c) at M[c * 4 + r], as glLoadMatrixd takes it.
struct TMat4 {
    double M[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double& At(int R, int C) { return M[C * 4 + R]; }
    double At(int R, int C) const { return M[C * 4 + R]; }
};

inline TMat4 operator*(const TMat4& A, const TMat4& B) {
    TMat4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += A.At(r, k) * B.At(k, c);
            out.At(r, c) = sum;
        }
    return out;
}

/// M times the point P (w = 1), with the resulting w.
inline void Transform(const TMat4& M, const TVec3& P, double Out[4]) {
    for (int r = 0; r < 4; ++r)
        Out[r] = M.At(r, 0) * P.x + M.At(r, 1) * P.y + M.At(r, 2) * P.z + M.At(r, 3);
}

/// A rotation about the unit axis (X, Y, Z) by Degrees, as glRotated makes it.
inline TMat4 Rotation(double Degrees, double X, double Y, double Z) {
    const double a = Radians(Degrees), c = std::cos(a), s = std::sin(a), t = 1 - c;
    TMat4 m;
    m.At(0, 0) = t * X * X + c, m.At(0, 1) = t * X * Y - s * Z, m.At(0, 2) = t * X * Z + s * Y;
    m.At(1, 0) = t * X * Y + s * Z, m.At(1, 1) = t * Y * Y + c, m.At(1, 2) = t * Y * Z - s * X;
    m.At(2, 0) = t * X * Z - s * Y, m.At(2, 1) = t * Y * Z + s * X, m.At(2, 2) = t * Z * Z + c;
    return m;
}

inline bool Valid(const TPlace& Place) {
    return Finite(Place.Position) && Finite(Place.Rotation) && std::isfinite(Place.Scale) && Place.Scale > 0;
}

/// A placement as a rigid turn and move with a uniform scale: world = Position + Scale * R * local.
struct TFrame {
    double R[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    TVec3 Position = {0, 0, 0};
    float Scale = 1;

    explicit TFrame(const TPlace* Place = nullptr) {
        if (!Place) return;
        const TMat4 m = Rotation(Place->Rotation.y, 0, 1, 0) * Rotation(Place->Rotation.x, 1, 0, 0) *
                        Rotation(Place->Rotation.z, 0, 0, 1);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                R[r][c] = m.At(r, c);
        Position = Place->Position;
        Scale = Place->Scale;
    }
    TVec3 Turn(const TVec3& V) const {
        return {float(R[0][0] * V.x + R[0][1] * V.y + R[0][2] * V.z),
                float(R[1][0] * V.x + R[1][1] * V.y + R[1][2] * V.z),
                float(R[2][0] * V.x + R[2][1] * V.y + R[2][2] * V.z)};
    }
    TVec3 TurnBack(const TVec3& V) const {
        return {float(R[0][0] * V.x + R[1][0] * V.y + R[2][0] * V.z),
                float(R[0][1] * V.x + R[1][1] * V.y + R[2][1] * V.z),
                float(R[0][2] * V.x + R[1][2] * V.y + R[2][2] * V.z)};
    }
    TVec3 ToWorld(const TVec3& P) const { return Position + Turn(P * Scale); }
    TVec3 ToLocal(const TVec3& P) const { return TurnBack(P - Position) * (1.0f / Scale); }
    /// The matrix of ToWorld.
    TMat4 Matrix() const {
        TMat4 m;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m.At(r, c) = R[r][c] * Scale;
        m.At(0, 3) = Position.x, m.At(1, 3) = Position.y, m.At(2, 3) = Position.z;
        return m;
    }
};

/// The box around Box's eight corners after To.
template <typename F> TBox BoxThrough(const TBox& Box, F To) {
    TBox out = {{INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
    for (int i = 0; i < 8; ++i) {
        const TVec3 p = To(TVec3{i & 1 ? Box.Max.x : Box.Min.x, i & 2 ? Box.Max.y : Box.Min.y,
                                 i & 4 ? Box.Max.z : Box.Min.z});
        out.Min = {std::fmin(out.Min.x, p.x), std::fmin(out.Min.y, p.y), std::fmin(out.Min.z, p.z)};
        out.Max = {std::fmax(out.Max.x, p.x), std::fmax(out.Max.y, p.y), std::fmax(out.Max.z, p.z)};
    }
    return out;
}

/// The six planes (a, b, c, d: inside where a x + b y + c z + d >= 0) of the view of a clip matrix.
struct TFrustum {
    double Plane[6][4];
};

inline TFrustum FrustumOf(const TMat4& Clip) {
    TFrustum f;
    for (int i = 0; i < 6; ++i) {
        const int row = i / 2;
        const double sign = i % 2 ? -1 : 1;
        for (int c = 0; c < 4; ++c)
            f.Plane[i][c] = Clip.At(3, c) + sign * Clip.At(row, c);
    }
    return f;
}

/// False only when Box lies wholly on the outer side of one plane.
inline bool BoxInFrustum(const TFrustum& F, const TBox& Box) {
    for (const auto& p : F.Plane) {
        // The corner farthest along the plane's normal.
        const double x = p[0] >= 0 ? Box.Max.x : Box.Min.x;
        const double y = p[1] >= 0 ? Box.Max.y : Box.Min.y;
        const double z = p[2] >= 0 ? Box.Max.z : Box.Min.z;
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0) return false;
    }
    return true;
}

inline bool SphereInFrustum(const TFrustum& F, const TSphere& Sphere) {
    for (const auto& p : F.Plane) {
        const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (!(length > 0)) continue;
        const double d = p[0] * Sphere.Center.x + p[1] * Sphere.Center.y + p[2] * Sphere.Center.z + p[3];
        if (d < -double(Sphere.Radius) * length) return false;
    }
    return true;
}

} // namespace geom
