// View-volume planes and the box, quad and sphere tests.
#include "feCore/CFFrustum.h"

#include <cmath>

#include "bDisplay/bDisplay.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsGeom.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"

// The volume without a camera; 0.707 as the design has it, not the square root of a half.
static const TBVector fFixedPlanes[FFRUSTUM_PLANES] = {
    {0.707f, 0.0f, 0.707f, 0.0f},  {-0.707f, 0.0f, 0.707f, 0.0f}, {0.0f, -0.707f, 0.707f, 0.0f},
    {0.0f, 0.707f, 0.707f, 0.0f},  {0.0f, 0.0f, -1.0f, -50000.0f},
};

void CFFrustum::Setup(CFCamera* camera)
{
    // With no camera the fixed planes are copied and bViewInfo is not read.
    if (!camera) {
        for (int i = 0; i < FFRUSTUM_PLANES; i++)
            bmVectorCopy(fPlanes[i], fFixedPlanes[i]);
        return;
    }
    // Half angles, because a side plane leans away from the forward axis by half the field of
    // view. At 90 degrees both values are about 0.707, as in the fixed planes.
    const float ch = std::cos(bViewInfo.fovX * 0.5f), sh = std::sin(bViewInfo.fovX * 0.5f);
    const float cv = std::cos(bViewInfo.fovY * 0.5f), sv = std::sin(bViewInfo.fovY * 0.5f);
    // Camera space: +X right, +Y up, +Z forward.
    const float normals[FFRUSTUM_PLANES][3] = {{ch, 0.0f, sh}, {-ch, 0.0f, sh}, {0.0f, -cv, sv}, {0.0f, cv, sv},
                                               {0.0f, 0.0f, -1.0f}};
    const CFTransform* transform = camera->GetTransform();
    TBMatrix orientation;
    transform->GetOrientationMatrix(orientation);
    for (int i = 0; i < FFRUSTUM_PLANES; i++) {
        float* plane = fPlanes[i];
        bmVectorSet(plane, normals[i][0], normals[i][1], normals[i][2], 0.0f);
        bmMatMultiply33Vector(orientation, plane);
        // The distance is the normal's dot product with the camera position, which puts the plane
        // through the camera. The normal must be in world space by now, so the rotation comes
        // first.
        plane[3] = bmVectorDot(plane, transform->fPosition);
    }
    // The far normal points back at the camera, so moving the plane ahead lowers its distance. A
    // camera at z = 10 looking along +Z with farZ 1000 gets -10 - 1000 = -1010, and -z >= -1010
    // holds up to z = 1010.
    fPlanes[FFRUSTUM_FAR][3] -= bViewInfo.farZ;
}

void CFFrustum::Setup(const float* eye, const float* p1, const float* p2, const float* p3, const float* p4,
                      float farDistance)
{
    // Every side takes its two corners against the order round the window, so the four normals
    // face the same way, inward or outward together. The sides come out as top, bottom, right,
    // left, while the camera version stores left, right, top, bottom: an index does not name the
    // same side in both.
    bmVectorGetPlaneContainingPoints(fPlanes[0], eye, p2, p1);
    bmVectorGetPlaneContainingPoints(fPlanes[1], eye, p4, p3);
    bmVectorGetPlaneContainingPoints(fPlanes[2], eye, p3, p2);
    bmVectorGetPlaneContainingPoints(fPlanes[3], eye, p1, p4);
    TBVector middle, away;
    // The middle of a diagonal stands for the window's centre. The eye must not lie on it, or
    // there is no direction to normalise.
    bmVectorCombine(middle, p1, 0.5f, p3, 0.5f);
    bmVectorSub(away, eye, middle);
    float* far = fPlanes[FFRUSTUM_FAR];
    bmVectorNorm(far, away);
    far[3] = bmVectorDot(far, eye) - farDistance;
}

int CFFrustum::fTestPoints(const float (*points)[4], int count) const
{
    const float* p0 = fPlanes[0];
    const float* p1 = fPlanes[1];
    const float* p2 = fPlanes[2];
    const float* p3 = fPlanes[3];
    // The AND starts with more bits than the four sides use, and the first point cuts it down.
    // Codes 1, 1, 3 leave 1 in the AND: outside. Codes 1 and 2 leave 0 there but 3 in the OR:
    // crossing, even where the shape passes the volume by at a corner.
    unsigned int all = 0x3F, any = 0;
    for (int p = 0; p < count; p++) {
        const float x = points[p][0], y = points[p][1], z = points[p][2];
        const unsigned int code = (p0[3] > p0[0] * x + p0[1] * y + p0[2] * z ? 1u : 0u) |
                                  (p1[3] > p1[0] * x + p1[1] * y + p1[2] * z ? 2u : 0u) |
                                  (p2[3] > p2[0] * x + p2[1] * y + p2[2] * z ? 4u : 0u) |
                                  (p3[3] > p3[0] * x + p3[1] * y + p3[2] * z ? 8u : 0u);
        all &= code;
        any |= code;
    }
    return all ? FFRUSTUM_OUTSIDE : any ? FFRUSTUM_CROSSING : FFRUSTUM_INSIDE;
}

// Where the tested points are written: the locked cache while the display
// has it, else the caller's buffer.
static float (*fScratchPoints(float (*local)[4]))[4]
{
    // The cache must have room for eight points of four floats, and the next test that uses it
    // overwrites them.
    return bLockedCache ? static_cast<float(*)[4]>(bLockedCache) : local;
}

// out = a + b, three components.
static inline void fAdd3(float* out, const float* a, const float* b)
{
    out[0] = a[0] + b[0];
    out[1] = a[1] + b[1];
    out[2] = a[2] + b[2];
}

int CFFrustum::TestBoundingBox(const _TFBoundingBox* box, const CFTransform* transform) const
{
    TBMatrix m;
    transform->GetMatrix(m);
    // The minimum corner carried whole; the others add the box's three edges,
    // each a row of the matrix scaled by the box's size along that axis.
    float edge[3][3];
    float local[8][4];
    float (*c)[4] = fScratchPoints(local);
    for (int j = 0; j < 3; j++) {
        // Points are row vectors, so the translation is row 3 of the matrix. It enters through
        // this corner alone, since an edge is a difference of two corners.
        c[0][j] = box->min[0] * m[0][j] + box->min[1] * m[1][j] + box->min[2] * m[2][j] + m[3][j];
        for (int axis = 0; axis < 3; axis++)
            edge[axis][j] = (box->max[axis] - box->min[axis]) * m[axis][j];
    }
    // Bit 0 of a corner's index adds the x edge, bit 1 the y edge and bit 2 the z edge, so corner
    // 5 is the minimum plus x and z. Corners 0 to 3 must be complete before the loop copies them
    // along z.
    fAdd3(c[1], c[0], edge[0]);
    fAdd3(c[2], c[0], edge[1]);
    fAdd3(c[3], c[1], edge[1]);
    for (int k = 0; k < 4; k++)
        fAdd3(c[4 + k], c[k], edge[2]);
    return fTestPoints(c, 8);
}

int CFFrustum::TestQuad(const float* a, const float* b, const float* c, const float* d) const
{
    float local[4][4];
    float (*points)[4] = fScratchPoints(local);
    bmVectorCopy(points[0], a);
    bmVectorCopy(points[1], b);
    bmVectorCopy(points[2], c);
    bmVectorCopy(points[3], d);
    return fTestPoints(points, 4);
}

int CFFrustum::TestSphere(const float* centre, float radius) const
{
    // Needs normals of about unit length, so that the radius measures along them. Against the
    // fixed plane 0, a centre at (-10, 0, 0) gives -7.07: radius 5 leaves it behind at -2.07,
    // radius 8 reaches across at 0.93.
    for (int i = 0; i < FFRUSTUM_SIDES; i++)
        if (fPlanes[i][3] > bmVectorDot(fPlanes[i], centre) + radius)
            return FFRUSTUM_OUTSIDE;
    return FFRUSTUM_INSIDE;
}
