/*
 * Checks the matrix functions by comparing each with a composition of simpler ones or with
 * matrices written out by hand. Vectors are rows, so the rows of a matrix are the images of the
 * axes and row 3 holds the translation. bmMatMultiply applies its second operand first; the helper
 * Then swaps the operands so that products read in the order in which a vector meets them. Later
 * tests rely on the conventions pinned down by the early ones, above all the multiplication order
 * and the turning senses.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "bMathsTestSupport.h"

namespace {

// first . second: a row vector meets first, then second.
void Then(TBMatrix dst, const TBMatrix first, const TBMatrix second) { bmMatMultiply(dst, second, first); }

// Row 1 is the image of +Y, so a quarter turn takes +Y to +Z and +Z to -Y. The turn is written out
// here so that the Euler builders are compared with something independent of them.
void Rx(TBMatrix m, float a)
{
    const TBMatrix r = {{1, 0, 0, 0}, {0, cosf(a), sinf(a), 0}, {0, -sinf(a), cosf(a), 0}, {0, 0, 0, 1}};
    std::memcpy(m, r, sizeof r);
}

TEST(bMathsMatrix, MultiplyAppliesTheSecondOperandFirst)
{
    TBMatrix a, b, m;
    bmMatTranslate(a, 1, 0, 0);
    bmMatScale(b, 2, 2, 2);
    bmMatMultiply(m, a, b);
    TBVector p = {1, 1, 1, 1};
    bmMatMultiplyVector(m, p);
    // The scale comes first and the move second: x = 1 * 2 + 1 = 3. The other order would give (1
    // + 1) * 2 = 4.
    ExpectFloats(p, {3, 2, 2, 1});
    // The destination may be either operand.
    bmMatMultiply(a, a, b);
    ExpectMatrixNear(a, m, 0);
    // The product has just overwritten a, so it must be rebuilt before b is tried as the
    // destination.
    bmMatTranslate(a, 1, 0, 0);
    bmMatMultiply(b, a, b);
    ExpectMatrixNear(b, m, 0);
    bmMatTranslate(a, 1, 0, 0);
    bmMatScale(b, 2, 2, 2);
    // The two-operand form applies the new factor before what a already holds, so this is again
    // the scale followed by the move.
    bmMatMultiply(a, b);   // a = b . a
    ExpectMatrixNear(a, m, 0);
}

TEST(bMathsMatrix, ElementaryRotationSenses)
{
    const float a = 0.7f;
    const TBVector p = {0.2f, -0.5f, 0.9f, 1};
    TBMatrix m;
    TBVector byMatrix, byVector;
    // The vector rotations serve as the reference for the sign of each angle. A symmetric test
    // point could hide a wrong sense, so p has three different coordinates.
    bmMatYRotation(m, a);
    bmMatMultiplyVector2(byMatrix, m, p);
    bmVectorRotateY(byVector, p, a);
    ExpectFloats(byMatrix, {byVector[0], byVector[1], byVector[2]}, 1e-6f);
    // The Z matrix turns the other way from the vector rotation.
    bmMatZRotation(m, a);
    bmMatMultiplyVector2(byMatrix, m, p);
    bmVectorRotateZ(byVector, p, -a);
    ExpectFloats(byMatrix, {byVector[0], byVector[1], byVector[2]}, 1e-6f);
    // This ties the hand-written X turn to bmVectorRotateX, so the tests using Rx stand on the
    // same sense as the library.
    Rx(m, a);
    bmMatMultiplyVector2(byMatrix, m, p);
    bmVectorRotateX(byVector, p, a);
    ExpectFloats(byMatrix, {byVector[0], byVector[1], byVector[2]}, 1e-6f);
}

// Every Euler builder is the product of the elementary turns, the name's last
// letter met first.
TEST(bMathsMatrix, EulerBuildersAreProductsInNameOrder)
{
    using Builder = void (*)(TBMatrix, float, float, float);
    struct Case {
        const char* order;
        Builder build;
    };
    const Case cases[] = {{"XYZ", bmMatXYZRotation}, {"XZY", bmMatXZYRotation}, {"YXZ", bmMatYXZRotation},
                          {"YZX", bmMatYZXRotation}, {"ZXY", bmMatZXYRotation}, {"ZYX", bmMatZYXRotation}};
    const float angles[3] = {0.3f, -1.1f, 2.4f};
    for (const Case& c : cases) {
        TBMatrix expected, turn;
        std::memcpy(expected, bIdentityMatrix, sizeof expected);
        // Walks the name from its last letter to its first. For "XYZ" the vector meets Z, then Y,
        // then X; the letter minus 'X' gives both the axis and the index of its angle.
        for (int k = 2; k >= 0; k--) {
            const int axis = c.order[k] - 'X';
            if (axis == 0)
                Rx(turn, angles[0]);
            if (axis == 1)
                bmMatYRotation(turn, angles[1]);
            if (axis == 2)
                bmMatZRotation(turn, angles[2]);
            // The destination is also the first factor, which relies on bmMatMultiply allowing an
            // operand as its destination.
            Then(expected, expected, turn);
        }
        TBMatrix built;
        c.build(built, angles[0], angles[1], angles[2]);
        SCOPED_TRACE(c.order);
        ExpectMatrixNear(built, expected, 1e-6f);
    }
    TBMatrix x, y, expected, built;
    Rx(x, angles[0]);
    bmMatYRotation(y, angles[1]);
    Then(expected, y, x);   // XY: Y first
    bmMatXYRotation(built, angles[0], angles[1]);
    ExpectMatrixNear(built, expected, 1e-6f);
    Then(expected, x, y);
    bmMatYXRotation(built, angles[0], angles[1]);
    ExpectMatrixNear(built, expected, 1e-6f);
}

TEST(bMathsMatrix, InverseOfSingularMatricesWritesNothing)
{
    // Row 1 is twice row 0, so the upper 3x3 part has no inverse, whatever the translation in row
    // 3 holds.
    const TBMatrix rankTwo = {{1, 2, 3, 0}, {2, 4, 6, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}};
    for (const auto* source : {&bZeroMatrix, &rankTwo}) {
        TBMatrix dst;
        std::memcpy(dst, bIdentityMatrix, sizeof dst);
        // The marker shows that a failed inversion leaves the destination alone. The in-place form
        // must likewise keep its input, which is compared byte by byte.
        dst[3][0] = 42;
        EXPECT_EQ(bmMatInverse(dst, *source), 0);
        EXPECT_EQ(dst[3][0], 42.0f);
        TBMatrix inPlace;
        std::memcpy(inPlace, *source, sizeof inPlace);
        EXPECT_EQ(bmMatInverse(inPlace), 0);
        EXPECT_EQ(std::memcmp(inPlace, *source, sizeof inPlace), 0);
    }
}

TEST(bMathsMatrix, InverseTestIsRelativeAndIgnoresColumnThree)
{
    TBMatrix small, inverse;
    // The determinant is 1e-18. A fixed threshold would easily take that for zero, although the
    // matrix is a plain scale with an inverse of 1e6.
    bmMatScale(small, 1e-6f, 1e-6f, 1e-6f);
    ASSERT_EQ(bmMatInverse(inverse, small), 1);
    for (int i = 0; i < 3; i++)
        EXPECT_NEAR(inverse[i][i], 1e6f, 1.0f);

    TBMatrix m, reference;
    bmMatXYZRotation(m, 0.3f, 0.2f, -0.9f);
    bmMatCombineScale(m, 2, 0.5f, 3);
    m[3][0] = 4, m[3][1] = -5, m[3][2] = 6;
    ASSERT_EQ(bmMatInverse(reference, m), 1);
    // Column three is changed after the reference was taken. The tolerance of 0 below demands
    // exactly the same inverse.
    m[0][3] = 0.5f, m[3][3] = 2;   // ignored
    ASSERT_EQ(bmMatInverse(inverse, m), 1);
    ExpectMatrixNear(inverse, reference, 0);
    // The plain product does use column three, so it has to be restored before m and its inverse
    // are multiplied to the identity.
    m[0][3] = 0, m[3][3] = 1;
    TBMatrix product;
    Then(product, m, inverse);
    ExpectMatrixNear(product, bIdentityMatrix, 1e-5f);
    ASSERT_EQ(bmMatInverse(m), 1);
    ExpectMatrixNear(m, reference, 0);
}

TEST(bMathsMatrix, VectorTransforms)
{
    TBMatrix m;
    // The quarter turn takes +Z to +X. Together with the large translation this makes it plain
    // from each result whether the translation was added.
    bmMatYRotation(m, BM_HALFPI);
    m[3][0] = 10, m[3][1] = 20, m[3][2] = 30;
    TBVector direction = {0, 0, 1, 0};
    bmMatMultiplyVector(m, direction);   // w = 0: no translation
    ExpectFloats(direction, {1, 0, 0, 0}, 1e-6f);
    TBVector point = {0, 0, 1, 5};
    bmMatMultiply33Vector(m, point);
    ExpectFloats(point, {1, 0, 0, 5}, 1e-6f);
    TBVector d2 = {9, 9, 9, 7};
    const TBVector p = {0, 0, 1, 1};
    // The 33 form leaves the destination's own w of 7 and does not take the source's 1. The full
    // transform below writes w as well.
    bmMatMultiply33Vector2(d2, m, p);
    ExpectFloats(d2, {1, 0, 0, 7}, 1e-6f);
    bmMatMultiplyVector2(d2, m, p);
    ExpectFloats(d2, {11, 20, 30, 1}, 1e-6f);

    // The third vector lies just past the count of 2 and guards against an overrun. A count of 0
    // must write nothing at all.
    TBVector several[3] = {{0, 0, 1, 1}, {0, 0, 1, 0}, {7, 7, 7, 7}};
    bmMatMultiplyVector(m, several, 2);
    ExpectFloats(several[0], {11, 20, 30, 1}, 1e-6f);
    ExpectFloats(several[1], {1, 0, 0, 0}, 1e-6f);
    ExpectFloats(several[2], {7, 7, 7, 7});
    bmMatMultiplyVector(m, several + 2, 0);
    ExpectFloats(several[2], {7, 7, 7, 7});
}

TEST(bMathsMatrix, TransposeInPlace)
{
    TBMatrix m;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            m[i][j] = float(i * 4 + j);
    // Each element encodes its own place, so 6 from [1][2] must end up at [2][1]. In place, both
    // elements of a pair must be read before either is written.
    bmMatTranspose(m, m);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_EQ(m[i][j], float(j * 4 + i));
}

// The placement builders against the transforms they stand for.
TEST(bMathsMatrix, PlacementBuilders)
{
    TBMatrix turn;
    bmMatXYZRotation(turn, 0.4f, -0.8f, 1.3f);
    const TBVector t = {1, -2, 3, 1}, s = {2, 3, 0.5f, 1}, p = {0.7f, 0.1f, -0.4f, 1};
    // Compares one mapped point, reading x, y and z of the expected vector, and demands that
    // column three stays (0, 0, 0, 1).
    auto expectMaps = [&](const TBMatrix m, const TBVector expected) {
        TBVector q;
        bmMatMultiplyVector2(q, m, p);
        ExpectFloats(q, {expected[0], expected[1], expected[2], 1}, 1e-5f);
        EXPECT_EQ(m[0][3], 0.0f);
        EXPECT_EQ(m[1][3], 0.0f);
        EXPECT_EQ(m[2][3], 0.0f);
        EXPECT_EQ(m[3][3], 1.0f);
    };
    TBMatrix m;
    TBVector e;
    bmMatTransOr(m, t, turn);   // turned, then moved
    bmMatMultiply33Vector2(e, turn, p);
    bmVectorAdd(e, t);
    expectMaps(m, e);

    bmMatOrTrans(m, t, turn);   // moved, then turned
    bmVectorAdd(e, p, t);
    bmMatMultiply33Vector(turn, e);
    expectMaps(m, e);

    // e still holds the moved and turned point from the block above and only the scale is added,
    // so these two blocks must stay in this order.
    bmMatScaleOrTrans(m, t, turn, s);   // moved, turned, then scaled
    bmVectorMul(e, e, s);
    expectMaps(m, e);

    bmMatTransOrScale(m, t, turn, s);   // scaled, turned, then moved
    bmVectorMul(e, p, s);
    bmMatMultiply33Vector(turn, e);
    bmVectorAdd(e, t);
    expectMaps(m, e);

    bmMatTransScale(m, t, s);   // scaled, then moved
    bmVectorMul(e, p, s);
    bmVectorAdd(e, t);
    expectMaps(m, e);

    bmMatScaleTrans(m, t, s);   // moved, then scaled
    bmVectorAdd(e, p, t);
    bmVectorMul(e, e, s);
    expectMaps(m, e);
}

TEST(bMathsMatrix, TransOrOnItselfWritesOnlyTheTranslation)
{
    TBMatrix m;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            m[i][j] = float(i * 4 + j);
    // Source and destination are the same matrix. The 13 elements outside the translation must
    // keep their values, even the 15 in the corner; the translation becomes 100, 200, 300.
    bmMatTransOr(m, 100, 200, 300, m);
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            EXPECT_EQ(m[i][j], i == 3 && j < 3 ? 100.0f * float(j + 1) : float(i * 4 + j)) << i << j;
}

TEST(bMathsMatrix, PostAppliedAndCombinedTransforms)
{
    TBMatrix m, expected, factor;
    bmMatXYZRotation(m, 0.4f, -0.8f, 1.3f);
    m[3][0] = 1, m[3][1] = 2, m[3][2] = 3;
    // With 0.5 in column three, row 1 must gain half of t when a translation is applied
    // afterwards, while row 3, with a 1 there, gains all of it.
    m[1][3] = 0.5f;   // a projective column is carried through
    const TBVector s = {2, 3, 4, 1}, t = {-1, 5, 0.5f, 1};

    TBMatrix dst;
    bmMatScale(factor, s[0], s[1], s[2]);
    Then(expected, m, factor);
    bmMatPostApplyScale(dst, m, s);
    ExpectMatrixNear(dst, expected, 1e-6f);
    bmMatTranslate(factor, t);
    Then(expected, m, factor);
    bmMatPostApplyTrans(dst, m, t);
    ExpectMatrixNear(dst, expected, 1e-6f);

    bmMatYRotation(factor, 0.6f);
    // The combine functions work from the other side than the post-apply ones: the new factor
    // meets the vector before m does.
    Then(expected, factor, m);   // the Y turn first
    std::memcpy(dst, m, sizeof dst);
    bmMatCombineYRotation(dst, 0.6f);
    ExpectMatrixNear(dst, expected, 1e-6f);
    bmMatScale(factor, 2, 3, 4);
    Then(expected, factor, m);
    std::memcpy(dst, m, sizeof dst);
    bmMatCombineScale(dst, 2, 3, 4);
    ExpectMatrixNear(dst, expected, 0);
}

TEST(bMathsMatrix, AxesAndDirections)
{
    TBMatrix m;
    // bmDirectionToMatrix puts the negated direction into row 2, so looking along +Z is a half
    // turn about Y and not the identity. Row 1 is the up vector, and a null one selects the
    // default.
    bmDirectionToMatrix(m, bZAxisVector, nullptr);
    const TBMatrix back = {{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}};
    ExpectMatrixNear(m, back, 0);
    // Straight up: the default up becomes -X.
    bmDirectionToMatrix(m, bYAxisVector, nullptr);
    const TBMatrix up = {{0, 0, 1, 0}, {-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}};
    ExpectMatrixNear(m, up, 0);
    // With an up vector of +X along +Z: x = up x z.
    const TBVector xAxis = {1, 0, 0, 1};
    bmDirectionToMatrix(m, bZAxisVector, xAxis);
    const TBMatrix rolled = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}};
    ExpectMatrixNear(m, rolled, 0);

    // Here the Z axis is taken as given, without the negation, and the X axis is worked out when
    // it is null.
    bmAxesToMatrix(m, bZAxisVector, bYAxisVector, nullptr);
    ExpectMatrixNear(m, bIdentityMatrix, 0);
}

TEST(bMathsMatrix, LookAtPointsZAtTheTarget)
{
    struct Case {
        TBVector eye, target, z;
    };
    // Level targets are exact; the pitch goes through the fast root
    // (bmSqrtApprox(100) = 10.25).
    const float pitch = atanf(10.0f / 10.25f);
    // Level targets, a target 45 degrees down and one straight below, where the horizontal
    // distance is 0 and gives no heading. In the sloping case the approximate root makes the pitch
    // about 0.773 instead of 0.785, so the expected axis is built from that pitch.
    const Case cases[] = {
        {{0, 0, 0, 1}, {0, 0, 5, 1}, {0, 0, 1}},
        {{0, 0, 0, 1}, {5, 0, 0, 1}, {1, 0, 0}},
        {{0, 0, 0, 1}, {0, 0, -5, 1}, {0, 0, -1}},
        {{1, 2, 3, 1}, {-4, 2, 3, 1}, {-1, 0, 0}},
        {{0, 10, 0, 1}, {0, 0, 10, 1}, {0, -sinf(pitch), cosf(pitch)}},
        {{0, 10, 0, 1}, {0, 0, 0, 1}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        TBMatrix m;
        bmMatLookAt(m, c.eye, c.target, 0.0f);
        // Row 2 points at the target, the opposite of what bmDirectionToMatrix does with its
        // direction.
        ExpectFloats(m[2], {c.z[0], c.z[1], c.z[2], 0}, 1e-6f);
        ExpectFloats(m[3], {c.eye[0], c.eye[1], c.eye[2], 1});
    }
    // Roll turns about the viewing axis.
    TBMatrix m;
    bmMatLookAt(m, bIdentityVector, bZAxisVector, BM_HALFPI);
    ExpectFloats(m[0], {0, 1, 0}, 1e-6f);
    ExpectFloats(m[2], {0, 0, 1}, 1e-6f);
}

TEST(bMathsMatrix, DecomposeMirroredMatrix)
{
    TBMatrix turn, m;
    bmMatXYZRotation(turn, 0.5f, -0.3f, 1.2f);
    std::memcpy(m, turn, sizeof m);
    bmMatCombineScale(m, 2, 3, -4);
    m[3][0] = 7, m[3][1] = 8, m[3][2] = 9;
    TBVector t, s;
    TBQuaternion q;
    bmMatDecompose(m, t, s, q);
    ExpectFloats(t, {7, 8, 9, 1});
    // A quaternion cannot hold a mirroring, so when the determinant is negative all three scales
    // change sign. The row lengths 2, 3 and 4 become -2, -3 and -4, whose product is still 2 * 3 *
    // -4 = -24.
    ExpectFloats(s, {-2, -3, -4, 1}, 1e-5f);
    // A proper rotation whose rows, scaled by s, give back m.
    TBMatrix rotation;
    bmQuatToMatrix(rotation, q);
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++)
            EXPECT_NEAR(rotation[i][j] * s[i], m[i][j], 1e-5f) << i << j;
    }
    TBVector normal;
    bmVectorCross(normal, rotation[1], rotation[2]);
    // Row 0 dotted with the cross product of the other two is the determinant: 1 for a rotation,
    // -1 if the mirroring had stayed in.
    EXPECT_NEAR(bmVectorDot(rotation[0], normal), 1.0f, 1e-5f);
}

TEST(bMathsMatrix, DecomposeRemovesShearAndSkipsZeroRows)
{
    // Row 1 leans by 1 along row 0. Taking that part out leaves (0, 3, 0), so its scale is 3 and
    // not sqrt(10). Row 2 has no length to divide by and must report 0.
    const TBMatrix sheared = {{2, 0, 0, 0}, {1, 3, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}};
    TBVector t, s;
    TBQuaternion q;
    bmMatDecompose(sheared, t, s, q);
    EXPECT_EQ(s[0], 2.0f);
    EXPECT_EQ(s[1], 3.0f);
    EXPECT_EQ(s[2], 0.0f);
    EXPECT_EQ(s[3], 1.0f);
}

TEST(bMathsMatrix, FactorRoundTrips)
{
    using Builder = void (*)(TBMatrix, float, float, float);
    using Factor = int (*)(const TBMatrix, float*, float*, float*);
    struct Case {
        const char* order;
        Builder build;
        Factor factor;
    };
    const Case cases[] = {{"XYZ", bmMatXYZRotation, bmMatFactorXYZ},
                          {"YXZ", bmMatYXZRotation, bmMatFactorYXZ},
                          {"YZX", bmMatYZXRotation, bmMatFactorYZX},
                          {"ZXY", bmMatZXYRotation, bmMatFactorZXY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        TBMatrix m;
        // In each of the four orders the middle angle lies within a quarter turn of 0, so the same
        // three angles can be expected back. A return of 1 marks this regular case.
        c.build(m, 0.3f, -0.5f, 0.7f);
        float x, y, z;
        EXPECT_EQ(c.factor(m, &x, &y, &z), 1);
        EXPECT_NEAR(x, 0.3f, 1e-5f);
        EXPECT_NEAR(y, -0.5f, 1e-5f);
        EXPECT_NEAR(z, 0.7f, 1e-5f);
        EXPECT_EQ(c.factor(m, nullptr, nullptr, nullptr), 1);

        // At either pole of the middle angle, the angles rebuild the matrix.
        const int middle = c.order[1] - 'X';
        // At a pole the two outer axes line up and only a combination of their angles is fixed.
        // The factoring returns 0 and sets the angle of the last letter to 0, so the rebuilt
        // matrix is compared and not the angles.
        for (float pole : {-BM_HALFPI, BM_HALFPI}) {
            float in[3] = {0.4f, -0.2f, 0.9f}, out[3];
            in[middle] = pole;
            c.build(m, in[0], in[1], in[2]);
            EXPECT_EQ(c.factor(m, &out[0], &out[1], &out[2]), 0);
            EXPECT_EQ(out[c.order[2] - 'X'], 0.0f);
            TBMatrix rebuilt;
            c.build(rebuilt, out[0], out[1], out[2]);
            ExpectMatrixNear(rebuilt, m, 1e-5f);
        }
    }
}

TEST(bMathsMatrix, FactorXYZAtThePoles)
{
    TBMatrix m;
    float x, y, z;
    bmMatXYZRotation(m, 0.4f, -BM_HALFPI, -0.3f);
    EXPECT_EQ(bmMatFactorXYZ(m, &x, &y, &z), 0);
    // At the lower pole the result depends on x - z = 0.4 + 0.3 = 0.7, at the upper one on x + z =
    // 0.4 - 0.3 = 0.1. With z set to 0, x takes the whole amount.
    EXPECT_NEAR(x, 0.7f, 1e-6f);
    EXPECT_EQ(y, -BM_HALFPI);
    EXPECT_EQ(z, 0.0f);
    bmMatXYZRotation(m, 0.4f, BM_HALFPI, -0.3f);
    EXPECT_EQ(bmMatFactorXYZ(m, &x, &y, &z), 0);
    EXPECT_NEAR(x, 0.1f, 1e-6f);
    EXPECT_EQ(y, BM_HALFPI);
    EXPECT_EQ(z, 0.0f);
    // An element pushed past 1 by rounding is clamped, not handed to asin.
    m[2][0] = 1.0000001f;
    EXPECT_EQ(bmMatFactorXYZ(m, &x, &y, &z), 0);
    EXPECT_EQ(y, BM_HALFPI);
}

}   // namespace
