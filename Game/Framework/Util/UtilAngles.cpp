// Angle wraps and headings.
#include <cmath>

#include "Framework/Util/UtilMaths.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsTypes.h"
#include "bMaths/bMathsVector.h"

float Aabs(float a)
{
    // Whole turns come off in one step, however large the angle: 4.0 gives trunc(7.14 / 6.28) = 1
    // turn, so 4.0 becomes -2.283.
    if (a > BM_PI)
        return a - std::trunc((a + BM_PI) / BM_TWOPI) * BM_TWOPI;
    if (a < -BM_PI)
        return a - std::trunc((a - BM_PI) / BM_TWOPI) * BM_TWOPI;
    return a;
}

float utilFindShortestAngleSigned(float a, float b)
{
    const float d = a - b;
    // One turn is enough, as two wrapped inputs differ by less than two turns: 3 and -3 differ by
    // 6, which becomes -0.283.
    if (d > -BM_PI && d <= BM_PI)
        return d;
    return d > BM_PI ? d - BM_TWOPI : d + BM_TWOPI;
}

float utilGetAngleAroundYFromVector(float* v) { return Aabs(std::atan2(-v[0], v[2])); }

float QuatYAngle(const float* q)
{
    // For a pure turn by h about y, y = sin(h/2) and w = cos(h/2), so the arguments reduce to sin
    // h and cos h.
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    return std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (x * x + y * y));
}

float GetAngleAroundYFromQuat(float* q) { return QuatYAngle(q); }

float AngleBetweenQuats(const float* a, const float* b)
{
    const float d = bmQuatDot(a, b);
    // Rounding may carry the dot product of one orientation with itself past 1.
    return d > 1.0f ? 0.0f : 2.0f * std::acos(d);
}

float UtilGetOrientationPointToPoint(float* q, const float* from, const float* to, int flat)
{
    TBVector d;
    bmVectorSub(d, to, from);
    if (flat)
        d[1] = 0.0f;
    d[3] = 1.0f;
    bmVectorNorm(d, d);
    bmDirectionToQuat(q, d, 0.0f);
    // Heading 0 is along -z here, whereas utilGetAngleAroundYFromVector gives 0 for +z.
    return Aabs(std::atan2(d[0], -d[2]));
}
