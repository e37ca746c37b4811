// The pair tests whose first primitive is a sphere, and the fast sphere
// routines the triangle test is built from. The triangle test is the busiest
// of the layer (the mesh tests run it on every candidate triangle): at rest
// it finds a face, edge or vertex contact; over a motion the face is met
// first, then an edge or a corner, chosen by where the sphere's centre falls
// at the start and the end of the motion. Edges flagged in request bits 28
// to 30 (V0-V1, V1-V2, V2-V0) give no contacts and bit 31 makes the triangle
// one-sided. Normals point from the second primitive towards the sphere; the
// reference point defaults to the sphere's centre.
#pragma once
#include "bCollision/bCollisionTypes.h"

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
