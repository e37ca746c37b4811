// The pair tests whose first primitive is a segment. At rest a segment is
// tested for meeting the second primitive; the tests against planes, points,
// segments, triangles and spheres also sweep it over the motion when it does
// not (the others judge only where it starts, the motions deciding
// started-inside). With flag 0x1000 the tests against spheres, cylinders and
// capsules report each point where the segment crosses the surface rather
// than one penetration record. Oriented solids are tested by taking the
// segment into the frame of their axis-aligned twin. Normals point out of the
// second primitive: moving the segment by the depth along one separates the
// pair. The reference point defaults to the segment's start.
#pragma once
#include "bCollision/bCollisionTypes.h"

// Ends on or behind a plane (one record each), or the nearer end reaching it
// during the motion; 0 to 2.
int bcCollideLinePlane(const _TBCollisionLine* line, const _TBCollisionPlane* plane, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// A point on the segment (squared cross product within bcSquaredEpsilon), or
// on its path; 0 or 1.
int bcCollideLinePoint(const _TBCollisionLine* line, const _TBCollisionPoint* point, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// Two segments crossing in one plane, or the first reaching the second's
// plane during the motion and crossing it there; 0 or 1.
int bcCollideLineLine(const _TBCollisionLine* line, const _TBCollisionLine* other, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// Through a triangle at rest (0 or 1), or its ends and side swept against the
// triangle's face and edges (up to 5 and the capacity, by time with flag 1).
int bcCollideLineTriangle(const _TBCollisionLine* line, const _TBCollisionTriangle* triangle, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity);

// Within a sphere (0 or 1), its surface crossings (flag 0x1000; up to 2), or
// its ends and side swept against it (up to 3, by time with flag 1).
int bcCollideLineSphere(const _TBCollisionLine* line, const _TBCollisionSphere* sphere, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// Where the segment crosses the box's faces; 0 to 4.
int bcCollideLineAABox(const _TBCollisionLine* line, const _TBCollisionAABox* box, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// The same for an oriented box, answered in world space.
int bcCollideLineBox(const _TBCollisionLine* line, const _TBCollisionBox* box, const float* motion,
                     const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// Where the segment crosses an upright cylinder's discs and tube (flag 0x4000:
// the tube only); two crossings become one sideways record unless flag
// 0x1000 asks for both; 0 to 2.
int bcCollideLineAACylinder(const _TBCollisionLine* line, const _TBCollisionAACylinder* cylinder,
                            const float* motion, const float* motion2, const float* reference, int flags,
                            _TBCollision* records, int capacity);
// The same for an oriented cylinder, answered in world space.
int bcCollideLineCylinder(const _TBCollisionLine* line, const _TBCollisionCylinder* cylinder, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity);
// An upright cone, tested as the cylinder of its base.
int bcCollideLineAACone(const _TBCollisionLine* line, const _TBCollisionAACone* cone, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// An oriented cone, tested as the cylinder of its base, in world space.
int bcCollideLineCone(const _TBCollisionLine* line, const _TBCollisionCone* cone, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// Within the radius of an upright capsule's core: one record between the
// closest points; 0 or 1.
int bcCollideLineAACapsule(const _TBCollisionLine* line, const _TBCollisionAACapsule* capsule, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records,
                           int capacity);
// Where the segment crosses an upright capsule's caps and tube; 0 to the
// capacity.
int bcCollideLineAACapsuleFull(const _TBCollisionLine* line, const _TBCollisionAACapsule* capsule,
                               const float* motion, const float* motion2, const float* reference, int flags,
                               _TBCollision* records, int capacity);
// An oriented capsule in world space: as the upright one, or its crossings
// with flag 0x1000.
int bcCollideLineCapsule(const _TBCollisionLine* line, const _TBCollisionCapsule* capsule, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records,
                         int capacity);
