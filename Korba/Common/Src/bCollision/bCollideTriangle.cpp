// The triangle's normal and projection, and a triangle against a plane and a
// sphere.
#include "bCollision/bCollideTriangle.h"

#include "bCollision/bCollide.h"
#include "bCollision/bCollidePoint.h"
#include "bCollision/bCollideSphere.h"
#include "bCollision/bCollisionInternal.h"
#include "bMaths/bMaths.h"

// The second edge runs on from V1 rather than from V0, which gives the same cross product because
// V2 - V1 differs from V2 - V0 only by the first edge. The winding picks the side: (0,0,0),
// (1,0,0), (0,1,0) gives edges (1,0,0) and (-1,1,0) and the normal (0,0,1), and swapping two
// vertices turns it round.
void bcCalculateTriangleNormal(_TBCollisionTriangle* triangle)
{
    TBVector e1, e2;
    bmVectorSub(e1, triangle->vertex[1], triangle->vertex[0]);
    bmVectorSub(e2, triangle->vertex[2], triangle->vertex[1]);
    bmVectorCross(triangle->normal, e1, e2);
    triangle->normal[3] = 1.0f;
    bmVectorNorm(triangle->normal, triangle->normal);
}

void bProjectTriangleOntoVector(float* minimum, float* maximum, const _TBCollisionTriangle* triangle,
                                const float* direction)
{
    // The results scale with the direction's length, so an interval may only be compared with one
    // taken along the same vector.
    const float d0 = bmVectorDot(triangle->vertex[0], direction);
    const float d1 = bmVectorDot(triangle->vertex[1], direction);
    const float d2 = bmVectorDot(triangle->vertex[2], direction);
    *maximum = d0 > d1 ? d0 : d1;
    *minimum = d0 > d1 ? d1 : d0;
    // The first two projections are already ordered, so the third can pass one end at most.
    // Projections 3, 1 and 5 start as the interval 1 to 3 and end as 1 to 5.
    if (d2 > *maximum)
        *maximum = d2;
    else if (d2 < *minimum)
        *minimum = d2;
}

int bcCollideTrianglePlane(const _TBCollisionTriangle* triangle, const _TBCollisionPlane* plane, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records,
                           int capacity)
{
    bClearInside(records);
    const float* vertices[3] = {triangle->vertex[0], triangle->vertex[1], triangle->vertex[2]};
    // The default reference is settled here, where the first vertex is still known as such.
    return bCollidePointsPlane(vertices, 3, plane, motion, motion2, reference ? reference : triangle->vertex[0], true,
                               flags, records, capacity);
}

int bcCollideTriangleSphere(const _TBCollisionTriangle* triangle, const _TBCollisionSphere* sphere,
                            const float* motion, const float* motion2, const float* reference, int flags,
                            _TBCollision* records, int capacity)
{
    return bCollideSphereMirror(bcUntypedTest<bcCollideSphereTriangle>, bcUntypedTest<bcCollidePointTriangle>,
                                triangle, sphere, triangle->vertex[0], motion, motion2, reference, flags, records,
                                capacity);
}
