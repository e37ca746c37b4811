// The pair tests whose first primitive is a capsule, upright or oriented,
// against a plane, a triangle, a sphere, a box or another capsule. Each works
// on the capsule's core segment and radius: its two end spheres against a
// plane, the closest points of two cores, the separating-axis test against a
// triangle (up to 14 axes) or an oriented capsule against an axis-aligned box
// (7 axes), and against an axis-aligned box the core's crossings of the faces
// or else the deeper of its nearest box edge and its distance from the box.
// All judge the pair where it stands (time 0); a motion only marks the
// result started-inside.
// Oriented forms move the pair into a frame where one of it is axis-aligned.
// Normals point from the second primitive towards the capsule; the reference
// point defaults to the capsule's base point.
#pragma once
#include "bCollision/bCollisionTypes.h"

// Each end sphere on or behind the plane, the base end first; 0 to 2.
int bcCollideAACapsulePlane(const _TBCollisionAACapsule* capsule, const _TBCollisionPlane* plane, const float* motion,
                            const float* motion2, const float* reference, int flags, _TBCollision* records,
                            int capacity);
int bcCollideCapsulePlane(const _TBCollisionCapsule* capsule, const _TBCollisionPlane* plane, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// The separating-axis test; 0 or 1.
int bcCollideAACapsuleTriangle(const _TBCollisionAACapsule* capsule, const _TBCollisionTriangle* triangle,
                               const float* motion, const float* motion2, const float* reference, int flags,
                               _TBCollision* records, int capacity);
// The same in the capsule's frame.
int bcCollideCapsuleTriangle(const _TBCollisionCapsule* capsule, const _TBCollisionTriangle* triangle,
                             const float* motion, const float* motion2, const float* reference, int flags,
                             _TBCollision* records, int capacity);
// The sphere tests turned round (a tiny sphere as a point).
int bcCollideAACapsuleSphere(const _TBCollisionAACapsule* capsule, const _TBCollisionSphere* sphere,
                             const float* motion, const float* motion2, const float* reference, int flags,
                             _TBCollision* records, int capacity);
int bcCollideCapsuleSphere(const _TBCollisionCapsule* capsule, const _TBCollisionSphere* sphere, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records,
                           int capacity);
// The core's crossings of the box's faces (the first record deeper by the
// radius); else the deeper of the nearest of the three box edges through the
// corner the capsule lies towards and the core's distance from the box (out
// through the nearest face when the core is inside); 0 or 1.
int bcCollideAACapsuleAABox(const _TBCollisionAACapsule* capsule, const _TBCollisionAABox* box, const float* motion,
                            const float* motion2, const float* reference, int flags, _TBCollision* records,
                            int capacity);
// The separating-axis test; 0 or 1.
int bcCollideCapsuleAABox(const _TBCollisionCapsule* capsule, const _TBCollisionAABox* box, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity);
// The separating-axis test in the box's frame; 0 or 1.
int bcCollideAACapsuleBox(const _TBCollisionAACapsule* capsule, const _TBCollisionBox* box, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity);
int bcCollideCapsuleBox(const _TBCollisionCapsule* capsule, const _TBCollisionBox* box, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// Cores within the sum of the radii: one record between their closest
// points (crossing cores give a zero normal); 0 or 1.
int bcCollideAACapsuleAACapsule(const _TBCollisionAACapsule* capsule, const _TBCollisionAACapsule* other,
                                const float* motion, const float* motion2, const float* reference, int flags,
                                _TBCollision* records, int capacity);
int bcCollideAACapsuleCapsule(const _TBCollisionAACapsule* capsule, const _TBCollisionCapsule* other,
                              const float* motion, const float* motion2, const float* reference, int flags,
                              _TBCollision* records, int capacity);
int bcCollideCapsuleAACapsule(const _TBCollisionCapsule* capsule, const _TBCollisionAACapsule* other,
                              const float* motion, const float* motion2, const float* reference, int flags,
                              _TBCollision* records, int capacity);
int bcCollideCapsuleCapsule(const _TBCollisionCapsule* capsule, const _TBCollisionCapsule* other, const float* motion,
                            const float* motion2, const float* reference, int flags, _TBCollision* records,
                            int capacity);
