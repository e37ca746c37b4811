// Matrix builders and planes.
#include <cmath>
#include <cstring>

#include "Framework/Util/UtilMaths.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"

void bmMatXYZRotationApprox(float (*m)[4], float x, float y, float z)
{
    const float cx = std::cos(x), sx = std::sin(x);
    const float cy = std::cos(y), sy = std::sin(y);
    const float cz = std::cos(z), sz = std::sin(z);
    // The product of the three turns is written out in full. A turn about z alone leaves the first
    // row as (cos z, sin z, 0).
    const float rows[4][4] = {
        {cy * cz, sx * sy * cz + cx * sz, -cx * sy * cz + sx * sz, 0.0f},
        {-cy * sz, -sx * sy * sz + cx * cz, cx * sy * sz + sx * cz, 0.0f},
        {sy, -sx * cy, cx * cy, 0.0f},
        {0.0f, 0.0f, 0.0f, 1.0f},
    };
    std::memcpy(m, rows, sizeof rows);
}

int MatLookAt(float (*m)[4], const float* forward, const float* up, int negate)
{
    // A copy is negated, so the caller's forward vector stays as it was.
    TBVector f = {forward[0], forward[1], forward[2], 0.0f};
    if (negate)
        bmVectorCMul(f, -1.0f);
    TBVector side;
    // The two vectors must not be parallel, or the side vector has no length. They must also be
    // perpendicular for a pure rotation; this overload does not check it, the one with a mode can
    // arrange it.
    bmVectorCross(side, up, f);
    bmVectorNorm(m[0], side);
    bmVectorNorm(m[1], up);
    bmVectorNorm(m[2], f);
    for (int row = 0; row < 3; row++)
        m[row][3] = 0.0f;
    m[3][0] = m[3][1] = m[3][2] = 0.0f;
    m[3][3] = 1.0f;
    return 1;
}

int MatLookAt(float (*m)[4], const float* forward, const float* up, int negate, FP_EMatLookAtCalc mode)
{
    TBVector fixed, across;
    switch (mode) {
    case MATLOOKAT_AS_GIVEN:
        return MatLookAt(m, forward, up, negate);
    case MATLOOKAT_FIX_UP:
        bmVectorCross(across, forward, up);
        // The double cross product is the part of up perpendicular to forward, times forward's
        // squared length: forward (0, 0, 1) and up (0, 1, 1) give (0, 1, 0). Parallel vectors give
        // zero, and the return comes before the matrix is written.
        bmVectorCross(fixed, across, forward);
        if (bmVectorNorm(fixed, fixed) == 0.0f)
            return 0;
        return MatLookAt(m, forward, fixed, negate);
    case MATLOOKAT_FIX_FORWARD:
        bmVectorCross(across, up, forward);
        // The same with the roles swapped: up is kept and forward loses its part along up.
        bmVectorCross(fixed, across, up);
        if (bmVectorNorm(fixed, fixed) == 0.0f)
            return 0;
        return MatLookAt(m, fixed, up, negate);
    }
    return 0;
}

int MatLookAtFromTo(float (*m)[4], const float* from, const float* to, const float* up, FP_EMatLookAtCalc mode)
{
    TBVector d;
    bmVectorSub(d, to, from);
    if (bmVectorNorm(d, d) == 0.0f)
        return 0;
    return MatLookAt(m, d, up, 0, mode);
}

void AngularVelocityToQuat(float* q, const float* omega, float t)
{
    const float speed = bmVectorLen(omega);
    // A body at rest has no axis, and the division by speed below would fail.
    if (speed == 0.0f) {
        q[0] = q[1] = q[2] = 0.0f;
        q[3] = 1.0f;
        return;
    }
    const float h = speed * t / 2.0f;
    // Dividing by speed makes the axis a unit vector and scales it by the sine in one go. For
    // omega (0, 2, 0) and t = 1, h is 1 and the result is (0, 0.841, 0, -0.540).
    const float k = std::sin(h) / speed;
    const TBQuaternion turn = {omega[0] * k, omega[1] * k, omega[2] * k, -std::cos(h)};
    bmQuatNorm(q, turn);
}

void UtilMatShadow(float (*m)[4], const float* plane, const float* light)
{
    // A row vector p times this matrix gives d * p - (p . plane) * light. A point on the plane
    // comes out as d * p, which is p again after the division by w.
    const float d = plane[0] * light[0] + plane[1] * light[1] + plane[2] * light[2] + plane[3] * light[3];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            m[i][j] = (i == j ? d : 0.0f) - plane[i] * light[j];
}

void UtilFindPlane(float* plane, const float* a, const float* b, const float* c)
{
    TBVector ab, ac;
    bmVectorSub(ab, b, a);
    bmVectorSub(ac, c, a);
    // The order of the points sets the side the normal faces: swapping b and c flips it. Points on
    // one line give no normal.
    bmVectorCross(plane, ab, ac);
    bmVectorNorm(plane, plane);
    plane[3] = -bmVectorDot(plane, a);
}

float GetDistanceFromPlane(float* p, float* n, float* o)
{
    TBVector d;
    bmVectorSub(d, p, o);
    return bmVectorDot(d, n);
}

void GetClosestPointOnPlane(float* p, float* n, float* o, float* out)
{
    const float distance = GetDistanceFromPlane(p, n, o);
    // A normal that is not of unit length would scale the step twice and miss the plane. The
    // distance is already known here, so out may be p itself.
    for (int i = 0; i < 3; i++)
        out[i] = p[i] - n[i] * distance;
}
