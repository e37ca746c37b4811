// A point against the axis-aligned box, cylinder, cone and capsule, and
// against their oriented forms, which take the point into the primitive's
// frame and run the axis-aligned test there.
#include <cmath>

#include "bCollision/bCollidePoint.h"
#include "bCollision/bCollisionInternal.h"
#include "bMaths/bMaths.h"

namespace {

// Starts an at-rest hit: started-inside for a moving test (true when flag
// 0x800 ends the test there), then contact point and time.
bool bBeginHit(_TBCollision* record, const float* p, bool moving, int flags)
{
    // This check has to come first: when it stops the test, the callers return 1 straight away,
    // and the record's point, time, normal, depth and position stay unwritten.
    if (bStopsInside(record, moving, flags))
        return true;
    if (flags & BCOLLREQ_POINT)
        bmVectorCopy(record->point, p);
    // The overlap exists before any motion is spent, so a moving point that starts in contact also
    // reports time 0.
    if (flags & BCOLLREQ_TIME)
        record->time = 0.0f;
    return false;
}

// Completes a hit begun by bBeginHit. The point has not travelled, so its position at impact is
// simply `where`, which the callers set to the reference or, without one, to the point itself.
void bEndHit(_TBCollision* record, const float* where, int flags)
{
    if (flags & BCOLLREQ_POSITION)
        bmVectorCopy(record->position, where);
}

// Normal and depth come out of the same nearest-surface search, so the callers work out both when
// either is requested. A record can therefore hold one that was not asked for.
bool bWantsNormalOrDepth(int flags) { return flags & (BCOLLREQ_NORMAL | BCOLLREQ_DEPTH); }

// The normal (dx, 0, dz) / rho, undivided with flag 0x400.
void bRadialNormal(_TBCollision* record, float dx, float dz, float rho, int flags)
{
    // The caller must rule out a zero rho, since it is a divisor here. For dx 3 and dz 4, rho is 5
    // and the normal is (0.6, 0, 0.8), or (3, 0, 4) when left unnormalised.
    const float scale = (flags & BCOLLREQ_UNNORMALISED) ? 1.0f : 1.0f / rho;
    bSetNormal(record, dx * scale, 0.0f, dz * scale);
}

// The cylinder and the cone (as its bounding cylinder) share one test.
int bCollidePointUpright(EBBodyType kind, const _TBCollisionPoint* point, const void* solid, const float* base, float r,
                         float h, const float* motion, const float* motion2, const float* reference, int flags,
                         _TBCollision* records, int capacity)
{
    const float* p = point->position;
    _TBCollision* record = records;
    bClearInside(record);
    const float dx = p[0] - base[0], dz = p[2] - base[2];
    // Points exactly on the caps or the side count as inside. Comparing squares saves the root,
    // which is taken only once a normal or depth is wanted.
    const bool inside = base[1] <= p[1] && p[1] <= base[1] + h && dx * dx + dz * dz <= r * r;
    const bool inverted = flags & BCOLLREQ_INVERTED;
    // Equal values mean no overlap at the start: outside a plain solid, or inside an inverted one,
    // whose interior is free. Only then is the motion swept, and against the original `solid`
    // rather than the base, radius and height used here.
    if (inside == inverted)
        return bCollidePointMoving(kind, point, solid, motion, motion2, reference, flags, records, capacity);
    if (bBeginHit(record, p, motion || motion2, flags))
        return 1;
    if (bWantsNormalOrDepth(flags)) {
        const float rho = sqrtf(dx * dx + dz * dz);
        if (!inverted) {
            // The nearest surface wins, and a tie between end and side goes to the side. With base
            // y 0, height 10, radius 2 and a point at (1.5, 9, 0) from the base, `end` is 1 and
            // `side` is 0.5, so the normal is (1, 0, 0) and the depth 0.5.
            const float top = base[1] + h - p[1], bottom = p[1] - base[1];
            const float end = bottom < top ? bottom : top;
            const float side = r - rho;
            if (end < side) {
                bSetNormal(record, 0.0f, bottom < top ? -1.0f : 1.0f, 0.0f);
                record->depth = end;
            } else {
                // Near the axis there is no usable radial direction and rho would be a vanishing
                // divisor, so the default normal stands in. The depth is still r - rho.
                if (rho > bcEpsilon)
                    bRadialNormal(record, dx, dz, rho, flags);
                else
                    bmVectorCopy(record->normal, defaultNormal);
                record->depth = side;
            }
        } else {
            // For an inverted solid the normal leads back into the free inside: down from above
            // the top, up from below the base. An overshoot in height is settled before a radial
            // one, so a point both above the top and beyond the radius gets the vertical normal
            // and depth.
            const float above = p[1] - (base[1] + h), below = base[1] - p[1];
            if (above > 0.0f || below > 0.0f) {
                bSetNormal(record, 0.0f, below > 0.0f ? 1.0f : -1.0f, 0.0f);
                record->depth = below > 0.0f ? below : above;
            } else {
                if (rho <= bcEpsilon)
                    bmVectorCopy(record->normal, defaultNormal);
                else
                    bRadialNormal(record, -dx, -dz, rho, flags);
                // Reached only with the height in range, so the point lies beyond the radius and
                // this depth is positive.
                record->depth = rho - r;
            }
        }
    }
    bEndHit(record, reference ? reference : p, flags);
    return 1;
}

// An oriented primitive: the point turned into the frame of its axis-aligned
// twin about the centre or base point, the twin's record turned back.
template <typename Twin>
int bCollidePointOriented(EBBodyType kind, const _TBCollisionPoint* point, const void* solid, const float* o,
                          const float* q, const Twin& twin,
                          int (*test)(const _TBCollisionPoint*, const Twin*, const float*, const float*, const float*,
                                      int, _TBCollision*, int),
                          const float* motion, const float* motion2, const float* reference, int flags,
                          _TBCollision* records, int capacity)
{
    // The twin is tested in its own frame with no motion and no reference, so it answers only for
    // the point at rest. On a miss, the sweep runs in world space with the original point and
    // solid. The twin must describe the same solid relative to `o` and `q`, or the two halves
    // would disagree.
    bClearInside(records);
    _TBCollisionFrame frame;
    bFrameSet(&frame, o, q);
    _TBCollisionPoint local;
    bFramePointToLocal(&frame, local.position, point->position);
    if (!test(&local, &twin, nullptr, nullptr, nullptr, flags, records, capacity))
        return bCollidePointMoving(kind, point, solid, motion, motion2, reference, flags, records, capacity);
    // The twin was given no motion and could not tell that the test is a moving one, so
    // started-inside is settled here with the caller's motion, before any turning back.
    if (bStopsInside(records, motion || motion2, flags))
        return 1;
    // A point at rest yields at most one record, hence the count of 1. The reference is already in
    // world space and is passed as it is.
    bRecordsToWorld(&frame, records, 1, reference ? reference : point->position, flags);
    return 1;
}

}   // namespace

// Finds the overlap by comparing each coordinate with the box's bounds, then takes normal and
// depth from the nearest face or, for an inverted box, from the nearest point of the box. Without
// an overlap at the start, the result is whatever bCollidePointMoving returns.
int bcCollidePointAABox(const _TBCollisionPoint* point, const _TBCollisionAABox* box, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    const float* p = point->position;
    const float* lo = box->min;
    const float* hi = box->max;
    _TBCollision* record = records;
    bClearInside(record);
    const bool inside =
        lo[0] <= p[0] && p[0] <= hi[0] && lo[1] <= p[1] && p[1] <= hi[1] && lo[2] <= p[2] && p[2] <= hi[2];
    const bool inverted = flags & BCOLLREQ_INVERTED;
    if (inside == inverted)
        return bCollidePointMoving(BBODYTYPE_AABOX, point, box, motion, motion2, reference, flags, records, capacity);
    if (bBeginHit(record, p, motion || motion2, flags))
        return 1;
    if (bWantsNormalOrDepth(flags) && !inverted) {
        // The nearest face; the first of equal distances wins.
        int face = 0;
        // Faces are numbered axis * 2, plus 1 for the max side, so face 0 is min x. In a box from
        // 0 to 4 on each axis, the point (1, 3.5, 2) starts with depth 1 at face 0 and ends with
        // 0.5 at face 3, giving the normal (0, 1, 0).
        float depth = p[0] - lo[0];
        for (int f = 1; f < 6; ++f) {
            const int axis = f / 2;
            const float distance = (f & 1) ? hi[axis] - p[axis] : p[axis] - lo[axis];
            if (distance < depth) {
                depth = distance;
                face = f;
            }
        }
        TBVector normal = {0.0f, 0.0f, 0.0f, 1.0f};
        normal[face / 2] = (face & 1) ? 1.0f : -1.0f;
        bmVectorCopy(record->normal, normal);
        record->depth = depth;
    } else if (bWantsNormalOrDepth(flags)) {
        // Outside an inverted box the way back in is towards the box's
        // nearest point.
        TBVector toBox;
        // Clamping the point to the bounds gives the box's nearest point. For a box from 0 to 4
        // and a point at (7, 2, 8) the difference is (-3, 0, -4), so the depth is 5 and the unit
        // normal (-0.6, 0, -0.8). The point is strictly outside here, so the length is not zero.
        for (int a = 0; a < 3; ++a)
            toBox[a] = std::fmin(std::fmax(p[a], lo[a]), hi[a]) - p[a];
        toBox[3] = 1.0f;
        bmVectorCopy(record->normal, toBox);
        const float distance = bmVectorLen(toBox);
        if (!(flags & BCOLLREQ_UNNORMALISED))
            bmVectorNorm(record->normal, toBox);
        record->depth = distance;
    }
    bEndHit(record, reference ? reference : p, flags);
    return 1;
}

int bcCollidePointAACylinder(const _TBCollisionPoint* point, const _TBCollisionAACylinder* cylinder,
                             const float* motion, const float* motion2, const float* reference, int flags,
                             _TBCollision* records, int capacity)
{
    return bCollidePointUpright(BBODYTYPE_AACYLINDER, point, cylinder, cylinder->base, cylinder->radius,
                                cylinder->height, motion, motion2, reference, flags, records, capacity);
}

// The radius applies at full width over the whole height, so a point beside the apex but within
// the radius counts as inside.
int bcCollidePointAACone(const _TBCollisionPoint* point, const _TBCollisionAACone* cone, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    return bCollidePointUpright(BBODYTYPE_AACONE, point, cone, cone->base, cone->radius, cone->height, motion, motion2,
                                reference, flags, records, capacity);
}

// Tests the bounding cylinder first and then rounds off the ends, measuring from the nearer end of
// the core. The base is the lower end of that core, so the solid reaches a radius below it and a
// radius above base plus length.
int bcCollidePointAACapsule(const _TBCollisionPoint* point, const _TBCollisionAACapsule* capsule, const float* motion,
                            const float* motion2, const float* reference, int flags, _TBCollision* records,
                            int capacity)
{
    const float* p = point->position;
    const float* b = capsule->base;
    const float r = capsule->radius, length = capsule->length;
    const TBVector top = {b[0], b[1] + length, b[2], b[3]};
    _TBCollision* record = records;
    bClearInside(record);
    const float dx = p[0] - b[0], dz = p[2] - b[2];
    bool inside = b[1] - r <= p[1] && p[1] <= b[1] + length + r && dx * dx + dz * dz <= r * r;
    // Beyond the core the cylinder's corners must be cut away. With base y 0, length 4 and radius
    // 1, the point (0.9, 4.9, 0) passes the cylinder test, but its squared distance to the top
    // centre is 1.62, so it is outside.
    if (inside && p[1] < b[1])
        inside = bmVectorSquaredDistance(p, b) <= r * r;
    if (inside && p[1] > b[1] + length)
        inside = bmVectorSquaredDistance(p, top) <= r * r;
    const bool inverted = flags & BCOLLREQ_INVERTED;
    if (inside == inverted)
        return bCollidePointMoving(BBODYTYPE_AACAPSULE, point, capsule, motion, motion2, reference, flags, records,
                                   capacity);
    if (bBeginHit(record, p, motion || motion2, flags))
        return 1;
    if (bWantsNormalOrDepth(flags)) {
        const float sign = inverted ? -1.0f : 1.0f;
        const float* end = p[1] < b[1] ? b : p[1] > b[1] + length ? top : nullptr;
        if (end) {
            // Off an end of the core: along the line to that end's centre.
            bSetNormal(record, (p[0] - end[0]) * sign, (p[1] - end[1]) * sign, (p[2] - end[2]) * sign);
            // bmVectorNorm also returns the length the depth is made from, so it is skipped only
            // when an unnormalised normal is wanted without a depth. When both are requested the
            // normal comes out at unit length. An end is chosen only for a point strictly beyond
            // it, so the length is not zero.
            if ((flags & (BCOLLREQ_UNNORMALISED | BCOLLREQ_DEPTH)) != BCOLLREQ_UNNORMALISED) {
                const float distance = bmVectorNorm(record->normal, record->normal);
                record->depth = (r - distance) * sign;
            }
        } else if (!inverted && dx * dx + dz * dz == 0.0f) {
            // On the axis itself no side is nearer than another, and dividing by rho would fail.
            // An inverted capsule cannot get here on its axis, as that point would be inside.
            bmVectorCopy(record->normal, defaultNormal);
            record->depth = r;
        } else {
            const float rho = sqrtf(dx * dx + dz * dz);
            bRadialNormal(record, dx * sign, dz * sign, rho, flags);
            record->depth = (r - rho) * sign;
        }
    }
    bEndHit(record, reference ? reference : p, flags);
    return 1;
}

// The frame sits at the box's centre, whereas the cylinder, cone and capsule below place theirs at
// the base point.
int bcCollidePointBox(const _TBCollisionPoint* point, const _TBCollisionBox* box, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    const _TBCollisionAABox twin = bBoxTwin(box);
    return bCollidePointOriented(BBODYTYPE_BOX, point, box, box->centre, box->orientation, twin, bcCollidePointAABox,
                                 motion, motion2, reference, flags, records, capacity);
}

int bcCollidePointCylinder(const _TBCollisionPoint* point, const _TBCollisionCylinder* cylinder, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    const auto twin = bUprightTwin<_TBCollisionAACylinder>(cylinder);
    return bCollidePointOriented(BBODYTYPE_CYLINDER, point, cylinder, cylinder->base, cylinder->orientation, twin,
                                 bcCollidePointAACylinder, motion, motion2, reference, flags, records, capacity);
}

int bcCollidePointCone(const _TBCollisionPoint* point, const _TBCollisionCone* cone, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    const auto twin = bUprightTwin<_TBCollisionAACone>(cone);
    return bCollidePointOriented(BBODYTYPE_CONE, point, cone, cone->base, cone->orientation, twin, bcCollidePointAACone,
                                 motion, motion2, reference, flags, records, capacity);
}

int bcCollidePointCapsule(const _TBCollisionPoint* point, const _TBCollisionCapsule* capsule, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    const _TBCollisionAACapsule twin = bCapsuleTwin(capsule);
    return bCollidePointOriented(BBODYTYPE_CAPSULE, point, capsule, capsule->base, capsule->orientation, twin,
                                 bcCollidePointAACapsule, motion, motion2, reference, flags, records, capacity);
}
