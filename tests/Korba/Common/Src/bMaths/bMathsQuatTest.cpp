/*
 * Checks the quaternion functions against the matrix builders, against each other and against
 * values worked out by hand. Components are stored x, y, z, w, and a turn about an axis runs
 * opposite to the matrix builder's turn of the same angle. Products apply the first operand first,
 * unlike bmMatMultiply. As q and -q are the same orientation, the interpolation tests also feed in
 * negated ends and expect the same result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "bMathsTestSupport.h"

namespace {

// Sine and cosine of an eighth turn, which are the components of a quarter-turn quaternion because
// it stores half the angle.
constexpr float kRootHalf = 0.70710677f;

TEST(bMathsQuat, AxisTurnsRunOppositeToTheMatrixBuilders)
{
    TBQuaternion q;
    TBMatrix fromQuat, built;
    bmQuatYRotation(q, 0.8f);
    bmQuatToMatrix(fromQuat, q);
    bmMatYRotation(built, -0.8f);
    ExpectMatrixNear(fromQuat, built, 1e-6f);
    bmQuatZRotation(q, 0.8f);
    bmQuatToMatrix(fromQuat, q);
    bmMatZRotation(built, -0.8f);
    ExpectMatrixNear(fromQuat, built, 1e-6f);
    bmQuatXRotation(q, 0.8f);
    bmQuatToMatrix(fromQuat, q);
    // With a Y angle of 0 the two-axis builder is a plain X turn.
    bmMatXYRotation(built, -0.8f, 0.0f);
    ExpectMatrixNear(fromQuat, built, 1e-6f);

    bmQuatYRotation(q, BM_HALFPI);
    TBVector v = {0, 0, 1, 5};
    bmQuatRotateVector(q, v);
    // A quarter turn takes +Z to -X, where the matrix of the same angle gives +X. The in-place
    // form keeps the w of 5, while the inverse rotation into another vector writes a w of 1.
    ExpectFloats(v, {-1, 0, 0, 5}, 1e-6f);
    TBVector back;
    bmQuatInvRotateVector2(back, q, v);
    ExpectFloats(back, {0, 0, 1, 1}, 1e-6f);
}

TEST(bMathsQuat, ProductTurnsByTheFirstOperandFirst)
{
    TBQuaternion a, b, ab, viaCopy;
    bmEulerToQuatXYZ(a, 0.3f, -0.4f, 0.5f);
    bmEulerToQuatXYZ(b, -1.0f, 0.2f, 0.9f);
    bmQuatMultiply(ab, a, b);
    TBMatrix ma, mb, mab, expected;
    bmQuatToMatrix(ma, a);
    bmQuatToMatrix(mb, b);
    bmQuatToMatrix(mab, ab);
    // bmMatMultiply applies its second operand first, so passing ma last puts the turn of a before
    // that of b.
    bmMatMultiply(expected, mb, ma);   // matrix(a) . matrix(b)
    ExpectMatrixNear(mab, expected, 1e-6f);
    bmQuatCopy(viaCopy, a);
    // The two-operand form adds the turn of b after the one already held.
    bmQuatMultiply(viaCopy, b);
    ExpectFloats(viaCopy, {ab[0], ab[1], ab[2], ab[3]});
}

TEST(bMathsQuat, AxesAndDirectionOfTheIdentity)
{
    TBVector v;
    bmQuatToForwardVector(v, bIdentityQuaternion);
    ExpectFloats(v, {0, 0, 1, 1});
    bmQuatToRightVector(v, bIdentityQuaternion);
    ExpectFloats(v, {1, 0, 0, 1});
    bmQuatToUpVector(v, bIdentityQuaternion);
    ExpectFloats(v, {0, 1, 0, 1});
    float angle = 9;
    // The direction is the forward vector negated, hence -Z for the identity. The angle starts at
    // 9 so that the 0 must have been written.
    bmQuatToDirection(v, bIdentityQuaternion, &angle);
    ExpectFloats(v, {0, 0, -1, 1});
    EXPECT_EQ(angle, 0.0f);
    // 2(wy - xz) is +0 and -2(yz + wx) is -0: an atan2 of the direction
    // tells the two apart.
    EXPECT_FALSE(std::signbit(v[0]));
    // Both zeros compare equal, so the sign bit has to be read. It matters because atan2(+0, -1)
    // is pi and atan2(-0, -1) is -pi.
    EXPECT_TRUE(std::signbit(v[1]));
}

TEST(bMathsQuat, DirectionWithRoll)
{
    const TBVector east = {1, 0, 0, 1};
    TBQuaternion q;
    bmDirectionToQuat(q, east, 0.0f);
    // Facing +X is a quarter turn about Y, which carries the forward vector to -X and so the
    // direction to +X.
    ExpectFloats(q, {0, kRootHalf, 0, kRootHalf}, 1e-6f);
    TBVector v;
    bmQuatToForwardVector(v, q);
    ExpectFloats(v, {-1, 0, 0, 1}, 1e-6f);
    bmQuatToDirection(v, q, nullptr);
    ExpectFloats(v, {1, 0, 0, 1}, 1e-6f);

    // Any direction, vertical ones included, comes back from the quaternion.
    const TBVector directions[] = {{0.6f, 0, -0.8f, 1}, {-0.36f, 0.48f, 0.8f, 1}, {0, 1, 0, 1}, {0, -1, 0, 1}};
    // The roll of 0.7 turns about the direction itself and so must not change it. The two vertical
    // entries have no heading to derive a turn from.
    for (const auto& dir : directions) {
        bmDirectionToQuat(q, dir, 0.7f);
        bmQuatToDirection(v, q, nullptr);
        ExpectFloats(v, {dir[0], dir[1], dir[2]}, 1e-5f);
    }
}

TEST(bMathsQuat, DirectionWithUpVector)
{
    TBQuaternion q;
    bmDirectionToQuat(q, bYAxisVector, nullptr);
    // Vertical directions must give 0.71 and not 0.7071. Such a quaternion is slightly over unit
    // length, as 2 * 0.71 * 0.71 = 1.0082.
    ExpectFloats(q, {-0.71f, 0, 0, 0.71f});
    const TBVector down = {0, -1, 0, 1};
    bmDirectionToQuat(q, down, nullptr);
    ExpectFloats(q, {0.71f, 0, 0, 0.71f});
    // bUpQuaternion looks up with its up vector along +Z.
    TBVector v;
    bmQuatToForwardVector(v, bUpQuaternion);
    ExpectFloats(v, {0, -1, 0}, 0.01f);
    bmQuatToUpVector(v, bUpQuaternion);
    ExpectFloats(v, {0, 0, 1}, 0.01f);

    // The up vector is perpendicular to the direction, so it can come back unchanged; a slanting
    // one would have to be straightened first.
    const TBVector dir = {0.6f, 0, -0.8f, 1}, up = {0, 1, 0, 1};
    bmDirectionToQuat(q, dir, up);
    bmQuatToDirection(v, q, nullptr);
    ExpectFloats(v, {0.6f, 0, -0.8f}, 1e-6f);
    bmQuatToUpVector(v, q);
    ExpectFloats(v, {0, 1, 0}, 1e-6f);
}

TEST(bMathsQuat, MatrixToQuatBranches)
{
    // One case per branch: positive trace, then the largest diagonal element.
    struct Case {
        float axis[3];
        float angle;
    };
    // The trace is 1 + 2 cos(angle): about 2.76 for 0.5 and -0.98 for 3.0. In the last three cases
    // the element of the turning axis is 1 and the other two are about -0.99. All angles stay
    // below pi, which keeps w positive, so the signs can be compared too.
    const Case cases[] = {{{0.6f, 0, 0.8f}, 0.5f}, {{1, 0, 0}, 3.0f}, {{0, 1, 0}, 3.0f}, {{0, 0, 1}, 3.0f}};
    for (const Case& c : cases) {
        const TBVector rotation = {c.axis[0], c.axis[1], c.axis[2], c.angle};
        TBQuaternion q, back;
        bmRotationToQuat(q, rotation);
        TBMatrix m;
        bmQuatToMatrix(m, q);
        bmMatrixToQuat(back, m);
        ExpectFloats(back, {q[0], q[1], q[2], q[3]}, 1e-6f);
    }
    // A half turn about X has trace -1 and takes the X branch.
    const TBMatrix halfTurn = {{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}};
    TBQuaternion q;
    bmMatrixToQuat(q, halfTurn);
    ExpectFloats(q, {1, 0, 0, 0});
}

TEST(bMathsQuat, AxisAngleRecords)
{
    TBVector rotation;
    // The identity has no axis of its own, so +Y with an angle of 0 is reported.
    bmQuatToRotation(rotation, bIdentityQuaternion);
    ExpectFloats(rotation, {0, 1, 0, 0});
    const TBVector turn = {0, 0, 1, 1.2f};
    TBQuaternion q;
    bmRotationToQuat(q, turn);
    ExpectFloats(q, {0, 0, sinf(0.6f), cosf(0.6f)});
    bmQuatToRotation(rotation, q);
    ExpectFloats(rotation, {0, 0, 1, 1.2f}, 1e-6f);
    // w beyond 1 is clamped.
    const TBQuaternion long1 = {0, 0, 0, 1.5f};
    // w is the cosine of half the angle, and acos has no value for 1.5.
    bmQuatToRotation(rotation, long1);
    ExpectFloats(rotation, {0, 1, 0, 0});
}

TEST(bMathsQuat, NormAndDot)
{
    TBQuaternion q;
    const TBQuaternion zero = {0, 0, 0, 0};
    // A zero quaternion cannot be normalised: the length returned is 0 and the result is the
    // identity. Otherwise the return value is the length before normalising, as with the 2 below.
    EXPECT_EQ(bmQuatNorm(q, zero), 0.0f);
    ExpectFloats(q, {0, 0, 0, 1});
    const TBQuaternion twice = {0, 0, 0, 2};
    EXPECT_EQ(bmQuatNorm(q, twice), 2.0f);
    ExpectFloats(q, {0, 0, 0, 1});

    TBQuaternion a, b, negB;
    bmQuatYRotation(a, 0.4f);
    bmQuatYRotation(b, 1.0f);
    for (int i = 0; i < 4; i++)
        negB[i] = -b[i];
    // The dot product is the cosine of half the angle between the turns: (1.0 - 0.4) / 2 = 0.3.
    EXPECT_NEAR(bmQuatDot(a, b), cosf(0.3f), 1e-6f);
    EXPECT_NEAR(bmQuatDot(a, negB), cosf(0.3f), 1e-6f);   // the shorter arc
    TBQuaternion inverse;
    bmQuatInverse(inverse, a);
    // For a unit quaternion the inverse just negates x, y and z.
    ExpectFloats(inverse, {0, -a[1], 0, a[3]});
}

TEST(bMathsQuat, SlerpFollowsTheShortArc)
{
    TBQuaternion a, b, out;
    bmQuatYRotation(a, 0.2f);
    bmQuatYRotation(b, 1.4f);
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f}) {
        TBQuaternion expected;
        // The ends are 1.2 apart about the same axis, so t = 0.25 must give a turn of 0.2 + 0.3 =
        // 0.5. Negating b must not send the path the long way round.
        bmQuatYRotation(expected, 0.2f + 1.2f * t);
        bmQuatSlerp(out, a, b, t);
        ExpectFloats(out, {expected[0], expected[1], expected[2], expected[3]}, 1e-6f);
        const TBQuaternion negB = {-b[0], -b[1], -b[2], -b[3]};
        bmQuatSlerp(out, a, negB, t);
        ExpectFloats(out, {expected[0], expected[1], expected[2], expected[3]}, 1e-6f);
    }
    // q and -q are the same orientation: the result is q for every t.
    const TBQuaternion negA = {-a[0], -a[1], -a[2], -a[3]};
    for (float t : {0.0f, 0.3f, 1.0f}) {
        bmQuatSlerp(out, a, negA, t);
        ExpectFloats(out, {a[0], a[1], a[2], a[3]}, 1e-6f);
    }
    // Nearly equal ends blend linearly.
    const TBQuaternion p = {0, 0, 0, 1}, r = {0.001f, 0, 0, 0.9999995f};
    // The usual weights divide by the sine of the angle between the ends, which is nearly 0 here.
    // The expected values are the plain averages, with no normalising afterwards.
    bmQuatSlerp(out, p, r, 0.5f);
    ExpectFloats(out, {0.5f * 0.001f, 0, 0, 0.5f * 1.0f + 0.5f * 0.9999995f});
    // The destination may be an operand.
    TBQuaternion c;
    bmQuatCopy(c, a);
    bmQuatSlerp(c, c, b, 1.0f);
    ExpectFloats(c, {b[0], b[1], b[2], b[3]}, 1e-6f);
}

TEST(bMathsQuat, SlerpApproxStaysCloseToTheSlerp)
{
    TBQuaternion a, b, exact, approx;
    bmEulerToQuatXYZ(a, 0.2f, -0.5f, 0.1f);
    bmEulerToQuatXYZ(b, -1.0f, 1.3f, 0.7f);
    // Both ends and 15 points between are sampled, as the error of an approximation varies along
    // the arc.
    for (int k = 0; k <= 16; k++) {
        const float t = float(k) / 16.0f;
        bmQuatSlerp(exact, a, b, t);
        bmQuatSlerpApprox(approx, a, b, t);
        ExpectFloats(approx, {exact[0], exact[1], exact[2], exact[3]}, 0.005f);
    }
    // Exact unit ends come back exactly.
    const TBQuaternion p = {0.5f, 0.5f, 0.5f, 0.5f}, q = {0, 0, 0, 1};
    bmQuatSlerpApprox(approx, p, q, 0.0f);
    ExpectFloats(approx, {0.5f, 0.5f, 0.5f, 0.5f});
    bmQuatSlerpApprox(approx, p, q, 1.0f);
    ExpectFloats(approx, {0, 0, 0, 1});
    // q and -q are the same orientation.
    const TBQuaternion s = {1, 0, 0, 0}, minusS = {-1, 0, 0, 0};
    // The dot product is -1, so one end has to be flipped before blending; a plain blend would
    // shrink towards zero.
    bmQuatSlerpApprox(approx, s, minusS, 0.3f);
    ExpectFloats(approx, {1, 0, 0, 0});
}

TEST(bMathsQuat, SlerpAtFixedSpeedReachesTheTargetExactly)
{
    TBQuaternion a, b, step;
    bmQuatYRotation(a, 0.0f);
    bmQuatYRotation(b, 1.0f);
    // The last argument is the largest turn allowed, in radians. The return value is the whole
    // angle from a to b, 1.0 here, and not the 0.25 actually turned.
    const float angle = bmQuatSlerpAtFixedSpeed(step, a, b, 0.25f);
    EXPECT_NEAR(angle, 1.0f, 1e-5f);
    TBQuaternion expected;
    bmQuatYRotation(expected, 0.25f);
    ExpectFloats(step, {expected[0], expected[1], expected[2], expected[3]}, 1e-5f);
    // A step longer than the remaining angle must land on b and not overshoot it.
    EXPECT_NEAR(bmQuatSlerpAtFixedSpeed(step, a, b, 2.0f), 1.0f, 1e-5f);
    ExpectFloats(step, {b[0], b[1], b[2], b[3]});
    // Repeated steps arrive exactly.
    bmQuatCopy(step, a);
    // Four steps of 0.25 cover the angle of 1.0 up to rounding; the fifth takes up whatever is
    // left. The result of each step is also the start of the next.
    for (int i = 0; i < 5; i++)
        bmQuatSlerpAtFixedSpeed(step, step, b, 0.25f);
    ExpectFloats(step, {b[0], b[1], b[2], b[3]});
}

using EulerToQuat = void (*)(TBQuaternion, float, float, float);
using MatBuilder = void (*)(TBMatrix, float, float, float);

// The quaternion of Euler angles has the matrix of the builder of the same
// order for the negated angles.
TEST(bMathsQuat, EulerToQuatMatchesTheBuilders)
{
    struct Case {
        const char* order;
        EulerToQuat toQuat;
        MatBuilder build;
    };
    const Case cases[] = {{"XYZ", bmEulerToQuatXYZ, bmMatXYZRotation}, {"XZY", bmEulerToQuatXZY, bmMatXZYRotation},
                          {"YXZ", bmEulerToQuatYXZ, bmMatYXZRotation}, {"YZX", bmEulerToQuatYZX, bmMatYZXRotation},
                          {"ZXY", bmEulerToQuatZXY, bmMatZXYRotation}, {"ZYX", bmEulerToQuatZYX, bmMatZYXRotation}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        TBQuaternion q, axes[3], product, tmp;
        c.toQuat(q, 0.3f, -1.1f, 2.4f);
        TBMatrix fromQuat, built;
        bmQuatToMatrix(fromQuat, q);
        c.build(built, -0.3f, 1.1f, -2.4f);
        ExpectMatrixNear(fromQuat, built, 1e-6f);
        // ... and is the product of the axis quaternions, last letter first.
        bmQuatXRotation(axes[0], 0.3f);
        bmQuatYRotation(axes[1], -1.1f);
        bmQuatZRotation(axes[2], 2.4f);
        // The first operand turns first, so "XYZ" becomes Z, then Y, then X, the same order in
        // which the matrix builders work.
        bmQuatMultiply(tmp, axes[c.order[2] - 'X'], axes[c.order[1] - 'X']);
        bmQuatMultiply(product, tmp, axes[c.order[0] - 'X']);
        ExpectFloats(q, {product[0], product[1], product[2], product[3]}, 1e-6f);
    }
}

TEST(bMathsQuat, EulerRoundTrips)
{
    using QuatToEuler = int (*)(const TBQuaternion, float*, float*, float*);
    struct Case {
        const char* order;
        EulerToQuat toQuat;
        QuatToEuler toEuler;
    };
    const Case cases[] = {{"XYZ", bmEulerToQuatXYZ, bmQuatToEulerXYZ},
                          {"YXZ", bmEulerToQuatYXZ, bmQuatToEulerYXZ},
                          {"YZX", bmEulerToQuatYZX, bmQuatToEulerYZX}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        TBQuaternion q;
        // The middle angle is below a quarter turn in all three orders, so the angles come back as
        // given and the return value is 1. Each output may be null on its own.
        c.toQuat(q, 0.3f, 0.5f, 0.7f);
        float x, y, z;
        EXPECT_EQ(c.toEuler(q, &x, &y, &z), 1);
        EXPECT_NEAR(x, 0.3f, 1e-5f);
        EXPECT_NEAR(y, 0.5f, 1e-5f);
        EXPECT_NEAR(z, 0.7f, 1e-5f);
        EXPECT_EQ(c.toEuler(q, nullptr, &y, nullptr), 1);
        EXPECT_NEAR(y, 0.5f, 1e-5f);

        // At a pole the angles still rebuild the orientation.
        const int middle = c.order[1] - 'X';
        for (float pole : {-BM_HALFPI, BM_HALFPI}) {
            float in[3] = {0.4f, -0.2f, 0.9f}, out[3];
            in[middle] = pole;
            c.toQuat(q, in[0], in[1], in[2]);
            // A return of 0 reports the pole. The outer angles may come back split differently, so
            // the rebuilt orientation is compared.
            EXPECT_EQ(c.toEuler(q, &out[0], &out[1], &out[2]), 0);
            TBQuaternion back;
            c.toQuat(back, out[0], out[1], out[2]);
            // A magnitude of 1 means the same orientation even if the rebuilt quaternion has the
            // opposite sign, which comparing the components would reject.
            EXPECT_NEAR(std::fabs(bmQuatDot(q, back)), 1.0f, 1e-5f);
        }
    }
}

}   // namespace
