// A triangle against a triangle. At rest: where the first's edges cross the
// second's plane inside the second, and where the segment between those
// crossings cuts the second's edges. Moving, when nothing overlaps at rest:
// every edge pair swept, the first's vertices against the second and the
// second's against the first, merged by time.
#include <cmath>

#include "bCollision/bCollide.h"
#include "bCollision/bCollideLine.h"
#include "bCollision/bCollidePoint.h"
#include "bCollision/bCollideTriangle.h"
#include "bCollision/bCollisionInternal.h"
#include "bMaths/bMaths.h"

namespace {

// The edges of a triangle in the order the sweep and the cut take them.
constexpr int kEdges[3][2] = {{2, 0}, {0, 1}, {1, 2}};

_TBCollisionLine bEdge(const _TBCollisionTriangle* triangle, const int* edge)
{
    _TBCollisionLine line;
    bmVectorCopy(line.start, triangle->vertex[edge[0]]);
    bmVectorCopy(line.end, triangle->vertex[edge[1]]);
    return line;
}

// The static part: crossings inside the second triangle, then the cuts of
// the crossing segment with its edges. Returns the count, or -1 when flag
// 0x800 ended the test.
int bTriangleCrossings(const _TBCollisionTriangle* a, const _TBCollisionTriangle* b, bool moving, const float* where,
                       int flags, _TBCollision* records, int capacity)
{
    const float* n = b->normal;
    const float plane = bmVectorDot(n, b->vertex[0]);
    float d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = bmVectorDot(n, a->vertex[i]) - plane;
    // Edges crossing the plane: exactly one end below it.
    static constexpr int kCrossing[3][2] = {{0, 1}, {0, 2}, {2, 1}};
    _TBCollisionPoint crossing[2];
    int crossings = 0;
    for (const auto& e : kCrossing) {
        const float dp = d[e[0]], dq = d[e[1]];
        if ((dp < 0.0f) == (dq < 0.0f) || crossings == 2)
            continue;
        float* x = crossing[crossings++].position;
        bmVectorCombine(x, a->vertex[e[0]], std::fabs(dq), a->vertex[e[1]], std::fabs(dp));
        bmVectorCDiv(x, x, std::fabs(dp) + std::fabs(dq));
        x[3] = 1.0f;
    }
    if (crossings < 2)
        return 0;
    // Out along the normal when the triangle lies mostly in front, else back.
    int extreme = std::fabs(d[0]) <= std::fabs(d[1]) ? 1 : 0;
    if (!(std::fabs(d[extreme]) > std::fabs(d[2])))
        extreme = 2;
    const float lowest = std::fmin(d[0], std::fmin(d[1], d[2]));
    const float highest = std::fmax(d[0], std::fmax(d[1], d[2]));
    const float sign = d[extreme] >= 0.0f ? 1.0f : -1.0f;
    const TBVector normal = {n[0] * sign, n[1] * sign, n[2] * sign, 1.0f};
    const float depth = std::fabs(sign > 0.0f ? lowest : highest);

    int count = 0;
    // Marks the first record for a moving test; true when flag 0x800 ends it.
    const auto begin = [&](_TBCollision* record) {
        if (count)
            record->startedInside = 0;
        return bStopsInside(records, moving, flags);
    };
    bool inside[2];
    for (int i = 0; i < 2; ++i) {
        inside[i] = bcCollidePointTriangle(&crossing[i], b, nullptr, nullptr, nullptr, BCOLLREQ_COPLANAR,
                                           bLastCollision, 2);
        if (!inside[i])
            continue;
        if (begin(&records[count]))
            return -1;
        bRestRecord(&records[count], crossing[i].position, normal, where, depth, flags);
        if (++count == capacity)
            return count;
    }
    if (inside[0] && inside[1])
        return count;
    _TBCollisionLine cut;
    bmVectorCopy(cut.start, crossing[0].position);
    bmVectorCopy(cut.end, crossing[1].position);
    if (bIsDegenerate(cut.start, cut.end))
        return count;
    for (const auto& e : kEdges) {
        const _TBCollisionLine edge = bEdge(b, e);
        if (bIsDegenerate(edge.start, edge.end))
            continue;
        _TBCollision* record = &records[count];
        if (!bcCollideLineLine(&cut, &edge, nullptr, nullptr, nullptr, BCOLLREQ_COPLANAR | BCOLLREQ_POINT, record, 1))
            continue;
        if (begin(record))
            return -1;
        // The contact point is the one the segment test wrote.
        bRestRecord(record, record->point, normal, where, depth, flags & ~BCOLLREQ_POINT);
        if (++count == capacity)
            return count;
    }
    return count;
}

}   // namespace

int bcCollideTriangleTriangle(const _TBCollisionTriangle* triangle, const _TBCollisionTriangle* other,
                              const float* motion, const float* motion2, const float* reference, int flags,
                              _TBCollision* records, int capacity)
{
    const bool moving = motion || motion2;
    const float* where = reference ? reference : triangle->vertex[0];
    bClearInside(records);
    const int count = bTriangleCrossings(triangle, other, moving, where, flags, records, capacity);
    if (count < 0)
        return 1;
    if (count || !moving)
        return count;

    _TBCollisionMerge merge;
    bMergeStart(&merge, records, capacity, flags);
    for (const auto& ea : kEdges) {
        const _TBCollisionLine edge = bEdge(triangle, ea);
        for (const auto& eb : kEdges) {
            const _TBCollisionLine against = bEdge(other, eb);
            _TBCollision hit{};
            if (!bcCollideLineLine(&edge, &against, motion, motion2, where, flags, &hit, 1))
                continue;
            // Against the motion.
            if ((flags & BCOLLREQ_NORMAL) && motion && bmVectorDot(hit.normal, motion) > 0.0f)
                bmVectorNegate(hit.normal);
            if (bMergeAdd(&merge, &hit, flags))
                return 1;
        }
    }
    for (const float* vertex : triangle->vertex) {
        _TBCollisionPoint point;
        bmVectorCopy(point.position, vertex);
        _TBCollision hit{};
        if (bcCollidePointTriangle(&point, other, motion, motion2, where, flags, &hit, 1) &&
            bMergeAdd(&merge, &hit, flags))
            return 1;
    }
    for (const float* vertex : other->vertex) {
        _TBCollisionPoint point;
        bmVectorCopy(point.position, vertex);
        _TBCollision hit{};
        if (bCollideReversed(bcUntypedTest<bcCollidePointTriangle>, &point, triangle, motion, motion2, where, flags,
                             &hit, 1) &&
            bMergeAdd(&merge, &hit, flags))
            return 1;
    }
    return bMergeEnd(&merge);
}
