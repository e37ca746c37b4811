// The effects' draws from the shared generator: a fraction from 0 to 1 of
// the 15-bit value, and an angle of a whole turn.
#pragma once
#include "bMaths/bMathsScalar.h"

// The next 15-bit value as a fraction, 0 to 1.
inline float EffectRand01() { return float(bmRand()) * 3.051851e-5f; }
// A random angle, 0 to a whole turn in radians.
inline float EffectRandomAngle() { return EffectRand01() * 6.2831855f; }
