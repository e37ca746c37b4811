// Lerps, random draws and the overshoot curve.
#include <cmath>

#include "Framework/Player/DebugMessage.h"
#include "Framework/Util/UtilMaths.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsTypes.h"
#include "frRuntime/frSchemaFields.h"

float FloatLerp(float a, float b, float t) { return (1.0f - t) * a + t * b; }

int IntLerp(int a, int b, float t) { return int(fFloatToInt64((1.0f - t) * float(a) + t * float(b))); }

float GenerateRandomNumber(float a, float b) { return b + (a - b) * bmRandf(); }

float BiasedRandom(float bias)
{
    const float u = bmRandf();
    // The added term is zero at u = 0, 0.5 and 1, so the ends and the middle stay put. With bias
    // 1, 0.25 becomes 0.297 and 0.75 becomes 0.703.
    return u + bias * u * (u - 0.5f) * (u - 1.0f);
}

float UtilGetSmoothedOvershoot(float t, float peak)
{
    if (peak < 1.0f || peak > 2.0f)
        FatalError("UtilGetSmoothedOvershoot used with invalid value");
    // Peaks of 1 to 2 keep the argument within 0 to 1. This k makes the sine at t = 1 equal 2 /
    // peak - 1, so the curve ends on exactly 1.
    const float k = std::asin(2.0f / peak - 1.0f);
    return peak * (1.0f + std::sin(t * (3.0f * BM_PI / 2.0f - k) - BM_HALFPI)) / 2.0f;
}
