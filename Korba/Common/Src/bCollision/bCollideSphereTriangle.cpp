// A sphere against a triangle. At rest: the face when the centre projects
// inside it, else the nearest vertex or edge. Moving: the face where the
// sphere first reaches the plane, else the first edge or corner it meets.
#include <cfloat>
#include <cmath>

#include "bCollision/bCollideSphere.h"
#include "bCollision/bCollisionInternal.h"
#include "bMaths/bMaths.h"

namespace {

constexpr uint32_t kNoEdges = BCOLLREQ_NOEDGE01 | BCOLLREQ_NOEDGE12 | BCOLLREQ_NOEDGE20;

// Where a point of the plane lies: a and b its coefficients of e1 = V1 - V0
// and e2 = V2 - V0, and its region codes along the edges V0-V1, V0-V2 and
// V1-V2 (0 before the edge's first vertex, 2 beyond its second, 1 alongside).
struct _TBTrianglePlace {
    float a, b;
    int r1, r2, r3;
    bool inside;
};

int bRegion(float along, float length) { return along <= 0.0f ? 0 : along >= length ? 2 : 1; }

_TBTrianglePlace bPlace(const _TBTriangleSolver* solver, const _TBCollisionTriangle* triangle, const float* point)
{
    const float* v0 = triangle->vertex[0];
    TBVector q;
    bmVectorSub(q, point, v0);
    float ca, cb;
    bTriangleSolve(solver, q, &ca, &cb);
    _TBTrianglePlace place;
    place.inside = bInsideTriangle(ca, cb);
    place.a = solver->pivotIsE2 ? ca : cb;
    place.b = solver->pivotIsE2 ? cb : ca;
    // The codes in the triangle's own plane: measured in the two kept
    // coordinates they would misjudge which feature is nearest.
    TBVector e1, e2, f, fromV1;
    bmVectorSub(e1, triangle->vertex[1], v0);
    bmVectorSub(e2, triangle->vertex[2], v0);
    bmVectorSub(f, e2, e1);
    bmVectorSub(fromV1, q, e1);
    place.r1 = bRegion(bmVectorDot(q, e1), bmVectorSquaredLen(e1));
    place.r2 = bRegion(bmVectorDot(q, e2), bmVectorSquaredLen(e2));
    place.r3 = bRegion(bmVectorDot(fromV1, f), bmVectorSquaredLen(f));
    return place;
}

// The edges, with their request bits and vertices in the order the moving
// test takes them.
enum EBEdge { BEDGE01, BEDGE12, BEDGE20 };
constexpr uint32_t kEdgeBit[3] = {BCOLLREQ_NOEDGE01, BCOLLREQ_NOEDGE12, BCOLLREQ_NOEDGE20};
constexpr int kEdgeVertices[3][2] = {{0, 1}, {1, 2}, {0, 2}};

bool bEdgeOff(EBEdge edge, int flags) { return uint32_t(flags) & kEdgeBit[edge]; }

// The fast routines report the centre's place as position at impact; the
// test reports the reference point's.
void bFromCentre(_TBCollision* record, const float* centre, const float* where, int flags)
{
    if (!(flags & BCOLLREQ_POSITION))
        return;
    for (int a = 0; a < 3; ++a)
        record->position[a] = where[a] + (record->position[a] - centre[a]);
    record->position[3] = 1.0f;
}

// At rest outside the outline: the nearest vertex or edge.
int bRestFeature(const _TBCollisionSphere* sphere, const _TBCollisionTriangle* triangle, const _TBTrianglePlace& at,
                 int flags, _TBCollision* record)
{
    const uint32_t off = uint32_t(flags);
    const float* v0 = triangle->vertex[0];
    const float* v1 = triangle->vertex[1];
    const float* v2 = triangle->vertex[2];
    const auto both = [off](uint32_t a, uint32_t b) { return (off & a) && (off & b); };
    if (at.r1 == 0 && at.r2 == 0)
        return both(BCOLLREQ_NOEDGE01, BCOLLREQ_NOEDGE20) ? 0 : bCollideFastSpherePoint(sphere, v0, flags, record);
    if (at.r3 == 0 && at.r1 == 2)
        return both(BCOLLREQ_NOEDGE01, BCOLLREQ_NOEDGE12) ? 0 : bCollideFastSpherePoint(sphere, v1, flags, record);
    if (at.r2 == 2 && at.r3 == 2)
        return both(BCOLLREQ_NOEDGE12, BCOLLREQ_NOEDGE20) ? 0 : bCollideFastSpherePoint(sphere, v2, flags, record);
    EBEdge edge;
    if (at.a >= 0.0f)
        edge = at.b < 0.0f && at.r1 == 1 ? BEDGE01 : BEDGE12;
    else
        edge = at.r2 == 1 ? BEDGE20 : at.r2 == 2 ? BEDGE12 : BEDGE01;
    if (bEdgeOff(edge, flags))
        return 0;
    const int* e = kEdgeVertices[edge];
    return bCollideFastSphereInfiniteLine(sphere, triangle->vertex[e[1]], triangle->vertex[e[0]], flags, record);
}

// The first contact with the triangle's boundary during the motion: the
// earliest of its edges' (each edge with its two vertices), none when that
// falls on an edge whose bit is set (a vertex counts for both its edges).
int bMovingEdges(const _TBCollisionSphere* sphere, const _TBCollisionTriangle* triangle, const float* motion,
                 int flags, _TBCollision* record)
{
    _TBCollision hits[3]{};
    bool found[3];
    float first = FLT_MAX;
    for (int edge = 0; edge < 3; ++edge) {
        const int* v = kEdgeVertices[edge];
        found[edge] = bCollideFastSphereLineMoving(sphere, triangle->vertex[v[0]], triangle->vertex[v[1]], motion,
                                                   flags | BCOLLREQ_TIME, &hits[edge]);
        if (found[edge] && hits[edge].time < first)
            first = hits[edge].time;
    }
    for (int edge = 0; edge < 3; ++edge)
        if (found[edge] && hits[edge].time == first && !bEdgeOff(EBEdge(edge), flags)) {
            const uint32_t inside = record->startedInside;
            *record = hits[edge];
            record->startedInside = inside;
            return 1;
        }
    return 0;
}

}   // namespace

int bcCollideSphereTriangle(const _TBCollisionSphere* sphere, const _TBCollisionTriangle* triangle,
                            const float* motion, const float* motion2, const float* reference, int flags,
                            _TBCollision* records, int)
{
    const float* o = sphere->centre;
    const float r = sphere->radius;
    const float* n = triangle->normal;
    const float* where = reference ? reference : o;
    const bool moving = motion || motion2;
    _TBCollision* record = records;
    bmVectorCopy(record->position, where);
    bClearInside(record);
    TBVector offset;
    bmVectorSub(offset, o, triangle->vertex[0]);
    const float s = bmVectorDot(n, offset);
    _TBTriangleSolver solver;
    const bool touching = std::fabs(s) <= r;
    if (touching) {
        if (!bTriangleSolverInit(&solver, triangle))
            return 0;
        TBVector p;
        bmVectorCMulAdd(p, n, -s, o);
        const _TBTrianglePlace at = bPlace(&solver, triangle, p);
        if (at.inside) {
            if (bStopsInside(record, moving, flags))
                return 1;
            const bool front = s >= 0.0f || (uint32_t(flags) & BCOLLREQ_ONESIDED);
            if (flags & BCOLLREQ_NORMAL) {
                if (front)
                    bmVectorCopy(record->normal, n);
                else
                    bSetNormal(record, -n[0], -n[1], -n[2]);
            }
            if (flags & BCOLLREQ_POINT)
                bSetPoint(record->point, p);
            if (flags & BCOLLREQ_TIME)
                record->time = 0.0f;
            bSetDepth(record, (uint32_t(flags) & BCOLLREQ_ONESIDED) ? r - s : r - std::fabs(s), flags);
            return 1;
        }
        if ((uint32_t(flags) & kNoEdges) == kNoEdges)
            return 0;
        if (bRestFeature(sphere, triangle, at, flags, record)) {
            if (moving)
                record->startedInside |= BCOLLISION_STARTEDINSIDE;
            bFromCentre(record, o, where, flags);
            return 1;
        }
    }
    if (!motion)
        return 0;
    if (!touching) {
        // Where the sphere first reaches the plane.
        const float v = bmVectorDot(motion, n);
        float t;
        TBVector p;
        if (s < 0.0f) {
            if (!(v + s > -r))
                return 0;
            t = -(s + r) / v;
            bmVectorCMulAdd(p, motion, t, o);
            bmVectorCMulAdd(p, n, r);
        } else {
            if (!(v + s < r))
                return 0;
            t = -(s - r) / v;
            bmVectorCMulAdd(p, motion, t, o);
            bmVectorCMulAdd(p, n, -r);
        }
        if (!bTriangleSolverInit(&solver, triangle))
            return 0;
        if (bPlace(&solver, triangle, p).inside) {
            TBVector normal;
            bmVectorCopy(normal, n);
            if (!(s > 0.0f))
                bmVectorSet(normal, -n[0], -n[1], -n[2], 1.0f);
            bMovingRecord(record, p, normal, where, motion, t, flags);
            if (flags & BCOLLREQ_NORMAL)
                record->normal[3] = normal[3];
            return 1;
        }
    }
    // Not through the face: the edges and corners.
    const int hit = bMovingEdges(sphere, triangle, motion, flags, record);
    if (hit)
        bFromCentre(record, o, where, flags);
    return hit;
}
