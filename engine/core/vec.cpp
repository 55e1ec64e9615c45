// Vector math. Every result is computed in long double and rounded once to float.
#include "core/vec.h"

#include <cmath>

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
    float len = Length(A);
    if (len == 0.0f) return A;
    return Mult(A, F(1.0L / len));
}

float TVec::Dot(const TVec3& A, const TVec3& B) { return F(Ext(A.x) * B.x + Ext(A.y) * B.y + Ext(A.z) * B.z); }

TVec3 TVec::Cross(const TVec3& A, const TVec3& B) {
    return {F(Ext(A.y) * B.z - Ext(A.z) * B.y), F(Ext(A.z) * B.x - Ext(A.x) * B.z),
            F(Ext(A.x) * B.y - Ext(A.y) * B.x)};
}

float TVec::Angle(const TVec3& A, const TVec3& B) {
    float c = Dot(Normalize(A), Normalize(B));
    if (std::fabs(c) > 1.0f) return 0.0f;
    return F(std::atan2(std::sqrt(1.0L - Ext(c) * c), Ext(c)));
}
