// A point against a plane, a point, a segment, a triangle and a sphere, the
// moving point against a triangle, and the ray-box slab test.
#include "bCollision/bCollidePoint.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>

#include "bCollision/bCollisionInternal.h"
#include "bCollision/bCollisionSpace.h"
#include "bMaths/bMaths.h"

namespace {

// The fields every at-rest hit of a point shares: the point itself as contact
// point, time 0 and the reference point as position at impact.
void bRestHit(_TBCollision* record, const float* point, const float* where, int flags)
{
    // Fields not asked for keep what the record held before; normal and depth are left to the
    // caller, as they depend on the shape.
    if (flags & BCOLLREQ_POINT)
        bmVectorCopy(record->point, point);
    if (flags & BCOLLREQ_TIME)
        record->time = 0.0f;
    if (flags & BCOLLREQ_POSITION)
        bmVectorCopy(record->position, where);
}

// Where a moving point crosses a triangle's plane: s, the distance from the
// point to the plane along the normal, and m, the motion's; false unless the
// point reaches the plane before the end of the motion, else the time.
bool bCrossesPlane(const float* p, const _TBCollisionTriangle* triangle, float m, float* s, float* t)
{
    // s is negative when the point lies on the side the normal faces. With normal (0,1,0), a
    // vertex at y 0 and the point at y 2, s is -2; a motion of -4 along the normal gives t = 0.5.
    TBVector toV0;
    bmVectorSub(toV0, triangle->vertex[0], p);
    *s = bmVectorDot(toV0, triangle->normal);
    // The comparisons are strict, so a motion ending exactly on the plane does not cross and t
    // stays below 1. Passing also means m is not zero, which the division below needs. A point
    // already on the plane crosses only when moving along the normal.
    if (*s < 0.0f ? !(m < *s) : !(m > *s))
        return false;
    *t = *s / m;
    return true;
}

// Values that must not hold both signs; zeros go with either.
bool bSameSigns(float a, float b, float c)
{
    // A zero comes from a path through an edge or a corner, which counts as inside: 3, 0, 5 passes
    // and 3, -1, 5 does not.
    const bool negative = a < 0.0f || b < 0.0f || c < 0.0f;
    const bool positive = a > 0.0f || b > 0.0f || c > 0.0f;
    return !(negative && positive);
}

// What both moving point-triangle tests write for a crossing at time t.
void bMovingTriangleHit(_TBCollision* record, const _TBCollisionTriangle* triangle, const float* contact, float s,
                        float t, int flags)
{
    if (flags & (BCOLLREQ_TIME | BCOLLREQ_POINT))
        record->time = t;
    if (flags & BCOLLREQ_POINT)
        bmVectorCopy(record->point, contact);
    if (flags & BCOLLREQ_DEPTH)
        record->depth = 0.0f;
    if (flags & BCOLLREQ_NORMAL) {
        // The normal reported faces the side the point came from. With s zero the point moves
        // along the normal, so the negated one still opposes the motion.
        if (s < 0.0f)
            bmVectorCopy(record->normal, triangle->normal);
        else
            bSetNormal(record, -triangle->normal[0], -triangle->normal[1], -triangle->normal[2]);
    }
}

}   // namespace

// The plane bounds a solid half-space: a point on it or behind it hits at rest, and only a point
// in front is followed along the motion. With normal (0,1,0), distance 1, the point at y 3 and a
// motion of -4 in y, gap is -2, m is -4 and t is 0.5, so contact is at y 1.
int bcCollidePointPlane(const _TBCollisionPoint* point, const _TBCollisionPlane* plane, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int)
{
    const float* p = point->position;
    const float* where = reference ? reference : p;
    const float* n = plane->normal;
    _TBCollision* record = records;
    bClearInside(record);
    const float s = n[0] * p[0] + n[1] * p[1] + n[2] * p[2];
    if (s <= plane->distance) {
        // When this stops the test, the hit is returned before the requested fields below are
        // filled in.
        if (bStopsInside(record, motion || motion2, flags))
            return 1;
        bRestHit(record, p, where, flags);
        if (flags & BCOLLREQ_NORMAL)
            bSetNormal(record, n[0], n[1], n[2]);
        if (flags & BCOLLREQ_DEPTH)
            record->depth = plane->distance - s;
        return 1;
    }
    // A second motion input leaves only the test at rest.
    if (!motion || motion2)
        return 0;
    const float gap = plane->distance - s;
    const float m = motion[0] * n[0] + motion[1] * n[1] + motion[2] * n[2];
    // gap is negative here, so passing means m is negative too and at least as large in size. That
    // keeps t above 0 and at most 1, and rules out a division by zero; ending exactly on the plane
    // counts as a hit.
    if (m > gap)
        return 0;
    const float t = gap / m;
    if (flags & (BCOLLREQ_TIME | BCOLLREQ_POINT | BCOLLREQ_POSITION))
        record->time = t;
    if (flags & BCOLLREQ_NORMAL)
        bSetNormal(record, n[0], n[1], n[2]);
    if (flags & BCOLLREQ_POINT)
        bmVectorSet(record->point, p[0] + motion[0] * t, p[1] + motion[1] * t, p[2] + motion[2] * t, 1.0f);
    if (flags & BCOLLREQ_POSITION)
        for (int a = 0; a < 3; ++a)
            record->position[a] = where[a] + motion[a] * t;
    if (flags & BCOLLREQ_DEPTH)
        record->depth = 0.0f;
    return 1;
}

// Coinciding points hit at rest. Otherwise the motion becomes a segment from the first point, and
// the point-segment test decides whether the second lies on it.
int bcCollidePointPoint(const _TBCollisionPoint* point, const _TBCollisionPoint* other, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int)
{
    const float* p = point->position;
    const float* q = other->position;
    const float* where = reference ? reference : p;
    _TBCollision* record = records;
    bClearInside(record);
    if (bmVectorEqual(p, q)) {
        if (bStopsInside(record, motion || motion2, flags))
            return 1;
        bRestHit(record, p, where, flags);
        if (flags & BCOLLREQ_NORMAL)
            bmVectorCopy(record->normal, defaultNormal);
        if (flags & BCOLLREQ_DEPTH)
            record->depth = 0.0f;
        return 1;
    }
    if (!motion || motion2)
        return 0;
    // The second point must lie on the path.
    _TBCollisionLine path;
    bmVectorCopy(path.start, p);
    bmVectorSet(path.end, p[0] + motion[0], p[1] + motion[1], p[2] + motion[2], p[3]);
    // Called without motion or flags, this only answers yes or no. Should the path be degenerate,
    // it comes back to the point-point test, which then ends at the missing motion, so the two
    // cannot call each other endlessly.
    if (!bcCollidePointLine(other, &path, nullptr, nullptr, nullptr, 0, record, 1))
        return 0;
    if (flags & BCOLLREQ_POINT)
        bmVectorCopy(record->point, q);
    float t;
    if (!bMotionTime(p, q, motion, &t))
        return 0;
    if (flags & BCOLLREQ_TIME)
        record->time = t;
    if (flags & BCOLLREQ_NORMAL) {
        // The normal points back along the motion and keeps the motion's length when
        // BCOLLREQ_UNNORMALISED is set.
        bSetNormal(record, -motion[0], -motion[1], -motion[2]);
        if (!(flags & BCOLLREQ_UNNORMALISED))
            bmVectorNorm(record->normal, record->normal);
    }
    // The reference moves by the offset between the points and not by motion times t, so rounding
    // in t does not reach the position.
    if (flags & BCOLLREQ_POSITION)
        for (int a = 0; a < 3; ++a)
            record->position[a] = where[a] + (q[a] - p[a]);
    if (flags & BCOLLREQ_DEPTH)
        record->depth = 0.0f;
    return 1;
}

int bcCollidePointLine(const _TBCollisionPoint* point, const _TBCollisionLine* line, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    const float* a = line->start;
    const float* b = line->end;
    // A segment without length has no direction to compare with and is tested as its start point.
    if (bIsDegenerate(a, b)) {
        _TBCollisionPoint start;
        bmVectorCopy(start.position, a);
        return bcCollidePointPoint(point, &start, motion, motion2, reference, flags, records, capacity);
    }
    const float* p = point->position;
    const float* where = reference ? reference : p;
    _TBCollision* record = records;
    bClearInside(record);
    TBVector d, q;
    bmVectorSub(d, b, a);
    bmVectorSub(q, p, a);
    const float along = bmVectorDot(q, d);
    const float lengths = bmVectorSquaredLen(q) * bmVectorSquaredLen(d);
    // The squared cosine between q and d must be within a thousandth of 1; the upper bound only
    // absorbs rounding. For d (10,10,0), q (5,5.2,0) gives 10404 against 10408 and passes, while q
    // (5,6,0) gives 12100 against 12200 and fails. The tolerance is an angle, so it widens away
    // from the start. Squaring loses the sign, so the box check is what rejects points behind the
    // start or past the end.
    if (bInSegmentBox(p, a, b) && along * along > 0.999f * lengths && along * along < 1.001f * lengths) {
        if (bStopsInside(record, motion || motion2, flags))
            return 1;
        bRestHit(record, p, where, flags);
        if (flags & BCOLLREQ_NORMAL) {
            if (d[0] == defaultNormal[0] && d[1] == defaultNormal[1] && d[2] == defaultNormal[2]) {
                bSetNormal(record, 1.0f, 0.0f, 0.0f);
            } else {
                // A segment has no face, so a direction perpendicular to it is used; unless
                // normalised, its length grows with the segment's.
                bmVectorCross(record->normal, d, defaultNormal);
                record->normal[3] = 1.0f;
                if (!(flags & BCOLLREQ_UNNORMALISED))
                    bmVectorNorm(record->normal, record->normal);
            }
        }
        if (flags & BCOLLREQ_DEPTH)
            record->depth = 0.0f;
        return 1;
    }
    return bCollidePointMoving(BBODYTYPE_LINE, point, line, motion, motion2, reference, flags, records, capacity);
}

// With a motion only the moving test runs; a resting contact is not looked for first. Without one,
// the point must lie within bcEpsilon of the plane and inside the triangle.
int bcCollidePointTriangle(const _TBCollisionPoint* point, const _TBCollisionTriangle* triangle, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    const float* p = point->position;
    const float* where = reference ? reference : p;
    if (motion) {
        // The moving test writes no position at impact: the reference point
        // moved by motion x time is filled in here.
        const int inner = (flags & BCOLLREQ_POSITION) ? flags | BCOLLREQ_TIME : flags;
        if (!bCollideFastPointTriangleMoving2(point, triangle, motion, motion2, where, inner, records, capacity))
            return 0;
        if (flags & BCOLLREQ_POSITION) {
            for (int a = 0; a < 3; ++a)
                records->position[a] = where[a] + motion[a] * records->time;
            records->position[3] = 1.0f;
        }
        return 1;
    }
    _TBCollision* record = records;
    bClearInside(record);
    const float* n = triangle->normal;
    TBVector q;
    bmVectorSub(q, p, triangle->vertex[0]);
    // With BCOLLREQ_COPLANAR the caller vouches that the point is in the plane, and the distance
    // counts as zero.
    const float s = (flags & BCOLLREQ_COPLANAR) ? 0.0f : bmVectorDot(n, q);
    if (!(std::fabs(s) <= bcEpsilon))
        return 0;
    _TBTriangleSolver solver;
    if (!bTriangleSolverInit(&solver, triangle))
        return 0;
    float u, v;
    bTriangleSolve(&solver, q, &u, &v);
    if (!bInsideTriangle(u, v))
        return 0;
    // motion is null from here on, so only the second motion input can matter.
    if (bStopsInside(record, motion2 != nullptr, flags))
        return 1;
    bRestHit(record, p, where, flags);
    if (flags & BCOLLREQ_NORMAL)
        bSetNormal(record, n[0], n[1], n[2]);
    if (flags & BCOLLREQ_DEPTH)
        record->depth = 0.0f;
    return 1;
}

// Finds the plane crossing first, then checks that the line of motion passes all three edges on
// the same side. The reference is ignored. A second motion input means no hit.
int bCollideFastPointTriangleMoving2(const _TBCollisionPoint* point, const _TBCollisionTriangle* triangle,
                                     const float* motion, const float* motion2, const float*, int flags,
                                     _TBCollision* records, int)
{
    if (!motion || motion2)
        return 0;
    const float* p = point->position;
    float s, t;
    if (!bCrossesPlane(p, triangle, bmVectorDot(motion, triangle->normal), &s, &t))
        return 0;
    const float* v0 = triangle->vertex[0];
    const float* v1 = triangle->vertex[1];
    const float* v2 = triangle->vertex[2];
    TBVector toV0, toV1, g0, g1, edge;
    bmVectorSub(toV0, v0, p);
    bmVectorSub(toV1, v1, p);
    // g0 serves both edges that meet at the first vertex; the third edge needs a vertex of its
    // own, hence g1.
    bmVectorCross(g0, toV0, motion);
    bmVectorCross(g1, toV1, motion);
    bmVectorSub(edge, v1, v0);
    const float k0 = bmVectorDot(g0, edge);
    bmVectorSub(edge, v0, v2);
    const float k2 = bmVectorDot(g0, edge);
    bmVectorSub(edge, v2, v1);
    const float k1 = bmVectorDot(g1, edge);
    // For vertices (0,0,0), (4,0,0), (0,0,4), the point (1,2,1) and motion (0,-4,0), k0, k1 and k2
    // are -16, -32 and -16: a hit. From (5,2,1) k1 becomes 32 while the others stay negative: a
    // miss.
    if (!bSameSigns(k0, k1, k2))
        return 0;
    const TBVector contact = {p[0] + motion[0] * t, p[1] + motion[1] * t, p[2] + motion[2] * t, 1.0f};
    bMovingTriangleHit(records, triangle, contact, s, t, flags);
    return 1;
}

// Reads only the y component of the motion and takes x and z as zero, which reduces the edge tests
// to the x-z plane.
int bCollideFastPointTriangleMovingVertical(const _TBCollisionPoint* point, const _TBCollisionTriangle* triangle,
                                            const float* motion, const float* motion2, const float*, int flags,
                                            _TBCollision* records, int)
{
    if (!motion || motion2)
        return 0;
    const float* p = point->position;
    float s, t;
    // A triangle whose normal has no y part gives m = 0, which never crosses, so upright triangles
    // are not hit.
    if (!bCrossesPlane(p, triangle, motion[1] * triangle->normal[1], &s, &t))
        return 0;
    const float* v0 = triangle->vertex[0];
    const float* v1 = triangle->vertex[1];
    const float* v2 = triangle->vertex[2];
    // The 2D cross value in the x-z plane.
    const auto cross = [](float ax, float az, float bx, float bz) { return az * bx - ax * bz; };
    const float k0 = cross(v0[0] - p[0], v0[2] - p[2], v1[0] - v0[0], v1[2] - v0[2]);
    const float k2 = cross(v0[0] - p[0], v0[2] - p[2], v0[0] - v2[0], v0[2] - v2[2]);
    // Both values are zero when the point is straight above or below the first vertex, which is
    // accepted without looking at the third edge.
    if (k0 != 0.0f || k2 != 0.0f) {
        const float k1 = (v1[0] - p[0]) * (v1[2] - v2[2]) - (v1[0] - v2[0]) * (v1[2] - p[2]);
        // The first value that is not zero sets the sign the others must share; zeros are skipped,
        // so edges count as inside.
        const bool negative = (k0 != 0.0f ? k0 : k2) < 0.0f;
        for (float k : {k0, k2, k1})
            if (k != 0.0f && (k < 0.0f) != negative)
                return 0;
    }
    const TBVector contact = {p[0], p[1] + motion[1] * t, p[2], 1.0f};
    bMovingTriangleHit(records, triangle, contact, s, t, flags);
    return 1;
}

// With BCOLLREQ_INVERTED the solid part is the outside of the sphere, so hit condition, normal and
// depth all turn round. A sphere below bcMinimumSize is tested as its centre.
int bcCollidePointSphere(const _TBCollisionPoint* point, const _TBCollisionSphere* sphere, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    const float r = sphere->radius;
    if (r < bcMinimumSize) {
        _TBCollisionPoint centre;
        bmVectorCopy(centre.position, sphere->centre);
        return bcCollidePointPoint(point, &centre, motion, motion2, reference, flags, records, capacity);
    }
    const float* p = point->position;
    const float* where = reference ? reference : p;
    _TBCollision* record = records;
    bClearInside(record);
    TBVector d;
    bmVectorSub(d, p, sphere->centre);
    const float q = bmVectorSquaredLen(d);
    const bool inverted = flags & BCOLLREQ_INVERTED;
    // A point exactly on the surface is outside the plain sphere but a hit for the inverted one:
    // with radius 2 and q = 4, only the second holds.
    if (inverted ? !(q >= r * r) : !(q < r * r))
        return bCollidePointMoving(BBODYTYPE_SPHERE, point, sphere, motion, motion2, reference, flags, records,
                                   capacity);
    if (bStopsInside(record, motion || motion2, flags))
        return 1;
    bRestHit(record, p, where, flags);
    if (flags & BCOLLREQ_NORMAL) {
        // At the centre d is zero and gives no direction to normalise.
        if (bmVectorEqual(p, sphere->centre)) {
            bmVectorCopy(record->normal, defaultNormal);
        } else {
            const float sign = inverted ? -1.0f : 1.0f;
            bSetNormal(record, d[0] * sign, d[1] * sign, d[2] * sign);
            if (!(flags & BCOLLREQ_UNNORMALISED))
                bmVectorNorm(record->normal, record->normal);
        }
    }
    // Depth is the distance to the surface: with radius 2, a point 1.5 from the centre is 0.5
    // deep, and one at 3 is 1 deep when inverted.
    if (flags & BCOLLREQ_DEPTH)
        record->depth = inverted ? sqrtf(q) - r : r - sqrtf(q);
    return 1;
}

// Intersects the spans in which the ray is between the box's faces on each axis. Times are
// fractions of the ray, 0 at its start and 1 at its end, which relies on ray->inverse holding the
// reciprocal of its extent.
int bcFastRayAABoxCheck(const _TBCollRay* ray, const float* boxMin, const float* boxMax)
{
    float nearest = -FLT_MAX, farthest = FLT_MAX;
    for (int a = 0; a < 3; ++a) {
        const float o = ray->start[a];
        const float k = ray->inverse[a];
        // Zero marks an axis the ray does not move along; it must then start between the two
        // faces, borders included.
        if (k == 0.0f) {
            if (o < boxMin[a] || o > boxMax[a])
                return 0;
            continue;
        }
        // From x -2 with inverse 0.125, a box from 0 to 2 gives 0.25 and 0.5.
        float t1 = (boxMin[a] - o) * k, t2 = (boxMax[a] - o) * k;
        // A ray running towards negative values meets the far face first, so the times are put in
        // order.
        if (t1 > t2) {
            const float swap = t1;
            t1 = t2;
            t2 = swap;
        }
        farthest = std::fmin(farthest, t2);
        nearest = std::fmax(nearest, t1);
        // Misses when the spans do not overlap, the box lies behind the start or it begins past
        // the end. A start inside the box leaves nearest negative and still hits, and merely
        // touching counts.
        if (nearest > farthest || farthest < 0.0f || nearest > 1.0f)
            return 0;
    }
    return 1;
}
