// A sphere against cylinders, cones and capsules. The upright cylinder is
// judged by where the centre lies: beyond a rim, over a disc, beside the tube
// or inside; the cone by its cross-section through the centre; the capsule by
// the centre's offset from the core (moving: the centre as a point against
// the capsule grown by the radius). Oriented solids take the sphere into the
// frame of their upright twin.
#include <cmath>

#include "bCollision/bCollideAxes.h"
#include "bCollision/bCollidePoint.h"
#include "bCollision/bCollideSphere.h"
#include "bMaths/bMaths.h"

namespace {

// Writes a hit at rest: started-inside for a moving test (flag 0x800 then
// writes nothing else), time 0 and the reference point, and the point,
// normal and depth together when any of them is asked for.
void bSphereHit(_TBCollision* record, bool moving, const float* point, const float* normal, float depth,
                const float* where, int flags)
{
    if (bStopsInside(record, moving, flags))
        return;
    if (flags & (BCOLLREQ_POINT | BCOLLREQ_NORMAL | BCOLLREQ_DEPTH)) {
        bSetPoint(record->point, point);
        bSetNormal(record, normal[0], normal[1], normal[2]);
        record->depth = depth;
    }
    if (flags & BCOLLREQ_TIME)
        record->time = 0.0f;
    if (flags & BCOLLREQ_POSITION)
        bmVectorCopy(record->position, where);
}

// An oriented solid: the sphere's centre and the motion turned about the base
// point into the frame of the upright twin, whose records come back to world
// space. Started-inside is the twin test's: only a pair overlapping where it
// starts has it.
template <typename Twin, typename Oriented>
int bCollideSphereOriented(const _TBCollisionSphere* sphere, const Oriented* solid, const Twin& twin,
                           int (*test)(const _TBCollisionSphere*, const Twin*, const float*, const float*,
                                       const float*, int, _TBCollision*, int),
                           const float* motion, const float* motion2, const float* reference, int flags,
                           _TBCollision* records, int capacity)
{
    const float* where = reference ? reference : sphere->centre;
    bClearInside(records);
    _TBCollisionFrame frame;
    bFrameSet(&frame, solid->base, solid->orientation);
    _TBCollisionSphere local = *sphere;
    bFramePointToLocal(&frame, local.centre, sphere->centre);
    TBVector turned;
    const bool moving = motion || motion2;
    const int inner = moving && (flags & BCOLLREQ_POSITION) ? flags | BCOLLREQ_TIME : flags;
    const int count =
        test(&local, &twin, bFrameMotionToLocal(&frame, turned, motion), motion2, where, inner, records, capacity);
    if (count && moving && (flags & BCOLLREQ_STOPINSIDE) && (records[0].startedInside & BCOLLISION_STARTEDINSIDE))
        return 1;
    bMovingRecordsToWorld(&frame, records, count, where, motion, flags);
    return count;
}

}   // namespace

int bcCollideSphereAACylinder(const _TBCollisionSphere* sphere, const _TBCollisionAACylinder* cylinder,
                              const float* motion, const float* motion2, const float* reference, int flags,
                              _TBCollision* records, int)
{
    const float* o = sphere->centre;
    const float* base = cylinder->base;
    const float r = sphere->radius, R = cylinder->radius, H = cylinder->height;
    const float* where = reference ? reference : o;
    bClearInside(records);
    const float qx = o[0] - base[0], qy = o[1] - base[1], qz = o[2] - base[2];
    const float D = std::sqrt(qx * qx + qz * qz);
    if (!(D < R + r && qy > -r && qy < H + r))
        return 0;
    TBVector point, normal = {0.0f, 0.0f, 0.0f, 1.0f};
    float depth;
    const auto side = [&](float d) {
        if (D == 0.0f) {
            bmVectorCopy(normal, defaultNormal);
            bmVectorCopy(point, o);
        } else {
            bmVectorSet(normal, qx / D, 0.0f, qz / D, 1.0f);
            bmVectorCMulAdd(point, normal, R - D, o);
        }
        depth = d;
    };
    const auto disc = [&](bool top, float d) {
        bmVectorSet(normal, 0.0f, top ? 1.0f : -1.0f, 0.0f, 1.0f);
        bmVectorSet(point, o[0], base[1] + (top ? H : 0.0f), o[2], 1.0f);
        depth = d;
    };
    if (D > R && (qy > H || qy < 0.0f)) {
        // Beyond a rim: from its nearest point to the centre.
        const float dy = qy > H ? qy - H : qy, dr = D - R;
        if (!(dr * dr + dy * dy < r * r))
            return 0;
        const TBVector w = {qx * dr / D, dy, qz * dr / D, 1.0f};
        bmVectorSub(point, o, w);
        depth = r - bmVectorNorm(normal, w);
    } else if (D > R) {
        side(r + R - D);
    } else if (qy < 0.0f) {
        disc(false, o[1] + r - base[1]);
    } else if (qy > H) {
        disc(true, base[1] + H - (o[1] - r));
    } else {
        // The centre inside: out by the shortest way.
        const float ds = R + r - D, db = qy + r, dt = H + r - qy;
        if (ds >= db)
            db < dt ? disc(false, db) : disc(true, dt);
        else
            ds < dt ? side(ds) : disc(true, dt);
    }
    bSphereHit(records, motion || motion2, point, normal, depth, where, flags);
    return 1;
}

int bcCollideSphereAACone(const _TBCollisionSphere* sphere, const _TBCollisionAACone* cone, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity)
{
    const float* o = sphere->centre;
    const float* base = cone->base;
    const float r = sphere->radius, R = cone->radius, H = cone->height;
    bClearInside(records);
    float qx = o[0] - base[0], qz = o[2] - base[2];
    const float qy = o[1] - base[1];
    float D = std::sqrt(qx * qx + qz * qz);
    if (!(D < R + r && qy > -r && qy < H + r))
        return 0;
    if (D <= 0.0f)
        D = qx = 0.01f;
    // The cross-section through the centre: the base's diameter towards the
    // centre and the apex, with a horizontal unit normal.
    const float k = R / D;
    _TBCollisionTriangle section = {{{base[0] + qx * k, base[1], base[2] + qz * k, 1.0f},
                                     {base[0] - qx * k, base[1], base[2] - qz * k, 1.0f},
                                     {base[0], base[1] + H, base[2], base[3]}},
                                    {-qz / D, 0.0f, qx / D, 1.0f}};
    return bcCollideSphereTriangle(sphere, &section, motion, motion2, reference ? reference : o, flags, records,
                                   capacity);
}

int bcCollideSphereAACapsule(const _TBCollisionSphere* sphere, const _TBCollisionAACapsule* capsule,
                             const float* motion, const float* motion2, const float* reference, int flags,
                             _TBCollision* records, int capacity)
{
    const float* o = sphere->centre;
    const float* base = capsule->base;
    const float r = sphere->radius, R = capsule->radius + r, L = capsule->length;
    const float* where = reference ? reference : o;
    const bool moving = motion || motion2;
    if (moving) {
        // The centre against the capsule grown by the radius; the entry first.
        _TBCollisionPoint centre;
        bmVectorCopy(centre.position, o);
        _TBCollisionAACapsule grown = *capsule;
        grown.radius = R;
        if (bcCollidePointAACapsule(&centre, &grown, motion, motion2, where, flags | BCOLLREQ_TIME, records,
                                    capacity)) {
            const bool stopped = (flags & BCOLLREQ_STOPINSIDE) && (records[0].startedInside & BCOLLISION_STARTEDINSIDE);
            if (!stopped && (flags & BCOLLREQ_POINT) && (flags & BCOLLREQ_NORMAL)) {
                TBVector in;
                bmVectorNorm(in, records[0].normal);
                bmVectorCMulAdd(records[0].point, in, -r);
            }
            return 1;
        }
    }
    bClearInside(records);
    const float qx = o[0] - base[0], qy = o[1] - base[1], qz = o[2] - base[2];
    if (!(qx * qx + qz * qz < R * R))
        return 0;
    // w runs from the core's nearest point to the centre.
    const TBVector top = {base[0], base[1] + L, base[2], 1.0f};
    const float* end = qy < 0.0f ? base : qy > L ? top : nullptr;
    TBVector w, point, normal;
    if (end) {
        bmVectorSub(w, o, end);
        if (!(bmVectorSquaredLen(w) < R * R))
            return 0;
        bmVectorCMulAdd(point, w, 0.5f, end);
        bmVectorSet(normal, 0.0f, end == base ? -1.0f : 1.0f, 0.0f, 1.0f);
    } else {
        bmVectorSet(w, qx, 0.0f, qz, 0.0f);
        bmVectorCMulAdd(point, w, -0.5f, o);
        bmVectorSet(normal, 1.0f, 0.0f, 0.0f, 1.0f);
    }
    const float length = bmVectorLen(w);
    if (length > 0.0f)
        bmVectorCDiv(normal, w, (flags & BCOLLREQ_UNNORMALISED) ? 1.0f : length);
    bSphereHit(records, moving, point, normal, R - length, where, flags);
    return 1;
}

int bcCollideSphereCylinder(const _TBCollisionSphere* sphere, const _TBCollisionCylinder* cylinder,
                            const float* motion, const float* motion2, const float* reference, int flags,
                            _TBCollision* records, int capacity)
{
    const auto twin = bUprightTwin<_TBCollisionAACylinder>(cylinder);
    return bCollideSphereOriented(sphere, cylinder, twin, bcCollideSphereAACylinder, motion, motion2, reference, flags,
                                  records, capacity);
}

int bcCollideSphereCone(const _TBCollisionSphere* sphere, const _TBCollisionCone* cone, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    const auto twin = bUprightTwin<_TBCollisionAACone>(cone);
    return bCollideSphereOriented(sphere, cone, twin, bcCollideSphereAACone, motion, motion2, reference, flags,
                                  records, capacity);
}

int bcCollideSphereCapsule(const _TBCollisionSphere* sphere, const _TBCollisionCapsule* capsule,
                           const float* motion, const float* motion2, const float* reference, int flags,
                           _TBCollision* records, int capacity)
{
    const _TBCollisionAACapsule twin = bCapsuleTwin(capsule);
    return bCollideSphereOriented(sphere, capsule, twin, bcCollideSphereAACapsule, motion, motion2, reference, flags,
                                  records, capacity);
}
