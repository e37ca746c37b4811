// The pair tests whose first primitive is a box, axis-aligned or oriented,
// against a plane, a sphere or another box. A box meets a plane at its
// support corner (every corner behind it with flag 0x1000), or sweeps that
// corner onto it; two axis-aligned boxes overlap in a box; every other pair of
// boxes ends in the separating-axis test of an axis-aligned box against an
// oriented one, on the three world axes, the oriented box's three axes and
// the nine axes across their edges, the contact point a deepest corner or the
// middle of the two nearest edges. The oriented forms move the pair into the
// first box's frame; the sphere pairs turn the sphere tests round. Normals
// point from the second primitive towards the box; the reference point
// defaults to the box's minimum corner or centre.
#pragma once
#include "bCollision/bCollisionTypes.h"

// The least and greatest of the box's projection on a direction (of any length).
void bProjectAABoxOntoVector(float* minimum, float* maximum, const _TBCollisionAABox* box, const float* direction);

// The support corner on or behind the plane (each corner behind it with flag
// 0x1000, up to the capacity), or that corner reaching it during the motion.
int bcCollideAABoxPlane(const _TBCollisionAABox* box, const _TBCollisionPlane* plane, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// The sphere tests turned round (a tiny sphere as a point).
int bcCollideAABoxSphere(const _TBCollisionAABox* box, const _TBCollisionSphere* sphere, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records,
                         int capacity);
// Overlapping (touching counts): the overlap's centre and smallest extent; 0 or 1.
int bcCollideAABoxAABox(const _TBCollisionAABox* box, const _TBCollisionAABox* other, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// The separating-axis test at rest; 0 or 1.
int bcCollideAABoxBox(const _TBCollisionAABox* box, const _TBCollisionBox* other, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// The plane test in the box's frame; a hit found during the motion comes
// back with time 0 and started-inside.
int bcCollideBoxPlane(const _TBCollisionBox* box, const _TBCollisionPlane* plane, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
int bcCollideBoxSphere(const _TBCollisionBox* box, const _TBCollisionSphere* sphere, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// The separating-axis test turned round.
int bcCollideBoxAABox(const _TBCollisionBox* box, const _TBCollisionAABox* other, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// The separating-axis test in the first box's frame; 0 or 1.
int bcCollideBoxBox(const _TBCollisionBox* box, const _TBCollisionBox* other, const float* motion,
                    const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
