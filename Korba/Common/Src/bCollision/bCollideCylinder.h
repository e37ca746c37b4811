// The pair tests whose first primitive is a cylinder, upright or oriented,
// against a plane, a triangle, a sphere, a box, another cylinder or a
// capsule. A cylinder meets a plane at its lowest point; everything else but
// the sphere is a separating-axis test on the upright axis, the other's axis,
// the axes across them and the line between the nearest points of the two
// axes (against a box: the cylinder's axis, the axes across it and the world
// axes, the contact found by projecting alternately onto the box and the
// cylinder). All judge the pair where it stands (time 0); a motion only marks
// the result started-inside. Oriented forms move the pair into a frame where
// one of it is axis-aligned. Normals point from the second primitive towards
// the cylinder; the reference point defaults to the cylinder's base point.
#pragma once
#include "bCollision/bCollisionTypes.h"

// Below the plane (strictly): the cylinder's lowest point; 0 or 1.
int bcCollideAACylinderPlane(const _TBCollisionAACylinder* cylinder, const _TBCollisionPlane* plane,
                             const float* motion, const float* motion2, const float* reference, int flags,
                             _TBCollision* records, int capacity);
int bcCollideCylinderPlane(const _TBCollisionCylinder* cylinder, const _TBCollisionPlane* plane, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records,
                           int capacity);
// The separating-axis test; the contact is the cylinder's deepest point
// moved onto the triangle; 0 or 1.
int bcCollideAACylinderTriangle(const _TBCollisionAACylinder* cylinder, const _TBCollisionTriangle* triangle,
                                const float* motion, const float* motion2, const float* reference, int flags,
                                _TBCollision* records, int capacity);
int bcCollideCylinderTriangle(const _TBCollisionCylinder* cylinder, const _TBCollisionTriangle* triangle,
                              const float* motion, const float* motion2, const float* reference, int flags,
                              _TBCollision* records, int capacity);
// The sphere tests turned round (a tiny sphere as a point).
int bcCollideAACylinderSphere(const _TBCollisionAACylinder* cylinder, const _TBCollisionSphere* sphere,
                              const float* motion, const float* motion2, const float* reference, int flags,
                              _TBCollision* records, int capacity);
int bcCollideCylinderSphere(const _TBCollisionCylinder* cylinder, const _TBCollisionSphere* sphere,
                            const float* motion, const float* motion2, const float* reference, int flags,
                            _TBCollision* records, int capacity);
// The separating-axis test; 0 or 1.
int bcCollideCylinderAABox(const _TBCollisionCylinder* cylinder, const _TBCollisionAABox* box, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records,
                           int capacity);
int bcCollideAACylinderBox(const _TBCollisionAACylinder* cylinder, const _TBCollisionBox* box, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records,
                           int capacity);
int bcCollideCylinderBox(const _TBCollisionCylinder* cylinder, const _TBCollisionBox* box, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// The upright axis and the line between the axes; 0 or 1.
int bcCollideAACylinderAACylinder(const _TBCollisionAACylinder* cylinder, const _TBCollisionAACylinder* other,
                                  const float* motion, const float* motion2, const float* reference, int flags,
                                  _TBCollision* records, int capacity);
int bcCollideAACylinderCylinder(const _TBCollisionAACylinder* cylinder, const _TBCollisionCylinder* other,
                                const float* motion, const float* motion2, const float* reference, int flags,
                                _TBCollision* records, int capacity);
int bcCollideCylinderCylinder(const _TBCollisionCylinder* cylinder, const _TBCollisionCylinder* other,
                              const float* motion, const float* motion2, const float* reference, int flags,
                              _TBCollision* records, int capacity);
int bcCollideAACylinderAACapsule(const _TBCollisionAACylinder* cylinder, const _TBCollisionAACapsule* capsule,
                                 const float* motion, const float* motion2, const float* reference, int flags,
                                 _TBCollision* records, int capacity);
int bcCollideAACylinderCapsule(const _TBCollisionAACylinder* cylinder, const _TBCollisionCapsule* capsule,
                               const float* motion, const float* motion2, const float* reference, int flags,
                               _TBCollision* records, int capacity);
int bcCollideCylinderAACapsule(const _TBCollisionCylinder* cylinder, const _TBCollisionAACapsule* capsule,
                               const float* motion, const float* motion2, const float* reference, int flags,
                               _TBCollision* records, int capacity);
int bcCollideCylinderCapsule(const _TBCollisionCylinder* cylinder, const _TBCollisionCapsule* capsule,
                             const float* motion, const float* motion2, const float* reference, int flags,
                             _TBCollision* records, int capacity);
