// Cylinders against planes, spheres, cylinders and capsules.
#include "bCollision/bCollideCylinder.h"

#include <cmath>

#include "bCollision/bCollide.h"
#include "bCollision/bCollideAxes.h"
#include "bCollision/bCollideGeometry.h"
#include "bCollision/bCollidePoint.h"
#include "bCollision/bCollideSphere.h"
#include "bMaths/bMaths.h"

namespace {

// Finds whether a cylinder touches a plane, a sphere, a capsule or another cylinder, and describes
// the touch by one normal, depth and contact point. Upright pairs are worked out directly from
// heights and horizontal distances, while an upright cylinder against a tilted shape goes through
// one shared helper that supplies projections to a common axis search. Forms with an oriented
// cylinder first move the pair into a frame where one cylinder stands upright, and spheres go to
// the sphere tests with the roles exchanged. The default reference is settled before a change of
// frame, while the base is still in world terms.
constexpr TBVector kUp = {0.0f, 1.0f, 0.0f, 0.0f};

// Starts from the base's projection on k and adds what height and radius contribute: for k
// straight up, base height 1 and cylinder height 2, it gives 1 to 3.
_TBInterval bUprightInterval(const _TBCollisionAACylinder* cylinder, const float* k)
{
    return bCylinderInterval(bmVectorDot(cylinder->base, k), k, cylinder->radius, cylinder->height);
}

// The capsule or oriented cylinder an upright cylinder meets along its axes.
int bUprightAgainst(const _TBCollisionAACylinder* cylinder, const float* base, const float* orientation,
                    float radius, float length, bool capsule, bool moving, const float* where, int flags,
                    _TBCollision* records)
{
    _TBCollisionFrame frame;
    bFrameSetRelative(&frame, base, orientation);
    // The tilted shape's own axis in world terms; the core line, the projections and the last
    // interval below are all built on it.
    const float* u = frame.toWorld[1];
    _TBCollisionLine core;
    bmVectorCopy(core.start, base);
    bmVectorCMulAdd(core.end, u, length, base);
    core.end[3] = 1.0f;
    const auto first = [&](const float* k) { return bUprightInterval(cylinder, k); };
    // One search serves both shapes because just this projection differs: a capsule is its core
    // widened by the radius, a cylinder has flat ends that turn with the frame.
    const auto second = [&](const float* k) {
        return capsule ? bCapsuleInterval(base, u, length, radius, k)
                       : bTurnedCylinderInterval(&frame, radius, length, k);
    };
    const float at = bmVectorDot(base, u);
    // Along its own axis a capsule reaches a radius past both core ends, a cylinder stops at its
    // flat ends: at 2 with length 3 and radius 0.5, the capsule covers 1.5 to 5.5 and the cylinder
    // 2 to 5.
    return bUprightAgainstAxial(cylinder->base, cylinder->height, first, &core, u, second,
                                bSpan(at, at + length, capsule ? radius : 0.0f), moving, where, flags, records);
}

}   // namespace

int bcCollideAACylinderPlane(const _TBCollisionAACylinder* cylinder, const _TBCollisionPlane* plane,
                             const float* motion, const float* motion2, const float* reference, int flags,
                             _TBCollision* records, int)
{
    const float* n = plane->normal;
    const float* b = cylinder->base;
    bClearInside(records);
    const float low = bUprightInterval(cylinder, n).lo;
    // Strictly below: a cylinder resting exactly on the plane gives no contact.
    if (!(low < plane->distance))
        return 0;
    if (bStopsInside(records, motion || motion2, flags))
        return 1;
    TBVector point;
    bCylinderSupportLocal(point, cylinder->radius, cylinder->height, n);
    // The support point comes relative to the base, so the base is added to place it in the world.
    bmVectorAdd(point, b);
    bRestRecord(records, point, n, reference ? reference : b, plane->distance - low, flags);
    return 1;
}

int bcCollideCylinderPlane(const _TBCollisionCylinder* cylinder, const _TBCollisionPlane* plane, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records,
                           int capacity)
{
    bClearInside(records);
    _TBCollisionFrame frame;
    bFrameSet(&frame, cylinder->base, cylinder->orientation);
    // In the cylinder's own frame it stands upright, so the plane is turned instead and the
    // upright test can be used.
    const auto twin = bUprightTwin<_TBCollisionAACylinder>(cylinder);
    _TBCollisionPlane turned;
    bFramePlaneToLocal(&frame, plane, &turned);
    // Motion and reference are held back: the inner test judges the pair at rest, and bFrameResult
    // then applies the moving flag and the world reference once, while bringing the record back.
    const int count = bcCollideAACylinderPlane(&twin, &turned, nullptr, nullptr, nullptr, flags, records, capacity);
    return bFrameResult(&frame, count, motion || motion2, reference ? reference : cylinder->base, flags, records);
}

int bcCollideAACylinderSphere(const _TBCollisionAACylinder* cylinder, const _TBCollisionSphere* sphere,
                              const float* motion, const float* motion2, const float* reference, int flags,
                              _TBCollision* records, int capacity)
{
    // The sphere's test expects the sphere first, so the mirror exchanges the roles. The reference
    // may still be null here, and the cylinder's base goes along as its default.
    return bCollideSphereMirror(bcUntypedTest<bcCollideSphereAACylinder>, bcUntypedTest<bcCollidePointAACylinder>,
                                cylinder, sphere, cylinder->base, motion, motion2, reference, flags, records,
                                capacity);
}

int bcCollideCylinderSphere(const _TBCollisionCylinder* cylinder, const _TBCollisionSphere* sphere,
                            const float* motion, const float* motion2, const float* reference, int flags,
                            _TBCollision* records, int capacity)
{
    return bCollideSphereMirror(bcUntypedTest<bcCollideSphereCylinder>, bcUntypedTest<bcCollidePointCylinder>,
                                cylinder, sphere, cylinder->base, motion, motion2, reference, flags, records,
                                capacity);
}

int bcCollideAACylinderAACylinder(const _TBCollisionAACylinder* cylinder, const _TBCollisionAACylinder* other,
                                  const float* motion, const float* motion2, const float* reference, int flags,
                                  _TBCollision* records, int)
{
    const float* b1 = cylinder->base;
    const float* b2 = other->base;
    const float r1 = cylinder->radius, r2 = other->radius;
    bClearInside(records);
    _TBAxisBest best;
    if (!bAxisTest(&best, kUp, {b1[1], b1[1] + cylinder->height}, {b2[1], b2[1] + other->height}, 0))
        return 0;
    const float dx = b1[0] - b2[0], dz = b1[2] - b2[2];
    // Compares squares and so needs no root. A distance equal to the sum of the radii is not
    // turned away here: radii 1 and 2 at distance 3 compare 9 with 9 and go on.
    if (dx * dx + dz * dz > (r1 + r2) * (r1 + r2))
        return 0;
    if (dx == 0.0f && dz == 0.0f) {
        // Coaxial: across any horizontal line, x.
        const TBVector k = {1.0f, 0.0f, 0.0f, 0.0f};
        // The common centre is left out of both intervals, as only their relation counts. Both
        // contain 0, so they cannot separate and the answer is not needed; the call is there to
        // offer this axis as the best.
        bAxisTest(&best, k, {-r1, r1}, {-r2, r2}, 0);
    } else {
        // The line between the two axes, from the other cylinder towards this one. It is not zero
        // here, so it can be normalised.
        TBVector k = {dx, 0.0f, dz, 0.0f};
        bmVectorNorm(k, k);
        const float a = bmVectorDot(b1, k), b = bmVectorDot(b2, k);
        // The distance check above has already ruled out a gap, so this call just supplies the
        // depth. With centres at 3 and 0 and radii 1 and 2.5, the intervals 2 to 4 and -2.5 to 2.5
        // overlap by 0.5.
        bAxisTest(&best, k, {a - r1, a + r1}, {b - r2, b + r2}, 0);
    }
    if (!bAxisFound(best))
        return 0;
    if (bStopsInside(records, motion || motion2, flags))
        return 1;
    TBVector point;
    // The contact is half-way between the two base centres, whichever axis won; heights and radii
    // do not enter into it. Bases (0, 0, 0) and (2, 1, 0) give (1, 0.5, 0).
    bmVectorCombine(point, b1, 0.5f, b2, 0.5f);
    bRestRecord(records, point, best.normal, reference ? reference : b1, best.depth, flags);
    return 1;
}

int bcCollideAACylinderCylinder(const _TBCollisionAACylinder* cylinder, const _TBCollisionCylinder* other,
                                const float* motion, const float* motion2, const float* reference, int flags,
                                _TBCollision* records, int)
{
    return bUprightAgainst(cylinder, other->base, other->orientation, other->radius, other->height, false,
                           motion || motion2, reference ? reference : cylinder->base, flags, records);
}

int bcCollideAACylinderCapsule(const _TBCollisionAACylinder* cylinder, const _TBCollisionCapsule* capsule,
                               const float* motion, const float* motion2, const float* reference, int flags,
                               _TBCollision* records, int)
{
    // The capsule's length is that of its core, without the round ends; the flag true makes the
    // helper add them.
    return bUprightAgainst(cylinder, capsule->base, capsule->orientation, capsule->radius, capsule->length, true,
                           motion || motion2, reference ? reference : cylinder->base, flags, records);
}

int bcCollideAACylinderAACapsule(const _TBCollisionAACylinder* cylinder, const _TBCollisionAACapsule* capsule,
                                 const float* motion, const float* motion2, const float* reference, int flags,
                                 _TBCollision* records, int)
{
    const float* b1 = cylinder->base;
    const float* b2 = capsule->base;
    const float r1 = cylinder->radius, r2 = capsule->radius, H = cylinder->height, L = capsule->length;
    bClearInside(records);
    _TBAxisBest best;
    // The capsule's round ends reach a radius beyond its core, both down and up.
    if (!bAxisTest(&best, kUp, {b1[1], b1[1] + H}, {b2[1] - r2, b2[1] + L + r2}, 0))
        return 0;
    // Points from the cylinder to the capsule. The side contact below relies on this direction, as
    // it steps from the cylinder's axis along k.
    TBVector k = {b2[0] - b1[0], 0.0f, b2[2] - b1[2], 0.0f};
    bool across;
    if (bmVectorNorm(k, k) > 0.0f) {
        const float a = bmVectorDot(b1, k), b = bmVectorDot(b2, k);
        across = bAxisTest(&best, k, {a - r1, a + r1}, {b - r2, b + r2}, 0);
    } else {
        // The axes coincide, so no direction can be taken from them. Any horizontal one gives the
        // same intervals, and k must still be a unit vector for the side contact.
        bmVectorSet(k, 1.0f, 0.0f, 0.0f, 0.0f);
        across = bAxisTest(&best, k, {-r1, r1}, {-r2, r2}, 0);
    }
    if (!across)
        return 0;
    // Past an end of the cylinder: along the line from that end's centre to
    // the capsule's nearer core end, the contact half-way.
    const TBVector bottom = {b1[0], b1[1], b1[2], 1.0f}, top = {b1[0], b1[1] + H, b1[2], 1.0f};
    const TBVector coreBottom = {b2[0], b2[1], b2[2], 1.0f}, coreTop = {b2[0], b2[1] + L, b2[2], 1.0f};
    const float* from = nullptr;
    const float* to = nullptr;
    // Compares with the core and not with the round ends. The vertical test has passed, so if the
    // core lies wholly beyond an end, just its rounding reaches the cylinder's height. If the
    // heights of cylinder and core meet, from stays null and the contact is on the side.
    if (b1[1] > b2[1] + L) {
        from = bottom;
        to = coreTop;
    } else if (b2[1] > b1[1] + H) {
        from = top;
        to = coreBottom;
    }
    TBVector point;
    if (from) {
        TBVector end;
        bmVectorSub(end, to, from);
        // The comparisons above were strict, so the two points differ in height and the line
        // between them has a length to divide by.
        bmVectorNorm(end, end);
        // Can separate a pair near the rim that passed both earlier axes. With the top centre at
        // the origin, cylinder radius 1, core end at (1.8, 0.9, 0) and capsule radius 1, heights
        // and widths overlap, but along this line the cylinder ends near 0.89 and the capsule
        // begins near 1.01.
        if (!bAxisTest(&best, end, bUprightInterval(cylinder, end), bCapsuleInterval(b2, kUp, L, r2, end), 0))
            return 0;
        bmVectorCombine(point, from, 0.5f, to, 0.5f);
    } else {
        // On the cylinder's side, facing the capsule.
        bmVectorCMulAdd(point, k, r1, b1);
        // Half-way up the stretch of height that cylinder and core share: a cylinder from 0 to 4
        // and a core from 3 to 6 share 3 to 4, so the contact is at 3.5.
        point[1] = (std::fmax(b1[1], b2[1]) + std::fmin(b1[1] + H, b2[1] + L)) * 0.5f;
    }
    if (!bAxisFound(best))
        return 0;
    if (bStopsInside(records, motion || motion2, flags))
        return 1;
    bRestRecord(records, point, best.normal, reference ? reference : b1, best.depth, flags);
    return 1;
}

int bcCollideCylinderCylinder(const _TBCollisionCylinder* cylinder, const _TBCollisionCylinder* other,
                              const float* motion, const float* motion2, const float* reference, int flags,
                              _TBCollision* records, int capacity)
{
    // The second cylinder is the upright one here, so the pair goes to the test in reverse order;
    // true goes with that, to keep the normal pointing towards the first cylinder.
    return bInUprightFrame(other, *cylinder, bcCollideAACylinderCylinder, true, motion || motion2,
                           reference ? reference : cylinder->base, flags, records, capacity);
}

int bcCollideCylinderAACapsule(const _TBCollisionCylinder* cylinder, const _TBCollisionAACapsule* capsule,
                               const float* motion, const float* motion2, const float* reference, int flags,
                               _TBCollision* records, int capacity)
{
    // The cylinder supplies the frame and stays first, hence false. The upright capsule is
    // generally tilted in that frame, so it is given an orientation before the move.
    return bInUprightFrame(cylinder, bOrientedCapsule(capsule), bcCollideAACylinderCapsule, false, motion || motion2,
                           reference ? reference : cylinder->base, flags, records, capacity);
}

int bcCollideCylinderCapsule(const _TBCollisionCylinder* cylinder, const _TBCollisionCapsule* capsule,
                             const float* motion, const float* motion2, const float* reference, int flags,
                             _TBCollision* records, int capacity)
{
    // The capsule already has an orientation, so it is moved into the cylinder's frame as it is.
    return bInUprightFrame(cylinder, *capsule, bcCollideAACylinderCapsule, false, motion || motion2,
                           reference ? reference : cylinder->base, flags, records, capacity);
}
