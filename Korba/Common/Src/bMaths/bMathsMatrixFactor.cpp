// Taking matrices apart: translation, scale and rotation, and Euler angles.
#include <cmath>

#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"

// Divides the row by its length unless that is near zero; returns the length.
static float bUnitRow(TBVector row)
{
    const float length = bmVectorLen(row);
    if (length >= BM_NEARZERO)
        for (int j = 0; j < 3; j++)
            row[j] /= length;
    return length;
}

// Removes from row its component along the unit row along.
static void bRemoveAlong(TBVector row, const TBVector along)
{
    const float dot = bmVectorDot(along, row);
    for (int j = 0; j < 3; j++)
        row[j] -= dot * along[j];
}

// Takes the matrix apart by Gram-Schmidt on its three orientation rows: r0 keeps its direction, r1
// loses its part along r0, and r2 loses its parts along both. Each scale is the length left after
// that removal, so shear goes into neither s nor q. Rows (2, 0, 0) and (1, 3, 0) give scales 2 and
// 3, the 1 being dropped.
void bmMatDecompose(const TBMatrix m, TBVector t, TBVector s, TBQuaternion q)
{
    TBVector r0 = {m[0][0], m[0][1], m[0][2], 0}, r1 = {m[1][0], m[1][1], m[1][2], 0},
             r2 = {m[2][0], m[2][1], m[2][2], 0};
    bmVectorSet(t, m[3][0], m[3][1], m[3][2], 1.0f);
    s[0] = bUnitRow(r0);
    // r0 must already be unit length here, because bRemoveAlong subtracts dot * along without
    // dividing by a squared length.
    bRemoveAlong(r1, r0);
    s[1] = bUnitRow(r1);
    bRemoveAlong(r2, r0);
    bRemoveAlong(r2, r1);
    s[2] = bUnitRow(r2);
    TBVector normal;
    bmVectorCross(normal, r1, r2);
    if (bmVectorDot(r0, normal) < 0.0f) {   // mirrored: turn it into a proper rotation
        // Negating three rows flips the sign of the determinant, and negating s as well keeps
        // every product of scale and row unchanged. Scaling by (1, 1, -1) comes out as s = (-1,
        // -1, -1) with rows (-1, 0, 0), (0, -1, 0), (0, 0, 1).
        bmVectorNegate(r0);
        bmVectorNegate(r1);
        bmVectorNegate(r2);
        bmVectorNegate(s);
    }
    s[3] = 1.0f;
    const TBMatrix rotation = {
        {r0[0], r0[1], r0[2], 0}, {r1[0], r1[1], r1[2], 0}, {r2[0], r2[1], r2[2], 0}, {0, 0, 0, 1}};
    bmMatrixToQuat(q, rotation);
}

// The middle angle of an order: the arcsine of one element, clamped.
static float bMiddleAngle(float element)
{
    // Rounding can push a sine slightly past 1, where asinf would return NaN.
    if (element > 1.0f)
        return BM_HALFPI;
    if (element < -1.0f)
        return -BM_HALFPI;
    return asinf(element);
}

// 1 unless the middle angle lies within 0.0005 rad of a pole.
static int bAwayFromPole(float middle) { return middle > -1.5702964f && middle < 1.5702964f; }

static int bStoreAngles(float* x, float* y, float* z, float ax, float ay, float az, int result)
{
    if (x)
        *x = ax;
    if (y)
        *y = ay;
    if (z)
        *z = az;
    return result;
}

int bmMatFactorXYZ(const TBMatrix m, float* x, float* y, float* z)
{
    const float ay = bMiddleAngle(m[2][0]);
    // Both atan2f pairs carry the cosine of the middle angle as a common factor, which is positive
    // away from the poles and so cancels.
    if (bAwayFromPole(ay))
        return bStoreAngles(x, y, z, atan2f(-m[2][1], m[2][2]), ay, atan2f(-m[1][0], m[0][0]), 1);
    // At a pole those pairs shrink toward zero and x and z turn about the same line. z is fixed at
    // 0 and x takes the whole turn, its sign depending on which pole it is.
    const float ax = atan2f(m[0][1], m[1][1]);
    return bStoreAngles(x, y, z, ay < 0.0f ? -ax : ax, ay, 0.0f, 0);
}

int bmMatFactorYXZ(const TBMatrix m, float* x, float* y, float* z)
{
    const float ax = bMiddleAngle(-m[2][1]);
    if (bAwayFromPole(ax))
        return bStoreAngles(x, y, z, ax, atan2f(m[2][0], m[2][2]), atan2f(m[0][1], m[1][1]), 1);
    // Here z is the angle given up, and y carries the combined turn.
    const float ay = atan2f(-m[1][0], m[0][0]);
    return bStoreAngles(x, y, z, ax, ax < 0.0f ? ay : -ay, 0.0f, 0);
}

int bmMatFactorYZX(const TBMatrix m, float* x, float* y, float* z)
{
    const float az = bMiddleAngle(m[0][1]);
    if (bAwayFromPole(az))
        return bStoreAngles(x, y, z, atan2f(-m[2][1], m[1][1]), atan2f(-m[0][2], m[0][0]), az, 1);
    // x is given up at this order's poles, and y carries the turn.
    const float ay = atan2f(m[1][2], m[2][2]);
    return bStoreAngles(x, y, z, 0.0f, az < 0.0f ? -ay : ay, az, 0);
}

int bmMatFactorZXY(const TBMatrix m, float* x, float* y, float* z)
{
    const float ax = bMiddleAngle(m[1][2]);
    if (bAwayFromPole(ax))
        return bStoreAngles(x, y, z, ax, atan2f(-m[0][2], m[2][2]), atan2f(-m[1][0], m[1][1]), 1);
    // y is given up at this order's poles, and z carries the turn.
    const float az = atan2f(m[2][0], m[0][0]);
    return bStoreAngles(x, y, z, ax, 0.0f, ax < 0.0f ? -az : az, 0);
}
