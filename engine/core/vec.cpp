// Vector math. Every result is computed in long double and rounded once to float.
#include "core/vec.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/eng.h"

namespace {
using Ext = long double;
float F(Ext v) { return static_cast<float>(v); }
} // namespace

TVec::~TVec() {
    if (Reg.Vec == this) Reg.Vec = nullptr;
}

TVec3 TVec::Add(const TVec3& A, const TVec3& B) {
    return {F(Ext(A.x) + B.x), F(Ext(A.y) + B.y), F(Ext(A.z) + B.z)};
}

TVec3 TVec::Sub(const TVec3& A, const TVec3& B) {
    return {F(Ext(A.x) - B.x), F(Ext(A.y) - B.y), F(Ext(A.z) - B.z)};
}

TVec3 TVec::Mult(const TVec3& A, float S) { return {F(Ext(A.x) * S), F(Ext(A.y) * S), F(Ext(A.z) * S)}; }

float TVec::LengthSq(const TVec3& A) { return F(Ext(A.x) * A.x + Ext(A.y) * A.y + Ext(A.z) * A.z); }

float TVec::Length(const TVec3& A) { return F(std::sqrt(Ext(A.x) * A.x + Ext(A.y) * A.y + Ext(A.z) * A.z)); }

TVec3 TVec::Normalize(const TVec3& A) {
    const float len = Length(A);
    // Below the smallest normal float the reciprocal is no longer finite: such a length counts
    // as zero, and the vector stays as it is.
    if (!(len >= std::numeric_limits<float>::min())) return A;
    return Mult(A, F(1.0L / len));
}

float TVec::Dot(const TVec3& A, const TVec3& B) {
    return F(Ext(A.x) * B.x + Ext(A.y) * B.y + Ext(A.z) * B.z);
}

TVec3 TVec::Cross(const TVec3& A, const TVec3& B) {
    return {F(Ext(A.y) * B.z - Ext(A.z) * B.y), F(Ext(A.z) * B.x - Ext(A.x) * B.z),
            F(Ext(A.x) * B.y - Ext(A.y) * B.x)};
}

float TVec::Angle(const TVec3& A, const TVec3& B) {
    // Rounding can push the cosine of (anti)parallel vectors just past 1 or -1.
    const float c = std::clamp(Dot(Normalize(A), Normalize(B)), -1.0f, 1.0f);
    return F(std::atan2(std::sqrt(1.0L - Ext(c) * c), Ext(c)));
}
