// Small helpers the collision tests, walks and queries share.
#pragma once
#include <cmath>
#include <cstring>

#include "bCollision/bCollisionTypes.h"

inline void bCopyMatrix(TBMatrix dst, const TBMatrix src) { std::memcpy(dst, src, sizeof(TBMatrix)); }

// Whether two boxes given by their corners overlap on x, y and z; touching
// counts.
inline bool bBoxesOverlap(const float* minA, const float* maxA, const float* minB, const float* maxB)
{
    for (int a = 0; a < 3; ++a)
        if (maxA[a] < minB[a] || minA[a] > maxB[a])
            return false;
    return true;
}

// Whether the first box lies wholly inside the second.
inline bool bBoxInside(const float* minA, const float* maxA, const float* minB, const float* maxB)
{
    for (int a = 0; a < 3; ++a)
        if (minA[a] < minB[a] || maxA[a] > maxB[a])
            return false;
    return true;
}

// Grows a box by a motion: positive components raise the maximum, others
// lower the minimum.
inline void bSweepBox(_TBCollisionAABox* box, const float* motion)
{
    if (!motion)
        return;
    for (int a = 0; a < 3; ++a) {
        if (motion[a] >= 0.0f)
            box->max[a] += motion[a];
        else
            box->min[a] += motion[a];
    }
}

// A record of a pair that overlaps at the start of a moving test gets
// started-inside; true when flag 0x800 ends the test there.
inline bool bStopsInside(_TBCollision* record, bool moving, int flags)
{
    if (!moving)
        return false;
    record->startedInside |= BCOLLISION_STARTEDINSIDE;
    return flags & BCOLLREQ_STOPINSIDE;
}

inline void bClearInside(_TBCollision* record) { record->startedInside &= ~BCOLLISION_STARTEDINSIDE; }

inline void bSetNormal(_TBCollision* record, float x, float y, float z)
{
    record->normal[0] = x;
    record->normal[1] = y;
    record->normal[2] = z;
    record->normal[3] = 1.0f;
}

// x, y and z of a point, w = 1.
inline void bSetPoint(float* dst, const float* p)
{
    dst[0] = p[0];
    dst[1] = p[1];
    dst[2] = p[2];
    dst[3] = 1.0f;
}

// What a hit at rest writes as asked: the contact point (w = 1), time 0,
// the normal (w = 1), the reference point as position at impact (all four)
// and the depth.
inline void bRestRecord(_TBCollision* record, const float* point, const float* normal, const float* where,
                        float depth, int flags)
{
    if (flags & BCOLLREQ_POINT)
        bSetPoint(record->point, point);
    if (flags & BCOLLREQ_TIME)
        record->time = 0.0f;
    if (flags & BCOLLREQ_NORMAL)
        bSetNormal(record, normal[0], normal[1], normal[2]);
    if (flags & BCOLLREQ_POSITION)
        std::memcpy(record->position, where, sizeof(TBVector));
    if (flags & BCOLLREQ_DEPTH)
        record->depth = depth;
}

// What a hit during the motion writes as asked: the time (also with flags 2
// and 8), the contact point (w = 1), the normal (w = 1), the reference point
// moved by motion x time as position at impact (w = 1) and depth 0.
inline void bMovingRecord(_TBCollision* record, const float* point, const float* normal, const float* where,
                          const float* motion, float time, int flags)
{
    if (flags & (BCOLLREQ_TIME | BCOLLREQ_POINT | BCOLLREQ_POSITION))
        record->time = time;
    if (flags & BCOLLREQ_POINT)
        bSetPoint(record->point, point);
    if (flags & BCOLLREQ_NORMAL)
        bSetNormal(record, normal[0], normal[1], normal[2]);
    if (flags & BCOLLREQ_POSITION) {
        for (int a = 0; a < 3; ++a)
            record->position[a] = where[a] + motion[a] * time;
        record->position[3] = 1.0f;
    }
    if (flags & BCOLLREQ_DEPTH)
        record->depth = 0.0f;
}

// Whether p lies in the box of the segment from a to b, bounds included.
inline bool bInSegmentBox(const float* p, const float* a, const float* b)
{
    for (int k = 0; k < 3; ++k)
        if (!(std::fmin(a[k], b[k]) <= p[k] && p[k] <= std::fmax(a[k], b[k])))
            return false;
    return true;
}

// Where the segment from a to b crosses the level on one axis: both ends
// strictly on opposite sides; the crossing into `at` (x, y, z).
inline bool bCrossesLevel(const float* a, const float* b, int axis, float level, float* at)
{
    const float s = level - a[axis], e = level - b[axis];
    if (!((s < 0.0f && e > 0.0f) || (s > 0.0f && e < 0.0f)))
        return false;
    const float fa = std::fabs(e), fb = std::fabs(s), sum = fa + fb;
    for (int k = 0; k < 3; ++k)
        at[k] = (a[k] * fa + b[k] * fb) / sum;
    at[3] = 1.0f;
    return true;
}

// Up to two crossings found for a moving primitive handed to the caller:
// with flag 1 the earlier first; as many as the capacity takes.
int bHandOverCrossings(_TBCollision* found, int count, int flags, _TBCollision* records, int capacity);

// Each of the points on or behind a plane is a contact, in order, up to the
// capacity; a moving test marks the first record started-inside, or every
// record with markEach. When none is, a moving test (without a second
// motion input) finds the deepest point (the later on equal distances)
// reaching the plane during the motion. Returns the count.
int bCollidePointsPlane(const float* const* points, int count, const _TBCollisionPlane* plane, const float* motion,
                        const float* motion2, const float* where, bool markEach, int flags, _TBCollision* records,
                        int capacity);

// Hands the records a test found at rest to the caller, at most the
// capacity: with a moving test the first is marked started-inside, and flag
// 0x800 then returns 1 with nothing else written. Returns the count.
int bHandOver(const _TBCollision* found, int count, bool moving, int flags, _TBCollision* records, int capacity);

// Whether b - a is shorter than bcMinimumSize on every axis: a segment or a
// motion too short to have a direction.
inline bool bIsDegenerate(const float* a, const float* b)
{
    return std::fabs(b[0] - a[0]) < bcMinimumSize && std::fabs(b[1] - a[1]) < bcMinimumSize &&
           std::fabs(b[2] - a[2]) < bcMinimumSize;
}

inline bool bIsDegenerateMotion(const float* motion)
{
    return std::fabs(motion[0]) < bcMinimumSize && std::fabs(motion[1]) < bcMinimumSize &&
           std::fabs(motion[2]) < bcMinimumSize;
}

// The time at which a point moving from `from` by `motion` reaches `at`, as
// the ratio of one component of the two displacements: x, or y when the
// motion's x is degenerate, or z. False for a degenerate motion, which never
// reaches anything.
bool bMotionTime(const float* from, const float* at, const float* motion, float* time);

// The axis of a normal's largest component (ties go to the later axis), the
// one the in-plane tests drop.
inline int bDominantAxis(const float* n)
{
    if (std::fabs(n[0]) > std::fabs(n[1]))
        return std::fabs(n[0]) > std::fabs(n[2]) ? 0 : 2;
    return std::fabs(n[1]) > std::fabs(n[2]) ? 1 : 2;
}

// Locates points of a triangle's plane: q = X - V0 = a A + b B on the two
// axes left when the normal's dominant axis is dropped (u before v), where
// the pivot edge B is the edge with the larger v component (e2 = V2 - V0 when
// strictly larger, else e1 = V1 - V0) and A is the other.
struct _TBTriangleSolver {
    int u, v;
    float A[2], B[2];
    bool pivotIsE2;
    float ratio;         // B.u / B.v
    float denominator;   // A.u - A.v B.u / B.v
};
// False for a degenerate triangle: a pivot edge shorter than bcMinimumSize
// on v, or edges that solve to nothing (repeated or collinear vertices).
bool bTriangleSolverInit(_TBTriangleSolver* solver, const _TBCollisionTriangle* triangle);
// The coefficients of A and B for q = X - V0 (x, y, z).
void bTriangleSolve(const _TBTriangleSolver* solver, const float* q, float* a, float* b);
// Inside the outline, within bcEpsilon.
inline bool bInsideTriangle(float a, float b)
{
    const float e = bcEpsilon;
    return a >= -e && a <= 1.0f + e && b >= -e && b <= 1.0f + e && a + b <= 1.0f + e;
}

// The frame of an oriented primitive: points are turned about its centre or
// base point by the inverse of its rotation into the frame of its
// axis-aligned twin, and back; or, in a relative frame, taken relative to
// that point as well (the twin then sits at the origin).
struct _TBCollisionFrame {
    const float* origin;
    TBMatrix toLocal;
    TBMatrix toWorld;
    bool relative;
};
void bFrameSet(_TBCollisionFrame* frame, const float* origin, const float* orientation);
// x, y and z of the point in the frame; w copied.
void bFramePointToLocal(const _TBCollisionFrame* frame, float* out, const float* p);
// x, y and z of the point back in world space, in place; w = 1.
void bFramePointToWorld(const _TBCollisionFrame* frame, float* p);
// A direction back in world space, in place; w untouched.
void bFrameDirectionToWorld(const _TBCollisionFrame* frame, float* direction);
// A triangle in the frame: its vertices as points, its normal turned.
void bFrameTriangleToLocal(const _TBCollisionFrame* frame, const _TBCollisionTriangle* triangle,
                           _TBCollisionTriangle* out);

// Turns the records of a test run in an oriented primitive's frame back to
// world space: contact points (flag 2) and normals (flag 4); time 0
// (flag 1); the reference point as position at impact (flag 8).
void bRecordsToWorld(const _TBCollisionFrame* frame, _TBCollision* records, int count, const float* where,
                     int flags);

// The axis-aligned twins of oriented primitives, at the same place.
inline _TBCollisionAABox bBoxTwin(const _TBCollisionBox* box)
{
    _TBCollisionAABox twin;
    for (int a = 0; a < 3; ++a) {
        twin.min[a] = box->centre[a] - box->halfExtents[a];
        twin.max[a] = box->centre[a] + box->halfExtents[a];
    }
    twin.min[3] = twin.max[3] = 1.0f;
    return twin;
}

// A cylinder's or a cone's: same base, radius and height.
template <typename Twin, typename Oriented> Twin bUprightTwin(const Oriented* oriented)
{
    Twin twin;
    std::memcpy(twin.base, oriented->base, sizeof(TBVector));
    twin.radius = oriented->radius;
    twin.height = oriented->height;
    return twin;
}

inline _TBCollisionAACapsule bCapsuleTwin(const _TBCollisionCapsule* capsule)
{
    _TBCollisionAACapsule twin;
    std::memcpy(twin.base, capsule->base, sizeof(TBVector));
    twin.radius = capsule->radius;
    twin.length = capsule->length;
    return twin;
}

// The oriented forms of axis-aligned primitives, unturned.
inline _TBCollisionBox bOrientedBox(const _TBCollisionAABox* box)
{
    _TBCollisionBox oriented = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
    for (int a = 0; a < 3; ++a) {
        oriented.centre[a] = (box->min[a] + box->max[a]) * 0.5f;
        oriented.halfExtents[a] = (box->max[a] - box->min[a]) * 0.5f;
    }
    return oriented;
}

// A cylinder's or a cone's.
template <typename Oriented, typename Upright> Oriented bOrientedUpright(const Upright* upright)
{
    Oriented oriented = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, upright->radius, upright->height};
    std::memcpy(oriented.base, upright->base, sizeof(TBVector));
    return oriented;
}

inline _TBCollisionCapsule bOrientedCapsule(const _TBCollisionAACapsule* capsule)
{
    _TBCollisionCapsule oriented = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, capsule->radius,
                                    capsule->length};
    std::memcpy(oriented.base, capsule->base, sizeof(TBVector));
    return oriented;
}

// The second motion input handed to a test of the reversed pair: x, y and z
// negated, w kept; null for none. Returns out or null.
const float* bReverseMotion(float* out, const float* motion);
// Carries the records of a test run on the reversed pair back to the first
// primitive: normals negated (flag 4) and, with a motion, contact points
// moved by motion x time (flag 2) and the position at impact set to
// reference + motion x time, w = 1 (flag 8).
void bTurnBack(_TBCollision* records, int count, int flags, const float* motion, const float* reference);
// Answers a pair with the test written for the reversed pair: the second
// primitive first, the motions reversed, the reference point handed on;
// the records are carried back. The inner test is asked for the time when a
// point or a position has to be carried back by it.
int bCollideReversed(TBCollisionFunc test, const void* second, const void* first, const float* motion,
                     const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);

// Only the first of several records carries started-inside, set when any
// did; true when it is set.
bool bGatherInside(_TBCollision* records, int count);

// A primitive against a sphere: the sphere's test turned round, or for a
// sphere smaller than bcMinimumSize the point test of its centre; `position`
// is the first primitive's, the reference point when none is given.
int bCollideSphereMirror(TBCollisionFunc sphereTest, TBCollisionFunc pointTest, const void* first,
                         const _TBCollisionSphere* sphere, const float* position, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records,
                         int capacity);

// Two segments within a distance of each other (the radii of what they are
// the cores of): one record half-way between their closest points, the
// normal from the second's towards the first's, the depth what is left of
// the distance; 0 or 1.
int bSegmentsWithin(const _TBCollisionLine* a, const _TBCollisionLine* b, float within, bool moving,
                    const float* where, int flags, _TBCollision* records);

// Records of sub-tests gathered into the caller's array: in order of time
// with flag 1 (in front of the first later record, so equal times keep the
// order they were found in; a record pushed past the capacity is lost and a
// hit later than a full array dropped), else in the order found. Only the
// first record keeps started-inside.
struct _TBCollisionMerge {
    _TBCollision* records;
    int capacity;
    int count;
    bool byTime;
    bool inside;
};
void bMergeStart(_TBCollisionMerge* merge, _TBCollision* records, int capacity, int flags);
// Adds one hit; true when it started inside and flag 0x800 ends the test,
// the first record marked.
bool bMergeAdd(_TBCollisionMerge* merge, const _TBCollision* hit, int flags);
// Marks the first record when any hit started inside; returns the count.
int bMergeEnd(_TBCollisionMerge* merge);

// ---------------------------------------------------------------- 2D records
// A 2D call moves its first primitive when it has a motion or an angle.
inline bool bMoving2D(const float* motion, float angle) { return motion || angle != 0.0f; }

// A 2D vector normalised unless it is shorter than the smallest normal float.
inline void bNormalise2D(float* v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (length >= 1.1754944e-38f) {
        v[0] /= length;
        v[1] /= length;
    }
}

// The 2D normal (x, y), normalised unless flag 0x400 (flag 4).
inline void bSetNormal2D(_TBCollision* record, float x, float y, int flags)
{
    if (!(flags & BCOLLREQ_NORMAL))
        return;
    record->normal[0] = x;
    record->normal[1] = y;
    if (!(flags & BCOLLREQ_UNNORMALISED))
        bNormalise2D(record->normal);
}

// What every 2D hit at rest writes: the contact point (flag 2), time 0
// (flag 1) and the pivot as position at impact (flag 8).
inline void bRestHit2D(_TBCollision* record, float x, float y, const float* pivot, int flags)
{
    if (flags & BCOLLREQ_POINT) {
        record->point[0] = x;
        record->point[1] = y;
    }
    if (flags & BCOLLREQ_TIME)
        record->time = 0.0f;
    if (flags & BCOLLREQ_POSITION) {
        record->position[0] = pivot[0];
        record->position[1] = pivot[1];
    }
}

inline void bSetDepth(_TBCollision* record, float depth, int flags)
{
    if (flags & BCOLLREQ_DEPTH)
        record->depth = depth;
}
