// The pair tests whose first primitive is a point. A point at rest is tested
// for lying inside the second primitive; a moving point is swept against a
// plane, a point or a triangle here, and against the solids as the segment it
// sweeps. Normals point out of the second primitive towards the point (into an
// inverted primitive's free inside). Also the slab test of a ray against a
// box, which the collision space and the mesh walks use.
#pragma once
#include "bCollision/bCollisionTypes.h"

struct _TBCollRay;

// Behind (or on) a plane at rest, or reaching it during the motion; 0 or 1 record.
int bcCollidePointPlane(const _TBCollisionPoint* point, const _TBCollisionPlane* plane, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// Two points equal in all four components, or the second on the first's path; 0 or 1.
int bcCollidePointPoint(const _TBCollisionPoint* point, const _TBCollisionPoint* other, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// On a segment (within 0.1 %), else the moving branch; 0 or 1.
int bcCollidePointLine(const _TBCollisionPoint* point, const _TBCollisionLine* line, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// In a triangle (within bcEpsilon of its plane and outline), or crossing it during the motion; 0 or 1.
int bcCollidePointTriangle(const _TBCollisionPoint* point, const _TBCollisionTriangle* triangle, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records,
                           int capacity);
// Inside a sphere (or, inverted, outside it), else the moving branch; 0 to 2.
int bcCollidePointSphere(const _TBCollisionPoint* point, const _TBCollisionSphere* sphere, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// Inside a box, bounds included (or, inverted, outside it), else the moving branch; 0 to 2.
int bcCollidePointAABox(const _TBCollisionPoint* point, const _TBCollisionAABox* box, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// The same for an oriented box, answered in world space; 0 to 2.
int bcCollidePointBox(const _TBCollisionPoint* point, const _TBCollisionBox* box, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// Inside an upright cylinder (or, inverted, outside it), else the moving branch; 0 to 2.
int bcCollidePointAACylinder(const _TBCollisionPoint* point, const _TBCollisionAACylinder* cylinder,
                             const float* motion, const float* motion2, const float* reference, int flags,
                             _TBCollision* records, int capacity);
// The same for an oriented cylinder, answered in world space; 0 to 2.
int bcCollidePointCylinder(const _TBCollisionPoint* point, const _TBCollisionCylinder* cylinder, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records,
                           int capacity);
// An upright cone, tested as its bounding cylinder; 0 to 2.
int bcCollidePointAACone(const _TBCollisionPoint* point, const _TBCollisionAACone* cone, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// An oriented cone, tested as its bounding cylinder, answered in world space; 0 to 2.
int bcCollidePointCone(const _TBCollisionPoint* point, const _TBCollisionCone* cone, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// Within the radius of an upright capsule's core (or, inverted, outside it), else the moving branch; 0 to 2.
int bcCollidePointAACapsule(const _TBCollisionPoint* point, const _TBCollisionAACapsule* capsule, const float* motion,
                            const float* motion2, const float* reference, int flags, _TBCollision* records,
                            int capacity);
// The same for an oriented capsule, answered in world space; 0 to 2.
int bcCollidePointCapsule(const _TBCollisionPoint* point, const _TBCollisionCapsule* capsule, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);

// The moving point against a triangle: where the point's path crosses the
// triangle's plane inside its outline, before the end of the motion. Writes no
// position at impact and leaves started-inside alone.
int bCollideFastPointTriangleMoving2(const _TBCollisionPoint* point, const _TBCollisionTriangle* triangle,
                                     const float* motion, const float* motion2, const float* reference, int flags,
                                     _TBCollision* records, int capacity);
// The same for a motion along y only (its y component is read), the outline
// test made in the x-z plane.
int bCollideFastPointTriangleMovingVertical(const _TBCollisionPoint* point, const _TBCollisionTriangle* triangle,
                                            const float* motion, const float* motion2, const float* reference,
                                            int flags, _TBCollision* records, int capacity);

// 1 when the ray's segment from its start along its vector meets the box.
int bcFastRayAABoxCheck(const _TBCollRay* ray, const float* boxMin, const float* boxMax);

// The moving branches of the point tests against a segment and the solids: a
// point that does not overlap the second primitive at the start, swept along
// the motion. `kind` names the second primitive's kind.
int bCollidePointMoving(EBBodyType kind, const _TBCollisionPoint* point, const void* second, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
