// Storing a geometry's inertia tensor with its inverse, packed when it is
// diagonal, and reading it back as a plain matrix.
#include <cmath>

#include "bCollision/bCollisionInternal.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bMaths/bMaths.h"

namespace {

// A full tensor whose moments multiply past 10^37 would overflow its
// inverse's determinant in single precision: it is scaled down first.
constexpr float BINERTIA_LOGLIMIT = 37.0f;
// Scaling a 3 by 3 tensor by s scales its determinant by s cubed, so each moment takes a third of
// the excess exponent.
constexpr float BINERTIA_THIRD = 0.333333f;

float bReciprocal(float value) { return value != 0.0f ? 1.0f / value : 0.0f; }

}   // namespace

// Besides the tensor this sets its inverse, the two layout flags and the smallest moment, which
// have to stay in step; writing momentOfInertia directly would break that.
void bcCollisionGeometrySetMomentOfInertia(_TBCollisionGeometry* geom, const float (*inertia)[4])
{
    float(*moi)[4] = geom->momentOfInertia;
    float(*inverse)[4] = geom->inverseMomentOfInertia;
    bCopyMatrix(moi, inertia);
    // The setter may run again on the same geometry, as it does for a combined one, so the old
    // layout must not linger.
    geom->flags &= ~(BCOLGEOMFLAG_MOICONSTANT | BCOLGEOMFLAG_MOIVECTOR);
    const float ixx = inertia[0][0], iyy = inertia[1][1], izz = inertia[2][2];
    const bool diagonal = inertia[0][1] == 0.0f && inertia[0][2] == 0.0f && inertia[1][0] == 0.0f &&
                          inertia[1][2] == 0.0f && inertia[2][0] == 0.0f && inertia[2][1] == 0.0f;
    if (diagonal) {
        bCopyMatrix(inverse, bZeroMatrix);
        if (ixx == iyy && iyy == izz) {
            geom->flags |= BCOLGEOMFLAG_MOICONSTANT;
            inverse[0][0] = inverse[1][1] = inverse[2][2] = bReciprocal(ixx);
        } else {
            geom->flags |= BCOLGEOMFLAG_MOIVECTOR;
            inverse[0][0] = bReciprocal(ixx);
            inverse[1][1] = bReciprocal(iyy);
            inverse[2][2] = bReciprocal(izz);
            // Row 0 now holds all three moments: a diagonal of 2, 4, 5 reads 2, 4, 5 there, and
            // the inverse reads 0.5, 0.25, 0.2.
            moi[0][1] = iyy;
            moi[0][2] = izz;
            inverse[0][1] = inverse[1][1];
            inverse[0][2] = inverse[2][2];
        }
    } else {
        if (ixx != 0.0f && iyy != 0.0f && izz != 0.0f) {
            const float sum = log10f(ixx) + log10f(iyy) + log10f(izz);
            if (sum > BINERTIA_LOGLIMIT) {
                // Moments of 1e14 each sum to 42, which is 5 over; the scale is about 0.0215 and
                // the product falls to 1e37. The stored tensor keeps this scaling.
                const float scale = 1.0f / powf(10.0f, (sum - BINERTIA_LOGLIMIT) * BINERTIA_THIRD);
                for (int i = 0; i < 4; ++i)
                    for (int j = 0; j < 4; ++j)
                        moi[i][j] *= scale;
            }
        }
        // A tensor that cannot be inverted gets a zero inverse.
        if (!bmMatInverse(inverse, moi))
            bCopyMatrix(inverse, bZeroMatrix);
    }
    if (geom->flags & BCOLGEOMFLAG_MOICONSTANT)
        geom->minMomentOfInertia = moi[0][0];
    else
        geom->minMomentOfInertia = std::fmin(std::fmin(moi[0][0], moi[1][1]), moi[2][2]);
}

void bcCollisionGeometryGetMomentOfInertia(const _TBCollisionGeometry* geom, float (*inertia)[4])
{
    bCopyMatrix(inertia, geom->momentOfInertia);
    // The packed copies in row 0 are not products of inertia and would spoil a sum of tensors.
    if (geom->flags & BCOLGEOMFLAG_MOIVECTOR)
        inertia[0][1] = inertia[0][2] = 0.0f;
}
