// A segment against a sphere: one penetration record, or the points where it
// crosses the surface (flag 0x1000); a moving segment that meets neither way
// sweeps its ends and its side against the sphere.
#include <cmath>
#include <initializer_list>

#include "bCollision/bCollideLine.h"
#include "bCollision/bCollidePoint.h"
#include "bCollision/bCollisionInternal.h"
#include "bMaths/bMaths.h"

namespace {

constexpr int kSweep = -1;   // nothing at rest: sweep a moving segment

// What the sphere tests at rest share.
struct _TBLineSphere {
    const float* start;
    const float* end;
    const float* centre;
    float r;
    TBVector d, u, q, w;   // end - start, d / |d|, centre - start, centre - end
    float length;
    const float* where;
    bool moving;
};

// Default mode: the nearest point of the segment within the radius.
int bPenetration(const _TBLineSphere& s, int flags, _TBCollision* record)
{
    TBVector g, perp = {0.0f, 0.0f, 1.0f, 1.0f};
    bmVectorCross(g, s.d, s.q);
    float dist = 0.0f;
    if (!bmVectorIsZero(g)) {
        // From the line towards the centre.
        bmVectorCross(perp, g, s.d);
        bmVectorNorm(perp, perp);
        dist = bmVectorDot(s.q, perp);
    }
    const float along = bmVectorDot(s.q, s.u);
    if (!(dist <= s.r && along >= -s.r && along <= s.length + s.r))
        return kSweep;
    TBVector normal, point;
    float depth;
    const float* end = along < 0.0f ? s.start : along > s.length ? s.end : nullptr;
    if (end) {
        const float* toCentre = end == s.start ? s.q : s.w;
        const float distance = bmVectorLen(toCentre);
        if (!(distance <= s.r))
            return kSweep;
        bmVectorCDiv(normal, toCentre, -distance);
        bmVectorCopy(point, end);
        depth = s.r - distance;
    } else {
        bmVectorNegate(normal, perp);
        bmVectorCMulAdd(point, perp, -dist, s.centre);
        depth = s.r - std::fabs(dist);
    }
    if (bStopsInside(record, s.moving, flags))
        return 1;
    bRestRecord(record, point, normal, s.where, depth, flags);
    return 1;
}

// Surface mode: each point where the segment crosses the surface, or one
// record for a segment inside a solid (flag 0x100) sphere.
int bCrossings(const _TBLineSphere& s, int flags, _TBCollision* records, int capacity)
{
    TBVector g, perp;
    bmVectorCross(g, s.u, s.q);
    float dist = 0.0f;
    if (bmVectorIsZero(g)) {
        bmVectorCross(g, s.u, defaultNormal);
        bmVectorCross(perp, g, s.u);
        bmVectorNorm(perp, perp);
    } else {
        bmVectorNorm(g, g);
        bmVectorCross(perp, g, s.u);
        dist = bmVectorDot(perp, s.q);
    }
    const float r2 = s.r * s.r;
    const float qa = bmVectorSquaredLen(s.q), qb = bmVectorSquaredLen(s.w);
    const float dq = bmVectorDot(s.d, s.q), dw = bmVectorDot(s.d, s.w);
    const bool inverted = flags & BCOLLREQ_INVERTED;
    // Always 0 or more: how far the surface is from the segment.
    float depth;
    if (inverted)
        depth = std::fabs(std::sqrt(std::fmax(qa, qb)) - s.r);
    else if (qa < qb)
        depth = dq > 0.0f ? std::fabs(s.r - std::fabs(dist)) : std::fabs(s.r - std::sqrt(qa));
    else
        depth = dw < 0.0f ? std::fabs(s.r - std::fabs(dist)) : std::fabs(s.r - std::sqrt(qb));

    const bool outsideBefore = dq < 0.0f && r2 < qa, outsideAfter = dw > 0.0f && r2 < qb;
    const bool wholeInside = r2 > qa && r2 > qb;
    if (std::fabs(dist) <= s.r && !outsideBefore && !outsideAfter && !wholeInside) {
        if (bStopsInside(records, s.moving, flags))
            return 1;
        TBVector foot, candidates[2];
        bmVectorCMulAdd(foot, perp, -dist, s.centre);
        const float h = std::sqrt(r2 - dist * dist);
        bmVectorCMulAdd(candidates[0], s.u, h, foot);
        bmVectorCMulAdd(candidates[1], s.u, -h, foot);
        const int tried = h == 0.0f ? 1 : 2;
        int count = 0;
        for (int i = 0; i < tried && count < capacity; ++i) {
            const float* p = candidates[i];
            bool inBox = true;
            for (int k = 0; k < 3; ++k)
                inBox = inBox && p[k] >= std::fmin(s.start[k], s.end[k]) - bcEpsilon &&
                        p[k] <= std::fmax(s.start[k], s.end[k]) + bcEpsilon;
            if (!inBox)
                continue;
            TBVector normal;
            bmVectorSub(normal, p, s.centre);
            if (!(flags & BCOLLREQ_UNNORMALISED))
                bmVectorCDiv(normal, normal, s.r);
            if (inverted)
                bmVectorNegate(normal);
            _TBCollision* record = &records[count];
            if (count++)
                record->startedInside = 0;
            bRestRecord(record, p, normal, s.where, depth, flags);
        }
        return count;
    }
    if ((flags & BCOLLREQ_SOLID) && (r2 > qa) != inverted) {
        if (bStopsInside(records, s.moving, flags))
            return 1;
        TBVector middle, normal;
        bmVectorCombine(middle, s.start, 0.5f, s.end, 0.5f);
        bmVectorSub(normal, middle, s.centre);
        if (bmVectorIsZero(normal)) {
            bmVectorCopy(normal, defaultNormal);
        } else {
            if (!(flags & BCOLLREQ_UNNORMALISED))
                bmVectorNorm(normal, normal);
            if (inverted)
                bmVectorNegate(normal);
        }
        bRestRecord(records, middle, normal, s.where, depth, flags);
        return 1;
    }
    return kSweep;
}

// The moving segment's ends against the sphere, and its side as the sphere's
// centre against the tube of the sphere's radius around the segment (the
// tube moving the other way); by time with flag 1.
int bSweep(const _TBLineSphere& s, const _TBCollisionSphere* sphere, const float* motion, int flags,
           _TBCollision* records, int capacity)
{
    _TBCollisionMerge merge;
    bMergeStart(&merge, records, capacity, flags);
    for (const float* end : {s.start, s.end}) {
        _TBCollisionPoint point;
        bmVectorCopy(point.position, end);
        _TBCollision hit{};
        if (bcCollidePointSphere(&point, sphere, motion, nullptr, s.where, flags, &hit, 1) &&
            bMergeAdd(&merge, &hit, flags))
            return 1;
    }
    // The turn taking +Y onto the segment's direction.
    TBQuaternion up, along;
    bmDirectionToQuat(up, bYAxisVector, 0.0f);
    bmQuatInverse(up, up);
    bmDirectionToQuat(along, s.u, 0.0f);
    _TBCollisionCylinder tube;
    bmVectorCopy(tube.base, s.start);
    bmQuatMultiply(tube.orientation, up, along);
    tube.radius = s.r;
    tube.height = s.length;
    _TBCollisionPoint centre;
    bmVectorCopy(centre.position, s.centre);
    TBVector reversed;
    const int inner = flags | BCOLLREQ_TUBEONLY | BCOLLREQ_TIME | BCOLLREQ_NORMAL;
    _TBCollision hit{};
    if (bcCollidePointCylinder(&centre, &tube, bReverseMotion(reversed, motion), nullptr, s.where, inner, &hit, 1)) {
        bTurnBack(&hit, 1, inner, motion, s.where);
        if (flags & BCOLLREQ_POINT) {
            // From where the centre met the tube onto the segment.
            TBVector startThen, toStart;
            bmVectorCMulAdd(startThen, motion, hit.time, s.start);
            bmVectorSub(toStart, startThen, hit.point);
            bmVectorCMulAdd(hit.point, hit.normal, bmVectorDot(toStart, hit.normal) > 0.0f ? s.r : -s.r);
            hit.point[3] = 1.0f;
        }
        if (bMergeAdd(&merge, &hit, flags))
            return 1;
    }
    return bMergeEnd(&merge);
}

}   // namespace

int bcCollideLineSphere(const _TBCollisionLine* line, const _TBCollisionSphere* sphere, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    if (sphere->radius < bcMinimumSize) {
        _TBCollisionPoint centre;
        bmVectorCopy(centre.position, sphere->centre);
        return bcCollideLinePoint(line, &centre, motion, motion2, reference, flags, records, capacity);
    }
    if (bIsDegenerate(line->start, line->end)) {
        _TBCollisionPoint start;
        bmVectorCopy(start.position, line->start);
        return bcCollidePointSphere(&start, sphere, motion, motion2, reference, flags, records, capacity);
    }
    _TBLineSphere s;
    s.start = line->start;
    s.end = line->end;
    s.centre = sphere->centre;
    s.r = sphere->radius;
    bmVectorSub(s.d, s.end, s.start);
    s.length = bmVectorNorm(s.u, s.d);
    s.u[3] = 0.0f;
    bmVectorSub(s.q, s.centre, s.start);
    bmVectorSub(s.w, s.centre, s.end);
    s.where = reference ? reference : line->start;
    s.moving = motion || motion2;
    bClearInside(records);
    const int count =
        (flags & BCOLLREQ_ALLCONTACTS) ? bCrossings(s, flags, records, capacity) : bPenetration(s, flags, records);
    if (count != kSweep)
        return count;
    if (!motion || motion2)
        return 0;
    return bSweep(s, sphere, motion, flags, records, capacity);
}
