// Vector arithmetic. Component-wise operations read each source component
// just before storing the same component, so dst may alias a source.
#include "bMaths/bMathsVector.h"

#include "bMaths/bMathsScalar.h"

// Provides arithmetic on bare float arrays: sums, scaling, blends, products, lengths and
// normalising. Most operations work on x, y and z and leave the destination's w as it was, so a w
// that matters has to be set separately, as bmVectorSet, bmVectorCopy and bmVectorZero do. The
// in-place overloads pass dst as a source to the fuller form, and the blends all run through
// bCombine. Lengths and distances build on the squared sums, and the normalising functions build
// on the lengths.
const TBVector bIdentityVector = {0.0f, 0.0f, 0.0f, 1.0f};
const TBVector bYAxisVector = {0.0f, 1.0f, 0.0f, 1.0f};
const TBVector bZAxisVector = {0.0f, 0.0f, 1.0f, 1.0f};
const TBVector bNegZAxisVector = {0.0f, 0.0f, -1.0f, 1.0f};

void bmVectorSet(TBVector dst, float x, float y, float z, float w)
{
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
    dst[3] = w;
}

void bmVectorCopy(TBVector dst, const TBVector a)
{
    for (int i = 0; i < 4; i++)
        dst[i] = a[i];
}

// w becomes 1, not 0, so the result is the origin as a position.
void bmVectorZero(TBVector dst) { bmVectorSet(dst, 0.0f, 0.0f, 0.0f, 1.0f); }

void bmVectorAdd(TBVector dst, const TBVector a, const TBVector b)
{
    for (int i = 0; i < 3; i++)
        dst[i] = a[i] + b[i];
}

void bmVectorAdd(TBVector dst, const TBVector a) { bmVectorAdd(dst, dst, a); }

void bmVectorSub(TBVector dst, const TBVector a, const TBVector b)
{
    for (int i = 0; i < 3; i++)
        dst[i] = a[i] - b[i];
}

void bmVectorSub(TBVector dst, const TBVector a) { bmVectorSub(dst, dst, a); }

void bmVectorNegate(TBVector dst, const TBVector a)
{
    for (int i = 0; i < 3; i++)
        dst[i] = -a[i];
}

void bmVectorNegate(TBVector dst) { bmVectorNegate(dst, dst); }

void bmVectorMul(TBVector dst, const TBVector a, const TBVector b)
{
    for (int i = 0; i < 3; i++)
        dst[i] = a[i] * b[i];
}

void bmVectorCMul(TBVector dst, const TBVector a, float s)
{
    for (int i = 0; i < 3; i++)
        dst[i] = a[i] * s;
}

void bmVectorCMul(TBVector dst, float s) { bmVectorCMul(dst, dst, s); }

void bmVectorCAdd(TBVector dst, const TBVector a, float s)
{
    for (int i = 0; i < 3; i++)
        dst[i] = a[i] + s;
}

void bmVectorCSub(TBVector dst, const TBVector a, float s)
{
    for (int i = 0; i < 3; i++)
        dst[i] = a[i] - s;
}

void bmVectorCDiv(TBVector dst, const TBVector a, float s)
{
    for (int i = 0; i < 3; i++)
        dst[i] = a[i] / s;
}

void bmVectorCMulAdd(TBVector dst, const TBVector a, float s, const TBVector b)
{
    // The factor applies to a alone; b is added unscaled.
    for (int i = 0; i < 3; i++)
        dst[i] = s * a[i] + b[i];
}

// Accumulates: dst gains s times a, which works because the fuller form reads dst[i] before
// storing it.
void bmVectorCMulAdd(TBVector dst, const TBVector a, float s) { bmVectorCMulAdd(dst, a, s, dst); }

// count decides whether w takes part: 3 leaves dst[3] untouched, 4 blends it like the others.
static void bCombine(TBVector dst, const TBVector a, float sa, const TBVector b, float sb, int count)
{
    for (int i = 0; i < count; i++)
        dst[i] = a[i] * sa + b[i] * sb;
}

void bmVectorCombine(TBVector dst, const TBVector a, float sa, const TBVector b, float sb)
{
    bCombine(dst, a, sa, b, sb, 3);
}

void bmVectorCombine(TBVector dst, float sa, const TBVector b, float sb) { bCombine(dst, dst, sa, b, sb, 3); }

void bmVectorCombine4(TBVector dst, const TBVector a, float sa, const TBVector b, float sb)
{
    bCombine(dst, a, sa, b, sb, 4);
}

// Weighting both ends, rather than adding t times the difference, returns b exactly at t = 1 for
// finite input. t is not clamped, so values outside 0 to 1 extrapolate.
void bmVectorLerp(TBVector dst, const TBVector a, const TBVector b, float t) { bCombine(dst, a, 1.0f - t, b, t, 3); }

float bmVectorDot(const TBVector a, const TBVector b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void bmVectorCross(TBVector dst, const TBVector a, const TBVector b)
{
    // Each result needs components that an earlier store would overwrite if dst were a or b, so
    // all three are computed first.
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

void bmVectorCrossX(TBVector dst, const TBVector a)
{
    // This is a crossed with +X, in that order: (0, 1, 0) gives (0, 0, -1). Both values are read
    // before dst is written, so dst may be a.
    const float y = a[2];
    const float z = -a[1];
    dst[0] = 0.0f;
    dst[1] = y;
    dst[2] = z;
}

void bmVectorCrossYNeg(TBVector dst, const TBVector a)
{
    // This is a crossed with -Y, the same as +Y crossed with a: (0, 0, 1) gives (1, 0, 0).
    const float x = a[2];
    const float z = -a[0];
    dst[0] = x;
    dst[1] = 0.0f;
    dst[2] = z;
}

float bmVectorSquaredLen(const TBVector a) { return bmVectorDot(a, a); }

float bmVectorLen(const TBVector a) { return bmSqrt(bmVectorSquaredLen(a)); }

float bmVectorSquaredDistance(const TBVector a, const TBVector b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}

float bmVectorDistance(const TBVector a, const TBVector b) { return bmSqrt(bmVectorSquaredDistance(a, b)); }

// The fast root is exact for a squared distance of 4 but turns 2 into 1.5, so it suits rough
// comparisons better than measurements.
float bmVectorDistanceApprox(const TBVector a, const TBVector b) { return bmSqrtApprox(bmVectorSquaredDistance(a, b)); }

float bmVectorNorm(TBVector dst, const TBVector a)
{
    const float length = bmVectorLen(a);
    // The test also catches vectors so short that their squares underflow to zero, and it keeps
    // the reciprocal below finite. A return of 0 tells the caller that there was no direction.
    // Otherwise (3, 0, 4) becomes (0.6, 0, 0.8) and 5 is returned.
    if (length < BM_NEARZERO) {
        dst[0] = dst[1] = dst[2] = 0.0f;
        return 0.0f;
    }
    bmVectorCMul(dst, a, 1.0f / length);
    return length;
}

float bmVectorNorm4(TBVector dst, const TBVector a)
{
    const float length = bmSqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2] + a[3] * a[3]);
    // Unlike the three-component version, the fallback is (0, 0, 0, 1) rather than zeros, while
    // the return value is still 0.
    if (length < BM_NEARZERO) {
        bmVectorCopy(dst, bIdentityVector);
        return 0.0f;
    }
    const float reciprocal = 1.0f / length;
    for (int i = 0; i < 4; i++)
        dst[i] = a[i] * reciprocal;
    return length;
}

void bmVectorScaleToLength(TBVector dst, const TBVector a, float length)
{
    const float current = bmVectorLen(a);
    // A vector without a direction cannot be stretched, so it is passed on as it is, whatever
    // length was asked for.
    if (current < BM_NEARZERO) {
        for (int i = 0; i < 3; i++)
            dst[i] = a[i];
        return;
    }
    // Scaling (0, 3, 4) to 10 uses the factor 2 and gives (0, 6, 8). A negative length reverses
    // the direction.
    bmVectorCMul(dst, a, length / current);
}

void bmVectorScaleToLength(TBVector dst, float length) { bmVectorScaleToLength(dst, dst, length); }

int bmVectorEqual(const TBVector a, const TBVector b)
{
    // The comparison is exact and includes w, so two equal points with different w count as
    // different, and so does anything holding NaN.
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

// w is ignored here, so the result of bmVectorZero counts as zero despite its w of 1.
int bmVectorIsZero(const TBVector a) { return a[0] == 0.0f && a[1] == 0.0f && a[2] == 0.0f; }

void bmVector2DZero(TBVector2D dst) { dst[0] = dst[1] = 0.0f; }

void bmVector2DCopy(TBVector2D dst, const TBVector2D a)
{
    dst[0] = a[0];
    dst[1] = a[1];
}
