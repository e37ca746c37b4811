// A segment against boxes, cylinders, cones and capsules: where it crosses
// their surfaces, judged where it starts (the motions only decide
// started-inside). Oriented solids take the segment into the frame of their
// axis-aligned twin.
#include <cmath>

#include "bCollision/bCollide2D.h"
#include "bCollision/bCollideGeometry.h"
#include "bCollision/bCollideLine.h"
#include "bCollision/bCollisionInternal.h"
#include "bMaths/bMaths.h"

namespace {

// The crossings of the segment with the upright tube of radius r about the
// base point's x and z between two heights, from the 2D segment-circle test
// with the given flags, added from `count` up to `limit`; returns the count.
int bTubeCrossings(const _TBCollisionLine* line, const float* base, float r, float low, float high, int flags2D,
                   const float* where, _TBCollision* found, int count, int limit)
{
    const float* s = line->start;
    const float* e = line->end;
    // Dropping y leaves the tube as a circle in the x-z plane, so index 1 of a 2D point or normal
    // below stands for z.
    const _TBCollisionLine2D across = {{s[0], s[2]}, {e[0], e[2]}};
    const _TBCollisionCircle2D circle = {{base[0], base[2]}, r};
    _TBCollision crossings[2]{};
    const int n = bcCollideLineCircle2D(&across, &circle, nullptr, 0.0f, nullptr, flags2D, crossings, 2);
    for (int i = 0; i < n && count < limit; ++i) {
        const float px = crossings[i].point[0], pz = crossings[i].point[1];
        // The crossing's height, weighted by the ends' distances along x (z
        // for a segment across x).
        const int axis = s[0] != e[0] ? 0 : s[2] != e[2] ? 2 : -1;
        // A segment whose ends share both x and z has no horizontal run to weight the height by.
        // Past this check the ends differ on the chosen axis, so ds + de cannot be zero.
        if (axis < 0)
            continue;
        const float at = axis == 0 ? px : pz;
        const float ds = std::fabs(s[axis] - at), de = std::fabs(e[axis] - at);
        // Each end's height is weighted by the other end's distance, so the nearer end counts for
        // more. From (0, 0, 0) to (4, 8, 0) with a crossing at x = 1, ds is 1 and de is 3, giving
        // y = (0 * 3 + 8 * 1) / 4 = 2.
        const float y = (s[1] * de + e[1] * ds) / (ds + de);
        // Both heights are inclusive, and the negated form also drops a height that is not a
        // number.
        if (!(y >= low && y <= high))
            continue;
        const TBVector point = {px, y, pz, 1.0f};
        const TBVector normal = {crossings[i].normal[0], 0.0f, crossings[i].normal[1], 1.0f};
        found[count] = _TBCollision{};
        bRestRecord(&found[count], point, normal, where, crossings[i].depth, ~0);
        count++;
    }
    return count;
}

// Whether the segment runs along the vertical axis (within bcEpsilon).
bool bUpright(const _TBCollisionLine* line)
{
    // The tolerance is on the total x and z drift between the ends, not on an angle, and the
    // segment may point up or down.
    return std::fabs(line->start[0] - line->end[0]) <= bcEpsilon &&
           std::fabs(line->start[2] - line->end[2]) <= bcEpsilon;
}

// Two crossings of an upright cylinder become one record pushing the segment
// out through the side, when the disc test of their chord finds one.
bool bChordRecord(const float* base, float r, float height, int flags, _TBCollision* found)
{
    const float* p0 = found[0].point;
    const float* p1 = found[1].point;
    const _TBCollisionCircle2D circle = {{base[0], base[2]}, r};
    const _TBCollisionLine2D chord = {{p0[0], p0[2]}, {p1[0], p1[2]}};
    _TBCollision side{};
    // On failure found is left untouched, so the caller keeps both crossings as separate records.
    if (!bcCollideCircleLine2D(&circle, &chord, nullptr, 0.0f, nullptr, flags & 0x116, &side, 1))
        return false;
    // The chord's point at the 2D contact, by x (z when they share x).
    TBVector point = {p0[0], base[1] + height * 0.5f, p0[2], 1.0f};
    // A chord whose ends share x and z gives no axis to interpolate along. The contact then stays
    // at p0's x and z, halfway up the cylinder: base height 2 and height 6 give y = 5.
    const int axis = p0[0] != p1[0] ? 0 : p0[2] != p1[2] ? 2 : -1;
    if (axis >= 0) {
        // The 2D contact keeps z at index 1 while the 3D points keep it at index 2, hence the two
        // different indices. With p0 at x = -3, p1 at x = 1 and the contact at x = -1, f is 2 / 4
        // = 0.5.
        const float f = (side.point[axis == 0 ? 0 : 1] - p0[axis]) / (p1[axis] - p0[axis]);
        bmVectorLerp(point, p0, p1, f);
        point[3] = 1.0f;
    }
    // p0 points into found[0], so its point may be overwritten only now, after the interpolation
    // has read it.
    bmVectorCopy(found[0].point, point);
    // The disc test has the circle as its first shape and the chord as its second. Its normal is
    // turned round here to serve the segment, and stays horizontal.
    bSetNormal(&found[0], -side.normal[0], 0.0f, -side.normal[1]);
    found[0].depth = side.depth;
    return true;
}

// An oriented primitive: the segment turned into the frame of its
// axis-aligned twin, the twin's records turned back.
template <typename Twin>
int bCollideLineOriented(const _TBCollisionLine* line, const float* origin, const float* orientation, const Twin& twin,
                         int (*test)(const _TBCollisionLine*, const Twin*, const float*, const float*, const float*,
                                     int, _TBCollision*, int),
                         const float* motion, const float* motion2, const float* reference, int flags,
                         _TBCollision* records, int capacity)
{
    bClearInside(records);
    _TBCollisionFrame frame;
    bFrameSet(&frame, origin, orientation);
    _TBCollisionLine local;
    bFramePointToLocal(&frame, local.start, line->start);
    bFramePointToLocal(&frame, local.end, line->end);
    // The twin's test reads the motions only to mark started-inside (and
    // return at once with flag 0x800).
    const int count = test(&local, &twin, motion, motion2, nullptr, flags, records, capacity);
    // The twin's test has stopped at the started-inside mark, so there is no contact geometry to
    // turn back into the world.
    if (count && (motion || motion2) && (flags & BCOLLREQ_STOPINSIDE))
        return 1;
    // The reference point is in world space, so it was withheld from the local test and comes in
    // here, with the segment's own start as the fallback.
    bRecordsToWorld(&frame, records, count, reference ? reference : line->start, flags);
    return count;
}

}   // namespace

// Clips the segment against the planes of the six faces in turn and keeps the crossings that fall
// within the face's rectangle. A segment lying strictly inside the box crosses none of them and
// adds no record.
int bcCollideLineAABox(const _TBCollisionLine* line, const _TBCollisionAABox* box, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    const float* start = line->start;
    const float* end = line->end;
    const float* where = reference ? reference : start;
    bClearInside(records);
    // Face edges are inclusive, so a crossing on a shared edge is recorded once for each face. In
    // a box from 0 to 1, a segment from (-1, -1, 0.5) to (2, 2, 0.5) meets two edges and fills all
    // four slots; the loop conditions stop it there.
    _TBCollision found[4]{};
    int count = 0;
    for (int axis = 0; axis < 3 && count < 4; ++axis) {
        for (int side = 0; side < 2 && count < 4; ++side) {
            const float face = side ? box->max[axis] : box->min[axis];
            TBVector p;
            if (!bCrossesLevel(start, end, axis, face, p))
                continue;
            bool onFace = true;
            for (int other = 0; other < 3; ++other)
                if (other != axis)
                    onFace = onFace && box->min[other] <= p[other] && p[other] <= box->max[other];
            if (!onFace)
                continue;
            // How far the end on the inner side of the face is past it.
            const bool startInside = side ? start[axis] < face : start[axis] > face;
            const float inner = startInside ? start[axis] : end[axis];
            TBVector normal = {0.0f, 0.0f, 0.0f, 1.0f};
            normal[axis] = side ? 1.0f : -1.0f;
            // Depth runs from the face to the inner end along this axis and is not clamped to the
            // box. For a max face at 1 and ends at 3 and 0.4 it is 0.6; with the far end at -2 it
            // is 3, even if the box is thinner.
            bRestRecord(&found[count], p, normal, where, side ? face - inner : inner - face, ~0);
            count++;
        }
    }
    return bHandOver(found, count, motion || motion2, flags, records, capacity);
}

int bcCollideLineAACylinder(const _TBCollisionLine* line, const _TBCollisionAACylinder* cylinder,
                            const float* motion, const float* motion2, const float* reference, int flags,
                            _TBCollision* records, int capacity)
{
    const float* start = line->start;
    const float* end = line->end;
    const float* base = cylinder->base;
    const float r = cylinder->radius;
    const float low = base[1], high = base[1] + cylinder->height;
    const float* where = reference ? reference : start;
    const bool moving = motion || motion2;
    // Bounds the side crossings by both the caller's room and the four local slots.
    const int limit = capacity < 4 ? capacity : 4;
    bClearInside(records);
    _TBCollision found[4]{};
    int count = 0;
    if (!(flags & BCOLLREQ_TUBEONLY)) {
        // The top disc, then the bottom one.
        for (int top = 1; top >= 0; --top) {
            const float level = top ? high : low;
            TBVector p;
            if (!bCrossesLevel(start, end, 1, level, p))
                continue;
            const float dx = p[0] - base[0], dz = p[2] - base[2];
            // The rim is excluded here because the side test accepts heights equal to low and
            // high. With radius 2 and dx = 2, 4 < 4 fails, and the crossing is left to the side
            // test instead of being counted twice.
            if (!(dx * dx + dz * dz < r * r))
                continue;
            // The end inside the cylinder, past the disc's plane.
            const float inner = (top ? start[1] < level : start[1] > level) ? start[1] : end[1];
            const TBVector normal = {0.0f, top ? 1.0f : -1.0f, 0.0f, 1.0f};
            bRestRecord(&found[count], p, normal, where, top ? level - inner : inner - low, ~0);
            // Discs come first whatever the segment's direction, so with room for one record a top
            // crossing wins over any other. Returning here also bypasses the chord step below.
            if (++count == capacity)
                return bHandOver(found, count, moving, flags, records, capacity);
        }
    }
    // A straight segment crosses the surface of a convex solid at no more than two points, so two
    // disc crossings leave nothing for the side to add.
    if (count < 2 && count < limit) {
        // Parallel to the side, an upright segment can cross only the discs.
        if (bUpright(line))
            return bHandOver(found, count, moving, flags, records, capacity);
        // Point and normal are requested whatever the caller asked for, because bTubeCrossings
        // builds its records from them.
        const int flags2D = BCOLLREQ_POINT | BCOLLREQ_NORMAL | (flags & (BCOLLREQ_DEPTH | BCOLLREQ_UNNORMALISED));
        count = bTubeCrossings(line, base, r, low, high, flags2D, where, found, count, limit);
    }
    // Without the all-contacts flag, an entry and exit pair is reduced to one sideways push. A
    // lone crossing keeps its own record.
    if (!(flags & BCOLLREQ_ALLCONTACTS) && count == 2 && bChordRecord(base, r, cylinder->height, flags, found))
        count = 1;
    return bHandOver(found, count, moving, flags, records, capacity);
}

int bcCollideLineAACone(const _TBCollisionLine* line, const _TBCollisionAACone* cone, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    // The cone is tested through a cylinder built from it, so the normals are those of flat discs
    // and an upright side.
    const auto cylinder = bUprightTwin<_TBCollisionAACylinder>(cone);
    return bcCollideLineAACylinder(line, &cylinder, motion, motion2, reference, flags, records, capacity);
}

// Treats the capsule as its core segment thickened by the radius, which turns the test into a
// distance check between two segments. The length covers the core alone: length 4 and radius 1
// span 6 in height. The capacity is ignored, so records must have room for a result.
int bcCollideLineAACapsule(const _TBCollisionLine* line, const _TBCollisionAACapsule* capsule, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records, int)
{
    _TBCollisionLine core;
    bmVectorCopy(core.start, capsule->base);
    bmVectorSet(core.end, capsule->base[0], capsule->base[1] + capsule->length, capsule->base[2], capsule->base[3]);
    return bSegmentsWithin(line, &core, capsule->radius, motion || motion2, reference ? reference : line->start, flags,
                           records);
}

int bcCollideLineAACapsuleFull(const _TBCollisionLine* line, const _TBCollisionAACapsule* capsule,
                               const float* motion, const float* motion2, const float* reference, int flags,
                               _TBCollision* records, int capacity)
{
    const float* base = capsule->base;
    const float top = base[1] + capsule->length;
    const float* where = reference ? reference : line->start;
    // All-contacts makes the sphere test return surface crossings instead of a single penetration.
    // The solid, inverted and stop-inside flags are held back, so the caps act as plain surfaces,
    // and stopping inside is left to bHandOver.
    const int inner = BCOLLREQ_POINT | BCOLLREQ_NORMAL | BCOLLREQ_ALLCONTACTS |
                      (flags & (BCOLLREQ_DEPTH | BCOLLREQ_UNNORMALISED));
    bClearInside(records);
    // Each cap's crossings beyond the core's end, then the tube's.
    _TBCollision found[6]{};
    // Two crossings per cap and two for the tube are the most that can arise, which matches the
    // six slots.
    int count = 0;
    for (int cap = 0; cap < 2; ++cap) {
        const _TBCollisionSphere sphere = {{base[0], cap ? top : base[1], base[2], base[3]}, capsule->radius};
        const int first = count;
        const int n = bcCollideLineSphere(line, &sphere, nullptr, nullptr, nullptr, inner, &found[first], 2);
        for (int i = 0; i < n; ++i) {
            _TBCollision& record = found[first + i];
            // Only the outer half of each sphere belongs to the capsule. A crossing exactly at a
            // core end's height is dropped here, since the tube's range includes it.
            if (cap ? !(record.point[1] > top) : !(record.point[1] < base[1]))
                continue;
            record.startedInside = 0;
            record.time = 0.0f;
            bmVectorCopy(record.position, where);
            // Kept records are packed down in place. count is never ahead of first + i, so no
            // unread crossing is overwritten: if the first is dropped, the second moves into its
            // slot.
            found[count++] = record;
        }
    }
    if (!bUpright(line))
        count = bTubeCrossings(line, base, capsule->radius, base[1], top, inner, where, found, count, 6);
    return bHandOver(found, count, motion || motion2, flags, records, capacity);
}

int bcCollideLineBox(const _TBCollisionLine* line, const _TBCollisionBox* box, const float* motion,
                     const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    const _TBCollisionAABox twin = bBoxTwin(box);
    return bCollideLineOriented(line, box->centre, box->orientation, twin, bcCollideLineAABox, motion, motion2,
                                reference, flags, records, capacity);
}

int bcCollideLineCylinder(const _TBCollisionLine* line, const _TBCollisionCylinder* cylinder, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity)
{
    const auto twin = bUprightTwin<_TBCollisionAACylinder>(cylinder);
    return bCollideLineOriented(line, cylinder->base, cylinder->orientation, twin, bcCollideLineAACylinder, motion,
                                motion2, reference, flags, records, capacity);
}

int bcCollideLineCone(const _TBCollisionLine* line, const _TBCollisionCone* cone, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    // Two reductions happen for a cone: to an upright cone here, then to a cylinder inside
    // bcCollideLineAACone.
    const auto twin = bUprightTwin<_TBCollisionAACone>(cone);
    return bCollideLineOriented(line, cone->base, cone->orientation, twin, bcCollideLineAACone, motion, motion2,
                                reference, flags, records, capacity);
}

int bcCollideLineCapsule(const _TBCollisionLine* line, const _TBCollisionCapsule* capsule, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    const _TBCollisionAACapsule twin = bCapsuleTwin(capsule);
    // The all-contacts version reports surface crossings, so a segment wholly inside the capsule
    // yields none there, while the other one measures distance to the core. Both share a
    // signature, which lets either be passed as the twin's test.
    const auto test = (flags & BCOLLREQ_ALLCONTACTS) ? bcCollideLineAACapsuleFull : bcCollideLineAACapsule;
    return bCollideLineOriented(line, capsule->base, capsule->orientation, twin, test, motion, motion2, reference,
                                flags, records, capacity);
}
