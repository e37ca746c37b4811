// The pair tests whose first primitive is a point. A point at rest is tested
// for lying inside the second primitive; a moving point is swept against a
// plane, a point or a triangle here, and against the solids as the segment it
// sweeps. Normals point out of the second primitive towards the point (into an
// inverted primitive's free inside). Also the slab test of a ray against a
// box, which the collision space and the mesh walks use.
#pragma once
#include "bCollision/bCollisionTypes.h"

struct _TBCollRay;

int bcCollidePointPlane(const _TBCollisionPoint* point, const _TBCollisionPlane* plane, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records,
                        int capacity);
int bcCollidePointPoint(const _TBCollisionPoint* point, const _TBCollisionPoint* other, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records,
                        int capacity);
int bcCollidePointLine(const _TBCollisionPoint* point, const _TBCollisionLine* line, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
int bcCollidePointTriangle(const _TBCollisionPoint* point, const _TBCollisionTriangle* triangle, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records,
                           int capacity);
int bcCollidePointSphere(const _TBCollisionPoint* point, const _TBCollisionSphere* sphere, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records,
                         int capacity);
int bcCollidePointAABox(const _TBCollisionPoint* point, const _TBCollisionAABox* box, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records,
                        int capacity);
int bcCollidePointBox(const _TBCollisionPoint* point, const _TBCollisionBox* box, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
int bcCollidePointAACylinder(const _TBCollisionPoint* point, const _TBCollisionAACylinder* cylinder,
                             const float* motion, const float* motion2, const float* reference, int flags,
                             _TBCollision* records, int capacity);
int bcCollidePointCylinder(const _TBCollisionPoint* point, const _TBCollisionCylinder* cylinder, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records,
                           int capacity);
// Tested as its bounding cylinder.
int bcCollidePointAACone(const _TBCollisionPoint* point, const _TBCollisionAACone* cone, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records,
                         int capacity);
int bcCollidePointCone(const _TBCollisionPoint* point, const _TBCollisionCone* cone, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
int bcCollidePointAACapsule(const _TBCollisionPoint* point, const _TBCollisionAACapsule* capsule,
                            const float* motion, const float* motion2, const float* reference, int flags,
                            _TBCollision* records, int capacity);
int bcCollidePointCapsule(const _TBCollisionPoint* point, const _TBCollisionCapsule* capsule, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity);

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
                        const float* motion2, const float* reference, int flags, _TBCollision* records,
                        int capacity);
