// What the separating-axis tests of boxes, capsules, cylinders and cones
// share: the running best axis, the intervals each solid covers on an axis,
// the points each solid reaches furthest along a direction, and the after-work
// of a test run in the frame of one of the pair.
//
// Every axis is tested the same way: intervals that do not overlap end the
// test at once with no record; otherwise the axis offers two candidates, the
// first primitive pushed along +k (depth hi2 - lo1) and along -k (depth
// hi1 - lo2), and a candidate replaces the best only when strictly shallower,
// so earlier axes, and +k within an axis, win ties.
#pragma once
#include <cfloat>

#include "bCollision/bCollideGeometry.h"
#include "bCollision/bCollideTriangle.h"
#include "bCollision/bCollisionInternal.h"
#include "bMaths/bMaths.h"

struct _TBAxisBest {
    float depth = FLT_MAX;
    TBVector normal = {0.0f, 0.0f, 0.0f, 1.0f};
    int tag = -1;   // the caller's name for the axis that gave the best
};

struct _TBInterval {
    float lo, hi;
};

// One axis k, the first primitive covering a, the second b: false when the
// intervals do not overlap. A candidate taken carries the tag. An axis of no
// length (from degenerate input) separates nothing and offers nothing.
bool bAxisTest(_TBAxisBest* best, const float* k, _TBInterval a, _TBInterval b, int tag);

// Whether any axis gave a best: non-finite input leaves none.
inline bool bAxisFound(const _TBAxisBest& best) { return best.depth < FLT_MAX; }

// The values s0 and s1 in order, grown by `grow` on both sides.
inline _TBInterval bSpan(float s0, float s1, float grow)
{
    return s0 < s1 ? _TBInterval{s0 - grow, s1 + grow} : _TBInterval{s1 - grow, s0 + grow};
}

// A capsule's: its core from the base along the unit axis for the length,
// grown by the radius.
_TBInterval bCapsuleInterval(const float* base, const float* axis, float length, float radius, const float* k);
// An upright cylinder's, with k given in its frame (local) and its base's
// value on k: the two discs' centres s0 and s0 + height k.y, each reaching
// radius x the horizontal length of k.
_TBInterval bCylinderInterval(float s0, const float* local, float radius, float height);
// A cone's the same way: the base disc about s0, the apex at s0 + height k.y.
_TBInterval bConeInterval(float s0, const float* local, float radius, float height);
// An oriented cylinder's or cone's, by the frame of its base point and
// orientation.
_TBInterval bTurnedCylinderInterval(const _TBCollisionFrame* frame, float radius, float height, const float* k);
_TBInterval bTurnedConeInterval(const _TBCollisionFrame* frame, float radius, float height, const float* k);

// The axes across an oriented unit axis u and each world axis (skipped when
// nearly parallel), on which a solid about the axis through b reaches r
// either way, against an axis-aligned box. False when one separates them.
bool bAcrossAxisAxes(_TBAxisBest* best, const float* u, const float* b, float r, const _TBCollisionAABox* box);

// A triangle's and an axis-aligned box's.
_TBInterval bTriangleInterval(const _TBCollisionTriangle* triangle, const float* k);
_TBInterval bAABoxInterval(const _TBCollisionAABox* box, const float* k);

// The axes an upright solid (its axis from the base up by the length) is
// tested on against a triangle, in order: the upright axis, the triangle's
// normal, across each edge (p0 - p1, p0 - p2, p2 - p1) horizontally and then
// within the triangle's plane, and from the axis's nearest point to each
// vertex. `solid` gives the solid's interval on an axis. False when an axis
// separates the pair.
template <typename Interval>
bool bUprightTriangleAxes(_TBAxisBest* best, const _TBCollisionTriangle* triangle, const float* base, float length,
                          Interval solid)
{
    const auto* p = triangle->vertex;
    const float* n = triangle->normal;
    const auto test = [&](const float* k, _TBInterval other) { return bAxisTest(best, k, solid(k), other, 0); };
    const TBVector up = {0.0f, 1.0f, 0.0f, 0.0f};
    if (!test(up, bTriangleInterval(triangle, up)))
        return false;
    const float face = bmVectorDot(p[0], n);
    if (!test(n, {face, face}))
        return false;
    TBVector edges[3];
    bmVectorSub(edges[0], p[0], p[1]);
    bmVectorSub(edges[1], p[0], p[2]);
    bmVectorSub(edges[2], p[2], p[1]);
    for (const auto& e : edges) {
        TBVector k = {-e[2], 0.0f, e[0], 0.0f};
        if (!(e[0] == 0.0f && e[2] == 0.0f)) {
            bmVectorNorm(k, k);
            if (!test(k, bTriangleInterval(triangle, k)))
                return false;
        }
        bmVectorCross(k, e, n);
        bmVectorNorm(k, k);
        if (!test(k, bTriangleInterval(triangle, k)))
            return false;
    }
    for (int i = 0; i < 3; ++i) {
        TBVector v;
        bmVectorSub(v, p[i], base);
        v[1] = v[1] > length ? v[1] - length : v[1] > 0.0f ? 0.0f : v[1];
        if (bmVectorIsZero(v))
            continue;
        bmVectorNorm(v, v);
        if (!test(v, bTriangleInterval(triangle, v)))
            return false;
    }
    return true;
}

// The axes of an upright solid (its axis from the base up by the height)
// against a solid along an oriented unit axis u (its axis segment `core`),
// in order: the upright axis, u, the horizontal axis across u and the line
// between the nearest points of the two axes; the contact is half-way between
// those points. `first` and `second` give the two solids' intervals on an
// axis, `along` the second's on u.
template <typename First, typename Second>
int bUprightAgainstAxial(const float* base, float height, First first, const _TBCollisionLine* core, const float* u,
                         Second second, _TBInterval along, bool moving, const float* where, int flags,
                         _TBCollision* records)
{
    bClearInside(records);
    const TBVector up = {0.0f, 1.0f, 0.0f, 0.0f};
    _TBAxisBest best;
    if (!bAxisTest(&best, up, first(up), second(up), 0) || !bAxisTest(&best, u, first(u), along, 0))
        return 0;
    if (!(u[0] == 0.0f && u[2] == 0.0f)) {
        TBVector across = {-u[2], 0.0f, u[0], 0.0f};
        bmVectorNorm(across, across);
        if (!bAxisTest(&best, across, first(across), second(across), 0))
            return 0;
    }
    _TBCollisionLine axis;
    bmVectorCopy(axis.start, base);
    bmVectorCopy(axis.end, base);
    axis.end[1] += height;
    TBVector g1, g2;
    const float s = bcSegmentSegmentClosestPoint(g1, g2, &axis, core, 0.0f);
    if (s > 0.0f) {
        TBVector k;
        bmVectorSub(k, g2, g1);
        bmVectorCDiv(k, k, s);
        if (!bAxisTest(&best, k, first(k), second(k), 0))
            return 0;
    }
    if (!bAxisFound(best))
        return 0;
    if (bStopsInside(records, moving, flags))
        return 1;
    TBVector point;
    bmVectorCombine(point, g1, 0.5f, g2, 0.5f);
    bRestRecord(records, point, best.normal, where, best.depth, flags);
    return 1;
}

// The point of a capsule deepest against the normal: the end cap the normal
// points away from, or the middle of the side for a normal across the axis.
void bCapsuleSupport(float* out, const float* base, const float* axis, float length, float radius,
                     const float* normal);
// The point of an upright cylinder (base at the origin of its frame) deepest
// against the normal, both in its frame: the rim of the disc the normal
// points away from, or its centre for a normal along the axis.
void bCylinderSupportLocal(float* out, float radius, float height, const float* normal);
// The point of an upright cylinder nearest p, both relative to its base.
void bCylinderClosestLocal(float* out, const float* p, float radius, float height);

// ------------------------------------------------------------------ frames
// A frame whose origin is the centre or base point of one of the pair:
// points relative to it in local terms, R^-1 (p - origin), and back.
void bFrameSetRelative(_TBCollisionFrame* frame, const float* origin, const float* orientation);
// A plane turned about the origin of a frame that turns about it.
void bFramePlaneToLocal(const _TBCollisionFrame* frame, const _TBCollisionPlane* plane, _TBCollisionPlane* out);
// A direction turned into the frame (w = 1) into out; null for none.
const float* bFrameMotionToLocal(const _TBCollisionFrame* frame, float* out, const float* motion);
// The orientation q followed by the inverse of the frame's: q (x) conj(frame q).
void bRelativeOrientation(float* out, const float* q, const float* frameOrientation);

// An oriented solid (a record with base or centre, then orientation) taken
// into the frame of a box, turned about its centre or relative to it, and
// tested there against the box's axis-aligned twin.
template <typename Oriented>
int bInBoxFrame(const Oriented& solid, const _TBCollisionBox* box, bool relative,
                int (*test)(const Oriented*, const _TBCollisionAABox*, const float*, const float*, const float*, int,
                            _TBCollision*, int),
                bool moving, const float* where, int flags, _TBCollision* records, int capacity);
// An oriented solid taken into the relative frame of an oriented upright one
// (a cylinder or a cone), whose twin at the origin meets it there; with
// turnedRound the twin is the first of the pair, and the normals come back
// negated.
template <typename Twin, typename Oriented, typename Upright>
int bInUprightFrame(const Upright* upright, const Oriented& solid,
                    int (*test)(const Twin*, const Oriented*, const float*, const float*, const float*, int,
                                _TBCollision*, int),
                    bool turnedRound, bool moving, const float* where, int flags, _TBCollision* records,
                    int capacity);

// A triangle taken into the frame of an oriented upright solid, turned about
// its base point, and tested there against its upright twin.
template <typename Twin, typename Oriented>
int bTriangleInUprightFrame(const Oriented* solid, const Twin& twin,
                            int (*test)(const Twin*, const _TBCollisionTriangle*, const float*, const float*,
                                        const float*, int, _TBCollision*, int),
                            const _TBCollisionTriangle* triangle, bool moving, const float* where, int flags,
                            _TBCollision* records, int capacity);

// The after-work of a static test run in a frame: 0 stays 0; with a motion
// or second motion input the first record is marked started-inside (flag
// 0x800 then returns 1 at once); otherwise the records go back to world space
// with time 0 and the reference point as position at impact. Returns the
// count.
int bFrameResult(const _TBCollisionFrame* frame, int count, bool moving, const float* where, int flags,
                 _TBCollision* records);
// The after-work of a moving test run in a frame (its records carry their
// times): points and normals back to world space, and the reference point
// moved by motion x time as position at impact.
void bMovingRecordsToWorld(const _TBCollisionFrame* frame, _TBCollision* records, int count, const float* where,
                           const float* motion, int flags);
// The position at impact of a record whose time is set: the reference point
// itself at time 0 (all four components), else moved by motion x time, w = 1.
void bPositionAt(_TBCollision* record, const float* where, const float* motion);

template <typename Oriented>
int bInBoxFrame(const Oriented& solid, const _TBCollisionBox* box, bool relative,
                int (*test)(const Oriented*, const _TBCollisionAABox*, const float*, const float*, const float*, int,
                            _TBCollision*, int),
                bool moving, const float* where, int flags, _TBCollision* records, int capacity)
{
    bClearInside(records);
    _TBCollisionFrame frame;
    _TBCollisionAABox twin = bBoxTwin(box);
    if (relative) {
        bFrameSetRelative(&frame, box->centre, box->orientation);
        bmVectorNegate(twin.min, box->halfExtents);
        bmVectorCopy(twin.max, box->halfExtents);
    } else {
        bFrameSet(&frame, box->centre, box->orientation);
    }
    Oriented local = solid;
    bFramePointToLocal(&frame, local.base, solid.base);
    bRelativeOrientation(local.orientation, solid.orientation, box->orientation);
    const int count = test(&local, &twin, nullptr, nullptr, nullptr, flags, records, capacity);
    return bFrameResult(&frame, count, moving, where, flags, records);
}

template <typename Twin, typename Oriented, typename Upright>
int bInUprightFrame(const Upright* upright, const Oriented& solid,
                    int (*test)(const Twin*, const Oriented*, const float*, const float*, const float*, int,
                                _TBCollision*, int),
                    bool turnedRound, bool moving, const float* where, int flags, _TBCollision* records, int capacity)
{
    bClearInside(records);
    _TBCollisionFrame frame;
    bFrameSetRelative(&frame, upright->base, upright->orientation);
    Twin twin = bUprightTwin<Twin>(upright);
    bmVectorSet(twin.base, 0.0f, 0.0f, 0.0f, 1.0f);
    Oriented local = solid;
    bFramePointToLocal(&frame, local.base, solid.base);
    bRelativeOrientation(local.orientation, solid.orientation, upright->orientation);
    const int count = test(&twin, &local, nullptr, nullptr, local.base, flags, records, capacity);
    if (turnedRound && (flags & BCOLLREQ_NORMAL))
        for (int i = 0; i < count; ++i)
            bmVectorNegate(records[i].normal);
    return bFrameResult(&frame, count, moving, where, flags, records);
}

template <typename Twin, typename Oriented>
int bTriangleInUprightFrame(const Oriented* solid, const Twin& twin,
                            int (*test)(const Twin*, const _TBCollisionTriangle*, const float*, const float*,
                                        const float*, int, _TBCollision*, int),
                            const _TBCollisionTriangle* triangle, bool moving, const float* where, int flags,
                            _TBCollision* records, int capacity)
{
    bClearInside(records);
    _TBCollisionFrame frame;
    bFrameSet(&frame, solid->base, solid->orientation);
    _TBCollisionTriangle local;
    bFrameTriangleToLocal(&frame, triangle, &local);
    const int count = test(&twin, &local, nullptr, nullptr, nullptr, flags, records, capacity);
    return bFrameResult(&frame, count, moving, where, flags, records);
}
