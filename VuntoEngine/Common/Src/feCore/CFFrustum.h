// The side planes of a view volume, from a camera or from an eye looking
// through a window (a portal), and quick tests of what lies inside them.
//
// A plane is a normal and a distance d; a point p is on the inner side when
// normal . p >= d. Boxes and quads are tested by outcodes: each point gets a
// bit for every side plane it lies behind; all points behind one plane give
// 0 (outside), some point behind some plane gives 2 (crossing), none gives 1
// (inside). The far plane is kept for those who clip against it; the tests
// leave it out, so a box far ahead still counts as inside. The answer is
// what an actor instance keeps as its visibility.
#pragma once
#include "bMaths/bMathsTypes.h"
#include "feCore/fBoundingBox.h"

class CFCamera;
class CFTransform;

enum : int {
    FFRUSTUM_OUTSIDE = 0,
    FFRUSTUM_INSIDE = 1,
    FFRUSTUM_CROSSING = 2,
};

enum : int {
    FFRUSTUM_SIDES = 4,
    FFRUSTUM_FAR = 4,
    FFRUSTUM_PLANES = 5,
};

class CFFrustum {
public:
    // The current view's volume through the camera; without one, a fixed
    // 90-degree volume at the origin looking along +Z.
    void Setup(CFCamera* camera);
    // The volume from the eye through the window whose corners go round it
    // (top left, top right, bottom right, bottom left as the eye sees them),
    // ending farDistance beyond the eye.
    void Setup(const float* eye, const float* p1, const float* p2, const float* p3, const float* p4,
               float farDistance);
    // The box carried into the world by the transform's matrix: 0 outside, 1 inside, 2 crossing.
    int TestBoundingBox(const _TFBoundingBox* box, const CFTransform* transform) const;
    // Four points: 0 outside, 1 inside, 2 crossing.
    int TestQuad(const float* a, const float* b, const float* c, const float* d) const;
    // 0 when the sphere lies wholly behind one side plane, else 1.
    int TestSphere(const float* centre, float radius) const;

    TBVector fPlanes[FFRUSTUM_PLANES];   // four sides, then the far plane

private:
    // The outcode result of `count` points.
    int fTestPoints(const float (*points)[4], int count) const;
};
