// Matrix builders: translations, scales, rotations, placements from axes,
// directions and look-at targets.
#include <cmath>

#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"

const TBMatrix bIdentityMatrix = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
const TBMatrix bZeroMatrix = {};

// Writes the 3x3 orientation with a zero translation and column 3 = 0, 0, 0, 1.
static void bSetOrientation(TBMatrix m, float a00, float a01, float a02, float a10, float a11, float a12, float a20,
                            float a21, float a22)
{
    // The nine values arrive by value, so callers may pass entries of m itself, as the in-place
    // uses of bmMatTransOrScale do.
    const float rows[4][4] = {{a00, a01, a02, 0}, {a10, a11, a12, 0}, {a20, a21, a22, 0}, {0, 0, 0, 1}};
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++)
            m[i][j] = rows[i][j];
}

static void bCopyOrientation(TBMatrix dst, const TBMatrix src)
{
    // Only the 3x3 part is taken from src; its translation and column 3 are replaced by 0, 0, 0,
    // 1.
    bSetOrientation(dst, src[0][0], src[0][1], src[0][2], src[1][0], src[1][1], src[1][2], src[2][0], src[2][1],
                    src[2][2]);
}

static void bSetTranslation(TBMatrix m, float x, float y, float z)
{
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
}

void bmMatTranslate(TBMatrix m, float x, float y, float z)
{
    bCopyOrientation(m, bIdentityMatrix);
    bSetTranslation(m, x, y, z);
}

void bmMatTranslate(TBMatrix m, const TBVector t) { bmMatTranslate(m, t[0], t[1], t[2]); }

void bmMatScale(TBMatrix m, float x, float y, float z) { bSetOrientation(m, x, 0, 0, 0, y, 0, 0, 0, z); }

void bmMatYRotation(TBMatrix m, float a)
{
    // A positive quarter turn takes Z to X and X to -Z: with c = 0 and s = 1, row 2 is (1, 0, 0)
    // and row 0 is (0, 0, -1).
    const float c = cosf(a), s = sinf(a);
    bSetOrientation(m, c, 0, -s, 0, 1, 0, s, 0, c);
}

void bmMatZRotation(TBMatrix m, float a)
{
    // A positive quarter turn takes X to Y: row 0 becomes (0, 1, 0).
    const float c = cosf(a), s = sinf(a);
    bSetOrientation(m, c, s, 0, -s, c, 0, 0, 0, 1);
}

namespace {
// The cosines and sines of the three Euler angles, each taken once.
struct BEulerTerms {
    float cx, sx, cy, sy, cz, sz;
    BEulerTerms(float x, float y, float z)
        : cx(cosf(x)), sx(sinf(x)), cy(cosf(y)), sy(sinf(y)), cz(cosf(z)), sz(sinf(z))
    {
    }
};
}   // namespace

void bmMatXYRotation(TBMatrix m, float x, float y)
{
    const float cx = cosf(x), sx = sinf(x), cy = cosf(y), sy = sinf(y);
    // This is Ry . Rx multiplied out, the Y turn coming first for a row vector.
    bSetOrientation(m, cy, sx * sy, -cx * sy, 0, cx, sx, sy, -sx * cy, cx * cy);
}

void bmMatYXRotation(TBMatrix m, float x, float y)
{
    const float cx = cosf(x), sx = sinf(x), cy = cosf(y), sy = sinf(y);
    bSetOrientation(m, cy, 0, -sy, sx * sy, cx, sx * cy, cx * sy, -sx, cx * cy);
}

void bmMatXYZRotation(TBMatrix m, float x, float y, float z)
{
    const BEulerTerms e(x, y, z);
    // Rz . Ry . Rx multiplied out; with z = 0 it reduces to bmMatXYRotation. The sine of the
    // middle angle stands alone in one entry, here row 2, column 0, and the other five orders
    // share that pattern.
    bSetOrientation(m, e.cy * e.cz, e.sx * e.sy * e.cz + e.cx * e.sz, e.sx * e.sz - e.cx * e.sy * e.cz, -e.cy * e.sz,
                    e.cx * e.cz - e.sx * e.sy * e.sz, e.sx * e.cz + e.cx * e.sy * e.sz, e.sy, -e.sx * e.cy,
                    e.cx * e.cy);
}

void bmMatXZYRotation(TBMatrix m, float x, float y, float z)
{
    const BEulerTerms e(x, y, z);
    bSetOrientation(m, e.cy * e.cz, e.sx * e.sy + e.cx * e.cy * e.sz, e.sx * e.cy * e.sz - e.cx * e.sy, -e.sz,
                    e.cx * e.cz, e.sx * e.cz, e.sy * e.cz, e.cx * e.sy * e.sz - e.sx * e.cy,
                    e.cx * e.cy + e.sx * e.sy * e.sz);
}

void bmMatYXZRotation(TBMatrix m, float x, float y, float z)
{
    const BEulerTerms e(x, y, z);
    // Rz . Rx . Ry multiplied out. Row 2 does not contain z, so the roll turns the other two axes
    // and leaves the Z axis where it is; bmMatLookAt relies on this.
    bSetOrientation(m, e.cy * e.cz + e.sx * e.sy * e.sz, e.cx * e.sz, e.sx * e.cy * e.sz - e.sy * e.cz,
                    e.sx * e.sy * e.cz - e.cy * e.sz, e.cx * e.cz, e.sy * e.sz + e.sx * e.cy * e.cz, e.cx * e.sy, -e.sx,
                    e.cx * e.cy);
}

void bmMatYZXRotation(TBMatrix m, float x, float y, float z)
{
    const BEulerTerms e(x, y, z);
    bSetOrientation(m, e.cy * e.cz, e.sz, -e.sy * e.cz, e.sx * e.sy - e.cx * e.cy * e.sz, e.cx * e.cz,
                    e.sx * e.cy + e.cx * e.sy * e.sz, e.cx * e.sy + e.sx * e.cy * e.sz, -e.sx * e.cz,
                    e.cx * e.cy - e.sx * e.sy * e.sz);
}

void bmMatZXYRotation(TBMatrix m, float x, float y, float z)
{
    const BEulerTerms e(x, y, z);
    bSetOrientation(m, e.cy * e.cz - e.sx * e.sy * e.sz, e.cy * e.sz + e.sx * e.sy * e.cz, -e.cx * e.sy, -e.cx * e.sz,
                    e.cx * e.cz, e.sx, e.sy * e.cz + e.sx * e.cy * e.sz, e.sy * e.sz - e.sx * e.cy * e.cz, e.cx * e.cy);
}

void bmMatZYXRotation(TBMatrix m, float x, float y, float z)
{
    const BEulerTerms e(x, y, z);
    // Rx . Ry . Rz multiplied out; with z = 0 it reduces to bmMatYXRotation.
    bSetOrientation(m, e.cy * e.cz, e.cy * e.sz, -e.sy, e.sx * e.sy * e.cz - e.cx * e.sz,
                    e.cx * e.cz + e.sx * e.sy * e.sz, e.sx * e.cy, e.sx * e.sz + e.cx * e.sy * e.cz,
                    e.cx * e.sy * e.sz - e.sx * e.cz, e.cx * e.cy);
}

void bmMatTransOr(TBMatrix dst, float x, float y, float z, const TBMatrix src)
{
    // In place, the orientation is already there and column 3 stays as it was; a separate dst gets
    // column 3 set to 0, 0, 0, 1.
    if (dst != src)
        bCopyOrientation(dst, src);
    bSetTranslation(dst, x, y, z);
}

void bmMatTransOr(TBMatrix dst, const TBVector t, const TBMatrix src) { bmMatTransOr(dst, t[0], t[1], t[2], src); }

void bmMatOrTrans(TBMatrix dst, const TBVector t, const TBMatrix src)
{
    // Moving before turning means the offset itself is turned: t = (1, 0, 0) with a quarter turn
    // about Z ends up as (0, 1, 0). src's own translation is ignored, and the sum is finished
    // before dst is written.
    float moved[3];
    for (int j = 0; j < 3; j++)
        moved[j] = t[0] * src[0][j] + t[1] * src[1][j] + t[2] * src[2][j];
    bmMatTransOr(dst, moved[0], moved[1], moved[2], src);
}

void bmMatTransOrScale(TBMatrix dst, float x, float y, float z, const TBMatrix src, float sx, float sy, float sz)
{
    // Row i is the image of axis i, so scaling whole rows applies the scale before the turn. The
    // translation is set afterwards and is not scaled.
    bSetOrientation(dst, src[0][0] * sx, src[0][1] * sx, src[0][2] * sx, src[1][0] * sy, src[1][1] * sy, src[1][2] * sy,
                    src[2][0] * sz, src[2][1] * sz, src[2][2] * sz);
    bSetTranslation(dst, x, y, z);
}

void bmMatTransOrScale(TBMatrix dst, const TBVector t, const TBMatrix src, const TBVector s)
{
    bmMatTransOrScale(dst, t[0], t[1], t[2], src, s[0], s[1], s[2]);
}

void bmMatScaleOrTrans(TBMatrix dst, const TBVector t, const TBMatrix src, const TBVector s)
{
    bmMatOrTrans(dst, t, src);
    // The scale comes last, so it must also stretch the translation just stored; scaling the
    // columns of all four rows does that.
    bmMatPostApplyScale(dst, dst, s);
}

void bmMatTransScale(TBMatrix dst, const TBVector t, const TBVector s)
{
    bmMatScale(dst, s[0], s[1], s[2]);
    bSetTranslation(dst, t[0], t[1], t[2]);
}

void bmMatScaleTrans(TBMatrix dst, const TBVector t, const TBVector s)
{
    bmMatScale(dst, s[0], s[1], s[2]);
    // The move happens first, so it is scaled too: t = (1, 2, 3) with a scale of 2 gives (2, 4,
    // 6), where bmMatTransScale would keep (1, 2, 3).
    bSetTranslation(dst, t[0] * s[0], t[1] * s[1], t[2] * s[2]);
}

void bmMatPostApplyScale(TBMatrix dst, const TBMatrix src, const TBVector s)
{
    for (int i = 0; i < 4; i++) {
        // Column j holds the j component of every row, translation included. Each entry depends on
        // its own old value alone, so dst may be src.
        for (int j = 0; j < 3; j++)
            dst[i][j] = src[i][j] * s[j];
        dst[i][3] = src[i][3];
    }
}

void bmMatPostApplyTrans(TBMatrix dst, const TBMatrix src, const TBVector t)
{
    for (int i = 0; i < 4; i++) {
        // For an affine matrix column 3 is 0, 0, 0, 1, so just the translation row changes. Column
        // 3 is stored after the inner loop and is still the source value here even in place.
        for (int j = 0; j < 3; j++)
            dst[i][j] = src[i][j] + t[j] * src[i][3];
        dst[i][3] = src[i][3];
    }
}

void bmMatCombineYRotation(TBMatrix m, float a)
{
    const float c = cosf(a), s = sinf(a);
    for (int j = 0; j < 4; j++) {
        // Multiplying by Ry on the left mixes rows 0 and 2 and leaves rows 1 and 3 alone, so the
        // turn is about the matrix's own Y axis and its position stays. Both old values are saved
        // because the first store overwrites one that the second still needs.
        const float x = m[0][j], z = m[2][j];
        m[0][j] = c * x - s * z;
        m[2][j] = s * x + c * z;
    }
}

void bmMatCombineScale(TBMatrix m, float sx, float sy, float sz)
{
    const float s[3] = {sx, sy, sz};
    // Scaling rows 0 to 2 acts before the rest of the matrix, so the translation in row 3 is
    // unaffected, unlike in bmMatPostApplyScale.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 4; j++)
            m[i][j] *= s[i];
}

void bmAxesToMatrix(TBMatrix m, const TBVector zAxis, const TBVector yAxis, const TBVector xAxis)
{
    // Y cross Z gives X, which completes a right-handed set. The axes are used as given: nothing
    // here normalises them or makes them perpendicular.
    TBVector x;
    if (xAxis)
        bmVectorCopy(x, xAxis);
    else
        bmVectorCross(x, yAxis, zAxis);
    const TBVector y = {yAxis[0], yAxis[1], yAxis[2], 0};
    const TBVector z = {zAxis[0], zAxis[1], zAxis[2], 0};
    bSetOrientation(m, x[0], x[1], x[2], y[0], y[1], y[2], z[0], z[1], z[2]);
}

void bmDirectionToMatrix(TBMatrix m, const TBVector dir, const TBVector up)
{
    TBVector x = {}, y = {}, z = {};
    bmVectorNorm(z, dir);
    bmVectorNegate(z);
    // The cross product vanishes when up is parallel to dir, so a caller's up must not be. The
    // default +Y has the same problem near the vertical, which is why that case has its own
    // branch.
    if (up)
        bmVectorCross(x, up, z);
    else if (bmFAbs(dir[1]) > 0.999999f)
        bmVectorCrossX(x, z);   // near vertical: up is -X
    else
        bmVectorCrossYNeg(x, z);   // (0, 1, 0) x z
    // The product is shorter than 1 unless up is perpendicular to z, so it needs normalising; y
    // then comes from two perpendicular unit vectors and does not. For dir = (0, 0, -1) and no up,
    // the rows come out as the identity.
    bmVectorNorm(x, x);
    bmVectorCross(y, z, x);
    bmAxesToMatrix(m, z, y, x);
}

void bmMatLookAt(TBMatrix m, const TBVector eye, const TBVector target, float roll)
{
    TBVector d;
    // d points from target back to eye; the half turn this brings is taken up by the angles below.
    // With target at (0, 0, 5) from eye, heading is -pi/2, yaw 0 and pitch 0, so the Z row is (0,
    // 0, 1), toward the target.
    bmVectorSub(d, eye, target);
    float heading;
    if (d[0] != 0.0f)
        heading = atan2f(d[2], d[0]);
    else
        heading = d[2] >= 0.0f ? BM_HALFPI : -BM_HALFPI;
    const float yaw = -(heading + BM_HALFPI);
    const float across = bmSqrtApprox(d[0] * d[0] + d[2] * d[2]);
    float pitch;
    // Straight above or below the target there is no horizontal distance to divide by, so pitch is
    // set to a quarter turn by the sign of d[1].
    if (across >= BM_NEARZERO)
        pitch = atanf(d[1] / across);
    else
        pitch = d[1] >= 0.0f ? BM_HALFPI : -BM_HALFPI;
    // eye may be the translation row of m, which the rotation builder resets to zero, so it is
    // saved first and written back last.
    const float eyeX = eye[0], eyeY = eye[1], eyeZ = eye[2];
    bmMatYXZRotation(m, pitch, yaw, roll);
    bSetTranslation(m, eyeX, eyeY, eyeZ);
}
