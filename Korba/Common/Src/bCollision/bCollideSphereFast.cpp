// The fast sphere routines: a sphere against a point or an infinite line at
// rest, and a moving sphere against a point or a segment.
#include <cmath>

#include "bCollision/bCollideSphere.h"
#include "bCollision/bCollisionInternal.h"
#include "bMaths/bMaths.h"

namespace {

// A contact at rest along w, from the feature at `at` to the centre: the
// default normal when the centre is on the feature.
int bFastRest(const _TBCollisionSphere* sphere, const float* w, const float* at, int flags, _TBCollision* record)
{
    const float r = sphere->radius;
    const float squared = bmVectorSquaredLen(w);
    // Exact touch counts, with depth 0. The comparison is made on squares, so a miss costs no
    // square root.
    if (!(squared <= r * r))
        return 0;
    const float distance = std::sqrt(squared);
    if (flags & BCOLLREQ_NORMAL) {
        // With the centre on the feature, w has no usable direction and dividing by the distance
        // would blow up.
        if (distance < BM_NEARZERO)
            bmVectorCopy(record->normal, defaultNormal);
        else if (flags & BCOLLREQ_UNNORMALISED)
            bSetNormal(record, w[0], w[1], w[2]);
        else
            bSetNormal(record, w[0] / distance, w[1] / distance, w[2] / distance);
    }
    if (flags & BCOLLREQ_POINT)
        bSetPoint(record->point, at);
    // Radius 2 with w = (0, 1.5, 0) gives normal (0, 1, 0) and depth 0.5.
    bSetDepth(record, r - distance, flags);
    if (flags & BCOLLREQ_TIME)
        record->time = 0.0f;
    if (flags & BCOLLREQ_POSITION)
        bSetPoint(record->position, sphere->centre);
    return 1;
}

}   // namespace

int bCollideFastSpherePoint(const _TBCollisionSphere* sphere, const float* point, int flags, _TBCollision* record)
{
    TBVector w;
    bmVectorSub(w, sphere->centre, point);
    return bFastRest(sphere, w, point, flags, record);
}

// Drops a perpendicular from the centre to the line and leaves the radius check to bFastRest.
int bCollideFastSphereInfiniteLine(const _TBCollisionSphere* sphere, const float* a, const float* b, int flags,
                                   _TBCollision* record)
{
    const float* o = sphere->centre;
    TBVector e, w, foot;
    bmVectorSub(e, b, a);
    bmVectorSub(w, o, a);
    const float length = bmVectorSquaredLen(e);
    // u is not clamped to 0..1, so the foot may lie beyond a or b. When a and b nearly coincide, u
    // = 0 makes a the foot and avoids the division.
    const float u = length >= BM_NEARZERO ? bmVectorDot(w, e) / length : 0.0f;
    // Taking out the part along e leaves w running square from the foot to the centre. With a at
    // the origin, b = (4, 0, 0) and the centre at (1, 3, 0), u = 0.25, w = (0, 3, 0) and the foot
    // is (1, 0, 0).
    bmVectorCMulAdd(w, e, -u);
    bmVectorSub(foot, o, w);
    return bFastRest(sphere, w, foot, flags, record);
}

// Solves a right triangle: the point's distance along the path, its distance off the path, and the
// radius as hypotenuse.
int bCollideFastSpherePointMoving(const _TBCollisionSphere* sphere, const float* point, const float* motion,
                                  int flags, _TBCollision* record)
{
    if (bIsDegenerateMotion(motion))
        return 0;
    const float* o = sphere->centre;
    const float r = sphere->radius;
    TBVector u, w, perp;
    const float length = bmVectorNorm(u, motion);
    bmVectorSub(w, point, o);
    const float a = bmVectorDot(u, w);
    // The point lies behind the centre, so the sphere is moving away from it.
    if (!(a >= 0.0f))
        return 0;
    bmVectorCMulAdd(perp, u, -a, w);
    const float h2 = r * r - bmVectorSquaredLen(perp);
    // A path that only grazes the point is no hit. Passing also means r is not zero, which the
    // normal's division relies on.
    if (!(h2 > 0.0f))
        return 0;
    const float h = std::sqrt(h2);
    const float s = a - h;
    // A negative s means the point is already inside the sphere at the start, which is not
    // reported here. Radius 5 with the point 10 ahead and 3 aside gives h = 4 and s = 6; a motion
    // of length 12 then gives time 0.5.
    if (!(s >= 0.0f && s <= length))
        return 0;
    // From the centre at contact to the point.
    TBVector k;
    bmVectorCMulAdd(k, u, h, perp);
    // k is exactly r long, so dividing by r gives a unit normal; BCOLLREQ_UNNORMALISED is not
    // consulted.
    if (flags & BCOLLREQ_NORMAL)
        bSetNormal(record, -k[0] / r, -k[1] / r, -k[2] / r);
    if (flags & BCOLLREQ_POINT)
        bSetPoint(record->point, point);
    bSetDepth(record, 0.0f, flags);
    if (flags & BCOLLREQ_POSITION) {
        bmVectorSub(record->position, point, k);
        record->position[3] = 1.0f;
    }
    if (flags & BCOLLREQ_TIME)
        record->time = s / length;
    return 1;
}

int bCollideFastSphereLineMoving(const _TBCollisionSphere* sphere, const float* a, const float* b,
                                 const float* motion, int flags, _TBCollision* record)
{
    const float* o = sphere->centre;
    const float r = sphere->radius;
    TBVector e, toA, endCentre;
    bmVectorSub(e, b, a);
    const float squared = bmVectorSquaredLen(e);
    if (squared < BM_NEARZERO)
        return bCollideFastSpherePointMoving(sphere, a, motion, flags, record);
    const float k = 1.0f / squared;
    // Where the centre starts and ends along the segment.
    bmVectorSub(toA, o, a);
    bmVectorAdd(endCentre, o, motion);
    // s0 and s1 are 0 at a and 1 at b. The projection changes linearly over the motion, so two
    // values beyond the same end mean the centre stays beyond it throughout, and only that end
    // needs testing.
    const float s0 = bmVectorDot(toA, e) * k;
    bmVectorSub(endCentre, endCentre, a);
    const float s1 = bmVectorDot(endCentre, e) * k;
    if (s0 < 0.0f && s1 < 0.0f)
        return bCollideFastSpherePointMoving(sphere, a, motion, flags, record);
    if (s0 > 1.0f && s1 > 1.0f)
        return bCollideFastSpherePointMoving(sphere, b, motion, flags, record);
    // An end met while the centre is beyond it.
    const auto along = [&](float t) {
        TBVector at;
        bmVectorCMulAdd(at, motion, t, toA);
        return bmVectorDot(at, e) * k;
    };
    // The checks below read record->time, so it is requested even when the caller did not.
    const int timed = flags | BCOLLREQ_TIME;
    // An end hit stands only if the centre is still beyond that end at contact; otherwise the side
    // decides. A rejected hit has already written to the record, so its contents count only when 1
    // is returned.
    if ((s0 < 0.0f || s1 < 0.0f) && bCollideFastSpherePointMoving(sphere, a, motion, timed, record) &&
        along(record->time) <= 0.0f)
        return 1;
    if ((s0 > 1.0f || s1 > 1.0f) && bCollideFastSpherePointMoving(sphere, b, motion, timed, record) &&
        along(record->time) >= 1.0f)
        return 1;
    // The side: the centre's path reaching the radius from the segment's line.
    TBVector pathEnd;
    bmVectorAdd(pathEnd, o, motion);
    float sp, dist;
    if (!bmVectorIntersectInfiniteLines(o, pathEnd, a, b, &dist, &sp, nullptr) || !(dist < r))
        return 0;
    const float h = std::sqrt(r * r - dist * dist);
    TBVector across, q;
    bmVectorCross(across, e, motion);
    bmVectorCross(q, e, across);
    bmVectorNorm(q, q);
    // q is square to the segment and points against the motion, so kv is negative and h / kv steps
    // back from the closest approach to the entry. It is 0 when the motion runs parallel to the
    // segment.
    const float kv = bmVectorDot(q, motion);
    if (kv == 0.0f)
        return 0;
    // With sp = 0.8, h = 3 and kv = -10, contact comes at t = 0.5.
    const float t = sp + h / kv;
    TBVector centre, offset;
    bmVectorCMulAdd(centre, motion, t, o);
    bmVectorSub(offset, centre, o);
    const float motionSquared = bmVectorSquaredLen(motion);
    const float tc = motionSquared >= BM_NEARZERO ? bmVectorDot(offset, motion) / motionSquared : 0.0f;
    if (!(tc >= 0.0f && tc <= 1.0f))
        return 0;
    bmVectorSub(offset, centre, a);
    const float se = bmVectorDot(offset, e) * k;
    // The line was treated as infinite, so the contact must still fall between a and b.
    if (!(se >= 0.0f && se <= 1.0f))
        return 0;
    TBVector point, normal;
    bmVectorCMulAdd(point, e, se, a);
    // Written whether or not BCOLLREQ_POINT is set.
    bSetPoint(record->point, point);
    if (flags & BCOLLREQ_TIME)
        record->time = tc;
    if (flags & BCOLLREQ_NORMAL) {
        bmVectorSub(normal, centre, point);
        if (!(flags & BCOLLREQ_UNNORMALISED))
            bmVectorNorm(normal, normal);
        bSetNormal(record, normal[0], normal[1], normal[2]);
    }
    if (flags & BCOLLREQ_POSITION) {
        bmVectorCMulAdd(record->position, motion, tc, o);
        record->position[3] = 1.0f;
    }
    bSetDepth(record, 0.0f, flags);
    return 1;
}
