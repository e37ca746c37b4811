// Cones against planes, spheres, boxes and cones.
#include "bCollision/bCollideCone.h"

#include <cmath>

#include "bCollision/bCollide.h"
#include "bCollision/bCollideAxes.h"
#include "bCollision/bCollideCylinder.h"
#include "bCollision/bCollidePoint.h"
#include "bCollision/bCollideSphere.h"
#include "bMaths/bMaths.h"

namespace {

// The cone's point furthest along s, relative to its base, both in its frame:
// the apex when s rises steeply enough, else the rim towards s (the base's
// centre for s straight down).
void bConeSupportLocal(float* out, float radius, float height, const float* s)
{
    const float across = s[0] * s[0] + s[2] * s[2];
    if (s[1] > 0.0f && s[1] * height > across * radius) {
        bmVectorSet(out, 0.0f, height, 0.0f, 1.0f);
    } else if (across <= 0.0f) {
        // With no sideways part there is no rim direction, and the division below would be by
        // zero. Straight down, the whole base is equally far, so its centre stands for it; a zero
        // s ends here too.
        bmVectorSet(out, 0.0f, 0.0f, 0.0f, 1.0f);
    } else {
        // Stretches the sideways part of s to the radius: s = (3, -1, 4) with radius 10 gives
        // across 25, scale 2 and the rim point (6, 0, 8). The length of s does not matter here.
        const float scale = radius / std::sqrt(across);
        bmVectorSet(out, s[0] * scale, 0.0f, s[2] * scale, 1.0f);
    }
}

void bTurnedConeSupport(const _TBCollisionFrame* frame, float radius, float height, float* out, const float* s)
{
    // A direction needs only the turn, hence the 3x3 product; the point found in the cone's frame
    // is then taken back to world terms in place.
    TBVector local;
    bmMatMultiply33Vector2(local, frame->toLocal, s);
    bConeSupportLocal(out, radius, height, local);
    bFramePointToWorld(frame, out);
}

// Below the plane (strictly), the cone's lowest value along n given: the
// point furthest against n as contact.
int bConeBelowPlane(float low, const _TBCollisionFrame* frame, float radius, float height,
                    const _TBCollisionPlane* plane, bool moving, const float* where, int flags, _TBCollision* records)
{
    // Done before the first return, so that a miss does not leave the mark of an earlier call
    // behind.
    bClearInside(records);
    // A cone that just rests on the plane, low equal to the distance, is no contact. Written as a
    // negation, the test also turns away a low that is not a number.
    if (!(low < plane->distance))
        return 0;
    if (bStopsInside(records, moving, flags))
        return 1;
    // The plane's normal points to the cone's side, so the deepest point is the one furthest along
    // the opposite direction.
    const TBVector down = {-plane->normal[0], -plane->normal[1], -plane->normal[2], 0.0f};
    TBVector point;
    bTurnedConeSupport(frame, radius, height, point, down);
    // The depth is how far the lowest value lies under the plane: distance 5 and low 3.5 give 1.5.
    bRestRecord(records, point, plane->normal, where, plane->distance - low, flags);
    return 1;
}

}   // namespace

// Builds the frame anew on each call; the tests below that already hold a frame use
// bTurnedConeSupport directly.
void bFurthestConePointAlongVector(float* point, const float* direction, const _TBCollisionCone* cone)
{
    _TBCollisionFrame frame;
    bFrameSetRelative(&frame, cone->base, cone->orientation);
    bTurnedConeSupport(&frame, cone->radius, cone->height, point, direction);
}

int bcCollideAAConePlane(const _TBCollisionAACone* cone, const _TBCollisionPlane* plane, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records, int)
{
    _TBCollisionFrame frame;
    // An upright cone needs no turn, but bConeBelowPlane finds its contact through a frame, so it
    // gets one with the identity orientation.
    bFrameSetRelative(&frame, cone->base, bIdentityQuaternion);
    // The base's projection on the normal is where the interval starts from. With the normal
    // straight up, base height 2 and cone height 3, the cone covers 2 to 5; a plane at 2.5 is then
    // met with depth 0.5, at the centre of the base.
    const float low = bConeInterval(bmVectorDot(plane->normal, cone->base), plane->normal, cone->radius,
                                    cone->height).lo;
    return bConeBelowPlane(low, &frame, cone->radius, cone->height, plane, motion || motion2,
                           reference ? reference : cone->base, flags, records);
}

int bcCollideConePlane(const _TBCollisionCone* cone, const _TBCollisionPlane* plane, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int)
{
    _TBCollisionFrame frame;
    bFrameSetRelative(&frame, cone->base, cone->orientation);
    // No base is passed, since the frame already holds it together with the orientation.
    const float low = bTurnedConeInterval(&frame, cone->radius, cone->height, plane->normal).lo;
    return bConeBelowPlane(low, &frame, cone->radius, cone->height, plane, motion || motion2,
                           reference ? reference : cone->base, flags, records);
}

int bcCollideAAConeSphere(const _TBCollisionAACone* cone, const _TBCollisionSphere* sphere, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    // Both the sphere test and the point test go in, and the mirror picks between them by the
    // sphere's size. The reference is passed on as it came, even null, with the cone's base beside
    // it as the default; the motions also go on whole instead of as one flag.
    return bCollideSphereMirror(bcUntypedTest<bcCollideSphereAACone>, bcUntypedTest<bcCollidePointAACone>, cone,
                                sphere, cone->base, motion, motion2, reference, flags, records, capacity);
}

int bcCollideConeSphere(const _TBCollisionCone* cone, const _TBCollisionSphere* sphere, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    return bCollideSphereMirror(bcUntypedTest<bcCollideSphereCone>, bcUntypedTest<bcCollidePointCone>, cone, sphere,
                                cone->base, motion, motion2, reference, flags, records, capacity);
}

int bcCollideConeAABox(const _TBCollisionCone* cone, const _TBCollisionAABox* box, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int)
{
    const float* b = cone->base;
    const float r = cone->radius, H = cone->height;
    bClearInside(records);
    _TBCollisionFrame frame;
    bFrameSetRelative(&frame, b, cone->orientation);
    // The cone's axis in world terms, from the centre of the base towards the apex.
    const float* u = frame.toWorld[1];
    const float along = bmVectorDot(b, u);
    _TBAxisBest best;
    // The base disc lies square to u and so projects to a single value, which is why the radius
    // plays no part: the cone covers exactly its height from along upwards.
    if (!bAxisTest(&best, u, {along, along + H}, bAABoxInterval(box, u), 0))
        return 0;
    for (int i = 0; i < 3; ++i) {
        TBVector k = {0.0f, 0.0f, 0.0f, 0.0f};
        k[i] = 1.0f;
        // On a world axis the box's interval is simply its own limits. The cone's has to be worked
        // out from its turned apex and rim.
        if (!bAxisTest(&best, k, bTurnedConeInterval(&frame, r, H, k), {box->min[i], box->max[i]}, 0))
            return 0;
    }
    if (!bAxisFound(best))
        return 0;
    if (bStopsInside(records, motion || motion2, flags))
        return 1;
    // The normal points from the box to the cone, so the cone's deepest point is its furthest one
    // the other way.
    const TBVector against = {-best.normal[0], -best.normal[1], -best.normal[2], 0.0f};
    TBVector point;
    bTurnedConeSupport(&frame, r, H, point, against);
    bRestRecord(records, point, best.normal, reference ? reference : b, best.depth, flags);
    return 1;
}

int bcCollideAAConeBox(const _TBCollisionAACone* cone, const _TBCollisionBox* box, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    // The box test takes a cone with an orientation, because an upright cone is generally tilted
    // once seen from the box's frame.
    const auto oriented = bOrientedUpright<_TBCollisionCone>(cone);
    return bInBoxFrame(oriented, box, false, bcCollideConeAABox, motion || motion2, reference ? reference : cone->base,
                       flags, records, capacity);
}

int bcCollideConeBox(const _TBCollisionCone* cone, const _TBCollisionBox* box, const float* motion,
                     const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    return bInBoxFrame(*cone, box, true, bcCollideConeAABox, motion || motion2, reference ? reference : cone->base,
                       flags, records, capacity);
}

int bcCollideAAConeAACone(const _TBCollisionAACone* cone, const _TBCollisionAACone* other, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity)
{
    // The taper is dropped here, so a hit means that the cylinders overlap. Take two cones of
    // radius 1 and height 2, with bases at heights 0 and 1.5 and axes 1.8 apart: they give a
    // record, since 1.8 is less than 1 + 1, although the lower cone is just 0.25 wide at height
    // 1.5.
    const auto a = bUprightTwin<_TBCollisionAACylinder>(cone), b = bUprightTwin<_TBCollisionAACylinder>(other);
    return bcCollideAACylinderAACylinder(&a, &b, motion, motion2, reference ? reference : cone->base, flags, records,
                                         capacity);
}

int bcCollideAAConeCone(const _TBCollisionAACone* cone, const _TBCollisionCone* other, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int)
{
    _TBCollisionFrame frame;
    bFrameSetRelative(&frame, other->base, other->orientation);
    const float* u = frame.toWorld[1];
    _TBCollisionLine axis;
    bmVectorCopy(axis.start, other->base);
    bmVectorCMulAdd(axis.end, u, other->height, other->base);
    // The end is a point, so its fourth component is set to 1 whatever the multiply-add left
    // there.
    axis.end[3] = 1.0f;
    const auto first = [&](const float* k) {
        return bConeInterval(bmVectorDot(cone->base, k), k, cone->radius, cone->height);
    };
    const auto second = [&](const float* k) { return bTurnedConeInterval(&frame, other->radius, other->height, k); };
    // Along its own axis the other cone covers its height from its base's projection, so this
    // interval is handed over ready made instead of being worked out through second.
    const float at = bmVectorDot(other->base, u);
    return bUprightAgainstAxial(cone->base, cone->height, first, &axis, u, second, {at, at + other->height},
                                motion || motion2, reference ? reference : cone->base, flags, records);
}

int bcCollideConeCone(const _TBCollisionCone* cone, const _TBCollisionCone* other, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    // The other cone supplies the upright frame and this one is moved into it, so the pair reaches
    // the test in reverse order. The flag true goes with that order, as the normal still has to
    // point towards this cone.
    return bInUprightFrame(other, *cone, bcCollideAAConeCone, true, motion || motion2,
                           reference ? reference : cone->base, flags, records, capacity);
}
