/*
 * Checks the vector helpers on small hand-worked inputs, with particular care for what happens to
 * w and for calls whose destination is also a source. Vectors are often carried from one call to
 * the next, so the order of statements inside a test matters. ExpectFloats compares as many
 * components as its list holds, and a list of three leaves w unchecked.
 */
#include <gtest/gtest.h>

#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "bMathsTestSupport.h"

namespace {

TEST(bMathsVector, WIsKeptUnlessTheOperationSaysFour)
{
    TBVector v = {9, 9, 9, 7};
    // Zeroing and copying do write w, to 1 and to the source's value, though their names hold no
    // 4.
    bmVectorZero(v);
    ExpectFloats(v, {0, 0, 0, 1});
    const TBVector a = {1, 2, 3, 5};
    // The 7 is a marker: had w been added as well, it would be 10.
    TBVector d = {0, 0, 0, 7};
    bmVectorAdd(d, a, a);
    ExpectFloats(d, {2, 4, 6, 7});
    bmVectorCopy(d, a);
    ExpectFloats(d, {1, 2, 3, 5});
    TBVector c = {0, 0, 0, 7};
    bmVectorCombine4(c, a, 2.0f, bIdentityVector, 3.0f);
    // Here w is combined too: 5 * 2 + 1 * 3 = 13. The calls below must then leave that 13 alone.
    ExpectFloats(c, {2, 4, 6, 13});
    bmVectorCombine(c, 0.5f, a, 1.0f);   // c = c * 0.5 + a
    ExpectFloats(c, {2, 4, 6, 13});
    bmVectorCMulAdd(c, a, -2.0f);
    ExpectFloats(c, {0, 0, 0, 13});
    bmVectorLerp(c, a, bIdentityVector, 0.5f);
    ExpectFloats(c, {0.5f, 1, 1.5f, 13});
    bmVectorCDiv(c, a, 4.0f);
    ExpectFloats(c, {0.25f, 0.5f, 0.75f, 13});
}

TEST(bMathsVector, CrossProductsAliasingASource)
{
    TBVector a = {1, 2, 3, 1};
    const TBVector b = {4, 5, 6, 1};
    // The sources must be read in full before the result is stored. If x were written first as -3,
    // y would become 3 * 4 + 3 * 6 = 30 instead of 6.
    bmVectorCross(a, a, b);
    ExpectFloats(a, {2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4, 1});
    TBVector v = {1, 2, 3, 1};
    bmVectorCrossX(v, v);
    ExpectFloats(v, {0, 3, -2, 1});
    TBVector w = {1, 2, 3, 1};
    // Crosses with the negative Y axis, so z moves into x and x goes negated into z.
    bmVectorCrossYNeg(w, w);
    ExpectFloats(w, {3, 0, -1, 1});
}

TEST(bMathsVector, NormalisingNearZero)
{
    // The square of 1e-39 underflows to 0, so the length counts as zero and there is no division.
    const TBVector tiny = {1e-39f, 0, 0, 5};
    TBVector d = {7, 7, 7, 7};
    EXPECT_EQ(bmVectorNorm(d, tiny), 0.0f);
    ExpectFloats(d, {0, 0, 0, 7});
    const TBVector tiny4 = {0, 0, 0, 1e-39f};
    EXPECT_EQ(bmVectorNorm4(d, tiny4), 0.0f);
    // The four-component form falls back to w = 1, where the three-component form above kept the
    // old w.
    ExpectFloats(d, {0, 0, 0, 1});

    const TBVector a = {3, 0, 4, 9};
    EXPECT_EQ(bmVectorNorm(d, a), 5.0f);
    // The expected values multiply by the reciprocal, as a plain 3 / 5 may round differently. The
    // w of 1 is left from the previous call; the source's 9 is not taken.
    ExpectFloats(d, {3.0f * (1.0f / 5.0f), 0, 4.0f * (1.0f / 5.0f), 1});
    const TBVector b = {0, 3, 0, 4};
    EXPECT_EQ(bmVectorNorm4(d, b), 5.0f);
    ExpectFloats(d, {0, 3.0f * (1.0f / 5.0f), 0, 4.0f * (1.0f / 5.0f)});
}

TEST(bMathsVector, ScaleToLength)
{
    TBVector zero = {0, 0, 0, 1};
    bmVectorScaleToLength(zero, 3.0f);
    // A zero vector has no direction to scale and stays zero.
    ExpectFloats(zero, {0, 0, 0, 1});
    TBVector v = {3, 0, 4, 1};
    bmVectorScaleToLength(v, 10.0f);
    ExpectFloats(v, {6, 0, 8, 1});
}

TEST(bMathsVector, DistancesAndTests)
{
    const TBVector a = {1, 2, 3, 1}, b = {4, 6, 3, 0};
    // 9 + 16 = 25; the differing w would have made it 26.
    EXPECT_EQ(bmVectorSquaredDistance(a, b), 25.0f);
    EXPECT_EQ(bmVectorDistance(a, b), 5.0f);
    EXPECT_EQ(bmVectorDistanceApprox(a, b), bmSqrtApprox(25.0f));
    EXPECT_EQ(bmVectorDot(a, b), 4.0f + 12.0f + 9.0f);
    const TBVector a0 = {1, 2, 3, 0};
    EXPECT_EQ(bmVectorEqual(a, a), 1);
    EXPECT_EQ(bmVectorEqual(a, a0), 0);   // w is compared
    const TBVector zeroXYZ = {0, 0, 0, 5};
    EXPECT_EQ(bmVectorIsZero(zeroXYZ), 1);
    EXPECT_EQ(bmVectorIsZero(a), 0);
}

// Quarter turns about each axis, as dst/src and in place.
TEST(bMathsVector, RotationSenses)
{
    struct Case {
        void (*turn)(TBVector, const TBVector, float);
        TBVector in, out;
    };
    // About X and Y a positive quarter turn takes Y to Z and Z to X, but about Z it takes X to -Y,
    // the opposite sense to the cyclic order.
    const Case cases[] = {
        {bmVectorRotateZ, {1, 0, 0, 1}, {0, -1, 0, 1}},
        {bmVectorRotateY, {0, 0, 1, 1}, {1, 0, 0, 1}},
        {bmVectorRotateX, {0, 1, 0, 1}, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        TBVector v = {c.in[0], c.in[1], c.in[2], 9};
        c.turn(v, v, BM_HALFPI);
        ExpectFloats(v, {c.out[0], c.out[1], c.out[2], 9}, 1e-6f);
    }
    TBVector v = {1, 0, 0, 1};
    bmVectorRotateZ(v, BM_HALFPI);
    ExpectFloats(v, {0, -1, 0}, 1e-6f);
}

// The comparisons are exact, so a combined turn must round just as the single turns do in
// sequence. The order matters because turns about different axes do not commute.
TEST(bMathsVector, MultiAxisTurnsChainInNameOrder)
{
    const TBVector src = {0.3f, -0.7f, 1.1f, 1};
    const float ax = 0.4f, ay = -1.2f, az = 2.0f;
    TBVector expected, actual;
    bmVectorRotateX(expected, src, ax);
    bmVectorRotateY(expected, ay);
    bmVectorRotateZ(expected, az);
    bmVectorRotateXYZ(actual, src, ax, ay, az);
    ExpectFloats(actual, {expected[0], expected[1], expected[2]});

    bmVectorRotateY(expected, src, ay);
    bmVectorRotateZ(expected, az);
    bmVectorRotateYZ(actual, src, ay, az);
    ExpectFloats(actual, {expected[0], expected[1], expected[2]});

    bmVectorRotateZ(expected, src, az);
    bmVectorRotateX(expected, ax);
    bmVectorRotateZX(actual, src, az, ax);
    ExpectFloats(actual, {expected[0], expected[1], expected[2]});

    bmVectorRotateX(expected, src, ax);
    bmVectorRotateY(expected, ay);
    // The copy gives actual a defined w, so this last comparison can include it; the earlier ones
    // stop at z.
    bmVectorCopy(actual, src);
    bmVectorRotateXY(actual, ax, ay);
    ExpectFloats(actual, {expected[0], expected[1], expected[2], 1});
}

}   // namespace
