// A segment against a plane, a point and another segment.
#include "bCollision/bCollideLine.h"

#include <cmath>

#include "bCollision/bCollide2D.h"
#include "bCollision/bCollidePoint.h"
#include "bCollision/bCollisionInternal.h"
#include "bMaths/bMaths.h"

int bcCollideLinePlane(const _TBCollisionLine* line, const _TBCollisionPlane* plane, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    bClearInside(records);
    const float* ends[2] = {line->start, line->end};
    // The two ends are tested as separate points, start first, which is why up to two records can
    // come back.
    return bCollidePointsPlane(ends, 2, plane, motion, motion2, reference ? reference : line->start, false, flags,
                               records, capacity);
}

int bcCollideLinePoint(const _TBCollisionLine* line, const _TBCollisionPoint* point, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    const float* a = line->start;
    const float* b = line->end;
    const float* p = point->position;
    const float* where = reference ? reference : a;
    const bool moving = motion || motion2;
    bClearInside(records);
    // The cross product measures distance from the endless line, so the box check has to limit it
    // to the segment: (5, 0, 0) is in line with a segment from 0 to 2 on x, yet not on it.
    if (bInSegmentBox(p, a, b)) {
        // (q . d)^2 - |q|^2 |d|^2 is |q x d|^2, taken directly.
        TBVector q, d, cross;
        bmVectorSub(q, p, a);
        bmVectorSub(d, b, a);
        bmVectorCross(cross, q, d);
        // The cross product's length is the distance times the segment's length, so the distance
        // allowed shrinks as the segment grows: at length 10 it is a tenth of that at length 1.
        if (bmVectorSquaredLen(cross) <= bcSquaredEpsilon) {
            if (bStopsInside(records, moving, flags))
                return 1;
            TBVector normal = {1.0f, 0.0f, 0.0f, 1.0f};
            // A segment along z, or one of no length, keeps the x axis as its normal; the cross
            // product is used only when d has an x or y part.
            if (d[0] != 0.0f || d[1] != 0.0f) {
                bmVectorCross(normal, d, defaultNormal);
                if (!(flags & BCOLLREQ_UNNORMALISED))
                    bmVectorNorm(normal, normal);
            }
            bRestRecord(records, p, normal, where, 0.0f, flags);
            return 1;
        }
    }
    if (!moving)
        return 0;
    // The point moving the other way against the segment held still.
    TBVector reversed, reversed2;
    // Only the relative motion matters: a segment moving by (0, 0, 2) meets a still point when the
    // point moving by (0, 0, -2) meets the still segment. Time, point and normal are requested
    // whatever the caller asked for; the caller's own flags go to bTurnBack.
    const int count = bcCollidePointLine(point, line, bReverseMotion(reversed, motion),
                                         bReverseMotion(reversed2, motion2), where,
                                         BCOLLREQ_TIME | BCOLLREQ_POINT | BCOLLREQ_NORMAL, records, capacity);
    bTurnBack(records, count, flags, motion, where);
    for (int i = 0; i < count; ++i)
        bSetDepth(&records[i], 0.0f, flags);
    return count;
}

int bcCollideLineLine(const _TBCollisionLine* line, const _TBCollisionLine* other, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    const float* a0 = line->start;
    const float* a1 = line->end;
    const float* b0 = other->start;
    const float* b1 = other->end;
    // The second segment is checked first, so two segments of no length end up in
    // bcCollideLinePoint, which copes with a zero direction. Past both checks d1 and d2 have
    // length, as the plane's normal needs.
    if (bIsDegenerate(b0, b1)) {
        _TBCollisionPoint end;
        bmVectorCopy(end.position, b0);
        return bcCollideLinePoint(line, &end, motion, motion2, reference, flags, records, capacity);
    }
    if (bIsDegenerate(a0, a1)) {
        _TBCollisionPoint start;
        bmVectorCopy(start.position, a0);
        return bcCollidePointLine(&start, other, motion, motion2, reference, flags, records, capacity);
    }
    const float* where = reference ? reference : a0;
    const bool moving = motion || motion2;
    bClearInside(records);
    // The plane of the two: their common normal, or for directions within
    // about 2.6 degrees (squared sine within bcEpsilon) one across the first.
    TBVector d1, d2, n;
    bmVectorSub(d1, a1, a0);
    bmVectorSub(d2, b1, b0);
    bmVectorCross(n, d1, d2);
    n[3] = 1.0f;
    // Both sides scale with the squared lengths, so the limit depends on the angle alone and not
    // on how long the segments are.
    if (bmVectorSquaredLen(n) <= bcEpsilon * bmVectorSquaredLen(d1) * bmVectorSquaredLen(d2)) {
        if (d1[0] == 0.0f && d1[1] == 0.0f)
            bmVectorSet(n, 1.0f, 0.0f, 0.0f, 1.0f);
        else
            bmVectorCross(n, d1, defaultNormal);
    }
    bmVectorNorm(n, n);
    TBVector between;
    bmVectorSub(between, b0, a0);
    // Signed: positive when the second segment lies on the side n points to. The sweep below
    // compares its sign with that of the motion.
    const float dist = bmVectorDot(between, n);

    if ((flags & BCOLLREQ_COPLANAR) || std::fabs(dist) <= bcEpsilon) {
        // Dropping the axis where n is largest keeps the flattened segments from collapsing. The
        // kept axes are 1 and 2 for k = 0, 0 and 2 for k = 1, 0 and 1 for k = 2.
        const int k = bDominantAxis(n);
        const int u = k == 0 ? 1 : 0, v = k == 2 ? 1 : 2;
        const _TBCollisionLine2D a2 = {{a0[u], a0[v]}, {a1[u], a1[v]}};
        const _TBCollisionLine2D b2 = {{b0[u], b0[v]}, {b1[u], b1[v]}};
        // The caller's first record takes the flat result, its point holding the u and v
        // coordinates until they are read back below.
        if (bcCollideLineLine2D(&a2, &b2, nullptr, 0.0f, nullptr, BCOLLREQ_POINT, records, 1)) {
            if (bStopsInside(records, moving, flags))
                return 1;
            if (flags & BCOLLREQ_POINT) {
                // The crossing back on its two axes, the third from a's plane.
                TBVector p;
                p[u] = records->point[0];
                p[v] = records->point[1];
                // Solves n . (p - a0) = 0 for the dropped axis. With a0 at the origin, n = (0,
                // 0.6, 0.8) and p[v] = 4, off is 2.4 and p[k] is -3.
                const float off = n[u] * (p[u] - a0[u]) + n[v] * (p[v] - a0[v]);
                p[k] = n[k] != 0.0f ? a0[k] - off / n[k] : a0[k] - off;
                bSetPoint(records->point, p);
            }
            if (flags & BCOLLREQ_TIME)
                records->time = 0.0f;
            if (flags & BCOLLREQ_NORMAL)
                bSetNormal(records, n[0], n[1], n[2]);
            if (flags & BCOLLREQ_POSITION)
                bmVectorCopy(records->position, where);
            bSetDepth(records, 0.0f, flags);
            return 1;
        }
    }
    // Swept: the first reaching the second's plane within the step and
    // crossing it there.
    if (!motion || motion2 || dist == 0.0f)
        return 0;
    const float v = bmVectorDot(motion, n);
    // The motion must head for the plane and reach it within the step: for dist = 3, v = 4 passes
    // with t = 0.75, while v = 2 falls short and v = -4 moves away. This also keeps v from being
    // zero in the division.
    if (!(v * dist > 0.0f) || !(std::fabs(v) >= std::fabs(dist)))
        return 0;
    const float t = dist / v;
    _TBCollisionLine moved;
    bmVectorCMulAdd(moved.start, motion, t, a0);
    bmVectorCMulAdd(moved.end, motion, t, a1);
    moved.start[3] = a0[3];
    moved.end[3] = a1[3];
    // The coplanar flag spares the moved segment the distance check, which rounding in t could
    // make it fail. The nested call fills in time 0 and its own start as position, so both are
    // replaced below where requested.
    if (!bcCollideLineLine(&moved, other, nullptr, nullptr, nullptr, flags | BCOLLREQ_COPLANAR, records, capacity))
        return 0;
    // The sign of n depends only on the order of the segments, so it is turned against the motion:
    // moving by (0, 0, 4), a normal of (0, 0, 1) becomes (0, 0, -1).
    if ((flags & BCOLLREQ_NORMAL) && bmVectorDot(records->normal, motion) > 0.0f)
        bmVectorNegate(records->normal);
    if (flags & BCOLLREQ_TIME)
        records->time = t;
    if (flags & BCOLLREQ_POSITION)
        for (int a = 0; a < 3; ++a)
            records->position[a] = where[a] + motion[a] * t;
    return 1;
}
