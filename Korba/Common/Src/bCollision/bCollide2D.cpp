// 2D tests at rest: segment intersection, a point against a segment and a
// circle, and a segment against a segment.
#include "bCollision/bCollide2D.h"

#include <cmath>

#include "bCollision/bCollisionInternal.h"

// Tells whether a point or a segment touches a segment or a circle where it stands, and fills one
// contact record when it does. The record-writing tests share a path: clear the first record's
// inside state, test at rest, let bStopsInside end the call early, then write point, normal and
// depth. A moving call that misses hands its arguments unchanged to bCollideSwept2D. The segment
// pair takes its yes or no from GeomLineLine2D, so the arithmetic after that call may assume that
// the segments meet.
const TBVector2D defaultNormal2D = {1.0f, 0.0f};

namespace {

// The orientation of q2 seen from q0 towards q1: +1 or -1 by side; for
// collinear points -1 behind q0, 0 between q0 and q1, +1 beyond q1.
int bOrientation(const float* q0, const float* q1, const float* q2)
{
    const float d1x = q1[0] - q0[0], d1y = q1[1] - q0[1];
    const float d2x = q2[0] - q0[0], d2y = q2[1] - q0[1];
    const float left = d1x * d2y, right = d1y * d2x;
    if (left < right)
        return 1;
    if (left > right)
        return -1;
    // On one line, a component of opposite sign puts q2 behind q0; otherwise squared lengths
    // decide, without a root. With q0 (0,0) and q1 (4,0), a q2 at x = -1, 3 and 6 gives -1, 0 and
    // 1.
    if (d1x * d2x < 0.0f || d1y * d2y < 0.0f)
        return -1;
    return d1x * d1x + d1y * d1y >= d2x * d2x + d2y * d2y ? 0 : 1;
}

}   // namespace

int GeomLineLine2D(const _TBCollisionLine2D* a, const _TBCollisionLine2D* b)
{
    // The ends of each segment must lie on different sides of the other, or on it. The collinear
    // codes fit the same product: against a from x = 0 to 4, a b from -1 to 5 gives -1 x 1 and
    // passes, while one from 5 to 7 gives 1 x 1 and fails.
    return bOrientation(a->start, a->end, b->start) * bOrientation(a->start, a->end, b->end) <= 0 &&
           bOrientation(b->start, b->end, a->start) * bOrientation(b->start, b->end, a->end) <= 0;
}

int bcCollidePointLine2D(const _TBCollisionPoint2D* point, const _TBCollisionLine2D* line, const float* motion,
                         float angle, const float* pivot, int flags, _TBCollision* records, int capacity)
{
    // No room: nothing found, nothing written.
    if (capacity <= 0)
        return 0;
    const float* p = point->position;
    const float* p0 = line->start;
    const float* p1 = line->end;
    const float* where = pivot ? pivot : p;
    const bool moving = bMoving2D(motion, angle);
    _TBCollision* record = records;
    bClearInside(record);
    const float dx = p[0] - p0[0], dy = p[1] - p0[1];
    const float ex = p1[0] - p0[0], ey = p1[1] - p0[1];
    // The cross product below measures distance from the endless line, so this rectangle confines
    // the hit to the segment. It has no slack: an upright segment needs p's x to match exactly.
    const bool inRectangle = std::fmin(p0[0], p1[0]) <= p[0] && p[0] <= std::fmax(p0[0], p1[0]) &&
                             std::fmin(p0[1], p1[1]) <= p[1] && p[1] <= std::fmax(p0[1], p1[1]);
    // (d . e)^2 - |d|^2 |e|^2 is the squared cross product, taken directly.
    const float cross = dx * ey - dy * ex;
    // The cross product is distance x length, so the distance allowed shrinks as the segment
    // grows: at length 10 it is a tenth of that at length 1.
    if (inRectangle && cross * cross <= bcSquaredEpsilon) {
        if (bStopsInside(record, moving, flags))
            return 1;
        bRestHit2D(record, p[0], p[1], where, flags);
        bSetNormal2D(record, -ey, ex, flags);
        bSetDepth(record, 0.0f, flags);
        return 1;
    }
    if (!moving)
        return 0;
    // The pivot goes on as given, even when null; the sweep chooses the same default, the first
    // primitive's first point.
    return bCollideSwept2D(BCOLL2D_POINTLINE, point, line, motion, angle, pivot, flags, records, capacity);
}

int bcCollidePointCircle2D(const _TBCollisionPoint2D* point, const _TBCollisionCircle2D* circle,
                           const float* motion, float angle, const float* pivot, int flags, _TBCollision* records,
                           int capacity)
{
    // No room: nothing found, nothing written.
    if (capacity <= 0)
        return 0;
    const float* p = point->position;
    const float* o = circle->centre;
    const float r = circle->radius;
    const float* where = pivot ? pivot : p;
    const bool moving = bMoving2D(motion, angle);
    _TBCollision* record = records;
    bClearInside(record);
    const float dx = p[0] - o[0], dy = p[1] - o[1];
    const float distance = std::sqrt(dx * dx + dy * dy);
    // The boundary band is tested before the solid case, so a point on the rim gets depth 0 and an
    // outward normal with or without the solid flag.
    if (std::fabs(distance - r) <= bcEpsilon) {
        if (bStopsInside(record, moving, flags))
            return 1;
        bRestHit2D(record, p[0], p[1], where, flags);
        bSetNormal2D(record, dx, dy, flags);
        bSetDepth(record, 0.0f, flags);
        return 1;
    }
    if (flags & BCOLLREQ_SOLID) {
        const bool inverted = flags & BCOLLREQ_INVERTED;
        if (inverted ? distance >= r : distance < r) {
            if (bStopsInside(record, moving, flags))
                return 1;
            bRestHit2D(record, p[0], p[1], where, flags);
            if (inverted)
                bSetNormal2D(record, -dx, -dy, flags);
            else if (dx == 0.0f && dy == 0.0f)
                bSetNormal2D(record, 1.0f, 0.0f, flags);
            else
                bSetNormal2D(record, dx, dy, flags);
            // The distance to the rim along the normal: with r 5, a point 3 from the centre has
            // depth 2, and so has one at 7 outside an inverted circle.
            bSetDepth(record, std::fabs(distance - r), flags);
            return 1;
        }
    }
    if (!moving)
        return 0;
    return bCollideSwept2D(BCOLL2D_POINTCIRCLE, point, circle, motion, angle, pivot, flags, records, capacity);
}

int bcCollideLineLine2D(const _TBCollisionLine2D* a, const _TBCollisionLine2D* b, const float* motion, float angle,
                        const float* pivot, int flags, _TBCollision* records, int capacity)
{
    // No room: nothing found, nothing written.
    if (capacity <= 0)
        return 0;
    const float* where = pivot ? pivot : a->start;
    const bool moving = bMoving2D(motion, angle);
    _TBCollision* record = records;
    bClearInside(record);
    if (!GeomLineLine2D(a, b)) {
        if (!moving)
            return 0;
        return bCollideSwept2D(BCOLL2D_LINELINE, a, b, motion, angle, pivot, flags, records, capacity);
    }
    if (bStopsInside(record, moving, flags))
        return 1;
    const float* b0 = b->start;
    const float* b1 = b->end;
    // The distances of a's ends from b's line, along b's perpendicular k.
    const float kx = b1[1] - b0[1], ky = b0[0] - b1[0];
    const float k = std::sqrt(kx * kx + ky * ky);
    float s0 = 0.0f, s1 = 0.0f;
    // A b too short to divide by leaves both distances 0, which leads into the collinear branch.
    if (k >= 1.1754944e-38f) {
        s0 = std::fabs(kx * (a->start[0] - b0[0]) + ky * (a->start[1] - b0[1])) / k;
        s1 = std::fabs(kx * (a->end[0] - b0[0]) + ky * (a->end[1] - b0[1])) / k;
    }
    float px = a->start[0], py = a->start[1];
    if (s0 < bcEpsilon && s1 < bcEpsilon) {
        // Collinear: a's start clamped onto b along x, or y for an upright b.
        const int axis = b0[0] == b1[0] ? 1 : 0;
        const float* low = b0[axis] <= b1[axis] ? b0 : b1;
        const float* high = low == b0 ? b1 : b0;
        const float at = a->start[axis];
        const float* clamp = at < low[axis] ? low : at > high[axis] ? high : nullptr;
        if (clamp) {
            px = clamp[0];
            py = clamp[1];
        }
    } else {
        // The ends lie on opposite sides, so their unsigned distances add up to the whole span.
        // For a from (0,3) to (0,-1) and b on the x axis, f is 3 / 4 and py becomes 3 - 4 x 0.75 =
        // 0. The sum cannot be 0, as one distance is at least bcEpsilon.
        const float f = s0 / (s0 + s1);
        px += (a->end[0] - a->start[0]) * f;
        py += (a->end[1] - a->start[1]) * f;
    }
    bRestHit2D(record, px, py, where, flags);
    if (flags & BCOLLREQ_NORMAL) {
        // Towards the end of a further from b's line.
        const float* far = s0 > s1 ? a->start : a->end;
        const float sign = kx * (far[0] - b0[0]) + ky * (far[1] - b0[1]) < 0.0f ? -1.0f : 1.0f;
        bSetNormal2D(record, kx * sign, ky * sign, flags);
    }
    // Moving a this far along the normal brings its nearer end onto b's line; in the example above
    // that is 1, upwards.
    bSetDepth(record, std::fmin(s0, s1), flags);
    return 1;
}
