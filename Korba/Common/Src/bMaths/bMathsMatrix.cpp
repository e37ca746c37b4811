// Matrix products, vector transforms, transpose and the affine inverse.
#include <cmath>

#include "bMaths/bMathsMatrix.h"

static void bCopyMatrix(TBMatrix dst, const TBMatrix src)
{
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            dst[i][j] = src[i][j];
}

// out = v . m over four components. Every source value is read before the
// first store, so out may be v or a row of m.
static void bTransform(float out[4], const TBMatrix m, const float v[4])
{
    const float x = v[0], y = v[1], z = v[2], w = v[3];
    float result[4];
    for (int j = 0; j < 4; j++)
        result[j] = x * m[0][j] + y * m[1][j] + z * m[2][j] + w * m[3][j];
    for (int j = 0; j < 4; j++)
        out[j] = result[j];
}

void bmMatMultiply(TBMatrix dst, const TBMatrix a, const TBMatrix b)
{
    // Row i of the result is row i of b carried through a. The local product is needed because dst
    // may be a or b, whose rows are still read by later turns of the loop.
    TBMatrix product;
    for (int i = 0; i < 4; i++)
        bTransform(product[i], a, b[i]);
    bCopyMatrix(dst, product);
}

void bmMatMultiply(TBMatrix m, const TBMatrix b) { bmMatMultiply(m, m, b); }

// The fourth component takes part: with w = 1 the translation row is added in full, with w = 0 it
// drops out and v turns as a direction.
void bmMatMultiplyVector(const TBMatrix m, TBVector v) { bTransform(v, m, v); }

void bmMatMultiplyVector2(TBVector dst, const TBMatrix m, const TBVector v) { bTransform(dst, m, v); }

void bmMatMultiplyVector(const TBMatrix m, TBVector* v, int count)
{
    for (int k = 0; k < count; k++)
        bTransform(v[k], m, v[k]);
}

void bmMatMultiply33Vector2(TBVector dst, const TBMatrix m, const TBVector v)
{
    // Row 3 of m is not read, so this suits directions and offsets. The sources are read before
    // dst is written, which allows bmMatMultiply33Vector to work in place.
    const float x = v[0], y = v[1], z = v[2];
    float result[3];
    for (int j = 0; j < 3; j++)
        result[j] = x * m[0][j] + y * m[1][j] + z * m[2][j];
    for (int j = 0; j < 3; j++)
        dst[j] = result[j];
}

void bmMatMultiply33Vector(const TBMatrix m, TBVector v) { bmMatMultiply33Vector2(v, m, v); }

void bmMatTranspose(TBMatrix dst, const TBMatrix src)
{
    // Writing straight into dst would destroy entries whose mirror images are still to be read
    // when dst is src.
    TBMatrix transposed;
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            transposed[i][j] = src[j][i];
    bCopyMatrix(dst, transposed);
}

int bmMatInverse(TBMatrix dst, const TBMatrix src)
{
    const float(*a)[4] = src;
    // The determinant's six triple products, summed by sign so that the
    // singularity test can be relative to their size.
    const float terms[6] = {a[0][0] * a[1][1] * a[2][2],  a[0][1] * a[1][2] * a[2][0],  a[0][2] * a[1][0] * a[2][1],
                            -a[0][2] * a[1][1] * a[2][0], -a[0][1] * a[1][0] * a[2][2], -a[0][0] * a[1][2] * a[2][1]};
    float positive = 0.0f, negative = 0.0f;
    for (float term : terms) {
        if (term >= 0.0f)
            positive += term;
        else
            negative += term;
    }
    // positive - negative is the sum of the terms' absolute values, so the ratio does not depend
    // on scale: a diagonal of 0.001s has a determinant near 1e-9 but a ratio of 1 and is inverted.
    // Testing det against zero first avoids 0 / 0 for an all-zero 3x3 part.
    const float det = positive + negative;
    if (det == 0.0f || fabsf(det / (positive - negative)) < 1e-15f)
        return 0;

    const float r = 1.0f / det;
    // The 3x3 part is the transposed cofactor matrix over the determinant.
    dst[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * r;
    dst[1][0] = -(a[1][0] * a[2][2] - a[1][2] * a[2][0]) * r;
    dst[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * r;
    dst[0][1] = -(a[0][1] * a[2][2] - a[0][2] * a[2][1]) * r;
    dst[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * r;
    dst[2][1] = -(a[0][0] * a[2][1] - a[0][1] * a[2][0]) * r;
    dst[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * r;
    dst[1][2] = -(a[0][0] * a[1][2] - a[0][2] * a[1][0]) * r;
    dst[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * r;
    // The inverse translation is the negated old one taken through the inverted 3x3 part, so the
    // nine entries above must be finished first. A uniform scale of 2 with translation x = 6 gives
    // -3 here.
    for (int j = 0; j < 3; j++)
        dst[3][j] = -(a[3][0] * dst[0][j] + a[3][1] * dst[1][j] + a[3][2] * dst[2][j]);
    dst[0][3] = dst[1][3] = dst[2][3] = 0.0f;
    dst[3][3] = 1.0f;
    return 1;
}

int bmMatInverse(TBMatrix m)
{
    // Working in a local satisfies the rule that dst differs from src, and leaves m unchanged when
    // it is singular.
    TBMatrix inverse;
    if (!bmMatInverse(inverse, m))
        return 0;
    bCopyMatrix(m, inverse);
    return 1;
}
