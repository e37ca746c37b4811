// The pair tests whose first primitive is a cone, upright or oriented,
// against a plane, a sphere, a box or another cone, and the cone's furthest
// point along a direction (its apex, the centre of its base or a point of its
// rim). A cone meets a plane at its lowest point; a box by the separating
// axes of the cone's axis and the world axes (no edge axes, so a cone near a
// box edge may be reported as touching it); another cone by the upright
// axis, the other's axis, the horizontal axis across it and the line between
// the axes, or, both upright, as their bounding cylinders. All judge the pair
// where it stands (time 0); a motion only marks the result started-inside.
// Oriented forms move the pair into a frame where one of it is axis-aligned.
// Normals point from the second primitive towards the cone; the reference
// point defaults to the cone's base point.
#pragma once
#include "bCollision/bCollisionTypes.h"

// The point of the cone furthest along the direction, in world terms.
void bFurthestConePointAlongVector(float* point, const float* direction, const _TBCollisionCone* cone);

// Below the plane (strictly): the cone's lowest point; 0 or 1.
int bcCollideAAConePlane(const _TBCollisionAACone* cone, const _TBCollisionPlane* plane, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
int bcCollideConePlane(const _TBCollisionCone* cone, const _TBCollisionPlane* plane, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// The sphere tests turned round (a tiny sphere as a point).
int bcCollideAAConeSphere(const _TBCollisionAACone* cone, const _TBCollisionSphere* sphere, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity);
int bcCollideConeSphere(const _TBCollisionCone* cone, const _TBCollisionSphere* sphere, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// The separating-axis tests against boxes; 0 or 1.
int bcCollideConeAABox(const _TBCollisionCone* cone, const _TBCollisionAABox* box, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
int bcCollideAAConeBox(const _TBCollisionAACone* cone, const _TBCollisionBox* box, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
int bcCollideConeBox(const _TBCollisionCone* cone, const _TBCollisionBox* box, const float* motion,
                     const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// Two upright cones as their bounding cylinders; 0 or 1.
int bcCollideAAConeAACone(const _TBCollisionAACone* cone, const _TBCollisionAACone* other, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity);
// The separating-axis tests between cones; 0 or 1.
int bcCollideAAConeCone(const _TBCollisionAACone* cone, const _TBCollisionCone* other, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
int bcCollideConeCone(const _TBCollisionCone* cone, const _TBCollisionCone* other, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
