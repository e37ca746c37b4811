// Euler angles to and from quaternions. The angles are always given as x, y,
// z; the order in the name says which turn a row vector meets last.
#include <cmath>
#include <initializer_list>

#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"

// The product of the three axis quaternions in any order has the same eight
// half-angle terms; only the signs between them depend on the order.
static void bEulerToQuat(TBQuaternion q, float x, float y, float z, const float sign[4])
{
    const float cx = cosf(x * 0.5f), sx = sinf(x * 0.5f);
    const float cy = cosf(y * 0.5f), sy = sinf(y * 0.5f);
    const float cz = cosf(z * 0.5f), sz = sinf(z * 0.5f);
    q[0] = sx * cy * cz + sign[0] * (cx * sy * sz);
    q[1] = cx * sy * cz + sign[1] * (sx * cy * sz);
    q[2] = cx * cy * sz + sign[2] * (sx * sy * cz);
    q[3] = cx * cy * cz + sign[3] * (sx * sy * sz);
}

void bmEulerToQuatXYZ(TBQuaternion q, float x, float y, float z)
{
    static const float sign[4] = {-1, 1, -1, 1};
    bEulerToQuat(q, x, y, z, sign);
}

void bmEulerToQuatXZY(TBQuaternion q, float x, float y, float z)
{
    static const float sign[4] = {1, 1, -1, -1};
    bEulerToQuat(q, x, y, z, sign);
}

void bmEulerToQuatYXZ(TBQuaternion q, float x, float y, float z)
{
    static const float sign[4] = {-1, 1, 1, -1};
    bEulerToQuat(q, x, y, z, sign);
}

void bmEulerToQuatYZX(TBQuaternion q, float x, float y, float z)
{
    static const float sign[4] = {-1, -1, 1, 1};
    bEulerToQuat(q, x, y, z, sign);
}

void bmEulerToQuatZXY(TBQuaternion q, float x, float y, float z)
{
    static const float sign[4] = {1, -1, -1, 1};
    bEulerToQuat(q, x, y, z, sign);
}

void bmEulerToQuatZYX(TBQuaternion q, float x, float y, float z)
{
    static const float sign[4] = {1, -1, 1, -1};
    bEulerToQuat(q, x, y, z, sign);
}

// The matrix of q turns the other way from the builders, so the angles of its
// factorisation come out negated.
static int bQuatToEuler(const TBQuaternion q, float* x, float* y, float* z,
                        int (*factor)(const TBMatrix, float*, float*, float*))
{
    TBMatrix m;
    bmQuatToMatrix(m, q);
    const int result = factor(m, x, y, z);
    for (float* angle : {x, y, z})
        if (angle)
            *angle = -*angle;
    return result;
}

int bmQuatToEulerXYZ(const TBQuaternion q, float* x, float* y, float* z)
{
    return bQuatToEuler(q, x, y, z, bmMatFactorXYZ);
}

int bmQuatToEulerYXZ(const TBQuaternion q, float* x, float* y, float* z)
{
    return bQuatToEuler(q, x, y, z, bmMatFactorYXZ);
}

int bmQuatToEulerYZX(const TBQuaternion q, float* x, float* y, float* z)
{
    return bQuatToEuler(q, x, y, z, bmMatFactorYZX);
}
