// Vector math of IVec: component operations, lengths computed without float overflow,
// normalisation of the zero vector, cross products and angles at their limits.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/com.h"
#include "core/vec.h"

namespace {

// Checks the vector operations through the IVec interface of a TVec object that the fixture makes
// for each test. Stored components and special results are compared exactly, computed ones with
// EXPECT_FLOAT_EQ, and most angles within an absolute tolerance. The later tests build on the
// earlier operations: an angle comes from the dot product of two normalised vectors, so the rules
// for zero, tiny and rounded lengths show up again in Angle.
constexpr float Pi = std::numbers::pi_v<float>;

// Negative zero passes as zero here, which Mult(b, 0) relies on: -5 * 0 is -0.
void ExpectVec(const TVec3& actual, float x, float y, float z) {
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
    EXPECT_FLOAT_EQ(actual.z, z);
}

class VecTest : public testing::Test {
protected:
    Ref<IVec> vec{CreateObject<TVec>()};
};

TEST_F(VecTest, BuildsVectorsFromTheirComponents) {
    const TVec3 v = vec->Vec3(1.5f, -2.0f, 3.25f);
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, 3.25f);
    const TVec2 w = vec->Vec2(-7.0f, 0.5f);
    EXPECT_EQ(w.x, -7.0f);
    EXPECT_EQ(w.y, 0.5f);
}

TEST_F(VecTest, ComponentOperations) {
    const TVec3 a{1, 2, 3}, b{4, -5, 6.5f};
    ExpectVec(vec->Add(a, b), 5, -3, 9.5f);
    ExpectVec(vec->Sub(a, b), -3, 7, -3.5f); // A - B, not B - A
    ExpectVec(vec->Mult(a, -2), -2, -4, -6);
    ExpectVec(vec->Mult(b, 0), 0, 0, 0);
    EXPECT_FLOAT_EQ(vec->Dot(a, b), 4 - 10 + 19.5f);
    EXPECT_FLOAT_EQ(vec->Dot(a, TVec3{0, 0, 0}), 0);
}

TEST_F(VecTest, LengthsAreComputedWiderThanFloat) {
    struct Case {
        TVec3 v;
        float length, lengthSq;
    };
    // For 3e20 the square is 9e40, above the float limit of about 3.4e38, yet the root of the sum,
    // 5e20, fits. For 3e-30 the square is 9e-60, which becomes 0 as a float.
    const Case cases[] = {
        {{3, 0, 4}, 5, 25},
        {{0, 0, 0}, 0, 0},
        {{-2, 3, -6}, 7, 49},
        // The squares overflow or underflow a float; the lengths do not.
        {{3e20f, 4e20f, 0}, 5e20f, INFINITY},
        {{3e-30f, 0, 4e-30f}, 5e-30f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v.x << ", " << c.v.y << ", " << c.v.z);
        EXPECT_FLOAT_EQ(vec->Length(c.v), c.length);
        EXPECT_FLOAT_EQ(vec->LengthSq(c.v), c.lengthSq);
    }
}

TEST_F(VecTest, NormalizeGivesUnitLengthAndLeavesTheZeroVectorZero) {
    ExpectVec(vec->Normalize({3, 0, 4}), 0.6f, 0, 0.8f);
    ExpectVec(vec->Normalize({0, -8, 0}), 0, -1, 0);
    ExpectVec(vec->Normalize({3e-30f, 0, 4e-30f}), 0.6f, 0, 0.8f);

    // Dividing by the zero length would give NaN, which fails each of these comparisons.
    const TVec3 zero = vec->Normalize({0, 0, 0});
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
}

TEST_F(VecTest, SubnormalLengthsNormalizeLikeTheZeroVector) {
    // Lengths below the smallest normal float have no finite float reciprocal to scale by.
    const TVec3 cases[] = {{1e-45f, 0, 0}, {0, -1e-40f, 1e-40f}, {5e-39f, 0, -5e-39f}};
    for (const TVec3& v : cases) {
        SCOPED_TRACE(testing::Message() << v.x << ", " << v.y << ", " << v.z);
        const TVec3 n = vec->Normalize(v);
        EXPECT_EQ(n.x, v.x);
        EXPECT_EQ(n.y, v.y);
        EXPECT_EQ(n.z, v.z);
        // The vector comes back from Normalize still tiny, so its dot product with a unit vector
        // is practically 0 and the angle is a right angle.
        EXPECT_NEAR(vec->Angle(v, {1, 2, 3}), Pi / 2, 1e-6f);
    }
}

TEST_F(VecTest, CrossFollowsTheRightHandRule) {
    ExpectVec(vec->Cross({1, 0, 0}, {0, 1, 0}), 0, 0, 1);
    ExpectVec(vec->Cross({0, 1, 0}, {1, 0, 0}), 0, 0, -1);
    ExpectVec(vec->Cross({0, 1, 0}, {0, 0, 1}), 1, 0, 0);
    // By components: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3.
    ExpectVec(vec->Cross({1, 2, 3}, {4, 5, 6}), -3, 6, -3);
    ExpectVec(vec->Cross({2, 4, 6}, {1, 2, 3}), 0, 0, 0);
}

TEST_F(VecTest, AngleInRadiansFromZeroToPi) {
    struct Case {
        TVec3 a, b;
        float angle;
    };
    const Case cases[] = {
        {{0, 2.5f, 0}, {0, 2.5f, 0}, 0},
        {{1, 0, 0}, {-5, 0, 0}, Pi},
        {{1, 0, 0}, {0, 1, 0}, Pi / 2},
        {{1, 0, 0}, {1, 1, 0}, Pi / 4},
        {{0, 0, 3}, {0, 1, -1}, 3 * Pi / 4},
        // The zero vector normalises to zero, so the cosine is 0.
        {{0, 0, 0}, {1, 2, 3}, Pi / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.x << ", " << c.a.y << ", " << c.a.z);
        // The tolerance is absolute because a relative one would allow almost nothing around the
        // expected angle 0.
        EXPECT_NEAR(vec->Angle(c.a, c.b), c.angle, 1e-6f);
    }
}

TEST_F(VecTest, AngleIsZeroWhenRoundingPushesTheCosinePastOne) {
    const TVec3 v{1, 0, 4};
    const TVec3 unit = vec->Normalize(v);
    // Makes sure that rounding really takes this cosine above 1, where acos gives NaN. Without it
    // the test could pass and never reach the case it is meant for.
    ASSERT_GT(vec->Dot(unit, unit), 1.0f);
    EXPECT_EQ(vec->Angle(v, v), 0.0f);
}

TEST_F(VecTest, AngleIsPiWhenRoundingPushesTheCosineBelowMinusOne) {
    const TVec3 v{1, 0, 4}, opposite{-1, 0, -4};
    ASSERT_LT(vec->Dot(vec->Normalize(v), vec->Normalize(opposite)), -1.0f);
    EXPECT_FLOAT_EQ(vec->Angle(v, opposite), Pi);
    // Both orders are tried, as the angle must not depend on which vector comes first.
    EXPECT_FLOAT_EQ(vec->Angle(opposite, v), Pi);
}

} // namespace
