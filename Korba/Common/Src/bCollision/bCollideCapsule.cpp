// Capsules against planes, spheres, axis-aligned boxes and capsules, all on
// the capsule's core segment.
#include "bCollision/bCollideCapsule.h"

#include <cmath>

#include "bCollision/bCollide.h"
#include "bCollision/bCollideGeometry.h"
#include "bCollision/bCollideLine.h"
#include "bCollision/bCollidePoint.h"
#include "bCollision/bCollideSphere.h"
#include "bCollision/bCollisionInternal.h"
#include "bMaths/bMaths.h"

namespace {

// Tests a capsule by reducing it to its core segment and treating the radius as a distance allowed
// around it. Upright and free capsules differ only in how the core is built, after which both
// kinds share the same plane and segment helpers. The upright capsule against an axis-aligned box
// takes the longest path: first the core is tested as a line against the box, and only if it
// crosses nothing are an edge contact and a nearest-point contact worked out and the deeper one
// recorded. Sphere pairs are handed to the mirrored sphere tests.
_TBCollisionLine bUprightCore(const _TBCollisionAACapsule* capsule)
{
    _TBCollisionLine core;
    bmVectorCopy(core.start, capsule->base);
    bmVectorCopy(core.end, capsule->base);
    // The base is the lower end and the length runs up +y. bCoreNearBox relies on the same layout
    // when it takes base y as the bottom and base y plus length as the top.
    core.end[1] += capsule->length;
    return core;
}

_TBCollisionLine bCore(const _TBCollisionCapsule* capsule)
{
    _TBCollisionLine core;
    bcLineFromCapsule(&core, capsule);
    return core;
}

// Each end sphere of the core, the base end first, touching or behind the
// plane: its centre, or its centre's foot on the plane, as the contact.
int bCoreEndsPlane(const _TBCollisionLine* core, float r, const _TBCollisionPlane* plane, bool moving,
                   const float* where, int flags, _TBCollision* records, int capacity)
{
    const float* n = plane->normal;
    // An end sphere touches once its centre is within r of the plane on the front side, or
    // anywhere behind it. With d = 0 and r = 1, a centre at 0.4 gives depth 0.6 and one at -2
    // gives depth 3.
    const float d = plane->distance, reach = d + r;
    bClearInside(records);
    int count = 0;
    for (const float* end : {core->start, core->end}) {
        const float s = bmVectorDot(n, end);
        if (!(s <= reach))
            continue;
        // The first touching end is enough here, so the second is not looked at and the count is
        // 1.
        if (bStopsInside(records, moving, flags))
            return 1;
        _TBCollision* record = &records[count];
        // bClearInside was given only the start of the array, so a second record has its flag
        // cleared as it comes into use.
        if (count)
            record->startedInside = 0;
        TBVector point;
        bmVectorCopy(point, end);
        // A centre in front of the plane is moved back along the normal by s - d, which lands on
        // the plane only if the normal has unit length. A centre on or behind the plane is used as
        // it is.
        if (s > d)
            bmVectorCMulAdd(point, n, d - s);
        bRestRecord(record, point, n, where, reach - s, flags);
        // The capacity is compared after a record is written, so the caller must provide room for
        // at least one.
        if (++count == capacity)
            break;
    }
    return count;
}

// The nearest of the three box edges through the corner the capsule lies
// towards, within the radius of the core (a later edge wins a tie): the
// middle of the closest points, the normal from the edge to the core.
bool bNearestBoxEdge(const _TBCollisionLine* core, float r, const _TBCollisionAABox* box, int flags, float* point,
                     float* normal, float* depth)
{
    TBVector centre, w, axis;
    bmVectorCombine(centre, box->min, 0.5f, box->max, 0.5f);
    bmVectorSub(w, core->start, centre);
    bmVectorSub(axis, core->end, core->start);
    bmVectorNorm(axis, axis);
    // Removing the part along the axis leaves the offset from the box centre square to the core's
    // line. The choice of corner then does not depend on where along that line the capsule starts.
    bmVectorCMulAdd(w, axis, -bmVectorDot(w, axis));
    _TBCollisionLine edge;
    for (int a = 0; a < 3; ++a)
        edge.start[a] = w[a] > 0.0f ? box->max[a] : box->min[a];
    edge.start[3] = 1.0f;
    bool found = false;
    *depth = 0.0f;
    for (int a = 0; a < 3; ++a) {
        // A limit of 0 would mean none.
        const float limit = r - *depth;
        if (!(limit > 0.0f))
            break;
        bmVectorCopy(edge.end, edge.start);
        // Flipping one coordinate gives the far end of the edge along that axis. The equality test
        // is exact because the start was copied from these same bounds.
        edge.end[a] = edge.start[a] == box->max[a] ? box->min[a] : box->max[a];
        TBVector g, h;
        const float s = bcSegmentSegmentClosestPoint(g, h, core, &edge, limit);
        // Only a positive distance is accepted, as g - h must have a direction to serve as the
        // normal. If no edge qualifies, point and normal stay unwritten and the caller must go by
        // the return value.
        if (!(s > 0.0f))
            continue;
        found = true;
        bmVectorCombine(point, g, 0.5f, h, 0.5f);
        bmVectorSub(normal, g, h);
        if (!(flags & BCOLLREQ_UNNORMALISED))
            bmVectorNorm(normal, normal);
        *depth = r - s;
    }
    return found;
}

// An upright core that crosses no face, by its distance from the box:
// apart, from the box's nearest point to the core's; touching or inside, out
// through the face it leaves by the shortest move.
bool bCoreNearBox(const _TBCollisionAACapsule* capsule, const _TBCollisionAABox* box, float* point, float* normal,
                  float* depth, int flags)
{
    const float* b = capsule->base;
    const float* lo = box->min;
    const float* hi = box->max;
    const float r = capsule->radius, top = b[1] + capsule->length;
    // The core is vertical, so x and z are the same all along it and clamping the base once gives
    // the nearest box position in both.
    const float cx = std::fmin(std::fmax(b[0], lo[0]), hi[0]), cz = std::fmin(std::fmax(b[2], lo[2]), hi[2]);
    const float above = b[1] - hi[1], below = lo[1] - top;
    // The vertical gap is 0 when the core and the box share some height. Otherwise it is the
    // distance from the lower end down to the box's top, or from the upper end up to its bottom.
    const float dy = std::fmax(std::fmax(above, below), 0.0f);
    const float dx = b[0] - cx, dz = b[2] - cz;
    const float D = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(D <= r))
        return false;
    // For a box of 0..2 on each axis, a base at (2.6, 2.8, 1) and radius 1.5, the gaps are 0.6 in
    // x and 0.8 in y. D is 1, the depth 0.5, the point (2.3, 2.4, 1) and the normal (0.6, 0.8, 0).
    if (D > 0.0f) {
        // Where the heights overlap, both points take the middle of the shared span, which keeps
        // the normal horizontal.
        const float common = (std::fmax(b[1], lo[1]) + std::fmin(top, hi[1])) * 0.5f;
        const float coreY = above > 0.0f ? b[1] : below > 0.0f ? top : common;
        const float boxY = above > 0.0f ? hi[1] : below > 0.0f ? lo[1] : common;
        const TBVector onCore = {b[0], coreY, b[2], 1.0f}, onBox = {cx, boxY, cz, 1.0f};
        bmVectorCombine(point, onCore, 0.5f, onBox, 0.5f);
        bmVectorSub(normal, onCore, onBox);
        if (!(flags & BCOLLREQ_UNNORMALISED))
            bmVectorNorm(normal, normal);
        *depth = r - D;
        return true;
    }
    // The moves out through -x, +x, -y, +y, -z, +z; the first of equal ones.
    const float moves[6] = {b[0] - lo[0], hi[0] - b[0], top - lo[1], hi[1] - b[1], b[2] - lo[2], hi[2] - b[2]};
    int face = 0;
    for (int f = 1; f < 6; ++f)
        if (moves[f] < moves[face])
            face = f;
    bmVectorSet(normal, 0.0f, 0.0f, 0.0f, 1.0f);
    // Half the face index is the axis, and an odd index means the positive side.
    normal[face / 2] = (face & 1) ? 1.0f : -1.0f;
    // On a vertical exit the contact is the end that leads the way out, on a sideways one the
    // middle of the core.
    const float y = face == 2 ? b[1] : face == 3 ? top : b[1] + capsule->length * 0.5f;
    bmVectorSet(point, b[0], y, b[2], 1.0f);
    *depth = moves[face] + r;
    return true;
}

}   // namespace

int bcCollideAACapsulePlane(const _TBCollisionAACapsule* capsule, const _TBCollisionPlane* plane, const float* motion,
                            const float* motion2, const float* reference, int flags, _TBCollision* records,
                            int capacity)
{
    // The capsule is tested where it stands: motion is passed on only as a yes or no, here and in
    // bcCollideCapsulePlane.
    const _TBCollisionLine core = bUprightCore(capsule);
    return bCoreEndsPlane(&core, capsule->radius, plane, motion || motion2, reference ? reference : capsule->base,
                          flags, records, capacity);
}

int bcCollideCapsulePlane(const _TBCollisionCapsule* capsule, const _TBCollisionPlane* plane, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    const _TBCollisionLine core = bCore(capsule);
    return bCoreEndsPlane(&core, capsule->radius, plane, motion || motion2, reference ? reference : capsule->base,
                          flags, records, capacity);
}

int bcCollideAACapsuleSphere(const _TBCollisionAACapsule* capsule, const _TBCollisionSphere* sphere,
                             const float* motion, const float* motion2, const float* reference, int flags,
                             _TBCollision* records, int capacity)
{
    // Both a sphere test and a point test are supplied, and the capsule's base is passed as its
    // position beside the caller's reference.
    return bCollideSphereMirror(bcUntypedTest<bcCollideSphereAACapsule>, bcUntypedTest<bcCollidePointAACapsule>,
                                capsule, sphere, capsule->base, motion, motion2, reference, flags, records, capacity);
}

int bcCollideCapsuleSphere(const _TBCollisionCapsule* capsule, const _TBCollisionSphere* sphere, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records,
                           int capacity)
{
    return bCollideSphereMirror(bcUntypedTest<bcCollideSphereCapsule>, bcUntypedTest<bcCollidePointCapsule>, capsule,
                                sphere, capsule->base, motion, motion2, reference, flags, records, capacity);
}

int bcCollideAACapsuleAABox(const _TBCollisionAACapsule* capsule, const _TBCollisionAABox* box, const float* motion,
                            const float* motion2, const float* reference, int flags, _TBCollision* records,
                            int capacity)
{
    const float* where = reference ? reference : capsule->base;
    const bool moving = motion || motion2;
    const _TBCollisionLine core = bUprightCore(capsule);
    const int crossings = bcCollideLineAABox(&core, box, motion, motion2, where, flags, records, capacity);
    if (crossings) {
        // The line test knows nothing of the radius, so it is added here, to the first record
        // only. A moving pair with BCOLLREQ_STOPINSIDE keeps the record as the line test left it.
        if ((flags & BCOLLREQ_DEPTH) && !(moving && (flags & BCOLLREQ_STOPINSIDE)))
            records[0].depth += capsule->radius;
        return crossings;
    }
    // The edge through the chosen corner need not be the nearest feature (a
    // core inside the box, or beside another edge), and then its contact is
    // too shallow to part the pair: the deeper of it and the distance rule
    // wins, the edge on a tie.
    TBVector edgePoint, edgeNormal, point, normal;
    float edgeDepth, depth;
    // Both contacts are worked out even if the first succeeds, because the choice below compares
    // their depths.
    const bool edge = bNearestBoxEdge(&core, capsule->radius, box, flags, edgePoint, edgeNormal, &edgeDepth);
    const bool near = bCoreNearBox(capsule, box, point, normal, &depth, flags);
    if (!edge && !near)
        return 0;
    if (bStopsInside(records, moving, flags))
        return 1;
    // The order of the conditions matters, since depth is set only when near is true. An edge
    // contact is shallower than the radius while a core inside the box is at least a radius deep,
    // so there the distance rule wins.
    if (edge && (!near || edgeDepth >= depth))
        bRestRecord(records, edgePoint, edgeNormal, where, edgeDepth, flags);
    else
        bRestRecord(records, point, normal, where, depth, flags);
    return 1;
}

int bcCollideAACapsuleAACapsule(const _TBCollisionAACapsule* capsule, const _TBCollisionAACapsule* other,
                                const float* motion, const float* motion2, const float* reference, int flags,
                                _TBCollision* records, int)
{
    const _TBCollisionLine a = bUprightCore(capsule), b = bUprightCore(other);
    // Two capsules touch when their cores come within the sum of the radii: 0.5 and 0.75 allow
    // 1.25. The capacity is not used in the four capsule pairs, so records must have room for a
    // contact.
    return bSegmentsWithin(&a, &b, capsule->radius + other->radius, motion || motion2,
                           reference ? reference : capsule->base, flags, records);
}

int bcCollideAACapsuleCapsule(const _TBCollisionAACapsule* capsule, const _TBCollisionCapsule* other,
                              const float* motion, const float* motion2, const float* reference, int flags,
                              _TBCollision* records, int)
{
    const _TBCollisionLine a = bUprightCore(capsule), b = bCore(other);
    // The default reference is the base of the first capsule, whichever kind it is.
    return bSegmentsWithin(&a, &b, capsule->radius + other->radius, motion || motion2,
                           reference ? reference : capsule->base, flags, records);
}

int bcCollideCapsuleAACapsule(const _TBCollisionCapsule* capsule, const _TBCollisionAACapsule* other,
                              const float* motion, const float* motion2, const float* reference, int flags,
                              _TBCollision* records, int)
{
    const _TBCollisionLine a = bCore(capsule), b = bUprightCore(other);
    return bSegmentsWithin(&a, &b, capsule->radius + other->radius, motion || motion2,
                           reference ? reference : capsule->base, flags, records);
}

int bcCollideCapsuleCapsule(const _TBCollisionCapsule* capsule, const _TBCollisionCapsule* other, const float* motion,
                            const float* motion2, const float* reference, int flags, _TBCollision* records, int)
{
    // Both cores are built afresh as local segments, so neither capsule is changed by the test.
    const _TBCollisionLine a = bCore(capsule), b = bCore(other);
    return bSegmentsWithin(&a, &b, capsule->radius + other->radius, motion || motion2,
                           reference ? reference : capsule->base, flags, records);
}
