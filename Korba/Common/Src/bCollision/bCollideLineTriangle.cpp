// A segment against a triangle: through its face at rest, else its ends and
// side swept against the face and the edges.
#include <cmath>
#include <initializer_list>

#include "bCollision/bCollideGeometry.h"
#include "bCollision/bCollideLine.h"
#include "bCollision/bCollidePoint.h"
#include "bCollision/bCollisionInternal.h"
#include "bMaths/bMaths.h"

namespace {

// The normal and depth of a segment through a triangle, s0 and s1 its ends'
// distances from the plane: off the plane the shorter way, or past the
// nearest edge when its line is nearer still (not with flag 0x1000).
void bThroughNormalAndDepth(const _TBCollisionLine* line, const _TBCollisionTriangle* triangle, float s0, float s1,
                            int flags, _TBCollision* record)
{
    const float* n = triangle->normal;
    const float pd = std::fmin(std::fabs(s0), std::fabs(s1));
    if (flags & BCOLLREQ_ALLCONTACTS) {
        bSetDepth(record, pd, flags);
        if (flags & BCOLLREQ_NORMAL) {
            if ((s0 >= 0.0f && std::fabs(s0) <= std::fabs(s1)) || (s0 < 0.0f && std::fabs(s0) > std::fabs(s1)))
                bSetNormal(record, -n[0], -n[1], -n[2]);
            else
                bmVectorCopy(record->normal, n);
        }
        return;
    }
    if (!(flags & (BCOLLREQ_NORMAL | BCOLLREQ_DEPTH)))
        return;
    const float* v0 = triangle->vertex[0];
    const float* v1 = triangle->vertex[1];
    const float* v2 = triangle->vertex[2];
    // The edges as (first, second) vertices; a later one wins only when
    // strictly nearer.
    const float* edges[3][2] = {{v0, v1}, {v2, v1}, {v2, v0}};
    int best = 0;
    float bestDistance = 0.0f;
    for (int e = 0; e < 3; ++e) {
        _TBCollisionLine edge;
        bmVectorCopy(edge.start, edges[e][0]);
        bmVectorCopy(edge.end, edges[e][1]);
        const float distance = bLineLineDist(line, &edge);
        if (e == 0 || distance < bestDistance) {
            best = e;
            bestDistance = distance;
        }
    }
    if (bestDistance < pd) {
        bSetDepth(record, bestDistance, flags);
        if (flags & BCOLLREQ_NORMAL) {
            TBVector d, e, normal, toEdge;
            bmVectorSub(d, line->end, line->start);
            bmVectorSub(e, edges[best][1], edges[best][0]);
            bmVectorCross(normal, d, e);
            if (!(flags & BCOLLREQ_UNNORMALISED))
                bmVectorNorm(normal, normal);
            bmVectorSub(toEdge, edges[best][1], line->end);
            if (bmVectorDot(normal, toEdge) < 0.0f)
                bmVectorNegate(normal);
            bSetNormal(record, normal[0], normal[1], normal[2]);
        }
        return;
    }
    bSetDepth(record, pd, flags);
    // Reversed when the end nearer the plane lies in front of it.
    const bool front = std::fabs(s0) > std::fabs(s1) ? s1 > 0.0f : s0 > 0.0f;
    const float sign = front ? -1.0f : 1.0f;
    bSetNormal(record, n[0] * sign, n[1] * sign, n[2] * sign);
}

}   // namespace

int bcCollideLineTriangle(const _TBCollisionLine* line, const _TBCollisionTriangle* triangle, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity)
{
    const float* start = line->start;
    const float* end = line->end;
    const float* v0 = triangle->vertex[0];
    const float* where = reference ? reference : start;
    bClearInside(records);
    TBVector q;
    bmVectorSub(q, start, v0);
    const float s0 = bmVectorDot(q, triangle->normal);
    bmVectorSub(q, end, v0);
    const float s1 = bmVectorDot(q, triangle->normal);
    // Crossing the plane, or exactly one end on it.
    if ((s0 < 0.0f && s1 > 0.0f) || (s0 > 0.0f && s1 < 0.0f) || ((s0 == 0.0f) != (s1 == 0.0f))) {
        const float f0 = std::fabs(s1), f1 = std::fabs(s0);
        TBVector p;
        bmVectorCombine(p, start, f0, end, f1);
        bmVectorCDiv(p, p, f0 + f1);
        _TBTriangleSolver solver;
        if (!bTriangleSolverInit(&solver, triangle))
            return 0;
        float a, b;
        bmVectorSub(q, p, v0);
        bTriangleSolve(&solver, q, &a, &b);
        if (bInsideTriangle(a, b)) {
            if (bStopsInside(records, motion || motion2, flags))
                return 1;
            if (flags & BCOLLREQ_POINT)
                bSetPoint(records->point, p);
            if (flags & BCOLLREQ_TIME)
                records->time = 0.0f;
            bThroughNormalAndDepth(line, triangle, s0, s1, flags, records);
            if (flags & BCOLLREQ_POSITION)
                bmVectorCopy(records->position, where);
            return 1;
        }
    }
    // Swept: the ends as moving points through the face, the segment against
    // each edge; merged by time.
    if (!motion || motion2)
        return 0;
    _TBCollisionMerge merge;
    bMergeStart(&merge, records, capacity, flags);
    for (const float* p : {start, end}) {
        _TBCollisionPoint point;
        bmVectorCopy(point.position, p);
        _TBCollision hit{};
        if (bcCollidePointTriangle(&point, triangle, motion, nullptr, where, flags | BCOLLREQ_TIME, &hit, 1) &&
            bMergeAdd(&merge, &hit, flags))
            return 1;
    }
    const int order[3][2] = {{2, 0}, {0, 1}, {1, 2}};
    for (const auto& e : order) {
        _TBCollisionLine edge;
        bmVectorCopy(edge.start, triangle->vertex[e[0]]);
        bmVectorCopy(edge.end, triangle->vertex[e[1]]);
        _TBCollision hit{};
        if (bcCollideLineLine(line, &edge, motion, nullptr, where, flags, &hit, 1) && bMergeAdd(&merge, &hit, flags))
            return 1;
    }
    return bMergeEnd(&merge);
}
