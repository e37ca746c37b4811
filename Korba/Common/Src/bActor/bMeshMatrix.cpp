// The skin bones' matrix palette and the matrix helpers it and the normal
// matrices need.
#include <cmath>

#include "bActor/bMesh.h"

int bSetMatrixPaletteEntry(_TBActorInstance* instance, _TBActorNodeInstance* node)
{
    const int32_t index = node->node->paletteIndex;
    // Three rows of four floats per bone, in the instance's skinning work.
    auto* entry = reinterpret_cast<float*>(instance->skinWork + 48 * index);
    if (instance->skinWork)
        bMatMultiplyTranspose(entry, node->nodeMatrix, node->node->bindMatrix, 3);
    return index;
}

void bMatMultiplyTranspose(float* dst, const float (*a)[4], const float (*b)[4], int rows)
{
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < 4; j++)
            dst[4 * i + j] = b[j][0] * a[0][i] + b[j][1] * a[1][i] + b[j][2] * a[2][i] + b[j][3] * a[3][i];
}

int bmMatInverseGCNorm(float (*normal)[3], float (*out)[4], const float (*m)[4])
{
    // The six products of the rule of Sarrus, summed by sign, so that the
    // determinant's size can be judged against the terms it cancels.
    const float products[6] = {m[0][0] * m[1][1] * m[2][2],  m[0][1] * m[1][2] * m[2][0],
                               m[0][2] * m[1][0] * m[2][1],  -m[0][2] * m[1][1] * m[2][0],
                               -m[0][1] * m[1][0] * m[2][2], -m[0][0] * m[1][2] * m[2][1]};
    float positive = 0.0f, negative = 0.0f;
    for (float p : products)
        (p >= 0.0f ? positive : negative) += p;
    // Written so that products past the float range (whose sums give
    // infinities or not-a-number) fail as well: they would give no inverse.
    const float determinant = positive + negative;
    const float inverse = 1.0f / determinant;
    if (determinant == 0.0f || !(std::fabs(determinant / (positive - negative)) >= 1e-15f) || !std::isfinite(inverse))
        return 0;
    float n[3][3];
    n[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) * inverse;
    n[0][1] = -(m[0][1] * m[2][2] - m[0][2] * m[2][1]) * inverse;
    n[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inverse;
    n[1][0] = -(m[1][0] * m[2][2] - m[1][2] * m[2][0]) * inverse;
    n[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inverse;
    n[1][2] = -(m[0][0] * m[1][2] - m[0][2] * m[1][0]) * inverse;
    n[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) * inverse;
    n[2][1] = -(m[0][0] * m[2][1] - m[0][1] * m[2][0]) * inverse;
    n[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inverse;
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            normal[r][c] = n[r][c];
            if (out)
                out[r][c] = n[r][c];
        }
        if (out)
            out[r][3] = 0.0f;
    }
    return 1;
}
