// The axis test, the intervals and support points of the solids, and the
// after-work of tests run in a frame.
#include "bCollision/bCollideAxes.h"

#include <cmath>

#include "bMaths/bMaths.h"

// Decides whether two solids overlap by comparing the intervals they cover on a series of axes,
// then describes the contact. The interval functions project a solid onto an axis k, and one
// _TBAxisBest carried through all the axes of a pair keeps the shallowest push-out so far. Depths
// from different axes are compared directly, so k should be of unit length. The support functions
// turn a normal into a contact point, while the frame functions take inputs into one solid's frame
// and bring records back to world space.
bool bAxisTest(_TBAxisBest* best, const float* k, _TBInterval a, _TBInterval b, int tag)
{
    if (bmVectorIsZero(k))
        return true;
    // Strict comparisons let touching intervals through, so a bare contact counts as a hit of
    // depth 0.
    if (b.hi < a.lo || a.hi < b.lo)
        return false;
    const auto take = [&](float depth, float sign) {
        if (depth < best->depth) {
            best->depth = depth;
            bmVectorSet(best->normal, k[0] * sign, k[1] * sign, k[2] * sign, 1.0f);
            best->tag = tag;
        }
    };
    // A direction is offered unless b lies strictly to the other side at both ends. With a = [0,
    // 4] and b = [3, 6] only -k is offered, at depth 1; with b = [1, 2] both are, and +k wins with
    // 2 against 3.
    if (b.hi <= a.hi || b.lo <= a.lo)
        take(b.hi - a.lo, 1.0f);
    if (b.hi >= a.hi || b.lo >= a.lo)
        take(a.hi - b.lo, -1.0f);
    return true;
}

_TBInterval bCapsuleInterval(const float* base, const float* axis, float length, float radius, const float* k)
{
    const float s0 = bmVectorDot(base, k);
    return bSpan(s0, s0 + length * bmVectorDot(k, axis), radius);
}

_TBInterval bCylinderInterval(float s0, const float* local, float radius, float height)
{
    // A disc lying across y reaches along k only by k's horizontal part: local (0.6, 0.8, 0),
    // radius 2 and height 5 give a reach of 1.2 and, from s0 = 0, the interval [-1.2, 5.2].
    const float reach = radius * std::sqrt(local[0] * local[0] + local[2] * local[2]);
    return bSpan(s0, s0 + height * local[1], reach);
}

_TBInterval bConeInterval(float s0, const float* local, float radius, float height)
{
    const float reach = radius * std::sqrt(local[0] * local[0] + local[2] * local[2]);
    const float apex = s0 + height * local[1];
    // The apex has no width, so it gets no reach; for a horizontal k it falls inside the base
    // disc's interval and changes nothing.
    return {std::fmin(s0 - reach, apex), std::fmax(s0 + reach, apex)};
}

_TBInterval bTurnedCylinderInterval(const _TBCollisionFrame* frame, float radius, float height, const float* k)
{
    TBVector local;
    bmMatMultiply33Vector2(local, frame->toLocal, k);
    // Only the direction is turned; the base is projected in world space, so the result compares
    // directly with the other solid's interval.
    return bCylinderInterval(bmVectorDot(frame->origin, k), local, radius, height);
}

_TBInterval bTurnedConeInterval(const _TBCollisionFrame* frame, float radius, float height, const float* k)
{
    TBVector local;
    bmMatMultiply33Vector2(local, frame->toLocal, k);
    return bConeInterval(bmVectorDot(frame->origin, k), local, radius, height);
}

bool bAcrossAxisAxes(_TBAxisBest* best, const float* u, const float* b, float r, const _TBCollisionAABox* box)
{
    for (int i = 0; i < 3; ++i) {
        TBVector world = {0.0f, 0.0f, 0.0f, 0.0f}, k;
        world[i] = 1.0f;
        bmVectorCross(k, u, world);
        if (bmVectorLen(k) < 0.0001f)
            continue;
        bmVectorNorm(k, k);
        // k is perpendicular to u, so every point of the solid's axis projects to this same value
        // and its length does not matter.
        const float at = bmVectorDot(b, k);
        if (!bAxisTest(best, k, {at - r, at + r}, bAABoxInterval(box, k), 0))
            return false;
    }
    return true;
}

_TBInterval bTriangleInterval(const _TBCollisionTriangle* triangle, const float* k)
{
    _TBInterval interval;
    bProjectTriangleOntoVector(&interval.lo, &interval.hi, triangle, k);
    return interval;
}

_TBInterval bAABoxInterval(const _TBCollisionAABox* box, const float* k)
{
    TBVector centre, half;
    bmVectorCombine(centre, box->min, 0.5f, box->max, 0.5f);
    bmVectorSub(half, box->max, centre);
    // Absolute values pick the corner furthest along k, whatever the signs of its components.
    const float reach = std::fabs(half[0] * k[0]) + std::fabs(half[1] * k[1]) + std::fabs(half[2] * k[2]);
    const float at = bmVectorDot(centre, k);
    return {at - reach, at + reach};
}

void bCapsuleSupport(float* out, const float* base, const float* axis, float length, float radius,
                     const float* normal)
{
    const float along = -bmVectorDot(normal, axis);
    // The band of 0.01 either side of perpendicular keeps rounding from throwing the contact of a
    // side-on capsule to one end.
    const float lift = along > 0.01f ? length : along > -0.01f ? length * 0.5f : 0.0f;
    bmVectorCMulAdd(out, normal, -radius, base);
    bmVectorCMulAdd(out, axis, lift);
    out[3] = 1.0f;
}

void bCylinderSupportLocal(float* out, float radius, float height, const float* normal)
{
    const float a = -normal[0], g = -normal[2];
    const float y = -normal[1] > 0.0f ? height : 0.0f;
    const float across = a * a + g * g;
    // This is a squared length, so the cut-off is a horizontal part of 0.01; it also keeps the
    // division below away from zero.
    if (across <= 0.0001f) {
        bmVectorSet(out, 0.0f, y, 0.0f, 1.0f);
        return;
    }
    const float scale = radius / std::sqrt(across);
    bmVectorSet(out, a * scale, y, g * scale, 1.0f);
}

void bCylinderClosestLocal(float* out, const float* p, float radius, float height)
{
    const float across = std::sqrt(p[0] * p[0] + p[2] * p[2]);
    // Points within the radius keep their x and z, which also avoids dividing by zero on the axis;
    // a point inside the solid comes back unchanged.
    const float scale = across > radius ? radius / across : 1.0f;
    bmVectorSet(out, p[0] * scale, std::fmin(std::fmax(p[1], 0.0f), height), p[2] * scale, 1.0f);
}

void bFrameSetRelative(_TBCollisionFrame* frame, const float* origin, const float* orientation)
{
    bFrameSet(frame, origin, orientation);
    frame->relative = true;
}

void bFramePlaneToLocal(const _TBCollisionFrame* frame, const _TBCollisionPlane* plane, _TBCollisionPlane* out)
{
    TBVector normal = {plane->normal[0], plane->normal[1], plane->normal[2], 1.0f}, onPlane;
    bmVectorCMul(onPlane, normal, plane->distance);
    onPlane[3] = 1.0f;
    bFramePointToLocal(frame, onPlane, onPlane);
    bmMatMultiply33Vector(frame->toLocal, normal);
    for (int a = 0; a < 3; ++a)
        out->normal[a] = normal[a];
    // The distance is measured again from the carried point, because moving into the frame can
    // change it.
    out->distance = bmVectorDot(normal, onPlane);
}

const float* bFrameMotionToLocal(const _TBCollisionFrame* frame, float* out, const float* motion)
{
    if (!motion)
        return nullptr;
    bmMatMultiply33Vector2(out, frame->toLocal, motion);
    out[3] = 1.0f;
    return out;
}

void bRelativeOrientation(float* out, const float* q, const float* frameOrientation)
{
    TBQuaternion conjugate;
    bmQuatInverse(conjugate, frameOrientation);
    bmQuatMultiply(out, q, conjugate);
}

int bFrameResult(const _TBCollisionFrame* frame, int count, bool moving, const float* where, int flags,
                 _TBCollision* records)
{
    if (!count)
        return 0;
    if (bStopsInside(records, moving, flags))
        return 1;
    bRecordsToWorld(frame, records, count, where, flags);
    return count;
}

void bPositionAt(_TBCollision* record, const float* where, const float* motion)
{
    if (!motion || record->time == 0.0f) {
        bmVectorCopy(record->position, where);
        return;
    }
    bmVectorCMulAdd(record->position, motion, record->time, where);
    // Set explicitly so that w does not depend on the motion's w.
    record->position[3] = 1.0f;
}

void bMovingRecordsToWorld(const _TBCollisionFrame* frame, _TBCollision* records, int count, const float* where,
                           const float* motion, int flags)
{
    for (int i = 0; i < count; ++i) {
        _TBCollision& record = records[i];
        if (flags & BCOLLREQ_POINT)
            bFramePointToWorld(frame, record.point);
        if (flags & BCOLLREQ_NORMAL)
            bFrameDirectionToWorld(frame, record.normal);
        // The position is built from where and motion without passing through the frame, so both
        // must be in world space, not the turned motion from bFrameMotionToLocal.
        if (flags & BCOLLREQ_POSITION)
            bPositionAt(&record, where, motion);
    }
}
