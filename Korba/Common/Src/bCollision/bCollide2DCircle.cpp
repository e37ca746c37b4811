// 2D tests at rest with circles: a segment against a circle, a circle against
// a segment and two circles.
#include <algorithm>
#include <cmath>

#include "bCollision/bCollide2D.h"
#include "bCollision/bCollisionInternal.h"
#include "bMaths/bMaths.h"

namespace {

// Computes the resting contacts of segments and circles, either as one penetration record or as
// the points where outlines cross. The segment test works from the centre's signed distance to the
// line and from the ends' distances; the disc test finds the segment's point nearest the centre;
// the circle pair compares the centre distance with the sum and difference of the radii.
// bcCollideCircleLine2D borrows its crossings from bcCollideLineCircle2D and rewrites their
// normals and positions, since the roles are exchanged there. The inside state belongs to the
// first record, and later ones have theirs cleared.
float bLength2D(float x, float y) { return std::sqrt(x * x + y * y); }

// acos of a cosine clamped to [-1, 1].
float bClampedACos(float c) { return c > 1.0f ? 0.0f : c < -1.0f ? 3.1415927f : std::acos(c); }

}   // namespace

int bcCollideLineCircle2D(const _TBCollisionLine2D* line, const _TBCollisionCircle2D* circle, const float* motion,
                          float angle, const float* pivot, int flags, _TBCollision* records, int capacity)
{
    // No room: nothing found, nothing written.
    if (capacity <= 0)
        return 0;
    const float* p0 = line->start;
    const float* p1 = line->end;
    const float ex = p1[0] - p0[0], ey = p1[1] - p0[1];
    // A segment too short to have a direction is its start point.
    if (std::fabs(ex) < bcMinimumSize && std::fabs(ey) < bcMinimumSize) {
        // The motion, angle and pivot go along, so a moving short segment is swept as a point. A
        // null pivot still means p0, because that is the point's own position.
        _TBCollisionPoint2D start = {{p0[0], p0[1]}};
        return bcCollidePointCircle2D(&start, circle, motion, angle, pivot, flags, records, capacity);
    }
    const float* o = circle->centre;
    const float r = circle->radius;
    const float* where = pivot ? pivot : p0;
    const bool moving = bMoving2D(motion, angle);
    const bool inverted = flags & BCOLLREQ_INVERTED;
    _TBCollision* record = records;
    bClearInside(record);
    const float length = bLength2D(ex, ey);
    // u is the unit perpendicular of the segment, so s is the centre's signed distance from its
    // line and o - u x s is the foot of the perpendicular.
    const float ux = ey / length, uy = -ex / length;
    const float w0x = o[0] - p0[0], w0y = o[1] - p0[1];
    const float w1x = o[0] - p1[0], w1y = o[1] - p1[1];
    const float s = w0x * ux + w0y * uy;
    const float qa = w0x * w0x + w0y * w0y, qb = w1x * w1x + w1y * w1y, r2 = r * r;
    // These place the foot along the segment: along0 below 0 means that the centre lies before p0,
    // along1 above 0 that it lies past p1.
    const float along0 = ex * w0x + ey * w0y, along1 = ex * w1x + ey * w1y;
    // How far the segment reaches into the circle.
    float depth;
    // Inverted, the end farther from the centre counts. Otherwise it is the nearest point: the
    // foot when it falls within the segment, else the nearer end. With centre (0,0), r 5 and a
    // segment from (-6,3) to (6,3), |s| is 3 and the depth 2.
    if (inverted)
        depth = std::fabs(std::sqrt(std::max(qa, qb)) - r);
    else if (along0 >= 0.0f && along1 <= 0.0f)
        depth = r - std::fabs(s);
    else
        depth = r - std::sqrt(std::min(qa, qb));

    // With the foot beyond an end, that end is the segment's nearest point and must itself be in
    // the circle for the outline to be reached.
    const bool reach = along0 < 0.0f ? qa <= r2 : along1 > 0.0f ? qb <= r2 : true;
    // Two ends strictly inside mean that the outline is not crossed; that case is left to the
    // solid test. An end exactly on the outline still counts as a crossing.
    if (std::fabs(s) <= r && reach && !(r2 > qa && r2 > qb)) {
        if (bStopsInside(record, moving, flags))
            return 1;
        const float fx = o[0] - ux * s, fy = o[1] - uy * s;
        // Half the chord as a fraction of the segment's length; |s| <= r above keeps the root
        // real. In the example, sqrt(25 - 9) / 12 is 1/3, which puts the crossings 4 either side
        // of the foot, at (4,3) and (-4,3).
        const float h = std::sqrt(r2 - s * s) / length;
        const float candidates[2][2] = {{fx + ex * h, fy + ey * h}, {fx - ex * h, fy - ey * h}};
        // A tangent line gives the same point twice and is recorded once. Of two crossings the one
        // towards p1 comes first, so a caller that needs them in order from p0 has to sort them.
        const int tried = candidates[0][0] == candidates[1][0] && candidates[0][1] == candidates[1][1] ? 1 : 2;
        int count = 0;
        for (int i = 0; i < tried && count < capacity; ++i) {
            const float x = candidates[i][0], y = candidates[i][1];
            // The candidates lie on the endless line, so a rectangle test is enough to keep those
            // on the segment. The slack saves a crossing at an end from being lost to rounding.
            if (x < std::min(p0[0], p1[0]) - bcEpsilon || x > std::max(p0[0], p1[0]) + bcEpsilon ||
                y < std::min(p0[1], p1[1]) - bcEpsilon || y > std::max(p0[1], p1[1]) + bcEpsilon)
                continue;
            _TBCollision* hit = &records[count];
            // bClearInside ran on the first record alone, so a second one may still hold an old
            // inside state.
            if (count++)
                hit->startedInside = 0;
            bRestHit2D(hit, x, y, where, flags);
            if (flags & BCOLLREQ_NORMAL) {
                float nx = x - o[0], ny = y - o[1];
                // A crossing is r away from the centre, so dividing by r normalises without
                // another root. A radius too small to divide by leaves the normal as it is.
                if (!(flags & BCOLLREQ_UNNORMALISED) && r >= 1.1754944e-38f) {
                    nx /= r;
                    ny /= r;
                }
                hit->normal[0] = inverted ? -nx : nx;
                hit->normal[1] = inverted ? -ny : ny;
            }
            bSetDepth(hit, depth, flags);
        }
        return count;
    }
    // With no crossing the whole segment lies on one side of the outline, so its start speaks for
    // all of it.
    if ((flags & BCOLLREQ_SOLID) && (r2 > qa) != inverted) {
        if (bStopsInside(record, moving, flags))
            return 1;
        // No single point of an enclosed segment is in contact, so its midpoint stands for it and
        // gives the direction of the normal.
        const float mx = (p0[0] + p1[0]) * 0.5f, my = (p0[1] + p1[1]) * 0.5f;
        bRestHit2D(record, mx, my, where, flags);
        if (mx == o[0] && my == o[1]) {
            bSetNormal2D(record, defaultNormal2D[0], defaultNormal2D[1], flags);
        } else {
            const float sign = inverted ? -1.0f : 1.0f;
            bSetNormal2D(record, (mx - o[0]) * sign, (my - o[1]) * sign, flags);
        }
        bSetDepth(record, depth, flags);
        return 1;
    }
    if (!moving)
        return 0;
    return bCollideSwept2D(BCOLL2D_LINECIRCLE, line, circle, motion, angle, pivot, flags, records, capacity);
}

int bcCollideCircleLine2D(const _TBCollisionCircle2D* circle, const _TBCollisionLine2D* line, const float* motion,
                          float angle, const float* pivot, int flags, _TBCollision* records, int capacity)
{
    // No room: nothing found, nothing written.
    if (capacity <= 0)
        return 0;
    const float* o = circle->centre;
    const float r = circle->radius;
    const float* p0 = line->start;
    const float* p1 = line->end;
    const float* where = pivot ? pivot : o;
    const bool moving = bMoving2D(motion, angle);
    const float sign = (flags & BCOLLREQ_INVERTED) ? -1.0f : 1.0f;
    _TBCollision* record = records;
    bClearInside(record);
    const float ex = p1[0] - p0[0], ey = p1[1] - p0[1];
    const float w0x = o[0] - p0[0], w0y = o[1] - p0[1];
    const float w1x = o[0] - p1[0], w1y = o[1] - p1[1];

    if (flags & BCOLLREQ_ALLCONTACTS) {
        // The crossings are taken at rest, without this call's motion or pivot, and no sweep
        // follows in this branch. The pivot is put back into the positions below.
        const int count = bcCollideLineCircle2D(line, circle, nullptr, 0.0f, nullptr, flags, records, capacity);
        if (count && bStopsInside(record, moving, flags))
            return 1;
        // From the segment's point nearest the centre towards the centre.
        float nx = ey, ny = -ex;
        // The nearest point is p0 if the centre lies before it, p1 if past it, and otherwise the
        // foot, where the perpendicular is turned to face the centre. For (0,0) to (4,0) and
        // centre (-1,1) the normal runs along (-1,1).
        if (ex * w0x + ey * w0y < 0.0f) {
            nx = w0x;
            ny = w0y;
        } else if (ex * w1x + ey * w1y > 0.0f) {
            nx = w1x;
            ny = w1y;
        } else if (nx * w0x + ny * w0y < 0.0f) {
            nx = -nx;
            ny = -ny;
        }
        for (int i = 0; i < count; ++i) {
            bSetNormal2D(&records[i], nx * sign, ny * sign, flags);
            if (flags & BCOLLREQ_POSITION) {
                records[i].position[0] = where[0];
                records[i].position[1] = where[1];
            }
            if (flags & BCOLLREQ_TIME)
                records[i].time = 0.0f;
        }
        return count;
    }

    // The circle as a disc; a segment too short to have a direction is its
    // start point.
    const float length = bLength2D(ex, ey);
    const bool point = std::fabs(ex) < bcMinimumSize && std::fabs(ey) < bcMinimumSize;
    const float ux = length >= 1.1754944e-38f ? ex / length : ex;
    const float uy = length >= 1.1754944e-38f ? ey / length : ey;
    // s is the signed distance from the line and a the distance along it from p0. For (0,0) to
    // (10,0), centre (4,3) and r 5 they are -3 and 4; the nearest point is (4,0), the normal (0,1)
    // and the depth 2.
    const float s = w0x * uy - w0y * ux;
    const float a = w0x * ux + w0y * uy;
    bool hit = false;
    float nx = 0.0f, ny = 0.0f, px = 0.0f, py = 0.0f, depth = 0.0f;
    // Sets the hit and its fields by reference from one end. The caller's range test is looser
    // than a circle about the end, so the distance is checked again here.
    const auto atEnd = [&](const float* end, float wx, float wy) {
        const float distance = bLength2D(wx, wy);
        hit = distance <= r;
        float normal[2] = {wx, wy};
        bNormalise2D(normal);
        nx = normal[0];
        ny = normal[1];
        px = end[0];
        py = end[1];
        depth = r - distance;
    };
    if (point) {
        atEnd(p0, w0x, w0y);
    } else if (std::fabs(s) <= r && a >= -r && a <= length + r) {
        if (a < 0.0f) {
            atEnd(p0, w0x, w0y);
        } else if (a > length) {
            atEnd(p1, w1x, w1y);
        } else {
            hit = true;
            // s changes sign with the side the centre is on; turning the perpendicular by it makes
            // the normal point at the centre.
            const float turn = s < 0.0f ? -1.0f : 1.0f;
            nx = uy * turn;
            ny = -ux * turn;
            px = o[0] - uy * s;
            py = o[1] + ux * s;
            depth = r - std::fabs(s);
        }
    }
    if (hit) {
        if (bStopsInside(record, moving, flags))
            return 1;
        bRestHit2D(record, px, py, where, flags);
        if (flags & BCOLLREQ_NORMAL) {
            // Written directly, because both branches have already brought the normal to unit
            // length.
            record->normal[0] = nx * sign;
            record->normal[1] = ny * sign;
        }
        bSetDepth(record, depth, flags);
        return 1;
    }
    if (moving)
        return bCollideSwept2D(BCOLL2D_CIRCLELINE, circle, line, motion, angle, pivot, flags, records, capacity);
    // The swept form with nothing to sweep: the segment's crossings, turned
    // round.
    const int count = bcCollideLineCircle2D(line, circle, nullptr, 0.0f, where, BCOLLREQ_TIME | BCOLLREQ_POINT |
                                                                                    BCOLLREQ_NORMAL, records, capacity);
    // In the borrowed test the circle is the second primitive, so its normals point away from the
    // circle; here they must point towards it. The crossings are bare contacts, hence depth 0.
    for (int i = 0; i < count; ++i) {
        if (flags & BCOLLREQ_NORMAL) {
            records[i].normal[0] = -records[i].normal[0];
            records[i].normal[1] = -records[i].normal[1];
        }
        if (flags & BCOLLREQ_POSITION) {
            records[i].position[0] = where[0];
            records[i].position[1] = where[1];
        }
        bSetDepth(&records[i], 0.0f, flags);
    }
    return count;
}

int bcCollideCircleCircle2D(const _TBCollisionCircle2D* a, const _TBCollisionCircle2D* b, const float* motion,
                            float angle, const float* pivot, int flags, _TBCollision* records, int capacity)
{
    // No room: nothing found, nothing written.
    if (capacity <= 0)
        return 0;
    const float* o1 = a->centre;
    const float* o2 = b->centre;
    const float r1 = a->radius, r2 = b->radius;
    const float* where = pivot ? pivot : o1;
    const bool moving = bMoving2D(motion, angle);
    const bool inverted = flags & BCOLLREQ_INVERTED;
    _TBCollision* record = records;
    bClearInside(record);
    const float dx = o1[0] - o2[0], dy = o1[1] - o2[1];
    const float d = bLength2D(dx, dy);
    const bool tiny = d < 1.1754944e-38f;
    // The penetration normal: -d for an inverted circle, else d; (1, 0) for
    // coincident centres.
    const auto penetrationNormal = [&](_TBCollision* hit) {
        if (d == 0.0f)
            bSetNormal2D(hit, 1.0f, 0.0f, flags);
        else
            bSetNormal2D(hit, inverted ? -dx : dx, inverted ? -dy : dy, flags);
    };

    // Between these limits the outlines meet: below |r1 - r2| one circle lies within the other,
    // above r1 + r2 they are apart.
    if (std::fabs(r1 - r2) <= d && d <= r1 + r2) {
        if (bStopsInside(record, moving, flags))
            return 1;
        if (!(flags & BCOLLREQ_ALLCONTACTS)) {
            // Scales d to length r2, which puts the contact on b's outline on the side of a's
            // centre. With a at (6,0), r1 3, b at the origin and r2 4, the point is (4,0) and the
            // depth 7 - 6 = 1.
            const float scale = tiny ? r2 : r2 / d;
            const float side = inverted && r1 > r2 ? -scale : scale;
            bRestHit2D(record, o2[0] + dx * side, o2[1] + dy * side, where, flags);
            // Inverted, the distance a has to travel until the centres are |r2 - r1| apart: in the
            // same example 6 - 1 = 5.
            bSetDepth(record, inverted ? d - std::fabs(r2 - r1) : r1 + r2 - d, flags);
            penetrationNormal(record);
            return 1;
        }
        // Where the two boundaries cross.
        const bool normal = flags & BCOLLREQ_NORMAL;
        int count = 1;
        // Coincident circles of equal radius share their whole outline, so the common centre and
        // the default normal stand for it.
        if (d == 0.0f) {
            bRestHit2D(record, o1[0], o1[1], where, flags);
            if (normal)
                bmVector2DCopy(record->normal, defaultNormal2D);
        } else if (d == r1 + r2 || d == r2 - r1) {
            // A single touch: from outside the normal follows d, while for a inside b it is turned
            // towards b's centre.
            const float outward = d == r1 + r2 ? 1.0f : -1.0f;
            bRestHit2D(record, o2[0] + dx * r2 / d, o2[1] + dy * r2 / d, where, flags);
            if (normal) {
                record->normal[0] = outward * dx / d;
                record->normal[1] = outward * dy / d;
            }
        } else {
            // alpha: the direction of d from +y, counter-clockwise.
            float alpha = bClampedACos(dy / d);
            // acos cannot tell left from right. Counter-clockwise from +y leads to -x first, so a
            // d towards +x takes the larger angle: d = (1,0) gives 1.5708 and then 4.7124.
            if (dx > 0.0f)
                alpha = 6.2831855f - alpha;
            // The cosine rule at b's centre, between d and the line to a crossing. With both radii
            // 5 and d 6 the cosine is 36 / 60 = 0.6, so the crossings lie 3 along d and 4 to
            // either side.
            const float beta = bClampedACos((d * d + r2 * r2 - r1 * r1) / (2.0f * r2 * d));
            // Once a's centre is inside b the normal turns round and points at b's centre.
            const float sign = d < r2 ? -1.0f : 1.0f;
            count = capacity > 1 ? 2 : 1;
            for (int i = 0; i < count; ++i) {
                _TBCollision* hit = &records[i];
                const float at = i == 0 ? alpha + beta : alpha - beta;
                if (i)
                    hit->startedInside = 0;
                // Sine and cosine are placed to match an angle measured from +y, so x takes the
                // negative sine.
                bRestHit2D(hit, o2[0] - r2 * std::sin(at), o2[1] + r2 * std::cos(at), where, flags);
                if (normal) {
                    hit->normal[0] = sign * dx / d;
                    hit->normal[1] = sign * dy / d;
                }
                // The angle is not wrapped: alpha - beta can fall below 0 and alpha + beta can
                // pass a full turn.
                if (flags & BCOLLREQ_ANGLE)
                    hit->angle = at;
            }
        }
        for (int i = 0; i < count; ++i)
            bSetDepth(&records[i], r1 + r2 - d, flags);
        return count;
    }
    if (flags & BCOLLREQ_SOLID) {
        // One circle wholly inside the other; outside an inverted one.
        const bool hit = inverted ? d > r1 + r2 : d < r2 - r1 || d < r1 - r2;
        if (!hit)
            return 0;
        if (bStopsInside(record, moving, flags))
            return 1;
        bRestHit2D(record, o1[0], o1[1], where, flags);
        // For a small circle inside a larger one this is the push that gets it right out: r1 1, r2
        // 5 and d 2 give 4, and moving a by 4 along d brings the centres to 6, the sum of the
        // radii.
        bSetDepth(record, inverted ? d - std::fabs(r2 - r1) : r1 + r2 - d, flags);
        penetrationNormal(record);
        return 1;
    }
    if (!moving)
        return 0;
    return bCollideSwept2D(BCOLL2D_CIRCLECIRCLE, a, b, motion, angle, pivot, flags, records, capacity);
}
