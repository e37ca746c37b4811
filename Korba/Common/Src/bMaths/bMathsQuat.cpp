// Quaternion arithmetic and the conversions to and from matrices, axis-angle
// records and directions.
#include "bMaths/bMathsQuat.h"

#include <algorithm>
#include <cmath>

#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"

// Builds quaternions from axis turns, axis-angle records, matrices and directions, combines and
// normalises them, and converts them back. bQuatRows is the centre: it expands a quaternion into
// nine matrix elements, and the matrix builders, the row vectors and the vector rotation all read
// from it, so they share one sign convention. Directions take the opposite path, building a matrix
// first and reading it back through bmMatrixToQuat, which inverts bQuatRows. The expansion does
// not normalise, so a quaternion that is not unit length gives rows that are not quite unit
// either.
const TBQuaternion bIdentityQuaternion = {0.0f, 0.0f, 0.0f, 1.0f};
// Passed to bmQuatToDirection this gives y = -2 * (0.71 * -0.71) = 1.0082 and z = 0.0082, so the
// result is close to straight up but not exactly unit.
const TBQuaternion bUpQuaternion = {-0.71f, 0.0f, 0.0f, 0.71f};
const TBQuaternion bDownQuaternion = {0.71f, 0.0f, 0.0f, 0.71f};

void bmQuatZero(TBQuaternion q) { bmQuatCopy(q, bIdentityQuaternion); }

void bmQuatCopy(TBQuaternion dst, const TBQuaternion q)
{
    for (int i = 0; i < 4; i++)
        dst[i] = q[i];
}

void bmQuatInverse(TBQuaternion dst, const TBQuaternion q)
{
    // Flipping the vector part undoes the turn only for a unit quaternion; nothing is divided by
    // the squared length.
    for (int i = 0; i < 3; i++)
        dst[i] = -q[i];
    dst[3] = q[3];
}

static void bAxisTurn(TBQuaternion q, int axis, float a)
{
    // A quaternion stores half the angle: a turn by pi puts 1 in the axis component and about 0 in
    // w.
    const float half = a * 0.5f;
    q[0] = q[1] = q[2] = 0.0f;
    q[axis] = sinf(half);
    q[3] = cosf(half);
}

void bmQuatXRotation(TBQuaternion q, float a) { bAxisTurn(q, 0, a); }
void bmQuatYRotation(TBQuaternion q, float a) { bAxisTurn(q, 1, a); }
void bmQuatZRotation(TBQuaternion q, float a) { bAxisTurn(q, 2, a); }

void bmRotationToQuat(TBQuaternion q, const TBVector rotation)
{
    // The axis is used at the length it has, so it must be unit for q to be unit.
    const float half = rotation[3] * 0.5f;
    const float s = sinf(half), c = cosf(half);
    for (int i = 0; i < 3; i++)
        q[i] = rotation[i] * s;
    q[3] = c;
}

void bmQuatToRotation(TBVector rotation, const TBQuaternion q)
{
    // The clamp keeps a w that rounding pushed past 1 from turning acosf into NaN. The resulting
    // angle runs from 0 to two pi; w = 0.5 gives half = 1.0472 and an angle of 2.0944.
    const float half = acosf(std::clamp(q[3], -1.0f, 1.0f));
    const float s = sinf(half);
    // With no turn at all there is no axis to recover, so +Y stands in for it.
    TBVector axis = {0.0f, 1.0f, 0.0f, 0.0f};
    if (s != 0.0f) {
        for (int i = 0; i < 3; i++)
            axis[i] = q[i] / s;
        // Dividing by s gives a unit axis only when q is unit, hence the second scaling. The
        // length is zero when x, y and z are all zero but w is not 1, and the test then avoids an
        // infinite factor.
        const float length = bmVectorLen(axis);
        if (length != 0.0f)
            bmVectorCMul(axis, 1.0f / length);
    }
    bmVectorSet(rotation, axis[0], axis[1], axis[2], 2.0f * half);
}

void bmQuatMultiply(TBQuaternion dst, const TBQuaternion a, const TBQuaternion b)
{
    // The last two terms of x, y and z are the cross product of a and b, so swapping the operands
    // changes the result. Two half turns about x, (1, 0, 0, 0) times itself, give w = -1 and
    // zeros: the identity orientation with its sign flipped.
    const float w = a[3] * b[3] - (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
    const float x = a[3] * b[0] + b[3] * a[0] + a[1] * b[2] - a[2] * b[1];
    const float y = a[3] * b[1] + b[3] * a[1] + a[2] * b[0] - a[0] * b[2];
    const float z = a[3] * b[2] + b[3] * a[2] + a[0] * b[1] - a[1] * b[0];
    bmVectorSet(dst, x, y, z, w);
}

void bmQuatMultiply(TBQuaternion q, const TBQuaternion b)
{
    TBQuaternion copy;
    bmQuatCopy(copy, q);
    bmQuatMultiply(q, copy, b);
}

float bmQuatNorm(TBQuaternion dst, const TBQuaternion q)
{
    const float squared = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    // Written as a negated comparison so that NaN takes this branch along with zero. The caller
    // then gets the identity in dst and the zero or NaN as the return value.
    if (!(squared > 0.0f)) {
        bmQuatCopy(dst, bIdentityQuaternion);
        return squared;
    }
    const float length = sqrtf(squared);
    for (int i = 0; i < 4; i++)
        dst[i] = q[i] / length;
    return length;
}

// The orientation rows of q's matrix: right, up, forward.
static void bQuatRows(float rows[3][3], const TBQuaternion q)
{
    // For a quarter turn about z, z and w are both about 0.7071, so row 0 becomes (0, -1, 0) and
    // row 1 becomes (1, 0, 0).
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    rows[0][0] = 1.0f - 2.0f * (y * y + z * z);
    rows[0][1] = 2.0f * (x * y - w * z);
    rows[0][2] = 2.0f * (x * z + w * y);
    rows[1][0] = 2.0f * (x * y + w * z);
    rows[1][1] = 1.0f - 2.0f * (x * x + z * z);
    rows[1][2] = 2.0f * (y * z - w * x);
    rows[2][0] = 2.0f * (x * z - w * y);
    rows[2][1] = 2.0f * (y * z + w * x);
    rows[2][2] = 1.0f - 2.0f * (x * x + y * y);
}

void bmQuatToMatrix33(TBMatrix m, const TBQuaternion q)
{
    // Row 3 and column 3 are not written, so a translation already in m survives.
    float rows[3][3];
    bQuatRows(rows, q);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++)
            m[i][j] = rows[i][j];
}

void bmQuatToMatrix(TBMatrix m, const TBQuaternion q)
{
    bmQuatToMatrix33(m, q);
    m[0][3] = m[1][3] = m[2][3] = 0.0f;
    m[3][0] = m[3][1] = m[3][2] = 0.0f;
    m[3][3] = 1.0f;
}

void bmMatrixToQuat(TBQuaternion q, const TBMatrix m)
{
    const float trace = m[0][0] + m[1][1] + m[2][2];
    // For a rotation matrix the trace is 4ww - 1, so s is 2w, and each difference of mirrored
    // elements is 4w times one component. The identity has trace 3, giving s = 2 and w = 1.
    if (trace > 0.0f) {
        const float s = sqrtf(trace + 1.0f);
        const float f = 0.5f / s;
        bmVectorSet(q, (m[2][1] - m[1][2]) * f, (m[0][2] - m[2][0]) * f, (m[1][0] - m[0][1]) * f, s * 0.5f);
        return;
    }
    // The largest diagonal element picks the axis; ties go to the earlier one.
    int i;
    if (m[1][1] > m[0][0])
        i = m[2][2] > m[1][1] ? 2 : 1;
    else
        i = m[2][2] > m[0][0] ? 2 : 0;
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    // s is twice the size of component i. With a trace of zero or less, the largest of x, y and z
    // is at least 0.5 for a true rotation, so s is at least 1 and the division stays well
    // conditioned. A half turn about x, with diagonal (1, -1, -1), gives s = 2 and q = (1, 0, 0,
    // 0).
    const float s = sqrtf(m[i][i] - (m[j][j] + m[k][k]) + 1.0f);
    const float f = 0.5f / s;
    q[i] = s * 0.5f;
    q[j] = (m[j][i] + m[i][j]) * f;
    q[k] = (m[k][i] + m[i][k]) * f;
    q[3] = (m[k][j] - m[j][k]) * f;
}

static void bQuatRow(TBVector dst, const TBQuaternion q, int row)
{
    float rows[3][3];
    bQuatRows(rows, q);
    bmVectorSet(dst, rows[row][0], rows[row][1], rows[row][2], 1.0f);
}

void bmQuatToRightVector(TBVector dst, const TBQuaternion q) { bQuatRow(dst, q, 0); }
void bmQuatToUpVector(TBVector dst, const TBQuaternion q) { bQuatRow(dst, q, 1); }
void bmQuatToForwardVector(TBVector dst, const TBQuaternion q) { bQuatRow(dst, q, 2); }

// Minus the forward row in its own closed form: negating the row would turn
// its +0 components into -0.
void bmQuatToDirection(TBVector dst, const TBQuaternion q, float* angle)
{
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    if (angle)
        *angle = asinf(2.0f * (x * y - w * z));
    bmVectorSet(dst, 2.0f * (w * y - x * z), -2.0f * (y * z + w * x), 2.0f * (x * x + y * y) - 1.0f, 1.0f);
}

void bmDirectionToQuat(TBQuaternion q, const TBVector dir, float roll)
{
    // The added quarter turn makes -Z heading 0: atan2f(-1, 0) is -pi/2. The sum reaches at most
    // 3pi/2, so the loop subtracts once at most.
    float heading = atan2f(dir[2], dir[0]) + BM_HALFPI;
    while (heading > BM_PI)
        heading -= BM_TWOPI;
    // Pitch is measured against the horizontal length, so dir need not be unit here.
    const float pitch = atan2f(dir[1], sqrtf(dir[0] * dir[0] + dir[2] * dir[2]));
    TBMatrix m;
    bmMatYXZRotation(m, pitch, -heading, roll);
    bmMatrixToQuat(q, m);
}

void bmDirectionToQuat(TBQuaternion q, const TBVector dir, const TBVector up)
{
    // A vertical direction fixes no heading, so without an up vector a constant answers. The
    // threshold expects a unit dir and covers about 0.0014 rad around the vertical.
    if (!up && dir[1] > 0.999999f) {
        bmQuatCopy(q, bUpQuaternion);
        return;
    }
    if (!up && dir[1] < -0.999999f) {
        bmQuatCopy(q, bDownQuaternion);
        return;
    }
    TBMatrix m;
    bmDirectionToMatrix(m, dir, up);
    bmMatrixToQuat(q, m);
}

void bmQuatRotateVector(const TBQuaternion q, TBVector v)
{
    float rows[3][3];
    bQuatRows(rows, q);
    // The components are saved first because v is overwritten in place; v[3] is left alone.
    const float x = v[0], y = v[1], z = v[2];
    for (int j = 0; j < 3; j++)
        v[j] = x * rows[0][j] + y * rows[1][j] + z * rows[2][j];
}

void bmQuatRotateVector2(TBVector dst, const TBQuaternion q, const TBVector v)
{
    // Working on a local copy lets dst be the same array as v or q.
    TBVector turned = {v[0], v[1], v[2], 1.0f};
    bmQuatRotateVector(q, turned);
    bmVectorCopy(dst, turned);
}

void bmQuatInvRotateVector2(TBVector dst, const TBQuaternion q, const TBVector v)
{
    TBQuaternion inverse;
    bmQuatInverse(inverse, q);
    bmQuatRotateVector2(dst, inverse, v);
}
