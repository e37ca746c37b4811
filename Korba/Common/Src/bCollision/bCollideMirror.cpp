// Mirrored tests, the upright cone and cylinder against boxes, and cones read
// as their bounding cylinders.
#include "bCollision/bCollideMirror.h"

#include "bCollision/bCollisionInternal.h"
#include "bMaths/bMaths.h"

// Answers pairs by handing them to a test written for another order or shape. Mirrored pairs pass
// through one call that swaps the primitives, while upright shapes and cones are first copied into
// a local of the form the target test takes. That copy lives only for the call, so no state is
// shared.
int bcCollideMirrored(TBCollisionFunc reversed, const void* first, const void* second, const float* position,
                      const float* motion, const float* motion2, const float* reference, int flags,
                      _TBCollision* records, int capacity)
{
    // The fallback position is settled here, since the reversed test would otherwise default to
    // the position of its own first primitive, which is the caller's second.
    return bCollideReversed(reversed, second, first, motion, motion2, reference ? reference : position, flags, records,
                            capacity);
}

int bcCollidePlaneTriangle(const _TBCollisionPlane* plane, const _TBCollisionTriangle* triangle, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records,
                           int capacity)
{
    return bcCollideMirrored(bcUntypedTest<bcCollideTrianglePlane>, plane, triangle, triangle->vertex[0], motion,
                             motion2, reference, flags, records, capacity);
}

int bcCollideAAConeAABox(const _TBCollisionAACone* cone, const _TBCollisionAABox* box, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    // The cone's own base is passed as reference, so the position reported belongs to the caller's
    // primitive and not to the temporary.
    const auto oriented = bOrientedUpright<_TBCollisionCone>(cone);
    return bcCollideConeAABox(&oriented, box, motion, motion2, reference ? reference : cone->base, flags, records,
                              capacity);
}

int bcCollideAACylinderAABox(const _TBCollisionAACylinder* cylinder, const _TBCollisionAABox* box,
                             const float* motion, const float* motion2, const float* reference, int flags,
                             _TBCollision* records, int capacity)
{
    const auto oriented = bOrientedUpright<_TBCollisionCylinder>(cylinder);
    return bcCollideCylinderAABox(&oriented, box, motion, motion2, reference ? reference : cylinder->base, flags,
                                  records, capacity);
}

_TBCollisionAACylinder bcConeAsCylinder(const _TBCollisionAACone* cone)
{
    return bUprightTwin<_TBCollisionAACylinder>(cone);
}

_TBCollisionCylinder bcConeAsCylinder(const _TBCollisionCone* cone)
{
    // Radius and height carry over unchanged, so the cylinder also fills the space around the
    // cone's tip and a hit there counts.
    _TBCollisionCylinder cylinder;
    bmVectorCopy(cylinder.base, cone->base);
    bmQuatCopy(cylinder.orientation, cone->orientation);
    cylinder.radius = cone->radius;
    cylinder.height = cone->height;
    return cylinder;
}
