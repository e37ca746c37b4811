// Scalars, the shared random generator and angle helpers. Angles are radians.
#pragma once
#include <cstdint>

// The value truncated toward zero; saturated outside the int range as the
// console's conversion is, and INT_MIN for NaN.
int bmFloatToInt(float value);
float bmFAbs(float value);
float bmSqrt(float value);
// Halves the exponent about 1.0 and interpolates the mantissa: exact at even
// powers of two, a little high in between.
float bmSqrtApprox(float value);
float bmSin(float angle);
float bmCos(float angle);
float bmTan(float angle);
float bmATan(float value);
float bmSinApprox(float angle);
float bmCosApprox(float angle);
float bmATan2(float y, float x);
float bmATan2Approx(float y, float x);
float bmOffsetToAngle(float a, float b);
float bmPow(float base, float exponent);
float bmAToF(const char* text);

// The one random sequence of the program. Other modules may step the seed
// themselves; every run starts it at the same seed, so every run draws the
// same numbers.
constexpr uint32_t BMATHS_RAND_START = 1;
extern uint32_t bHoldRand;
int bmRand();
float bmRandf();         // 0..1, both ends included
float bmRandfSigned();   // -1..1, both ends included

float bmAngularLimit(float angle);
float bmFindShortestAngle(float a, float b);
float bmFindShortestAngleSigned(float from, float to);
float bmAngleSlerp(float from, float to, float t);
