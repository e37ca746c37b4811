// The maths helpers against values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Framework/Util/UtilMaths.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsTypes.h"

namespace {

constexpr float PI = BM_PI;

TEST(UtilMaths, AnglesWrapIntoMinusPiToPi)
{
    // Both ends of the range stand for the same half turn, so the table fixes which end comes
    // back: PI stays PI, while 3 * PI returns as -PI.
    const struct {
        float a, wrapped;
    } cases[] = {{4.0f, 4.0f - 2 * PI}, {-4.0f, 2 * PI - 4.0f}, {PI, PI}, {3 * PI, -PI}, {0.5f, 0.5f}};
    for (const auto& c : cases)
        EXPECT_NEAR(Aabs(c.a), c.wrapped, 1e-5f) << c.a;
    // The result is the first angle minus the second, wrapped: 3 - (-3) = 6 is more than half a
    // turn, so the short way is 6 - 2 * PI, about -0.283. Swapping the arguments flips the sign.
    EXPECT_NEAR(utilFindShortestAngleSigned(3.0f, -3.0f), 6.0f - 2 * PI, 1e-5f);
    EXPECT_NEAR(utilFindShortestAngleSigned(-3.0f, 3.0f), 2 * PI - 6.0f, 1e-5f);
    EXPECT_FLOAT_EQ(utilFindShortestAngleSigned(1.0f, 0.5f), 0.5f);
}

TEST(UtilMaths, HeadingsOfVectorsAndOrientations)
{
    float ahead[4] = {0, 0, 1, 1}, right[4] = {1, 0, 0, 1};
    EXPECT_FLOAT_EQ(utilGetAngleAroundYFromVector(ahead), 0.0f);
    // Headings are measured from +z, and +x lies at minus a quarter turn.
    EXPECT_FLOAT_EQ(utilGetAngleAroundYFromVector(right), -PI / 2);
    // A turn of 0.7 about y: (0, sin 0.35, 0, cos 0.35).
    float turn[4] = {0, std::sin(0.35f), 0, std::cos(0.35f)};
    EXPECT_NEAR(GetAngleAroundYFromQuat(turn), 0.7f, 1e-5f);
    EXPECT_EQ(QuatYAngle(turn), GetAngleAroundYFromQuat(turn));
    // Negating all four parts gives the same rotation, so the angle must be exactly 0, although
    // the dot product with the original is -1 and, used with its sign, would give a full turn.
    float negated[4] = {-turn[0], -turn[1], -turn[2], -turn[3]};
    EXPECT_EQ(AngleBetweenQuats(turn, turn), 0.0f);
    EXPECT_EQ(AngleBetweenQuats(turn, negated), 0.0f);
    const float none[4] = {0, 0, 0, 1};
    EXPECT_NEAR(AngleBetweenQuats(none, turn), 0.7f, 1e-5f);
}

TEST(UtilMaths, PerpendicularsAndRotations)
{
    const float v[4] = {3, 4, 5, 7};
    const float zero[4] = {0, 0, 0, 0};
    float out[4] = {};
    // A zero axis has no direction to remove, so the input passes through whole, its w of 7
    // included.
    VectorPerpendicular(out, v, zero);
    EXPECT_EQ(std::memcmp(out, v, sizeof out), 0) << "all four floats copied";
    // The axis need not be unit: v . up = 8 over a squared length of 4 gives 2, and 2 * (0, 2, 0)
    // takes exactly the 4 out of y.
    const float up[4] = {0, 2, 0, 0};
    VectorPerpendicular(out, v, up);
    EXPECT_FLOAT_EQ(out[0], 3.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
    EXPECT_FLOAT_EQ(out[2], 5.0f);

    // The nines are markers: they show that x and z are written even when there is no horizontal
    // length to divide by, and that y is left alone.
    float flat[4] = {9, 9, 9, 9};
    const float vertical[4] = {0, 1, 0, 0};
    VectorNormXZ(flat, vertical);
    EXPECT_EQ(flat[0], 0.0f);
    EXPECT_EQ(flat[2], 0.0f);
    EXPECT_EQ(flat[1], 9.0f);
    // Only x and z count towards the length: 3 and 4 give 5, and the height of 8 plays no part.
    const float slope[4] = {3, 8, 4, 0};
    VectorNormXZ(flat, slope);
    EXPECT_FLOAT_EQ(flat[0], 0.6f);
    EXPECT_FLOAT_EQ(flat[2], 0.8f);

    // About z by pi/2, in the sense opposite to the right-hand rule.
    float x[4] = {1, 0, 0, 0}, axis[4] = {0, 0, 2, 0};
    utilRotateVectorAroundVector(x, axis, PI / 2);
    EXPECT_NEAR(x[0], 0.0f, 1e-6f);
    EXPECT_NEAR(x[1], -1.0f, 1e-6f);
    // w went in as 0, so the 1 is written by the rotation.
    EXPECT_EQ(x[3], 1.0f);
    EXPECT_FLOAT_EQ(axis[2], 1.0f) << "the axis is normalised in place";

    // A vector along y: the seed is x turned about y; the result is unit and perpendicular.
    const float tall[4] = {0, 5, 0, 0};
    CalculatePerpendicular(out, tall, 0.3f);
    EXPECT_NEAR(out[1], 0.0f, 1e-6f);
    EXPECT_NEAR(out[0] * out[0] + out[2] * out[2], 1.0f, 1e-5f);
}

TEST(UtilMaths, LookAtMatricesAndTheirRefusals)
{
    float m[4][4];
    const float forward[4] = {0, 0, 2, 0}, up[4] = {0, 3, 0, 0};
    // Forward and up have lengths 2 and 3, which must be divided out to give the identity. The
    // byte comparison would also reject a -0.0 among the zeros.
    EXPECT_EQ(MatLookAt(m, forward, up, 0), 1);
    const float expected[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    EXPECT_EQ(std::memcmp(m, expected, sizeof m), 0);
    // With the flag at 1 the z axis points against forward, and x turns round with it so that the
    // axes keep their handedness.
    EXPECT_EQ(MatLookAt(m, forward, up, 1), 1);
    EXPECT_EQ(m[2][2], -1.0f);
    EXPECT_EQ(m[0][0], -1.0f);

    float untouched[4][4];
    // The fill is a bit pattern no result here would leave, so a refused call that had written
    // even part of the matrix would show.
    std::memset(untouched, 0x7F, sizeof untouched);
    std::memcpy(m, untouched, sizeof m);
    // An up along forward leaves nothing once its forward part is removed, so no side axis can be
    // built.
    const float parallel[4] = {0, 0, 5, 0};
    EXPECT_EQ(MatLookAt(m, forward, parallel, 0, MATLOOKAT_FIX_UP), 0);
    EXPECT_EQ(std::memcmp(m, untouched, sizeof m), 0);
    EXPECT_EQ(MatLookAt(m, forward, up, 0, FP_EMatLookAtCalc(7)), 0);
    // Equal points give a forward of zero length, which is refused as well.
    const float point[4] = {1, 2, 3, 1};
    EXPECT_EQ(MatLookAtFromTo(m, point, point, up, MATLOOKAT_AS_GIVEN), 0);

    // An up that leans forward is made perpendicular.
    const float leaning[4] = {0, 1, 1, 0};
    // Taking the forward part (0, 0, 1) out of (0, 1, 1) leaves (0, 1, 0).
    EXPECT_EQ(MatLookAt(m, forward, leaning, 0, MATLOOKAT_FIX_UP), 1);
    EXPECT_NEAR(m[1][1], 1.0f, 1e-6f);
    EXPECT_NEAR(m[1][2], 0.0f, 1e-6f);
}

TEST(UtilMaths, RotationsPlanesAndShadows)
{
    float m[4][4];
    bmMatXYZRotationApprox(m, 0.0f, 0.0f, PI / 2);
    // z applies first: the x axis turns to y.
    EXPECT_NEAR(m[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(m[0][1], 1.0f, 1e-6f);
    EXPECT_EQ(m[3][3], 1.0f);

    float q[4];
    // 2 radians a second for half a second is a turn of 1, so the half angle is 0.5. The expected
    // w is negative, which makes this the turn by -1 about y.
    const float omega[4] = {0, 2, 0, 0};
    AngularVelocityToQuat(q, omega, 0.5f);
    EXPECT_NEAR(q[1], std::sin(0.5f), 1e-6f);
    EXPECT_NEAR(q[3], -std::cos(0.5f), 1e-6f);
    // Without rotation there is no axis to normalise; the result is the identity with w at +1,
    // whatever the time step.
    const float still[4] = {0, 0, 0, 0};
    AngularVelocityToQuat(q, still, 3.0f);
    EXPECT_EQ(q[3], 1.0f);

    float plane[4];
    // The order of the points sets the side the normal faces: (b - a) x (c - a) is z x x = +y. The
    // plane is then y - 2 = 0.
    const float a[4] = {0, 2, 0, 1}, b[4] = {0, 2, 1, 1}, c[4] = {1, 2, 0, 1};
    UtilFindPlane(plane, a, b, c);
    EXPECT_FLOAT_EQ(plane[1], 1.0f);
    EXPECT_FLOAT_EQ(plane[3], -2.0f);
    float p[4] = {5, 7, 1, 1}, n[4] = {0, 1, 0, 0}, o[4] = {0, 2, 0, 1}, out[4];
    EXPECT_FLOAT_EQ(GetDistanceFromPlane(p, n, o), 5.0f);
    GetClosestPointOnPlane(p, n, o, out);
    EXPECT_FLOAT_EQ(out[1], 2.0f);

    // A point on the plane stays put, up to the homogeneous scale plane . light.
    const float light[4] = {1, 10, 2, 1};
    UtilMatShadow(m, plane, light);
    float onPlane[4] = {3, 2, -4, 1};
    bmMatMultiplyVector(m, onPlane);
    // Here the scale is 10 - 2 = 8, so the point (3, 2, -4, 1) comes out with x = 24, y = 16 and w
    // = 8, and needs the division by w before it can be compared.
    const float scale = plane[0] * light[0] + plane[1] * light[1] + plane[2] * light[2] + plane[3] * light[3];
    EXPECT_NEAR(onPlane[0] / onPlane[3], 3.0f, 1e-4f);
    EXPECT_NEAR(onPlane[1] / onPlane[3], 2.0f, 1e-4f);
    EXPECT_NEAR(onPlane[3], scale, 1e-4f);
}

TEST(UtilMaths, LerpsDrawsAndTheOvershoot)
{
    // 9.9 is truncated, not rounded.
    EXPECT_EQ(IntLerp(0, 10, 0.99f), 9);
    EXPECT_FLOAT_EQ(FloatLerp(2.0f, 4.0f, 0.25f), 2.5f);
    EXPECT_FLOAT_EQ(UtilGetSmoothedOvershoot(0.5f, 1.0f), 0.5f);
    // For a peak of 2 the curve reaches it at two thirds of the way and still ends at 1; with a
    // peak of 1, above, the halfway value is simply 0.5.
    EXPECT_NEAR(UtilGetSmoothedOvershoot(2.0f / 3.0f, 2.0f), 2.0f, 1e-5f);
    EXPECT_NEAR(UtilGetSmoothedOvershoot(1.0f, 2.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(UtilGetSmoothedOvershoot(0.0f, 1.5f), 0.0f, 1e-6f);

    // From a given seed the draws are the shared generator's.
    bHoldRand = 12345;
    const uint32_t next = 12345u * 214013u + 2531011u;
    // Bits 16 to 30 of the new state, scaled by 1/32767, give u between 0 and 1. From 12345 they
    // are 7584, so u is about 0.2315 and the draw between 2 and 10 about 3.852.
    const float u = float((next >> 16) & 0x7FFF) * 3.0518509e-05f;
    EXPECT_FLOAT_EQ(GenerateRandomNumber(10.0f, 2.0f), 2.0f + 8.0f * u);
    // Exactly one step of the generator is used; a second would shift every later draw.
    EXPECT_EQ(bHoldRand, next);
    bHoldRand = 12345;
    // The added cubic is zero at 0, 0.5 and 1 and pulls towards the middle in between: u = 0.25
    // with bias 2 gives 0.34375.
    EXPECT_FLOAT_EQ(BiasedRandom(2.0f), u + 2.0f * u * (u - 0.5f) * (u - 1.0f));
}

}   // namespace
