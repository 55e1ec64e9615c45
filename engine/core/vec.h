// TVec: vector math on TVec3/TVec2, computed in extended precision and stored as 32-bit floats.
#pragma once

#include "core/com.h"
#include "orvex/interfaces.h"

// Implements IVec without fields of its own, so results depend on the arguments alone; Normalize
// and Angle build on the simpler operations. The destructor clears Reg.Vec only if it still points
// at this object, leaving a newer registration alone.
class TVec : public TInterface<IVec> {
public:
    ~TVec() override;
    TVec3 Vec3(float X, float Y, float Z) override { return {X, Y, Z}; }
    TVec2 Vec2(float X, float Y) override { return {X, Y}; }
    TVec3 Add(const TVec3& A, const TVec3& B) override;
    TVec3 Sub(const TVec3& A, const TVec3& B) override;
    TVec3 Mult(const TVec3& A, float S) override;
    float Length(const TVec3& A) override;
    float LengthSq(const TVec3& A) override;
    TVec3 Normalize(const TVec3& A) override;
    float Dot(const TVec3& A, const TVec3& B) override;
    TVec3 Cross(const TVec3& A, const TVec3& B) override;
    float Angle(const TVec3& A, const TVec3& B) override;
};
