// The front door of the narrow phase: one pair table indexed by the unique
// kinds of two primitives picks the pair test, the dispatcher tells it whether
// the second primitive is solid and tidies what it returns. Around it: the
// never- and always-collide answers, depth ordering of records, the per-kind
// triangle tests and the static and swept bounding boxes of every kind.
#pragma once
#include <array>

#include "bCollision/bCollisionTypes.h"

// Swept bounds: the primitive's box grown by the motion (the other two vectors
// are not read). Static bounds: the tight box of the primitive at rest.
using TBCollisionBoundsFunc = void (*)(const void* primitive, _TBCollisionAABox* box, const float* motion,
                                       const float* motion2, const float* reference);
using TBCollisionStaticBoundsFunc = void (*)(const void* primitive, _TBCollisionAABox* box);

// Tables by unique kind; entries past kind 19 and unimplemented cells are null.
// The pair table (index row x 32 + column) is a plain global: a program may
// put a test of its own in a cell.
constexpr int BCOLLPAIR_TABLESIZE = BCOLLUNIQUE_COUNT * BCOLLTABLE_WIDTH;
extern std::array<TBCollisionFunc, BCOLLPAIR_TABLESIZE> bColFuncList;
extern const std::array<TBCollisionFunc, BCOLLTABLE_WIDTH> bColPrimTriFuncList;   // primitive, then a triangle
extern const std::array<TBCollisionFunc, BCOLLTABLE_WIDTH> bColTriPrimFuncList;   // a triangle, then the primitive
extern const std::array<TBCollisionBoundsFunc, BCOLLTABLE_WIDTH> bColPrimBoundsList;
extern const std::array<TBCollisionStaticBoundsFunc, BCOLLTABLE_WIDTH> bColPrimStaticBoundsList;

// Tests two primitives of any kinds through the pair table; returns the number
// of records written. Times are clamped to [0, 1] when asked for (without flag
// 0x800), and the mesh fields of a side that is no mesh are zeroed. Kinds
// outside 0 to 28, no records or no room give 0; a pair without a test gives 0
// and the gated message "bcCollide: Unimplemented collision case".
int bcCollide(EBBodyType firstKind, const void* first, EBBodyType secondKind, const void* second, const float* motion,
              const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// The dispatch behind bcCollide. With keepListTriangles a triangle-list or
// bounded-plane side keeps the index of the triangle it hit, which the
// simulation's contacts read; bcCollide zeroes every side but a mesh's.
int bCollideDispatch(EBBodyType firstKind, const void* first, EBBodyType secondKind, const void* second,
                     const float* motion, const float* motion2, const float* reference, int flags,
                     _TBCollision* records, int capacity, int keepListTriangles);
// Never collides: returns 0 and writes nothing.
int bcCollideFalse(const void* first, const void* second, const float* motion, const float* motion2,
                   const float* reference, int flags, _TBCollision* records, int capacity);
// Always collides: one record at the origin with the default normal, time and
// depth 0; returns 1.
int bcCollideTrue(const void* first, const void* second, const float* motion, const float* motion2,
                  const float* reference, int flags, _TBCollision* records, int capacity);
// Sorts the first count records by depth: increasing for order 0, decreasing
// for any other; the earliest of equal depths comes first.
void bcOrderCollisions(_TBCollision* records, int count, int order);
// Sets the list's centre (the mean of its vertices) and bounding radius.
void bcTriangleListSetBounds(_TBCollisionTriangleList* list);

// ------------------------------------------------------------------- bounds
void bcPointGetBounds(const _TBCollisionPoint* point, _TBCollisionAABox* box, const float* motion, const float* motion2,
                      const float* reference);
void bcLineGetBounds(const _TBCollisionLine* line, _TBCollisionAABox* box, const float* motion, const float* motion2,
                     const float* reference);
void bcTriangleGetBounds(const _TBCollisionTriangle* triangle, _TBCollisionAABox* box, const float* motion,
                         const float* motion2, const float* reference);
// Everything, but no higher than d for a horizontal plane; never swept.
void bcPlaneGetBounds(const _TBCollisionPlane* plane, _TBCollisionAABox* box, const float* motion, const float* motion2,
                      const float* reference);
void bcTriListGetBounds(const _TBCollisionTriangleList* list, _TBCollisionAABox* box, const float* motion,
                        const float* motion2, const float* reference);
void bcAACylinderGetBounds(const _TBCollisionAACylinder* cylinder, _TBCollisionAABox* box, const float* motion,
                           const float* motion2, const float* reference);
void bcCylinderGetBounds(const _TBCollisionCylinder* cylinder, _TBCollisionAABox* box, const float* motion,
                         const float* motion2, const float* reference);
void bcAABoxGetBounds(const _TBCollisionAABox* aaBox, _TBCollisionAABox* box, const float* motion, const float* motion2,
                      const float* reference);
void bcBoxGetBounds(const _TBCollisionBox* obb, _TBCollisionAABox* box, const float* motion, const float* motion2,
                    const float* reference);
void bcSphereGetBounds(const _TBCollisionSphere* sphere, _TBCollisionAABox* box, const float* motion,
                       const float* motion2, const float* reference);
void bcAACapsuleGetBounds(const _TBCollisionAACapsule* capsule, _TBCollisionAABox* box, const float* motion,
                          const float* motion2, const float* reference);
void bcCapsuleGetBounds(const _TBCollisionCapsule* capsule, _TBCollisionAABox* box, const float* motion,
                        const float* motion2, const float* reference);
void bcAAConeGetBounds(const _TBCollisionAACone* cone, _TBCollisionAABox* box, const float* motion,
                       const float* motion2, const float* reference);
void bcConeGetBounds(const _TBCollisionCone* cone, _TBCollisionAABox* box, const float* motion, const float* motion2,
                     const float* reference);

void bcPointGetStaticBounds(const _TBCollisionPoint* point, _TBCollisionAABox* box);
void bcLineGetStaticBounds(const _TBCollisionLine* line, _TBCollisionAABox* box);
void bcTriangleGetStaticBounds(const _TBCollisionTriangle* triangle, _TBCollisionAABox* box);
void bcAACylinderGetStaticBounds(const _TBCollisionAACylinder* cylinder, _TBCollisionAABox* box);
void bcCylinderGetStaticBounds(const _TBCollisionCylinder* cylinder, _TBCollisionAABox* box);
void bcAABoxGetStaticBounds(const _TBCollisionAABox* aaBox, _TBCollisionAABox* box);
void bcBoxGetStaticBounds(const _TBCollisionBox* obb, _TBCollisionAABox* box);
void bcSphereGetStaticBounds(const _TBCollisionSphere* sphere, _TBCollisionAABox* box);
void bcAACapsuleGetStaticBounds(const _TBCollisionAACapsule* capsule, _TBCollisionAABox* box);
void bcCapsuleGetStaticBounds(const _TBCollisionCapsule* capsule, _TBCollisionAABox* box);
void bcAAConeGetStaticBounds(const _TBCollisionAACone* cone, _TBCollisionAABox* box);
void bcConeGetStaticBounds(const _TBCollisionCone* cone, _TBCollisionAABox* box);

// ------------------------------------------------ typed tests in the tables
// The tables hold every test in its untyped form; these make that form of a
// typed test or bounds function.
namespace bCollisionDetail {
template <typename A, typename B>
A bFirst(int (*)(const A*, const B*, const float*, const float*, const float*, int, _TBCollision*, int));
template <typename A, typename B>
B bSecond(int (*)(const A*, const B*, const float*, const float*, const float*, int, _TBCollision*, int));
template <typename A> A bBounded(void (*)(const A*, _TBCollisionAABox*, const float*, const float*, const float*));
template <typename A> A bStaticBounded(void (*)(const A*, _TBCollisionAABox*));
}   // namespace bCollisionDetail

template <auto Test>
int bcUntypedTest(const void* first, const void* second, const float* motion, const float* motion2,
                  const float* reference, int flags, _TBCollision* records, int capacity)
{
    using A = decltype(bCollisionDetail::bFirst(Test));
    using B = decltype(bCollisionDetail::bSecond(Test));
    return Test(static_cast<const A*>(first), static_cast<const B*>(second), motion, motion2, reference, flags, records,
                capacity);
}

template <auto Bounds>
void bcUntypedBounds(const void* primitive, _TBCollisionAABox* box, const float* motion, const float* motion2,
                     const float* reference)
{
    using A = decltype(bCollisionDetail::bBounded(Bounds));
    Bounds(static_cast<const A*>(primitive), box, motion, motion2, reference);
}

template <auto Bounds> void bcUntypedStaticBounds(const void* primitive, _TBCollisionAABox* box)
{
    using A = decltype(bCollisionDetail::bStaticBounded(Bounds));
    Bounds(static_cast<const A*>(primitive), box);
}
