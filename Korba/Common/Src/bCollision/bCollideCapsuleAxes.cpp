// The separating-axis tests of capsules: an upright capsule against a
// triangle, an oriented capsule against an axis-aligned box, and the forms
// that move the pair into the capsule's or the box's frame.
#include <cmath>

#include "bCollision/bCollideAxes.h"
#include "bCollision/bCollideBox.h"
#include "bCollision/bCollideCapsule.h"
#include "bCollision/bCollideGeometry.h"
#include "bCollision/bCollideTriangle.h"
#include "bMaths/bMaths.h"

namespace {

// Decides whether a capsule touches a triangle or a box by projecting both onto a series of
// directions and giving up at the first one that separates them. Two functions run such a search,
// one for an upright capsule against a triangle and one for an oriented capsule against an
// axis-aligned box; the rest move the pair into a frame where one of these applies. The best axis
// so far is carried from test to test, and its normal and depth make the one record. Both searches
// ignore the capacity, so the caller must provide room for that record.
constexpr TBVector kUp = {0.0f, 1.0f, 0.0f, 0.0f};

}   // namespace

int bcCollideAACapsuleTriangle(const _TBCollisionAACapsule* capsule, const _TBCollisionTriangle* triangle,
                               const float* motion, const float* motion2, const float* reference, int flags,
                               _TBCollision* records, int)
{
    const float* b = capsule->base;
    const float r = capsule->radius, L = capsule->length;
    const auto* p = triangle->vertex;
    bClearInside(records);
    _TBAxisBest best;
    // The same projection serves the shared axes and the edge axes below, so their depths can be
    // compared.
    const auto capsuleOn = [&](const float* k) { return bCapsuleInterval(b, kUp, L, r, k); };
    if (!bUprightTriangleAxes(&best, triangle, b, L, capsuleOn))
        return 0;
    // Between the core and each edge, with the contact on the capsule.
    _TBCollisionLine core;
    // The core runs between the centres of the two round ends, without the radius: base height 1
    // and length 3 give a core from 1 to 4.
    bmVectorCopy(core.start, b);
    bmVectorCopy(core.end, b);
    core.end[1] += L;
    static constexpr int kEdgeEnds[3][2] = {{0, 2}, {1, 0}, {2, 1}};
    TBVector edgePoint;
    for (int i = 0; i < 3; ++i) {
        _TBCollisionLine edge;
        bmVectorCopy(edge.start, p[kEdgeEnds[i][0]]);
        bmVectorCopy(edge.end, p[kEdgeEnds[i][1]]);
        TBVector g, h, k = {0.0f, 0.0f, 0.0f, 0.0f};
        bcSegmentSegmentClosestPoint(g, h, &core, &edge, 0.0f);
        bmVectorSub(k, h, g);
        // The core crosses this edge, so there is no direction between them to test and nothing to
        // normalise; the other axes decide.
        if (bmVectorIsZero(k))
            continue;
        // Unit length makes the depth a true distance, and makes the step of r along k below end
        // on the capsule's surface.
        bmVectorNorm(k, k);
        if (!bAxisTest(&best, k, capsuleOn(k), bTriangleInterval(triangle, k), 1))
            return 0;
        // Tag 1 means this very edge has just become the best. With g at the origin, r = 1 and the
        // edge at x = 0.6, k is +x and the contact is x = 1, on the side facing the edge.
        if (best.tag == 1) {
            bmVectorCMulAdd(edgePoint, k, r, g);
            best.tag = 2;   // the contact is taken; a later edge must beat it anew
        }
    }
    if (!bAxisFound(best))
        return 0;
    if (bStopsInside(records, motion || motion2, flags))
        return 1;
    TBVector point;
    // edgePoint has a value only if an edge axis won; for another axis the contact is worked out
    // from the winning normal.
    if (best.tag == 2)
        bmVectorCopy(point, edgePoint);
    else
        bCapsuleSupport(point, b, kUp, L, r, best.normal);
    bRestRecord(records, point, best.normal, reference ? reference : b, best.depth, flags);
    return 1;
}

int bcCollideCapsuleAABox(const _TBCollisionCapsule* capsule, const _TBCollisionAABox* box, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records, int)
{
    const float* b = capsule->base;
    const float r = capsule->radius, L = capsule->length;
    bClearInside(records);
    TBMatrix turn;
    bmQuatToMatrix(turn, capsule->orientation);
    // The capsule's own upward axis in world terms; the core is b + t * u for t from 0 to L.
    const float* u = turn[1];
    _TBAxisBest best;
    const float along = bmVectorDot(b, u);
    // Since u has unit length, the core covers along to along + L, and the round ends add r on
    // both sides: 2, length 3 and radius 0.5 give 1.5 to 5.5.
    if (!bAxisTest(&best, u, bSpan(along, along + L, r), bAABoxInterval(box, u), 0))
        return 0;
    if (!bAcrossAxisAxes(&best, u, b, r, box))
        return 0;
    _TBCollisionLine core;
    bcLineFromCapsule(&core, capsule);
    for (int i = 0; i < 3; ++i) {
        TBVector k = {0.0f, 0.0f, 0.0f, 0.0f};
        k[i] = 1.0f;
        // The core may run down this axis, so start can be the larger value and bSpan has to take
        // its ends in either order.
        if (!bAxisTest(&best, k, bSpan(core.start[i], core.end[i], r), {box->min[i], box->max[i]}, 0))
            return 0;
    }
    if (!bAxisFound(best))
        return 0;
    if (bStopsInside(records, motion || motion2, flags))
        return 1;
    TBVector point;
    bCapsuleSupport(point, b, u, L, r, best.normal);
    bRestRecord(records, point, best.normal, reference ? reference : b, best.depth, flags);
    return 1;
}

int bcCollideCapsuleTriangle(const _TBCollisionCapsule* capsule, const _TBCollisionTriangle* triangle,
                             const float* motion, const float* motion2, const float* reference, int flags,
                             _TBCollision* records, int capacity)
{
    // The default reference is chosen here, while the base is still in world terms; inside the
    // frame it would be a local point.
    return bTriangleInUprightFrame(capsule, bCapsuleTwin(capsule), bcCollideAACapsuleTriangle, triangle,
                                   motion || motion2, reference ? reference : capsule->base, flags, records, capacity);
}

int bcCollideAACapsuleBox(const _TBCollisionAACapsule* capsule, const _TBCollisionBox* box, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity)
{
    // Seen from the box's frame an upright capsule is generally tilted, so it is given an
    // orientation before the move.
    return bInBoxFrame(bOrientedCapsule(capsule), box, true, bcCollideCapsuleAABox, motion || motion2,
                       reference ? reference : capsule->base, flags, records, capacity);
}

int bcCollideCapsuleBox(const _TBCollisionCapsule* capsule, const _TBCollisionBox* box, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    return bInBoxFrame(*capsule, box, true, bcCollideCapsuleAABox, motion || motion2,
                       reference ? reference : capsule->base, flags, records, capacity);
}
