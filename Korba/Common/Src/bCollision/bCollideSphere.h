// The pair tests whose first primitive is a sphere, and the fast sphere
// routines the triangle test is built from. The triangle test is the busiest
// of the layer (the mesh tests run it on every candidate triangle): at rest
// it finds a face, edge or vertex contact; over a motion the face is met
// first, then an edge or a corner, chosen by where the sphere's centre falls
// at the start and the end of the motion. Edges flagged in request bits 28
// to 30 (V0-V1, V1-V2, V2-V0) give no contacts and bit 31 makes the triangle
// one-sided. Normals point from the second primitive towards the sphere; the
// reference point defaults to the sphere's centre.
//
// Against the solids a sphere at rest is judged by its centre's offset from
// the solid: the nearest point of a box, the rim, disc or side of an upright
// cylinder, the core of a capsule; a cone is replaced by its cross-section
// through the centre, and the triangle test answers. A moving sphere meets
// a box's faces as planes and its edges as segments (the box walkers below),
// a capsule as its centre, a point, meets the capsule grown by the radius.
// Oriented solids take the sphere into the frame of their axis-aligned twin.
#pragma once
#include "bCollision/bCollisionTypes.h"

struct _TBCollisionParameters;

// Touching or through a plane at rest, or reaching it during the motion; 0 or 1.
int bcCollideSpherePlane(const _TBCollisionSphere* sphere, const _TBCollisionPlane* plane, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records,
                         int capacity);
// The segment-sphere test seen from the sphere.
int bcCollideSphereLine(const _TBCollisionSphere* sphere, const _TBCollisionLine* line, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// A face, edge or vertex contact at rest, or the first contact during the
// motion; 0 or 1.
int bcCollideSphereTriangle(const _TBCollisionSphere* sphere, const _TBCollisionTriangle* triangle,
                            const float* motion, const float* motion2, const float* reference, int flags,
                            _TBCollision* records, int capacity);
// Overlapping at rest (a shell second sphere leaves its hollow free), or the
// path of the first's centre entering and leaving the sum of the radii
// (2 records with room for them); tiny spheres are points.
int bcCollideSphereSphere(const _TBCollisionSphere* sphere, const _TBCollisionSphere* other, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity);

// The fast routines: one record each, started-inside untouched, position at
// impact the sphere's centre (at contact, when moving).

// A point within the sphere; 0 or 1.
int bCollideFastSpherePoint(const _TBCollisionSphere* sphere, const float* point, int flags, _TBCollision* record);
// The infinite line through a and b within the sphere; 0 or 1.
int bCollideFastSphereInfiniteLine(const _TBCollisionSphere* sphere, const float* a, const float* b, int flags,
                                   _TBCollision* record);
// The moving sphere reaching a point within its motion; 0 or 1.
int bCollideFastSpherePointMoving(const _TBCollisionSphere* sphere, const float* point, const float* motion,
                                  int flags, _TBCollision* record);
// The moving sphere reaching the segment from a to b (its side or an end)
// within its motion; 0 or 1.
int bCollideFastSphereLineMoving(const _TBCollisionSphere* sphere, const float* a, const float* b,
                                 const float* motion, int flags, _TBCollision* record);

// ------------------------------------------------------- against the solids
// Overlapping a box at rest: the nearest point of the box, or from a centre
// inside, the nearest face; 0 or 1. The motions are not read.
int bcCollideSphereAABoxStatic(const _TBCollisionSphere* sphere, const _TBCollisionAABox* box, const float* motion,
                               const float* motion2, const float* reference, int flags, _TBCollision* records,
                               int capacity);
// At rest as above; moving, the box's faces, then (with room left) its
// edges, each record on the feature it came from; up to the capacity.
int bcCollideSphereAABox(const _TBCollisionSphere* sphere, const _TBCollisionAABox* box, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records,
                         int capacity);
// The same against an oriented box, answered in world space.
int bcCollideSphereBox(const _TBCollisionSphere* sphere, const _TBCollisionBox* box, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// Overlapping an upright cylinder: its rim, disc or side nearest the centre;
// 0 or 1. The motions only decide started-inside.
int bcCollideSphereAACylinder(const _TBCollisionSphere* sphere, const _TBCollisionAACylinder* cylinder,
                              const float* motion, const float* motion2, const float* reference, int flags,
                              _TBCollision* records, int capacity);
// The same for an oriented cylinder, answered in world space.
int bcCollideSphereCylinder(const _TBCollisionSphere* sphere, const _TBCollisionCylinder* cylinder,
                            const float* motion, const float* motion2, const float* reference, int flags,
                            _TBCollision* records, int capacity);
// An upright cone's cross-section through the centre, by the triangle test;
// 0 or 1.
int bcCollideSphereAACone(const _TBCollisionSphere* sphere, const _TBCollisionAACone* cone, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity);
// The same for an oriented cone, answered in world space.
int bcCollideSphereCone(const _TBCollisionSphere* sphere, const _TBCollisionCone* cone, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// Within the sum of the radii of an upright capsule's core (moving: the
// centre swept against the grown capsule); 0 or 1.
int bcCollideSphereAACapsule(const _TBCollisionSphere* sphere, const _TBCollisionAACapsule* capsule,
                             const float* motion, const float* motion2, const float* reference, int flags,
                             _TBCollision* records, int capacity);
// The same for an oriented capsule, answered in world space.
int bcCollideSphereCapsule(const _TBCollisionSphere* sphere, const _TBCollisionCapsule* capsule,
                           const float* motion, const float* motion2, const float* reference, int flags,
                           _TBCollision* records, int capacity);

// The box walkers: run a plane test on each face, or a segment test on each
// edge, of a box that the parameters' query box reaches, into the records
// still free, keeping the records that lie on the feature (a face's record on
// the face, an edge's with its normal leaving the box). 1 when the records
// are full (or flag 0x800 found the pair overlapping at the start), else 0;
// the parameters count the records.
int bCollideAABoxPlanes(const _TBCollisionAABox* box, TBCollisionFunc planeTest, _TBCollisionParameters* parameters);
int bCollideAABoxLines(const _TBCollisionAABox* box, TBCollisionFunc lineTest, _TBCollisionParameters* parameters);
// The twelve edges of a box as pairs of corner numbers; corner i has the
// maximum x when i is 1, 2, 5 or 6, the maximum y when 2, 3, 6 or 7 and the
// maximum z from 4 on.
extern const int bCollisionBoxLineList[12][2];
