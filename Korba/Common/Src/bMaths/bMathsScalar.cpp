// Scalars, the shared random generator and angle helpers.
#include "bMaths/bMathsScalar.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "bMaths/bMathsTypes.h"

// Wraps the C library's float functions and adds a saturating integer conversion, a fast square
// root on the bit pattern, a random generator and helpers that bring angles within half a turn of
// zero. bmRand steps the shared bHoldRand, and both float variants draw through it, so a call to
// any of the three advances the same sequence.
uint32_t bHoldRand = BMATHS_RAND_START;

int bmFloatToInt(float value)
{
    // The limit is 2 to the 31st, since INT32_MAX itself has no exact float.
    if (value >= 2147483648.0f)
        return INT32_MAX;
    // NaN fails the comparison and so lands here too.
    if (!(value > -2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(static_cast<int64_t>(value));
}

float bmFAbs(float value) { return value >= 0.0f ? value : -value; }

float bmSqrt(float value) { return sqrtf(value); }

float bmSqrtApprox(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The shift is arithmetic: values below 1.0 keep their negative offset.
    const int32_t offset = static_cast<int32_t>(bits - 0x3F800000u) >> 1;
    // For 4.0 the offset 0x01000000 halves to 0x00800000, giving exactly 2.0; 2.0 gives 1.5
    // instead of 1.4142. Zero yields a tiny positive number, not zero.
    bits = static_cast<uint32_t>(offset) + 0x3F800000u;
    float result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

float bmSin(float angle) { return sinf(angle); }
float bmCos(float angle) { return cosf(angle); }
float bmTan(float angle) { return tanf(angle); }
float bmATan(float value) { return atanf(value); }
float bmSinApprox(float angle) { return sinf(angle); }
float bmCosApprox(float angle) { return cosf(angle); }
float bmATan2(float y, float x) { return atan2f(y, x); }
float bmATan2Approx(float y, float x) { return atan2f(y, x); }
float bmOffsetToAngle(float a, float b) { return bmATan2(a, b); }
float bmPow(float base, float exponent) { return powf(base, exponent); }
float bmAToF(const char* text) { return static_cast<float>(atof(text)); }

int bmRand()
{
    // Unsigned arithmetic wraps by definition. Seed 1 becomes 2745024, whose upper bits give 41;
    // results run from 0 to 32767.
    bHoldRand = bHoldRand * 214013u + 2531011u;
    return static_cast<int>((bHoldRand >> 16) & 0x7FFF);
}

float bmRandf() { return static_cast<float>(bmRand()) * 3.0518509e-5f; }

float bmRandfSigned() { return static_cast<float>(bmRand()) * 6.1037019e-5f - 1.0f; }

float bmAngularLimit(float angle)
{
    // One step: the number of whole turns is truncated toward zero.
    if (angle > BM_PI)
        return angle - truncf((angle + BM_PI) / BM_TWOPI) * BM_TWOPI;
    if (angle < -BM_PI)
        return angle - truncf((angle - BM_PI) / BM_TWOPI) * BM_TWOPI;
    return angle;
}

float bmFindShortestAngle(float a, float b)
{
    // Only one whole turn is corrected, so the inputs should lie within two turns of each other.
    // For 3 and -3 the result is 6.2832 - 6 = 0.2832.
    const float difference = a - b;
    if (bmFAbs(difference) <= BM_PI)
        return bmFAbs(difference);
    return a > b ? BM_TWOPI - difference : difference + BM_TWOPI;
}

float bmFindShortestAngleSigned(float from, float to)
{
    const float difference = to - from;
    // The lower bound is excluded, so a difference of exactly minus pi comes back as plus pi.
    if (difference > -BM_PI && difference <= BM_PI)
        return difference;
    return difference > BM_PI ? difference - BM_TWOPI : difference + BM_TWOPI;
}

float bmAngleSlerp(float from, float to, float t)
{
    // fmodf keeps the sign of its first argument, so the result lies between minus and plus two pi
    // and may exceed pi.
    return fmodf(from + bmFindShortestAngleSigned(from, to) * t, BM_TWOPI);
}
