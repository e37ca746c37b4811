/*
 * Pins the scalar maths helpers to known results: the random generator, the rough square root,
 * float conversions and angle wrapping. Most comparisons are exact, so even a change in rounding
 * order fails here. The random tests share one global seed, which their fixture saves and restores
 * around the body, while the other tests touch no shared state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsTypes.h"

namespace {

// Runs a test body with the shared seed set, then puts it back.
class bMathsRandom : public ::testing::Test {
protected:
    // Only saves the seed; a test must assign bHoldRand itself before it draws.
    void SetUp() override { saved = bHoldRand; }
    void TearDown() override { bHoldRand = saved; }
    uint32_t saved = 0;
};

TEST_F(bMathsRandom, SequenceFromTheStartValue)
{
    bHoldRand = 1;
    for (int expected : {41, 18467, 6334, 26500, 19169})
        EXPECT_EQ(bmRand(), expected);
}

// The seed advances modulo 2^32 and the result is its bits 16 to 30. From 0xFFFFFFFF the next seed
// is 2531011 - 214013 = 2316998, which gives 35.
TEST_F(bMathsRandom, StepIsTheSharedLinearCongruence)
{
    bHoldRand = 0xFFFFFFFFu;
    const uint32_t next = 0xFFFFFFFFu * 214013u + 2531011u;
    EXPECT_EQ(bmRand(), static_cast<int>((next >> 16) & 0x7FFF));
    EXPECT_EQ(bHoldRand, next);
}

// Finds a seed whose next result is the wanted value.
uint32_t SeedGiving(int wanted)
{
    for (uint32_t seed = 0;; seed++) {
        bHoldRand = seed;
        if (bmRand() == wanted)
            return seed;
    }
}

TEST_F(bMathsRandom, FloatFormsReachBothEnds)
{
    const uint32_t top = SeedGiving(32767), bottom = SeedGiving(0);
    bHoldRand = top;
    EXPECT_EQ(bmRandf(), 1.0f);
    bHoldRand = top;
    EXPECT_EQ(bmRandfSigned(), 1.0f);
    bHoldRand = bottom;
    EXPECT_EQ(bmRandf(), 0.0f);
    bHoldRand = bottom;
    EXPECT_EQ(bmRandfSigned(), -1.0f);
}

// Even powers of two come out exact. With an odd exponent the spare half spills into the mantissa,
// so 2 gives 1.5 instead of 1.414 and 8 gives 3 instead of 2.83.
TEST(bMathsScalar, SqrtApproxHalvesTheExponent)
{
    struct Case {
        float in, out;
    };
    for (Case c :
         {Case{4.0f, 2.0f}, {16.0f, 4.0f}, {1.0f, 1.0f}, {0.25f, 0.5f}, {2.0f, 1.5f}, {8.0f, 3.0f}, {0.5f, 0.75f}})
        EXPECT_EQ(bmSqrtApprox(c.in), c.out) << c.in;
}

TEST(bMathsScalar, Conversions)
{
    EXPECT_EQ(bmFloatToInt(-1.7f), -1);
    EXPECT_EQ(bmFloatToInt(1.7f), 1);
    EXPECT_EQ(bmFloatToInt(-2147483648.0f), INT32_MIN);
    // Beyond the range the conversion saturates as the console's does.
    const float infinity = std::numeric_limits<float>::infinity();
    for (float big : {2147483648.0f, 3e9f, 1e30f, infinity})
        EXPECT_EQ(bmFloatToInt(big), INT32_MAX) << big;
    // -2147483904 is the next float below -2^31, since floats there are 256 apart. NaN joins the
    // negative side.
    for (float small : {-2147483904.0f, -3e9f, -1e30f, -infinity, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(bmFloatToInt(small), INT32_MIN) << small;
    EXPECT_EQ(bmFloatToInt(2147483520.0f), 2147483520);   // the largest float below 2^31
    EXPECT_EQ(bmFAbs(-0.5f), 0.5f);
    EXPECT_EQ(bmFAbs(0.5f), 0.5f);
    EXPECT_TRUE(std::signbit(bmFAbs(std::numeric_limits<float>::quiet_NaN())));   // not >= 0: negated
    EXPECT_EQ(bmAToF("2.5"), 2.5f);
    EXPECT_EQ(bmOffsetToAngle(1.0f, 0.0f), BM_HALFPI);
}

// Both ends, pi and -pi, are left as they are. For 20 three turns come off at once, leaving about
// 1.15; taking them off one by one could round differently and fail the exact comparison.
TEST(bMathsScalar, AngularLimitWrapsInOneStep)
{
    struct Case {
        float in, out;
    };
    for (Case c : {Case{BM_PI, BM_PI},
                   {-BM_PI, -BM_PI},
                   {0.5f, 0.5f},
                   {4.0f, 4.0f - BM_TWOPI},
                   {-4.0f, -4.0f + BM_TWOPI},
                   {20.0f, 20.0f - 3.0f * BM_TWOPI},
                   {-20.0f, -20.0f + 3.0f * BM_TWOPI}})
        EXPECT_EQ(bmAngularLimit(c.in), c.out) << c.in;
    EXPECT_FLOAT_EQ(bmAngularLimit(4.0f), -2.2831855f);
    EXPECT_FLOAT_EQ(bmAngularLimit(-4.0f), 2.2831855f);
}

TEST(bMathsScalar, ShortestAngles)
{
    EXPECT_EQ(bmFindShortestAngleSigned(0.0f, BM_PI), BM_PI);
    EXPECT_EQ(bmFindShortestAngleSigned(0.0f, -BM_PI), BM_PI);   // -pi is outside the half-open range
    // The raw difference of -6 is beyond -pi, so a full turn is added: about 0.283, the short way
    // across pi.
    EXPECT_EQ(bmFindShortestAngleSigned(3.0f, -3.0f), -6.0f + BM_TWOPI);
    EXPECT_EQ(bmFindShortestAngleSigned(-3.0f, 3.0f), 6.0f - BM_TWOPI);
    EXPECT_EQ(bmFindShortestAngleSigned(0.5f, 1.0f), 0.5f);
    EXPECT_EQ(bmFindShortestAngle(1.0f, 0.5f), 0.5f);
    EXPECT_EQ(bmFindShortestAngle(0.5f, 1.0f), 0.5f);
    EXPECT_EQ(bmFindShortestAngle(3.0f, -3.0f), BM_TWOPI - 6.0f);
    EXPECT_EQ(bmFindShortestAngle(-3.0f, 3.0f), -6.0f + BM_TWOPI);
}

TEST(bMathsScalar, AngleSlerpTakesTheShortTurnAndKeepsTheSign)
{
    EXPECT_EQ(bmAngleSlerp(3.0f, -3.0f, 0.0f), 3.0f);
    // The end is about 3.283, not -3: the result is not wrapped back into the range from -pi to
    // pi.
    EXPECT_FLOAT_EQ(bmAngleSlerp(3.0f, -3.0f, 1.0f), 3.0f + (BM_TWOPI - 6.0f));
    EXPECT_FLOAT_EQ(bmAngleSlerp(0.0f, 1.0f, 0.5f), 0.5f);
    // from + d t beyond two pi is reduced by fmodf, keeping its sign.
    EXPECT_FLOAT_EQ(bmAngleSlerp(6.0f, 7.0f, 1.0f), fmodf(7.0f, BM_TWOPI));
    EXPECT_FLOAT_EQ(bmAngleSlerp(-6.0f, -7.0f, 1.0f), fmodf(-7.0f, BM_TWOPI));
}

}   // namespace
