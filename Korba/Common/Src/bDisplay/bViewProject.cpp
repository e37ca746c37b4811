// Points to and from the screen, and the visibility tests for spheres and
// boxes. Screen positions are relative to the viewport's centre with y up.
#include <cmath>
#include <cstring>

#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"

namespace {

// Projects points between world and screen and tests spheres and boxes against the view volume,
// all from the matrices and viewport values in bViewInfo. The object-to-screen and view-projection
// products are cached behind valid flags that bUpdateObjectToClip clears, so whatever changes the
// view or object matrix has to end in that call. Vertex projection, the size functions and the
// sphere test take points in object space, while the box test takes its own matrix and ignores the
// current object matrix.
const float (*bObjectToScreen())[4]
{
    _TBViewInfo& v = bViewInfo;
    if (!v.objectToScreenValid) {
        bUpdateObjectToScreen();
        v.objectToScreenValid = 1;
    }
    return v.objectToScreen;
}

}   // namespace

void bdProjectVertices(float* out, const float* in, int count)
{
    const float(*m)[4] = bObjectToScreen();
    const _TBViewInfo& view = bViewInfo;
    for (int i = 0; i < count; ++i, in += 4, out += 4) {
        float v[4];
        bmMatMultiplyVector2(v, m, in);
        // A w of 0 has no reciprocal; 1 is used instead, so the point is left undivided.
        const float r = v[3] != 0.0f ? 1.0f / v[3] : 1.0f;
        // From display pixels to an offset from the viewport's centre, with y turned to point up.
        // With the centre at (320, 240), pixel (400, 200) becomes (80, 40).
        out[0] = v[0] * r - view.viewportCentreX;
        out[1] = view.viewportCentreY - v[1] * r;
        out[2] = -v[2] * r;
        out[3] = r;
    }
}

void bdProjectClipVertices(float* out, const float* in, int count, int* andCodes, int* orCodes)
{
    const float(*m)[4] = bObjectToScreen();
    const _TBViewInfo& view = bViewInfo;
    const float right = view.viewportLeft + view.viewportWidth;
    const float bottom = view.viewportTop + view.viewportHeight;
    // The AND starts with all six bits set and the OR with none. With a count of 0 they are
    // returned like that, which reads as everything outside, so callers should check for an empty
    // list.
    int codeAnd = 0x3F, codeOr = 0;
    for (int i = 0; i < count; ++i, in += 4, out += 4) {
        float v[4];
        bmMatMultiplyVector2(v, m, in);
        const float r = v[3] != 0.0f ? 1.0f / v[3] : 1.0f;
        const float x = v[0] * r, y = v[1] * r, depth = -v[2] * r;
        int code = 0;
        // The left and top edges belong to the viewport, the right and bottom ones do not: with
        // left 0 and width 640, x = 639.5 is inside and x = 640 is outside.
        if (x < view.viewportLeft)
            code |= 0x1;
        if (x >= right)
            code |= 0x2;
        if (y < view.viewportTop)
            code |= 0x4;
        if (y >= bottom)
            code |= 0x8;
        if (depth <= 0.0f)
            code |= 0x10;
        if (depth > 1.0f)
            code |= 0x20;
        // A bit left in the AND means every point lies beyond that same edge, so the shape can be
        // dropped. An OR of 0 means no point lies outside and no clipping is needed.
        codeAnd &= code;
        codeOr |= code;
        out[0] = x - view.viewportCentreX;
        out[1] = view.viewportCentreY - y;
        out[2] = depth;
        out[3] = r;
    }
    *andCodes = codeAnd;
    *orCodes = codeOr;
}

void bdXFormWorldToView(float* out, const float* in, int count)
{
    for (int i = 0; i < count; ++i, in += 4, out += 4) {
        bmMatMultiplyVector2(out, bViewInfo.viewMatrix, in);
        // View space has negative z in front of the camera; the result is a depth that grows away
        // from it.
        out[2] = -out[2];
    }
}

float bdWorldToScreenSizeXY(const float* point, float sizeX, float sizeY, float* outX, float* outY)
{
    const _TBViewInfo& v = bViewInfo;
    float p[4];
    bmMatMultiplyVector2(p, v.objectToView, point);
    const float depth = -(p[2] / p[3]);
    // Outside the clip planes the result is 0 and outX and outY are left unwritten, so the return
    // value has to be checked before they are used.
    if (depth <= v.nearZ || depth >= v.farZ)
        return 0.0f;
    *outX = sizeX * bPerspMatrix[0][0] / depth * v.viewportHalfWidth;
    // Size times projection scale gives device units at this depth, and half the viewport turns
    // them into pixels: size 1, scale 1.5, depth 10 and a half height of 240 give 36.
    if (outY)
        *outY = sizeY * bPerspMatrix[1][1] / depth * v.viewportHalfHeight;
    return depth;
}

float bdWorldToScreenSizeX(const float* point, float size, float* outX)
{
    return bdWorldToScreenSizeXY(point, size, 0.0f, outX, nullptr);
}

void bdScreenToWorldPoint(float x, float y, float* out)
{
    const _TBViewInfo& v = bViewInfo;
    const float n = v.nearZ;
    // Undoes the centring and the y flip of bdProjectVertices. The components are multiplied by
    // the near distance along with w.
    float p[4] = {(x + v.viewportCentreX) * n, (v.viewportCentreY - y) * n, -n, n};
    TBMatrix inverse;
    if (bmMatInverse(inverse, v.screenMatrix))
        bmMatMultiplyVector2(p, inverse, p);
    p[3] = 1.0f;
    if (bmMatInverse(inverse, projectionMatrix))
        bmMatMultiplyVector2(p, inverse, p);
    if (bmMatInverse(inverse, v.viewMatrix))
        bmMatMultiplyVector2(p, inverse, p);
    std::memcpy(out, p, sizeof p);
}

void bdScreenToWorldPointOffset(float x, float y, float distance, float* out, EBScreenToWorldMethod method)
{
    const _TBViewInfo& v = bViewInfo;
    float p[4];
    bdScreenToWorldPoint(x, y, p);
    const float* eye = v.position;
    const float n = v.nearZ;
    if (method == BSCREENTOWORLD_SCALEDFROMNEAR || method == BSCREENTOWORLD_DISTANCE) {
        // The ray from the eye through the screen point, as far as the near plane.
        float d[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
        // Scaling by depth: with n = 1 and distance 9 the ray grows tenfold, so the result lies at
        // view depth 10 whatever its direction.
        float scale = (distance + n) / n;
        if (method == BSCREENTOWORLD_DISTANCE) {
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            // Scaling by length instead: the result lies distance + n from the eye in a straight
            // line, so off-centre points come out at a smaller view depth than with the other
            // method. A ray of length 0 returns the eye.
            scale = length != 0.0f ? (distance + n) / length : 0.0f;
        }
        for (int i = 0; i < 3; ++i)
            out[i] = eye[i] + d[i] * scale;
        out[3] = p[3];
        return;
    }
    // Along the view's z axis: (0, 0, distance) turned back into the world.
    TBMatrix inverse;
    // With w at 0 and only the 3x3 part applied, this is a direction, and the camera's position
    // does not enter it.
    float offset[4] = {0.0f, 0.0f, distance, 0.0f};
    if (bmMatInverse(inverse, v.rotation))
        bmMatMultiply33Vector(inverse, offset);
    for (int i = 0; i < 3; ++i)
        out[i] = p[i] + offset[i];
    out[3] = p[3];
}

int bdTestSphereVisibility(float* centre, float radius)
{
    const _TBViewInfo& v = bViewInfo;
    // Written into the caller's vector, which therefore needs room for four floats.
    centre[3] = 1.0f;
    float p[4];
    bmMatMultiplyVector2(p, v.objectToView, centre);
    const float d = -p[2];
    // The near and far planes are moved outward by the radius, so a sphere that merely touches the
    // volume counts as visible.
    if (d < v.nearZ - radius || d > v.farZ + radius)
        return 0;
    // Each sum is the signed distance to a side plane through the eye. With a half angle of 45
    // degrees, depth 10 and y = -12 it is about -1.41: radius 1 is rejected, radius 2 passes.
    // Relies on the sines and cosines from bdSetFOV, and on an object matrix without scale, since
    // the radius is not transformed.
    if (p[1] * v.cosHalfFovY + d * v.sinHalfFovY < -radius || -p[1] * v.cosHalfFovY + d * v.sinHalfFovY < -radius)
        return 0;
    if (p[0] * v.cosHalfFovX + d * v.sinHalfFovX < -radius || -p[0] * v.cosHalfFovX + d * v.sinHalfFovX < -radius)
        return 0;
    return 1;
}

const float (*bViewProjectionMatrix())[4]
{
    _TBViewInfo& v = bViewInfo;
    // The flag is also cleared by each object matrix update, so a box test after one multiplies
    // again even though the view is the same.
    if (!v.viewProjectionValid) {
        bmMatMultiply(v.viewProjection, projectionMatrix, v.viewMatrix);
        v.viewProjectionValid = 1;
    }
    return v.viewProjection;
}

int bdTestBBVisibility(const float m[4][4], float minX, float maxX, float minY, float maxY, float minZ, float maxZ)
{
    TBMatrix total;
    // m takes the box straight to the world, so all eight corners go to clip space with one
    // matrix.
    bmMatMultiply(total, bViewProjectionMatrix(), m);
    const float corners[8][4] = {
        {minX, minY, minZ, 1}, {minX, minY, maxZ, 1}, {minX, maxY, maxZ, 1}, {minX, maxY, minZ, 1},
        {maxX, minY, minZ, 1}, {maxX, minY, maxZ, 1}, {maxX, maxY, maxZ, 1}, {maxX, maxY, minZ, 1},
    };
    int codeAnd = 0x3F, codeOr = 0;
    for (const float* corner : corners) {
        float c[4];
        bmMatMultiplyVector2(c, total, corner);
        int code = 0;
        // Tested before the divide, against w, so a w of 0 needs no special case. A corner at x =
        // 5 with w = 4 sets 0x2; one exactly on a plane counts as outside it.
        if (c[0] <= -c[3])
            code |= 0x1;
        if (c[0] >= c[3])
            code |= 0x2;
        if (c[1] <= -c[3])
            code |= 0x4;
        if (c[1] >= c[3])
            code |= 0x8;
        // Depth inside the volume runs from -w to 0, not to +w as the sides do.
        if (c[2] + c[3] <= 0.0f)
            code |= 0x10;
        if (c[2] >= 0.0f)
            code |= 0x20;
        codeAnd &= code;
        codeOr |= code;
    }
    // Outside is reported only when all eight corners share a plane. A box that passes diagonally
    // by a corner of the volume sets different bits and comes out as partial, so partial does not
    // prove that it can be seen.
    if (codeAnd)
        return BDBOX_OUTSIDE;
    return codeOr ? BDBOX_PARTIAL : BDBOX_INSIDE;
}

int bdTestBBVisibility(const float m[4][4], const float* min, const float* max)
{
    return bdTestBBVisibility(m, min[0], max[0], min[1], max[1], min[2], max[2]);
}
