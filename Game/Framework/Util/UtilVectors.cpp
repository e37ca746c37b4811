// Vector helpers.
#include <cmath>
#include <cstring>

#include "Framework/Modes/CMode_Game.h"
#include "Framework/Util/UtilMaths.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"

void VectorQuatMultiply(float* v, const float* q)
{
    TBMatrix rotation;
    bmQuatToMatrix(rotation, q);
    bmMatMultiply33Vector(rotation, v);
}

// Leaves out[1] untouched, so the caller owns the height. The length is taken before anything is
// written, so out may be v: (3, 7, 4) has length 5 and gives x 0.6 and z 0.8.
void VectorNormXZ(float* out, const float* v)
{
    const float length = std::sqrt(v[0] * v[0] + v[2] * v[2]);
    if (length == 0.0f) {
        out[0] = out[2] = 0.0f;
        return;
    }
    out[0] = v[0] / length;
    out[2] = v[2] / length;
}

// Takes away the part of v that runs along n. Dividing by n's squared length means n need not be
// unit: v (3,4,0) and n (0,2,0) give k = 8/4 = 2 and (3,0,0).
void VectorPerpendicular(float* out, const float* v, const float* n)
{
    const float nn = bmVectorDot(n, n);
    if (nn == 0.0f) {
        // A move instead of a copy, because out and v may be the same array.
        std::memmove(out, v, sizeof(TBVector));
        return;
    }
    const float k = bmVectorDot(v, n) / nn;
    for (int i = 0; i < 3; i++)
        out[i] = v[i] - n[i] * k;
}

void CalculatePerpendicular(float* out, const float* v, float angle)
{
    const float ax = std::fabs(v[0]), ay = std::fabs(v[1]), az = std::fabs(v[2]);
    TBVector seed = {0.0f, 0.0f, 0.0f, 1.0f};
    // The seed is an axis at right angles to v's largest component, turned about that component's
    // axis. It therefore can't be parallel to v, and angle selects which perpendicular comes out.
    if (ay >= ax && ay >= az) {
        const TBVector x = {1.0f, 0.0f, 0.0f, 1.0f};
        bmVectorRotateY(seed, x, angle);
    } else if (az >= ay && az >= ax) {
        const TBVector y = {0.0f, 1.0f, 0.0f, 1.0f};
        bmVectorRotateZ(seed, y, angle);
    } else {
        const TBVector z = {0.0f, 0.0f, 1.0f, 1.0f};
        bmVectorRotateX(seed, z, angle);
    }
    TBVector across;
    // The double cross product leaves the part of seed at right angles to v, scaled by v's squared
    // length, hence the normalisation.
    bmVectorCross(across, v, seed);
    bmVectorCross(out, across, v);
    bmVectorNorm(out, out);
}

void utilRotateVectorAroundVector(float (&out)[4], const float* v, float (&axis)[4], float angle)
{
    // Normalises the caller's axis in place; the projection on the next lines needs unit length.
    bmVectorNorm(axis, axis);
    TBVector p, q, qn;
    bmVectorCMul(p, axis, bmVectorDot(v, axis));
    bmVectorSub(q, v, p);
    bmVectorCross(qn, q, axis);
    const float c = std::cos(angle), s = std::sin(angle);
    // The part along the axis stays and the part across it turns. All inputs are in locals by now,
    // which is why the in-place overload can pass v as both source and result.
    for (int i = 0; i < 3; i++)
        out[i] = p[i] + q[i] * c + qn[i] * s;
    out[3] = 1.0f;
}

void utilRotateVectorAroundVector(float (&v)[4], float (&axis)[4], float angle)
{
    utilRotateVectorAroundVector(v, v, axis, angle);
}

void utilRotateVectorToView(float* v)
{
    // Without a game mode v stays unchanged. CBaseWorld::Render refreshes this matrix, so the
    // result follows the view last rendered.
    if (const CMode_Game* game = CMode_Game::m_pModeGame)
        bmMatMultiply33Vector(game->m_viewMatrixTransposed, v);
}
