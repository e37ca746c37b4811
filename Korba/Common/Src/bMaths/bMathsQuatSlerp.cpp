// Interpolation between orientations: exact, approximate and at a fixed
// angular speed, and the shorter-arc dot product. The destination may be a or b.
#include <algorithm>
#include <cmath>

#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"

static float bDot4(const float a[4], const float b[4]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

// 1 when b lies on a's side of the sphere of orientations, else -1: the sign
// that puts b on the shorter arc from a.
static float bNearSign(const TBQuaternion a, const TBQuaternion b)
{
    float sum = 0.0f, difference = 0.0f;
    for (int i = 0; i < 4; i++) {
        sum += (a[i] + b[i]) * (a[i] + b[i]);
        difference += (a[i] - b[i]) * (a[i] - b[i]);
    }
    return sum > difference ? 1.0f : -1.0f;
}

static void bNearSide(TBQuaternion out, const TBQuaternion a, const TBQuaternion b)
{
    const float sign = bNearSign(a, b);
    for (int i = 0; i < 4; i++)
        out[i] = b[i] * sign;
}

float bmQuatDot(const TBQuaternion a, const TBQuaternion b) { return bDot4(a, b) * bNearSign(a, b); }

static void bBlend(TBQuaternion dst, const TBQuaternion a, float ka, const TBQuaternion b, float kb)
{
    for (int i = 0; i < 4; i++)
        dst[i] = ka * a[i] + kb * b[i];
}

void bmQuatSlerp(TBQuaternion dst, const TBQuaternion a, const TBQuaternion b, float t)
{
    TBQuaternion from, to;
    bmQuatCopy(from, a);
    bNearSide(to, a, b);
    const float k = bDot4(from, to);
    float ka = 1.0f - t, kb = t;
    if (1.0f - k > 1e-5f) {
        const float theta = acosf(k);
        const float s = sinf(theta);
        ka = sinf((1.0f - t) * theta) / s;
        kb = sinf(t * theta) / s;
    }
    bBlend(dst, from, ka, to, kb);
}

// q scaled to unit length with the fast root; identity for a zero quaternion.
static void bFastUnit(TBQuaternion q)
{
    const float squared = bDot4(q, q);
    if (!(squared > 0.0f)) {
        bmQuatCopy(q, bIdentityQuaternion);
        return;
    }
    const float r = 1.0f / bmSqrtApprox(squared);
    for (int i = 0; i < 4; i++)
        q[i] *= r;
}

static void bMidpoint(TBQuaternion out, const TBQuaternion p, const TBQuaternion q)
{
    for (int i = 0; i < 4; i++)
        out[i] = p[i] + q[i];
    bFastUnit(out);
}

void bmQuatSlerpApprox(TBQuaternion dst, const TBQuaternion a, const TBQuaternion b, float t)
{
    TBQuaternion low, high, mid;
    bmQuatCopy(low, a);
    bNearSide(high, a, b);
    float lo = 0.0f, hi = 1.0f;
    // Three halvings narrow [0, 1] to an eighth that contains t.
    for (int step = 0; step < 3; step++) {
        const float middle = (lo + hi) * 0.5f;
        bMidpoint(mid, low, high);
        if (t > middle) {
            bmQuatCopy(low, mid);
            lo = middle;
        } else {
            bmQuatCopy(high, mid);
            hi = middle;
        }
    }
    const float f = (t - lo) * 8.0f;
    bBlend(dst, low, 1.0f - f, high, f);
    bFastUnit(dst);
}

float bmQuatSlerpAtFixedSpeed(TBQuaternion dst, const TBQuaternion a, const TBQuaternion b, float maxAngle)
{
    const float k = std::clamp(bmQuatDot(a, b), -1.0f, 1.0f);
    const float angle = fabsf(2.0f * acosf(k));
    if (angle > maxAngle)
        bmQuatSlerp(dst, a, b, maxAngle / angle);
    else
        bmQuatCopy(dst, b);
    return angle;
}
