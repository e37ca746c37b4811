// The pair tests whose first primitive is a triangle, and the two triangle
// utilities other tests call: the face normal and the projection onto a
// direction. The tests trust the stored normal; bcCalculateTriangleNormal is
// what keeps it right. Against a plane each vertex behind it is a contact;
// against a triangle the crossings of the first with the second's plane that
// lie in the second, then the edges of that crossing segment, then (over a
// motion) every edge pair and vertex swept, merged by time; against a box
// the separating-axis test. Normals point from the second primitive towards
// the triangle; the reference point defaults to the first vertex.
#pragma once
#include "bCollision/bCollisionTypes.h"

// The unit normal of (V1 - V0) x (V2 - V1), w = 1; zero for a degenerate
// triangle.
void bcCalculateTriangleNormal(_TBCollisionTriangle* triangle);
// The least and greatest of the vertices' projections on a direction (of
// any length).
void bProjectTriangleOntoVector(float* minimum, float* maximum, const _TBCollisionTriangle* triangle,
                                const float* direction);

// Each vertex on or behind a plane, or the deepest one reaching it during the
// motion; 0 to 3 (at most the capacity).
int bcCollideTrianglePlane(const _TBCollisionTriangle* triangle, const _TBCollisionPlane* plane, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records,
                           int capacity);
// Crossings at rest, else (moving) edges and vertices swept; up to the capacity.
int bcCollideTriangleTriangle(const _TBCollisionTriangle* triangle, const _TBCollisionTriangle* other,
                              const float* motion, const float* motion2, const float* reference, int flags,
                              _TBCollision* records, int capacity);
// The sphere-triangle test seen from the triangle (a tiny sphere as a point).
int bcCollideTriangleSphere(const _TBCollisionTriangle* triangle, const _TBCollisionSphere* sphere,
                            const float* motion, const float* motion2, const float* reference, int flags,
                            _TBCollision* records, int capacity);
// The separating-axis test at rest: 0, or 1 record on the axis of least
// penetration (edges flagged in bits 28 to 30 still separate but never
// supply it).
int bcCollideTriangleAABox(const _TBCollisionTriangle* triangle, const _TBCollisionAABox* box, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records,
                           int capacity);
// The same against an oriented box, answered in world space.
int bcCollideTriangleBox(const _TBCollisionTriangle* triangle, const _TBCollisionBox* box, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records,
                         int capacity);
