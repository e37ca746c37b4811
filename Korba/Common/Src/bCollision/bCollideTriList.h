// Triangle lists (and bounded planes, which are triangle lists) against
// every kind that has a triangle test: the test runs on each triangle of the
// list whose box the other primitive's swept bounds meet, once the list's
// bounding cube has been met; each record names its triangle by index. With
// the list first the other primitive moves by the reversed motion relative to
// it, and the triangle-first tests answer.
#pragma once
#include "bCollision/bCollisionTypes.h"

// The primitive (of the given kind) against each triangle of the list, in
// order, the list's flags in the material byte; up to the capacity. A kind
// without a triangle test, or without bounds when the list needs them, gives
// 0 and the gated message.
int bcCollidePrimTriList(unsigned int kind, const void* primitive, const _TBCollisionTriangleList* list,
                         const float* motion, const float* motion2, const float* reference, int flags,
                         _TBCollision* records, int capacity);
// Each triangle of the list against the primitive (of the given kind).
int bcCollideTriListPrim(unsigned int kind, const _TBCollisionTriangleList* list, const void* primitive,
                         const float* motion, const float* motion2, const float* reference, int flags,
                         _TBCollision* records, int capacity);

// The dispatch of one kind as a pair test, the primitive first.
template <EBBodyType Kind, typename Primitive>
int bcPrimTriListTest(const Primitive* primitive, const _TBCollisionTriangleList* list, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    return bcCollidePrimTriList(Kind, primitive, list, motion, motion2, reference, flags, records, capacity);
}

// The same with the list first.
template <EBBodyType Kind, typename Primitive>
int bcTriListPrimTest(const _TBCollisionTriangleList* list, const Primitive* primitive, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity)
{
    return bcCollideTriListPrim(Kind, list, primitive, motion, motion2, reference, flags, records, capacity);
}

// The pair table's triangle-list cells, each handing on its kind.
constexpr auto bcCollidePointTriList = bcPrimTriListTest<BBODYTYPE_POINT, _TBCollisionPoint>;
constexpr auto bcCollideLineTriList = bcPrimTriListTest<BBODYTYPE_LINE, _TBCollisionLine>;
constexpr auto bcCollideTriangleTriList = bcPrimTriListTest<BBODYTYPE_TRIANGLE, _TBCollisionTriangle>;
constexpr auto bcCollideAACylinderTriList = bcPrimTriListTest<BBODYTYPE_AACYLINDER, _TBCollisionAACylinder>;
constexpr auto bcCollideCylinderTriList = bcPrimTriListTest<BBODYTYPE_CYLINDER, _TBCollisionCylinder>;
constexpr auto bcCollideAAConeTriList = bcPrimTriListTest<BBODYTYPE_AACONE, _TBCollisionAACone>;
constexpr auto bcCollideConeTriList = bcPrimTriListTest<BBODYTYPE_CONE, _TBCollisionCone>;
constexpr auto bcCollideAABoxTriList = bcPrimTriListTest<BBODYTYPE_AABOX, _TBCollisionAABox>;
constexpr auto bcCollideBoxTriList = bcPrimTriListTest<BBODYTYPE_BOX, _TBCollisionBox>;
constexpr auto bcCollideSphereTriList = bcPrimTriListTest<BBODYTYPE_SPHERE, _TBCollisionSphere>;
constexpr auto bcCollideAACapsuleTriList = bcPrimTriListTest<BBODYTYPE_AACAPSULE, _TBCollisionAACapsule>;
constexpr auto bcCollideCapsuleTriList = bcPrimTriListTest<BBODYTYPE_CAPSULE, _TBCollisionCapsule>;
constexpr auto bcCollideMeshTriList = bcPrimTriListTest<BBODYTYPE_MESH, _TBCollisionMesh>;

constexpr auto bcCollideTriListPoint = bcTriListPrimTest<BBODYTYPE_POINT, _TBCollisionPoint>;
constexpr auto bcCollideTriListLine = bcTriListPrimTest<BBODYTYPE_LINE, _TBCollisionLine>;
constexpr auto bcCollideTriListTriangle = bcTriListPrimTest<BBODYTYPE_TRIANGLE, _TBCollisionTriangle>;
constexpr auto bcCollideTriListPlane = bcTriListPrimTest<BBODYTYPE_PLANE, _TBCollisionPlane>;
constexpr auto bcCollideTriListAACylinder = bcTriListPrimTest<BBODYTYPE_AACYLINDER, _TBCollisionAACylinder>;
constexpr auto bcCollideTriListCylinder = bcTriListPrimTest<BBODYTYPE_CYLINDER, _TBCollisionCylinder>;
constexpr auto bcCollideTriListAACone = bcTriListPrimTest<BBODYTYPE_AACONE, _TBCollisionAACone>;
constexpr auto bcCollideTriListCone = bcTriListPrimTest<BBODYTYPE_CONE, _TBCollisionCone>;
constexpr auto bcCollideTriListAABox = bcTriListPrimTest<BBODYTYPE_AABOX, _TBCollisionAABox>;
constexpr auto bcCollideTriListBox = bcTriListPrimTest<BBODYTYPE_BOX, _TBCollisionBox>;
constexpr auto bcCollideTriListSphere = bcTriListPrimTest<BBODYTYPE_SPHERE, _TBCollisionSphere>;
constexpr auto bcCollideTriListAACapsule = bcTriListPrimTest<BBODYTYPE_AACAPSULE, _TBCollisionAACapsule>;
constexpr auto bcCollideTriListCapsule = bcTriListPrimTest<BBODYTYPE_CAPSULE, _TBCollisionCapsule>;
constexpr auto bcCollideTriListMesh = bcTriListPrimTest<BBODYTYPE_MESH, _TBCollisionMesh>;
constexpr auto bcCollideTriListTriList = bcTriListPrimTest<BBODYTYPE_TRIANGLELIST, _TBCollisionTriangleList>;
