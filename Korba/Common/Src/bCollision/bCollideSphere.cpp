// A sphere against a plane, a segment and another sphere.
#include "bCollision/bCollideSphere.h"

#include <cmath>

#include "bCollision/bCollide.h"
#include "bCollision/bCollideLine.h"
#include "bCollision/bCollidePoint.h"
#include "bCollision/bCollisionInternal.h"
#include "bMaths/bMaths.h"

// Reduces the sphere to its lowest point along the plane's normal and tests that point at rest,
// then along the motion. The normal must have unit length for the gap to be a distance. At most
// one record is written, so the capacity is not read.
int bcCollideSpherePlane(const _TBCollisionSphere* sphere, const _TBCollisionPlane* plane, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records, int)
{
    const float* o = sphere->centre;
    const float* n = plane->normal;
    const float r = sphere->radius;
    const float* where = reference ? reference : o;
    bClearInside(records);
    // The gap between the sphere's lowest point along n and the plane.
    const float gap = bmVectorDot(n, o) - r - plane->distance;
    TBVector lowest;
    bmVectorCMulAdd(lowest, n, -r, o);
    // Everything behind the plane is solid, so a sphere wholly behind it still hits, with a depth
    // that grows with its distance.
    if (gap <= 0.0f) {
        if (bStopsInside(records, motion || motion2, flags))
            return 1;
        bRestRecord(records, lowest, n, where, -gap, flags);
        if (flags & BCOLLREQ_POSITION)
            bSetPoint(records->position, where);
        return 1;
    }
    if (!motion || motion2)
        return 0;
    const float v = bmVectorDot(motion, n);
    // The gap is positive here, so passing this test makes v negative and keeps t between 0 and 1.
    // With a gap of 4 and v of -8, t is 0.5; with v of -3 the plane is not reached.
    if (!(v <= -gap))
        return 0;
    const float t = -gap / v;
    bmVectorCMulAdd(lowest, motion, t);
    bMovingRecord(records, lowest, n, where, motion, t, flags);
    return 1;
}

int bcCollideSphereLine(const _TBCollisionSphere* sphere, const _TBCollisionLine* line, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    // The segment becomes the first primitive in the swapped call, so the sphere's centre is
    // filled in as the reference here to keep positions relative to the sphere.
    return bCollideReversed(bcUntypedTest<bcCollideLineSphere>, line, sphere, motion, motion2,
                            reference ? reference : sphere->centre, flags, records, capacity);
}

// Handles a tiny second sphere as a point, then an overlap at the start, then the sweep. The sweep
// shrinks the first sphere to its centre and grows the second by the first's radius.
int bcCollideSphereSphere(const _TBCollisionSphere* sphere, const _TBCollisionSphere* other, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity)
{
    const float* ca = sphere->centre;
    const float* cb = other->centre;
    const float ra = sphere->radius, rb = other->radius;
    const float* where = reference ? reference : ca;
    if (rb < bcMinimumSize) {
        // Tiny spheres are their centres.
        _TBCollisionPoint a, b;
        bmVectorCopy(a.position, ca);
        bmVectorCopy(b.position, cb);
        if (ra < bcMinimumSize)
            return bcCollidePointPoint(&a, &b, motion, motion2, reference, flags, records, capacity);
        return bCollideReversed(bcUntypedTest<bcCollidePointSphere>, &b, sphere, motion, motion2, where, flags,
                                records, capacity);
    }
    bClearInside(records);
    TBVector w;
    bmVectorSub(w, cb, ca);
    const float d = bmVectorLen(w);
    // A shell leaves its hollow free: a first sphere wholly inside it does
    // not collide.
    const bool hollow = !(flags & BCOLLREQ_SOLID) && d < rb - ra;
    // Spheres that just touch do not overlap at rest. With radii 1 and 5 and centres 3 apart, 3 <
    // 5 - 1 makes the start hollow and the test goes on to the motion. A first sphere at least as
    // large as the second is never hollow.
    if (d < ra + rb && !hollow) {
        if (bStopsInside(records, motion || motion2, flags))
            return 1;
        TBVector point, normal;
        // Concentric spheres have no direction between them, and both divisions by d would fail.
        if (d < BM_NEARZERO) {
            bmVectorCopy(point, ca);
            bmVectorCopy(normal, defaultNormal);
        } else {
            bmVectorCMulAdd(point, w, ra / d, ca);
            // w runs from the first centre to the second, so the negative divisor turns the normal
            // back towards the first sphere.
            bmVectorCDiv(normal, w, -d);
        }
        bRestRecord(records, point, normal, where, ra + rb - d, flags);
        return 1;
    }
    if (!motion || motion2 || bIsDegenerateMotion(motion))
        return 0;
    // The path of the first centre against the sphere of the two radii.
    _TBCollisionLine path;
    bmVectorCopy(path.start, ca);
    bmVectorAdd(path.end, ca, motion);
    path.end[3] = ca[3];
    // With radii 1 and 2, centres at x 0 and 10 and a motion of 14 along x, the centre enters this
    // sphere of radius 3 at x 7, which is time 0.5.
    const _TBCollisionSphere sum = {{cb[0], cb[1], cb[2], cb[3]}, ra + rb};
    _TBCollision crossings[2]{};
    const int count = bcCollideLineSphere(&path, &sum, nullptr, nullptr, nullptr,
                                          BCOLLREQ_ALLCONTACTS | BCOLLREQ_POINT | BCOLLREQ_NORMAL |
                                              (flags & BCOLLREQ_UNNORMALISED),
                                          crossings, 2);
    for (int i = 0; i < count; ++i) {
        _TBCollision& crossing = crossings[i];
        // Copied before crossing.point is replaced below, because time, position and contact point
        // all derive from where the centre is at the crossing.
        const TBVector centre = {crossing.point[0], crossing.point[1], crossing.point[2], 1.0f};
        float t;
        // A failure on one crossing discards both.
        if (!bMotionTime(ca, centre, motion, &t))
            return 0;
        if (flags & BCOLLREQ_TIME)
            crossing.time = t;
        if ((flags & BCOLLREQ_NORMAL) && bmVectorDot(crossing.normal, motion) > 0.0f)
            bmVectorNegate(crossing.normal);
        if (flags & BCOLLREQ_POSITION)
            for (int a = 0; a < 3; ++a)
                crossing.position[a] = where[a] + (centre[a] - ca[a]);
        if (flags & BCOLLREQ_POINT) {
            // On the second sphere's surface, towards the first's centre.
            TBVector out;
            bmVectorSub(out, centre, cb);
            // The offset has length ra + rb, so this scale cuts it to rb. In the example above,
            // (-3, 0, 0) becomes (-2, 0, 0) and the contact lies at x 8.
            bmVectorCMulAdd(crossing.point, out, rb / (ra + rb), cb);
            crossing.point[3] = 1.0f;
        }
        bSetDepth(&crossing, 0.0f, flags);
    }
    // The crossings come leaving first; with times, entering first.
    return bHandOverCrossings(crossings, count, flags, records, capacity);
}
