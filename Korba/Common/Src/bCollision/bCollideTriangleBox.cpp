// A triangle against a box: the separating-axis test on the world axes, the
// triangle's normal and the nine axes across its edges, in that order (the
// cheapest first); an axis whose intervals do not overlap ends the test, and
// the axis of least penetration (the earliest on ties) gives the normal,
// depth and contact point. An oriented box is tested in its own frame.
#include <cfloat>
#include <cmath>

#include "bCollision/bCollideGeometry.h"
#include "bCollision/bCollideTriangle.h"
#include "bCollision/bCollisionInternal.h"
#include "bMaths/bMaths.h"

namespace {

enum EBAxisKind { BAXIS_WORLD, BAXIS_FACE, BAXIS_EDGE };

// The best axis so far.
struct _TBSeparation {
    float depth = FLT_MAX;
    TBVector normal = {0.0f, 0.0f, 0.0f, 1.0f};
    EBAxisKind kind = BAXIS_WORLD;
    int edge = 0;   // e0, e1, e2 for an edge axis
    int world = 0;  // the world axis an edge axis is built with
};

// One axis: false when it separates the pair; else its candidates replace
// the best when strictly shallower (the -axis one first), unless the axis
// may not supply the normal.
bool bTryAxis(const float* axis, float tlo, float thi, float blo, float bhi, bool mayBest, EBAxisKind kind, int edge,
              int world, _TBSeparation* best)
{
    if (thi < blo || bhi < tlo)
        return false;
    if (!mayBest)
        return true;
    const auto take = [&](float depth, float sign) {
        if (depth < best->depth) {
            best->depth = depth;
            bmVectorSet(best->normal, axis[0] * sign, axis[1] * sign, axis[2] * sign, 1.0f);
            best->kind = kind;
            best->edge = edge;
            best->world = world;
        }
    };
    if (thi <= bhi || tlo <= blo)
        take(thi - blo, -1.0f);
    if (thi >= bhi || tlo >= blo)
        take(bhi - tlo, 1.0f);
    return true;
}

// The box's reach along an axis from its centre.
float bBoxRadius(const float* half, const float* axis)
{
    return std::fabs(half[0] * axis[0]) + std::fabs(half[1] * axis[1]) + std::fabs(half[2] * axis[2]);
}

void bClampToBox(float* p, const _TBCollisionAABox* box)
{
    for (int a = 0; a < 3; ++a)
        p[a] = std::fmin(std::fmax(p[a], box->min[a]), box->max[a]);
    p[3] = 1.0f;
}

// The box corner furthest along the normal.
void bFurthestCorner(float* corner, const _TBCollisionAABox* box, const float* normal)
{
    for (int a = 0; a < 3; ++a)
        corner[a] = normal[a] > 0.0f ? box->max[a] : box->min[a];
    corner[3] = 1.0f;
}

// The contact point by the kind of axis that gave the normal.
void bContactPoint(const _TBCollisionTriangle* triangle, const _TBCollisionAABox* box, const float* centre,
                   const _TBSeparation& best, float* point)
{
    const float* v = triangle->vertex[0];
    if (best.kind == BAXIS_WORLD) {
        // The vertex deepest in the box.
        const TBVector s = {-best.normal[0], -best.normal[1], -best.normal[2], 0.0f};
        const float* deepest = bmVectorDot(v, s) > bmVectorDot(triangle->vertex[1], s) ? v : triangle->vertex[1];
        if (bmVectorDot(triangle->vertex[2], s) > bmVectorDot(deepest, s))
            deepest = triangle->vertex[2];
        bmVectorCopy(point, deepest);
        bClampToBox(point, box);
        return;
    }
    bFurthestCorner(point, box, best.normal);
    if (best.kind == BAXIS_FACE) {
        bcClampPointToTriangle(triangle, point);
        point[3] = 1.0f;
        return;
    }
    // The middle of the closest points of the box edge along the world axis
    // and the triangle edge.
    static constexpr int kTriangleEdges[3][2] = {{0, 1}, {2, 1}, {0, 2}};
    _TBCollisionLine boxEdge, triangleEdge;
    bmVectorCopy(boxEdge.start, point);
    bmVectorCopy(boxEdge.end, point);
    const int i = best.world;
    boxEdge.end[i] = point[i] >= centre[i] ? box->min[i] : box->max[i];
    bmVectorCopy(triangleEdge.start, triangle->vertex[kTriangleEdges[best.edge][0]]);
    bmVectorCopy(triangleEdge.end, triangle->vertex[kTriangleEdges[best.edge][1]]);
    TBVector onBox, onTriangle;
    bcSegmentSegmentClosestPoint(onBox, onTriangle, &boxEdge, &triangleEdge, 0.0f);
    bmVectorCombine(point, onBox, 0.5f, onTriangle, 0.5f);
    bcClampPointToTriangle(triangle, point);
    bClampToBox(point, box);
}

}   // namespace

int bcCollideTriangleAABox(const _TBCollisionTriangle* triangle, const _TBCollisionAABox* box, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records, int)
{
    const float* v0 = triangle->vertex[0];
    const float* n = triangle->normal;
    bClearInside(records);
    TBVector centre, half;
    bmVectorCombine(centre, box->min, 0.5f, box->max, 0.5f);
    bmVectorCombine(half, box->max, 0.5f, box->min, -0.5f);
    _TBSeparation best;
    static constexpr TBVector kWorld[3] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    for (int i = 0; i < 3; ++i) {
        float tlo, thi;
        bProjectTriangleOntoVector(&tlo, &thi, triangle, kWorld[i]);
        if (!bTryAxis(kWorld[i], tlo, thi, box->min[i], box->max[i], true, BAXIS_WORLD, 0, i, &best))
            return 0;
    }
    // The face normal as stored; a degenerate triangle has none to offer.
    if (!bmVectorIsZero(n)) {
        const float t = bmVectorDot(n, v0), c = bmVectorDot(n, centre), r = bBoxRadius(half, n);
        if (!bTryAxis(n, t, t, c - r, c + r, true, BAXIS_FACE, 0, 0, &best))
            return 0;
    }
    TBVector edges[3];
    bmVectorSub(edges[0], v0, triangle->vertex[1]);
    bmVectorSub(edges[1], triangle->vertex[2], triangle->vertex[1]);
    bmVectorSub(edges[2], v0, triangle->vertex[2]);
    for (int j = 0; j < 3; ++j) {
        const float* e = edges[j];
        const bool mayBest = !(uint32_t(flags) & (BCOLLREQ_NOEDGE01 << j));
        const TBVector across[3] = {{0, e[2], -e[1], 0}, {-e[2], 0, e[0], 0}, {e[1], -e[0], 0, 0}};
        for (int i = 0; i < 3; ++i) {
            TBVector axis;
            bmVectorCopy(axis, across[i]);
            if (bmVectorIsZero(axis))   // the edge runs along this world axis
                continue;
            bmVectorNorm(axis, axis);
            float tlo, thi;
            bProjectTriangleOntoVector(&tlo, &thi, triangle, axis);
            const float c = bmVectorDot(axis, centre), r = bBoxRadius(half, axis);
            if (!bTryAxis(axis, tlo, thi, c - r, c + r, mayBest, BAXIS_EDGE, j, i, &best))
                return 0;
        }
    }
    if (!(best.depth < FLT_MAX))   // nothing comparable: non-finite input
        return 0;
    if (bStopsInside(records, motion || motion2, flags))
        return 1;
    TBVector point = {0.0f, 0.0f, 0.0f, 1.0f};
    if (flags & BCOLLREQ_POINT)
        bContactPoint(triangle, box, centre, best, point);
    bRestRecord(records, point, best.normal, reference ? reference : v0, best.depth, flags);
    return 1;
}

int bcCollideTriangleBox(const _TBCollisionTriangle* triangle, const _TBCollisionBox* box, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    const _TBCollisionAABox twin = bBoxTwin(box);
    _TBCollisionFrame frame;
    bFrameSet(&frame, box->centre, box->orientation);
    _TBCollisionTriangle local;
    bFrameTriangleToLocal(&frame, triangle, &local);
    // The axis-aligned test reads the motions only to mark started-inside
    // (and return at once with flag 0x800).
    const int count = bcCollideTriangleAABox(&local, &twin, motion, motion2, nullptr, flags, records, capacity);
    if (!count || ((motion || motion2) && (flags & BCOLLREQ_STOPINSIDE)))
        return count;
    bRecordsToWorld(&frame, records, count, reference ? reference : triangle->vertex[0], flags);
    return count;
}
