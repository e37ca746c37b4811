// The cells of the pair table that are not tests of their own.
//
// A mirrored test answers a pair with the test written for the reversed
// pair: the second primitive first, the motion reversed (and the second
// motion input, where the reversed test can use it), the reference point the
// caller's or the first primitive's position; its records come back with the
// normals negated and, over a motion, the contact points and positions at
// impact carried along the motion to where the first primitive is then.
//
// A cone paired with a triangle, a cylinder, a capsule or a mesh is tested as
// its bounding cylinder, and an upright cone or cylinder against an
// axis-aligned box as its unturned oriented form.
#pragma once
#include "bCollision/bCollide.h"
#include "bCollision/bCollideBox.h"
#include "bCollision/bCollideCapsule.h"
#include "bCollision/bCollideCone.h"
#include "bCollision/bCollideCylinder.h"
#include "bCollision/bCollideLine.h"
#include "bCollision/bCollideMesh.h"
#include "bCollision/bCollidePoint.h"
#include "bCollision/bCollideSphere.h"
#include "bCollision/bCollideTriangle.h"

// Runs the reversed test on (second, first) and carries its records back;
// `position` is the first primitive's, the reference point when none is given.
int bcCollideMirrored(TBCollisionFunc reversed, const void* first, const void* second, const float* position,
                      const float* motion, const float* motion2, const float* reference, int flags,
                      _TBCollision* records, int capacity);

// The mirror of a typed test; with KeepMotion2 false the second motion input
// is dropped.
template <auto Reversed, bool KeepMotion2>
int bcMirroredTest(const decltype(bCollisionDetail::bSecond(Reversed))* first,
                   const decltype(bCollisionDetail::bFirst(Reversed))* second, const float* motion,
                   const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    return bcCollideMirrored(bcUntypedTest<Reversed>, first, second, reinterpret_cast<const float*>(first), motion,
                             KeepMotion2 ? motion2 : nullptr, reference, flags, records, capacity);
}

// Upright cones and cylinders against axis-aligned boxes as their unturned
// oriented forms.
int bcCollideAAConeAABox(const _TBCollisionAACone* cone, const _TBCollisionAABox* box, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
int bcCollideAACylinderAABox(const _TBCollisionAACylinder* cylinder, const _TBCollisionAABox* box,
                             const float* motion, const float* motion2, const float* reference, int flags,
                             _TBCollision* records, int capacity);

// The box rows, the second motion input dropped.
constexpr auto bcCollideAABoxPoint = bcMirroredTest<bcCollidePointAABox, false>;
constexpr auto bcCollideAABoxLine = bcMirroredTest<bcCollideLineAABox, false>;
constexpr auto bcCollideAABoxTriangle = bcMirroredTest<bcCollideTriangleAABox, false>;
constexpr auto bcCollideAABoxAACylinder = bcMirroredTest<bcCollideAACylinderAABox, false>;
constexpr auto bcCollideAABoxCylinder = bcMirroredTest<bcCollideCylinderAABox, false>;
constexpr auto bcCollideAABoxAACone = bcMirroredTest<bcCollideAAConeAABox, false>;
constexpr auto bcCollideAABoxCone = bcMirroredTest<bcCollideConeAABox, false>;
constexpr auto bcCollideAABoxAACapsule = bcMirroredTest<bcCollideAACapsuleAABox, false>;
constexpr auto bcCollideAABoxCapsule = bcMirroredTest<bcCollideCapsuleAABox, false>;
constexpr auto bcCollideBoxAACylinder = bcMirroredTest<bcCollideAACylinderBox, false>;
constexpr auto bcCollideBoxCylinder = bcMirroredTest<bcCollideCylinderBox, false>;
constexpr auto bcCollideBoxAACone = bcMirroredTest<bcCollideAAConeBox, false>;
constexpr auto bcCollideBoxCone = bcMirroredTest<bcCollideConeBox, false>;
constexpr auto bcCollideBoxAACapsule = bcMirroredTest<bcCollideAACapsuleBox, false>;
constexpr auto bcCollideBoxCapsule = bcMirroredTest<bcCollideCapsuleBox, false>;

// The rest, the second motion input reversed with the motion.
constexpr auto bcCollideAACapsulePoint = bcMirroredTest<bcCollidePointAACapsule, true>;
constexpr auto bcCollideAACapsuleLine = bcMirroredTest<bcCollideLineAACapsule, true>;
constexpr auto bcCollideAACapsuleAACylinder = bcMirroredTest<bcCollideAACylinderAACapsule, true>;
constexpr auto bcCollideAACapsuleCylinder = bcMirroredTest<bcCollideCylinderAACapsule, true>;
constexpr auto bcCollideAAConePoint = bcMirroredTest<bcCollidePointAACone, true>;
constexpr auto bcCollideAAConeLine = bcMirroredTest<bcCollideLineAACone, true>;
constexpr auto bcCollideAACylinderPoint = bcMirroredTest<bcCollidePointAACylinder, true>;
constexpr auto bcCollideAACylinderLine = bcMirroredTest<bcCollideLineAACylinder, true>;
constexpr auto bcCollideBoxPoint = bcMirroredTest<bcCollidePointBox, true>;
constexpr auto bcCollideBoxLine = bcMirroredTest<bcCollideLineBox, true>;
constexpr auto bcCollideBoxTriangle = bcMirroredTest<bcCollideTriangleBox, true>;
constexpr auto bcCollideCapsulePoint = bcMirroredTest<bcCollidePointCapsule, true>;
constexpr auto bcCollideCapsuleLine = bcMirroredTest<bcCollideLineCapsule, true>;
constexpr auto bcCollideCapsuleAACylinder = bcMirroredTest<bcCollideAACylinderCapsule, true>;
constexpr auto bcCollideCapsuleCylinder = bcMirroredTest<bcCollideCylinderCapsule, true>;
constexpr auto bcCollideConePoint = bcMirroredTest<bcCollidePointCone, true>;
constexpr auto bcCollideConeLine = bcMirroredTest<bcCollideLineCone, true>;
constexpr auto bcCollideConeAACone = bcMirroredTest<bcCollideAAConeCone, true>;
constexpr auto bcCollideCylinderPoint = bcMirroredTest<bcCollidePointCylinder, true>;
constexpr auto bcCollideCylinderLine = bcMirroredTest<bcCollideLineCylinder, true>;
constexpr auto bcCollideCylinderAACylinder = bcMirroredTest<bcCollideAACylinderCylinder, true>;
constexpr auto bcCollideSpherePoint = bcMirroredTest<bcCollidePointSphere, true>;
constexpr auto bcCollideTrianglePoint = bcMirroredTest<bcCollidePointTriangle, true>;
constexpr auto bcCollideTriangleLine = bcMirroredTest<bcCollideLineTriangle, true>;
constexpr auto bcCollideTriangleAACylinder = bcMirroredTest<bcCollideAACylinderTriangle, true>;
constexpr auto bcCollideTriangleCylinder = bcMirroredTest<bcCollideCylinderTriangle, true>;
constexpr auto bcCollideTriangleAACapsule = bcMirroredTest<bcCollideAACapsuleTriangle, true>;
constexpr auto bcCollideTriangleCapsule = bcMirroredTest<bcCollideCapsuleTriangle, true>;

// The triangle-plane test turned round; with no reference point the
// triangle's first vertex is the one reported. Reached through triangle
// lists only.
int bcCollidePlaneTriangle(const _TBCollisionPlane* plane, const _TBCollisionTriangle* triangle, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records,
                           int capacity);

// ------------------------------------------------------- cones as cylinders
namespace bCollisionDetail {
template <typename Cylinder> struct bConeOf;
template <> struct bConeOf<_TBCollisionAACylinder> {
    using type = _TBCollisionAACone;
};
template <> struct bConeOf<_TBCollisionCylinder> {
    using type = _TBCollisionCone;
};
}   // namespace bCollisionDetail

// The cone's bounding cylinder: its record read as a cylinder's.
_TBCollisionAACylinder bcConeAsCylinder(const _TBCollisionAACone* cone);
_TBCollisionCylinder bcConeAsCylinder(const _TBCollisionCone* cone);

// A cylinder test with a cone first or second in the cylinder's place.
template <auto CylinderTest>
int bcConeFirstTest(
    const typename bCollisionDetail::bConeOf<decltype(bCollisionDetail::bFirst(CylinderTest))>::type* cone,
    const decltype(bCollisionDetail::bSecond(CylinderTest))* second, const float* motion, const float* motion2,
    const float* reference, int flags, _TBCollision* records, int capacity)
{
    const auto cylinder = bcConeAsCylinder(cone);
    return CylinderTest(&cylinder, second, motion, motion2, reference, flags, records, capacity);
}

template <auto CylinderTest>
int bcConeSecondTest(
    const decltype(bCollisionDetail::bFirst(CylinderTest))* first,
    const typename bCollisionDetail::bConeOf<decltype(bCollisionDetail::bSecond(CylinderTest))>::type* cone,
    const float* motion, const float* motion2, const float* reference, int flags, _TBCollision* records,
    int capacity)
{
    const auto cylinder = bcConeAsCylinder(cone);
    return CylinderTest(first, &cylinder, motion, motion2, reference, flags, records, capacity);
}

constexpr auto bcCollideTriangleAACone = bcConeSecondTest<bcCollideTriangleAACylinder>;
constexpr auto bcCollideAACylinderAACone = bcConeSecondTest<bcCollideAACylinderAACylinder>;
constexpr auto bcCollideCylinderAACone = bcConeSecondTest<bcCollideCylinderAACylinder>;
constexpr auto bcCollideAACapsuleAACone = bcConeSecondTest<bcCollideAACapsuleAACylinder>;
constexpr auto bcCollideCapsuleAACone = bcConeSecondTest<bcCollideCapsuleAACylinder>;
constexpr auto bcCollideMeshAACone = bcConeSecondTest<bcCollideMeshAACylinder>;
constexpr auto bcCollideAAConeTriangle = bcConeFirstTest<bcCollideAACylinderTriangle>;
constexpr auto bcCollideAAConeAACylinder = bcConeFirstTest<bcCollideAACylinderAACylinder>;
constexpr auto bcCollideAAConeCylinder = bcConeFirstTest<bcCollideAACylinderCylinder>;
constexpr auto bcCollideAAConeAACapsule = bcConeFirstTest<bcCollideAACylinderAACapsule>;
constexpr auto bcCollideAAConeCapsule = bcConeFirstTest<bcCollideAACylinderCapsule>;
constexpr auto bcCollideAAConeMesh = bcConeFirstTest<bcCollideAACylinderMesh>;
constexpr auto bcCollideTriangleCone = bcConeSecondTest<bcCollideTriangleCylinder>;
constexpr auto bcCollideAACylinderCone = bcConeSecondTest<bcCollideAACylinderCylinder>;
constexpr auto bcCollideCylinderCone = bcConeSecondTest<bcCollideCylinderCylinder>;
constexpr auto bcCollideAACapsuleCone = bcConeSecondTest<bcCollideAACapsuleCylinder>;
constexpr auto bcCollideCapsuleCone = bcConeSecondTest<bcCollideCapsuleCylinder>;
constexpr auto bcCollideMeshCone = bcConeSecondTest<bcCollideMeshCylinder>;
constexpr auto bcCollideConeTriangle = bcConeFirstTest<bcCollideCylinderTriangle>;
constexpr auto bcCollideConeAACylinder = bcConeFirstTest<bcCollideCylinderAACylinder>;
constexpr auto bcCollideConeCylinder = bcConeFirstTest<bcCollideCylinderCylinder>;
constexpr auto bcCollideConeAACapsule = bcConeFirstTest<bcCollideCylinderAACapsule>;
constexpr auto bcCollideConeCapsule = bcConeFirstTest<bcCollideCylinderCapsule>;
constexpr auto bcCollideConeMesh = bcConeFirstTest<bcCollideCylinderMesh>;
