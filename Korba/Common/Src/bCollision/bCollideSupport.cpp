// The helpers the pair tests share: motion times, the in-plane triangle
// solve, frames of oriented primitives, reversed pairs and merged records.
#include <cstring>
#include <utility>

#include "bCollision/bCollideGeometry.h"
#include "bCollision/bCollisionInternal.h"
#include "bMaths/bMaths.h"

// Shared steps for the pair tests: time along a motion, a two-coordinate solve in a triangle's
// plane, conversion into and out of a primitive's frame, swapped-order calls, and collecting
// several hits into one result. A solver or frame has to be set up before the functions that read
// it, and a merge runs from bMergeStart through bMergeAdd to bMergeEnd. Record 0 carries the
// started-inside bit for a whole result, so the functions that copy, sort or merge records lift
// that bit out and put it back on record 0.
bool bMotionTime(const float* from, const float* at, const float* motion, float* time)
{
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(motion[axis]) >= bcMinimumSize) {
            *time = (at[axis] - from[axis]) / motion[axis];
            return true;
        }
    return false;
}

// Drops the normal's dominant axis and prepares elimination in the two coordinates left. False
// means no solve is possible, and bTriangleSolve must not be called then because it divides by
// these values.
bool bTriangleSolverInit(_TBTriangleSolver* solver, const _TBCollisionTriangle* triangle)
{
    const int drop = bDominantAxis(triangle->normal);
    const int u = drop == 0 ? 1 : 0, v = drop == 2 ? 1 : 2;
    const float* v0 = triangle->vertex[0];
    const float e1[2] = {triangle->vertex[1][u] - v0[u], triangle->vertex[1][v] - v0[v]};
    const float e2[2] = {triangle->vertex[2][u] - v0[u], triangle->vertex[2][v] - v0[v]};
    solver->u = u;
    solver->v = v;
    // The edge with the larger second component becomes B, the divisor. When e2 wins this strict
    // comparison its component cannot be zero, so only e1 needs the size test below.
    solver->pivotIsE2 = std::fabs(e2[1]) > std::fabs(e1[1]);
    const float* a = solver->pivotIsE2 ? e1 : e2;
    const float* b = solver->pivotIsE2 ? e2 : e1;
    if (!solver->pivotIsE2 && !(std::fabs(e1[1]) >= bcMinimumSize))
        return false;
    solver->A[0] = a[0];
    solver->A[1] = a[1];
    solver->B[0] = b[0];
    solver->B[1] = b[1];
    solver->ratio = b[0] / b[1];
    solver->denominator = a[0] - a[1] * solver->ratio;
    // Zero means the edges are parallel in the kept coordinates; the comparison rejects NaN as
    // well.
    return std::fabs(solver->denominator) > 0.0f;
}

// q is relative to vertex 0; a is the coefficient of A and b that of B, so the caller maps them to
// e1 and e2 through pivotIsE2. With e1 = (4,0) and e2 = (0,2), e2 is the pivot, the ratio is 0 and
// the denominator 4; q = (1,1) gives a = 0.25 and b = 0.5.
void bTriangleSolve(const _TBTriangleSolver* solver, const float* q, float* a, float* b)
{
    const float qu = q[solver->u], qv = q[solver->v];
    *a = (qu - qv * solver->ratio) / solver->denominator;
    *b = (qv - *a * solver->A[1]) / solver->B[1];
}

// Keeps the origin pointer rather than a copy, so the origin must outlive the frame.
void bFrameSet(_TBCollisionFrame* frame, const float* origin, const float* orientation)
{
    TBQuaternion inverse;
    bmQuatInverse(inverse, orientation);
    frame->origin = origin;
    bmQuatToMatrix(frame->toLocal, inverse);
    bmQuatToMatrix(frame->toWorld, orientation);
    frame->relative = false;
}

// Unless the frame is relative, the point is turned about the origin and stays in place there.
// With origin (10,0,0) and an offset turned to (0,2,0), the result is (10,2,0), or (0,2,0) when
// relative.
void bFramePointToLocal(const _TBCollisionFrame* frame, float* out, const float* p)
{
    const float w = p[3];
    bmVectorSub(out, p, frame->origin);
    bmMatMultiply33Vector(frame->toLocal, out);
    if (!frame->relative)
        bmVectorAdd(out, frame->origin);
    out[3] = w;
}

// Undoes bFramePointToLocal, so relative must have the same value for both conversions.
void bFramePointToWorld(const _TBCollisionFrame* frame, float* p)
{
    if (!frame->relative)
        bmVectorSub(p, frame->origin);
    bmMatMultiply33Vector(frame->toWorld, p);
    bmVectorAdd(p, frame->origin);
    p[3] = 1.0f;
}

void bFrameDirectionToWorld(const _TBCollisionFrame* frame, float* direction)
{
    bmMatMultiply33Vector(frame->toWorld, direction);
}

void bFrameTriangleToLocal(const _TBCollisionFrame* frame, const _TBCollisionTriangle* triangle,
                           _TBCollisionTriangle* out)
{
    for (int i = 0; i < 3; ++i)
        bFramePointToLocal(frame, out->vertex[i], triangle->vertex[i]);
    bmMatMultiply33Vector2(out->normal, frame->toLocal, triangle->normal);
    out->normal[3] = triangle->normal[3];
}

void bRecordsToWorld(const _TBCollisionFrame* frame, _TBCollision* records, int count, const float* where, int flags)
{
    for (int i = 0; i < count; ++i) {
        _TBCollision& record = records[i];
        if (flags & BCOLLREQ_POINT)
            bFramePointToWorld(frame, record.point);
        if (flags & BCOLLREQ_TIME)
            record.time = 0.0f;
        if (flags & BCOLLREQ_NORMAL)
            bFrameDirectionToWorld(frame, record.normal);
        if (flags & BCOLLREQ_POSITION)
            bmVectorCopy(record.position, where);
    }
}

// When stopping inside, only the bit on record 0 is written and no hit is copied, so the other
// fields hold nothing from found.
int bHandOver(const _TBCollision* found, int count, bool moving, int flags, _TBCollision* records, int capacity)
{
    if (count && moving && (flags & BCOLLREQ_STOPINSIDE)) {
        records[0].startedInside |= BCOLLISION_STARTEDINSIDE;
        return 1;
    }
    if (count > capacity)
        count = capacity;
    // Read before the loop overwrites record 0, so that its other bits survive the copy.
    const uint32_t kept = count ? records[0].startedInside & ~BCOLLISION_STARTEDINSIDE : 0;
    for (int i = 0; i < count; ++i) {
        records[i] = found[i];
        records[i].startedInside = 0;
    }
    if (count)
        records[0].startedInside = kept | (moving ? uint32_t(BCOLLISION_STARTEDINSIDE) : 0u);
    return count;
}

// Null stays null so that the test still sees no motion; otherwise the result points into out,
// which must outlive its use.
const float* bReverseMotion(float* out, const float* motion)
{
    if (!motion)
        return nullptr;
    bmVectorSet(out, -motion[0], -motion[1], -motion[2], motion[3]);
    return out;
}

// The swapped test kept the first primitive still, so its contact is shifted along the motion by
// the hit time. With motion (4,0,0) and time 0.5, a point at x = 1 moves to x = 3.
void bTurnBack(_TBCollision* records, int count, int flags, const float* motion, const float* reference)
{
    for (int i = 0; i < count; ++i) {
        _TBCollision& record = records[i];
        if (flags & BCOLLREQ_NORMAL)
            bmVectorNegate(record.normal);
        if (!motion)
            continue;
        if (flags & BCOLLREQ_POINT)
            bmVectorCMulAdd(record.point, motion, record.time);
        if (flags & BCOLLREQ_POSITION) {
            bmVectorCMulAdd(record.position, motion, record.time, reference);
            record.position[3] = 1.0f;
        }
    }
}

int bCollideReversed(TBCollisionFunc test, const void* second, const void* first, const float* motion,
                     const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    TBVector reversed, reversed2;
    // bTurnBack reads the time to shift points and positions, so it is requested even if the
    // caller did not ask for it.
    const int inner = (motion && (flags & (BCOLLREQ_POINT | BCOLLREQ_POSITION))) ? flags | int(BCOLLREQ_TIME) : flags;
    const int count = test(second, first, bReverseMotion(reversed, motion), bReverseMotion(reversed2, motion2),
                           reference, inner, records, capacity);
    bTurnBack(records, count, flags, motion, reference);
    return count;
}

bool bGatherInside(_TBCollision* records, int count)
{
    bool inside = false;
    for (int i = 0; i < count; ++i) {
        inside = inside || (records[i].startedInside & BCOLLISION_STARTEDINSIDE);
        bClearInside(&records[i]);
    }
    if (inside)
        records[0].startedInside |= BCOLLISION_STARTEDINSIDE;
    return inside;
}

void bMergeStart(_TBCollisionMerge* merge, _TBCollision* records, int capacity, int flags)
{
    *merge = {records, capacity, 0, (flags & BCOLLREQ_TIME) != 0, false};
}

// True tells the caller to stop. Without a time request hits keep their order of arrival; with
// one, equal times do too, since only a strictly later record is displaced.
bool bMergeAdd(_TBCollisionMerge* merge, const _TBCollision* hit, int flags)
{
    if (hit->startedInside & BCOLLISION_STARTEDINSIDE) {
        merge->inside = true;
        if (flags & BCOLLREQ_STOPINSIDE) {
            merge->records[0].startedInside |= BCOLLISION_STARTEDINSIDE;
            return true;
        }
    }
    int at = merge->count;
    if (merge->byTime)
        for (int i = 0; i < merge->count; ++i)
            if (merge->records[i].time > hit->time) {
                at = i;
                break;
            }
    if (at >= merge->capacity)
        return false;
    // A full list loses its last record. With capacity 3 and times 1, 2, 4, a hit at 1.5 shifts
    // one record and leaves 1, 1.5, 2.
    const int kept = merge->count < merge->capacity ? merge->count : merge->capacity - 1;
    std::memmove(&merge->records[at + 1], &merge->records[at], sizeof(_TBCollision) * size_t(kept - at));
    merge->records[at] = *hit;
    // The bit is held in the merge until bMergeEnd, because a later hit may still displace record
    // 0.
    merge->records[at].startedInside &= ~BCOLLISION_STARTEDINSIDE;
    if (merge->count < merge->capacity)
        merge->count++;
    return false;
}

int bMergeEnd(_TBCollisionMerge* merge)
{
    if (merge->inside && merge->count)
        merge->records[0].startedInside |= BCOLLISION_STARTEDINSIDE;
    return merge->count;
}

int bHandOverCrossings(_TBCollision* found, int count, int flags, _TBCollision* records, int capacity)
{
    if (count == 2 && (flags & BCOLLREQ_TIME) && found[0].time > found[1].time)
        std::swap(found[0], found[1]);
    const int copied = count < capacity ? count : capacity;
    const uint32_t inside = records[0].startedInside;
    for (int i = 0; i < copied; ++i)
        records[i] = found[i];
    if (copied)
        records[0].startedInside = inside;
    return copied;
}

// Takes at most 8 points, the size of d. Points on or behind the plane are reported at rest; the
// sweep is tried only if there are none.
int bCollidePointsPlane(const float* const* points, int count, const _TBCollisionPlane* plane, const float* motion,
                        const float* motion2, const float* where, bool markEach, int flags, _TBCollision* records,
                        int capacity)
{
    const float* n = plane->normal;
    const float distance = plane->distance;
    const bool moving = motion || motion2;
    float d[8];
    int written = 0, deepest = 0;
    for (int i = 0; i < count; ++i) {
        d[i] = bmVectorDot(n, points[i]);
        if (!(d[deepest] < d[i]))
            deepest = i;
        if (!(d[i] <= distance))
            continue;
        _TBCollision* record = &records[written];
        if (written)
            record->startedInside = 0;
        if (bStopsInside(markEach ? record : records, moving, flags))
            return 1;
        bRestRecord(record, points[i], n, where, distance - d[i], flags);
        if (++written == capacity)
            return written;
    }
    // Past this line motion is not null, since moving holds without motion2.
    if (written || !moving || motion2)
        return written;
    // No point lies on or behind the plane, so the gap is negative. The test on v then excludes
    // parallel or receding motion and a zero divisor, and keeps t within 1: gap -1 and v -4 give t
    // = 0.25.
    const float gap = distance - d[deepest];
    const float v = bmVectorDot(motion, n);
    if (!(v <= gap))
        return 0;
    const float t = gap / v;
    TBVector point;
    bmVectorCMulAdd(point, motion, t, points[deepest]);
    bMovingRecord(records, point, n, where, motion, t, flags);
    return 1;
}

// A sphere below the minimum size is tested as a point at its centre.
int bCollideSphereMirror(TBCollisionFunc sphereTest, TBCollisionFunc pointTest, const void* first,
                         const _TBCollisionSphere* sphere, const float* position, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records,
                         int capacity)
{
    const float* where = reference ? reference : position;
    if (sphere->radius >= bcMinimumSize)
        return bCollideReversed(sphereTest, sphere, first, motion, motion2, where, flags, records, capacity);
    _TBCollisionPoint centre;
    bmVectorCopy(centre.position, sphere->centre);
    return bCollideReversed(pointTest, &centre, first, motion, motion2, where, flags, records, capacity);
}

int bSegmentsWithin(const _TBCollisionLine* a, const _TBCollisionLine* b, float within, bool moving,
                    const float* where, int flags, _TBCollision* records)
{
    bClearInside(records);
    TBVector onA, onB;
    // A limit of 0 means none, so the distance is checked here too.
    const float distance = bcSegmentSegmentClosestPoint(onA, onB, a, b, within);
    if (!(distance >= 0.0f && distance <= within))
        return 0;
    if (bStopsInside(records, moving, flags))
        return 1;
    // The contact is midway between the closest points, and the normal runs from b towards a; left
    // unnormalised, its length is the distance between them.
    TBVector point, normal;
    bmVectorCombine(point, onA, 0.5f, onB, 0.5f);
    bmVectorSub(normal, onA, onB);
    if (!(flags & BCOLLREQ_UNNORMALISED))
        bmVectorNorm(normal, normal);
    bRestRecord(records, point, normal, where, within - distance, flags);
    return 1;
}
