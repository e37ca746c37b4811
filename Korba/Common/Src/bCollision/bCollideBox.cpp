// Boxes against planes, spheres and axis-aligned boxes, and the oriented
// forms that move the pair into the first box's frame.
#include "bCollision/bCollideBox.h"

#include <cmath>

#include "bCollision/bCollide.h"
#include "bCollision/bCollideAxes.h"
#include "bCollision/bCollidePoint.h"
#include "bCollision/bCollideSphere.h"
#include "bMaths/bMaths.h"

// Fills collision records for pairs whose first shape is a box and returns how many hold a
// contact. The axis-aligned tests work directly on the extents, by a support corner against a
// plane or by intersecting two boxes. The oriented tests restate the pair in the box's own frame,
// call an axis-aligned test there and carry the records back to world space. Sphere pairs and the
// mixed box pair go through helpers that are handed the opposite test. Between two axis-aligned
// boxes, and in bcCollideBoxBox, motion is not swept and only tells whether the pair is moving.
void bProjectAABoxOntoVector(float* minimum, float* maximum, const _TBCollisionAABox* box, const float* direction)
{
    const _TBInterval interval = bAABoxInterval(box, direction);
    *minimum = interval.lo;
    *maximum = interval.hi;
}

int bcCollideAABoxPlane(const _TBCollisionAABox* box, const _TBCollisionPlane* plane, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    const float* n = plane->normal;
    const float* where = reference ? reference : box->min;
    bClearInside(records);
    // The corner furthest behind the plane.
    TBVector support;
    // Taking the minimum where the normal is positive gives the least dot product. A zero
    // component leaves both sides equally deep, and the maximum is used.
    for (int a = 0; a < 3; ++a)
        support[a] = n[a] > 0.0f ? box->min[a] : box->max[a];
    support[3] = 1.0f;
    // If the support corner is in front of the plane, so are the other seven, and only that corner
    // goes on to be tested with the motion.
    if ((flags & BCOLLREQ_ALLCONTACTS) && bmVectorDot(n, support) <= plane->distance) {
        TBVector corners[8];
        const float* points[8];
        for (int i = 0; i < 8; ++i) {
            // Corners 0 to 3 run round the low z face and 4 to 7 repeat the same x and y on the
            // high one.
            const bool x = i == 1 || i == 2 || i == 5 || i == 6, y = i == 2 || i == 3 || i == 6 || i == 7;
            bmVectorSet(corners[i], x ? box->max[0] : box->min[0], y ? box->max[1] : box->min[1],
                        i >= 4 ? box->max[2] : box->min[2], 1.0f);
            points[i] = corners[i];
        }
        return bCollidePointsPlane(points, 8, plane, motion, motion2, where, false, flags, records, capacity);
    }
    const float* points[1] = {support};
    return bCollidePointsPlane(points, 1, plane, motion, motion2, where, false, flags, records, capacity);
}

int bcCollideAABoxAABox(const _TBCollisionAABox* box, const _TBCollisionAABox* other, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int)
{
    bClearInside(records);
    TBVector low, high;
    for (int a = 0; a < 3; ++a) {
        low[a] = std::fmax(box->min[a], other->min[a]);
        high[a] = std::fmin(box->max[a], other->max[a]);
        // Equal bounds pass, so boxes that merely touch go on with an extent of 0 on that axis.
        if (!(low[a] <= high[a]))
            return 0;
    }
    if (bStopsInside(records, motion || motion2, flags))
        return 1;
    // Per axis out of the side the first box reaches past the overlap; no
    // push on an axis where it reaches past neither or both.
    TBVector normal = {0.0f, 0.0f, 0.0f, 1.0f};
    // The exact comparisons hold because low and high are copies of one box's bounds. With this
    // box at 0..4 and the other at 3..8, the overlap is 3..4, low is not 0 and high is not 8, so
    // the component is -1. Several axes may be set at once, so the vector need not have unit
    // length.
    for (int a = 0; a < 3; ++a) {
        if (low[a] == box->min[a])
            normal[a] = high[a] != box->max[a] ? 1.0f : 0.0f;
        else
            normal[a] = high[a] != other->max[a] ? -1.0f : 0.0f;
    }
    const float dx = high[0] - low[0], dy = high[1] - low[1], dz = high[2] - low[2];
    // The least of the three extents, whichever axes the normal uses: 1, 3 and 2 give 1.
    const float depth = dx < dy ? (dx > dz ? dz : dx) : (dy > dz ? dz : dy);
    TBVector point;
    bmVectorCombine(point, low, 0.5f, high, 0.5f);
    bRestRecord(records, point, normal, reference ? reference : box->min, depth, flags);
    if (flags & BCOLLREQ_POINT)
        records->point[3] = 0.0f;
    return 1;
}

int bcCollideBoxPlane(const _TBCollisionBox* box, const _TBCollisionPlane* plane, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    const float* where = reference ? reference : box->centre;
    bClearInside(records);
    const _TBCollisionAABox twin = bBoxTwin(box);
    _TBCollisionFrame frame;
    bFrameSet(&frame, box->centre, box->orientation);
    _TBCollisionPlane turned;
    bFramePlaneToLocal(&frame, plane, &turned);
    TBVector localMotion;
    // The time is requested whatever the caller asked for, because the loop below needs it in the
    // record. The second motion goes in as null and counts here only towards whether the pair is
    // moving.
    const int count = bcCollideAABoxPlane(&twin, &turned, bFrameMotionToLocal(&frame, localMotion, motion), nullptr,
                                          where, flags | BCOLLREQ_TIME, records, capacity);
    if (!count)
        return 0;
    if (bStopsInside(records, motion || motion2, flags))
        return 1;
    // A hit the twin found during the motion is reported at time 0; its
    // point and the position at impact are where the contact was met.
    for (int i = 0; i < count; ++i) {
        // This must come before the time is cleared, since the record is what carries the time of
        // impact into bPositionAt.
        if (flags & BCOLLREQ_POSITION)
            bPositionAt(&records[i], where, motion);
        if (flags & BCOLLREQ_TIME)
            records[i].time = 0.0f;
    }
    // Position and time are masked out because they are final already: the position was built from
    // the world reference and world motion.
    bRecordsToWorld(&frame, records, count, where, flags & ~(BCOLLREQ_POSITION | BCOLLREQ_TIME));
    return count;
}

int bcCollideBoxBox(const _TBCollisionBox* box, const _TBCollisionBox* other, const float* motion,
                    const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    bClearInside(records);
    _TBCollisionFrame frame;
    bFrameSetRelative(&frame, box->centre, box->orientation);
    _TBCollisionAABox first;
    // In its own frame the first box is centred on the origin, so its bounds are just plus and
    // minus the half extents.
    for (int a = 0; a < 3; ++a) {
        first.min[a] = -box->halfExtents[a];
        first.max[a] = box->halfExtents[a];
    }
    first.min[3] = first.max[3] = 1.0f;
    _TBCollisionBox second = *other;
    bFramePointToLocal(&frame, second.centre, other->centre);
    bRelativeOrientation(second.orientation, other->orientation, box->orientation);
    // Null motions make the inner call a test at rest. The moving state and the world reference
    // are applied afterwards by bFrameResult.
    const int count = bcCollideAABoxBox(&first, &second, nullptr, nullptr, nullptr, flags, records, capacity);
    return bFrameResult(&frame, count, motion || motion2, reference ? reference : box->centre, flags, records);
}

int bcCollideAABoxSphere(const _TBCollisionAABox* box, const _TBCollisionSphere* sphere, const float* motion,
                         const float*, const float* reference, int flags, _TBCollision* records, int capacity)
{
    // The second motion is unnamed here and goes on as null, unlike in bcCollideBoxSphere.
    return bCollideSphereMirror(bcUntypedTest<bcCollideSphereAABox>, bcUntypedTest<bcCollidePointAABox>, box, sphere,
                                box->min, motion, nullptr, reference, flags, records, capacity);
}

int bcCollideBoxSphere(const _TBCollisionBox* box, const _TBCollisionSphere* sphere, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    return bCollideSphereMirror(bcUntypedTest<bcCollideSphereBox>, bcUntypedTest<bcCollidePointBox>, box, sphere,
                                box->centre, motion, motion2, reference, flags, records, capacity);
}

int bcCollideBoxAABox(const _TBCollisionBox* box, const _TBCollisionAABox* other, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    // The default reference is filled in before the swap, as bcCollideAABoxBox would otherwise
    // fall back on the minimum corner of its own first box, which is the other one here.
    return bCollideReversed(bcUntypedTest<bcCollideAABoxBox>, other, box, motion, motion2,
                            reference ? reference : box->centre, flags, records, capacity);
}
