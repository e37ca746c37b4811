// The pair tests with a collision mesh on one side.
//
// A primitive against a mesh does no geometry of its own: it takes the
// primitive (and the motion and reference point) into the mesh's space, bounds
// it there with a query box, lets the grid or tree walk run the primitive's
// triangle test on every triangle the box reaches, and takes the records back
// to world space. A hierarchy mesh hung on an actor runs the same test again
// on every sub-mesh, in that sub-mesh's own space (the hierarchy callbacks
// below). Records from a mesh name the mesh or sub-mesh hit and the triangle.
// Segments and triangles keep the order the walk found them in, points and
// spheres go by time (with flag 1), the solids by depth, deepest first (with
// flag 16). An axis-aligned primitive on a rotated mesh is tested as its
// unturned oriented form.
//
// With the mesh first, the mesh moves and the primitive stands still: the
// primitive-first test runs with the motions reversed and its records come
// back turned round, the mesh named on the first side. A mesh against a plane
// is tested vertex by vertex; two meshes triangle by triangle (the first a
// grid), or, both flagged convex, by a search for a separating axis along the
// line between them.
//
// A mesh of a kind other than grid, tree or hierarchy gives no records and
// the test's message (under the collision module's verbose gate).
#pragma once
#include "bCollision/bCollisionMesh.h"
#include "bCollision/bCollisionTypes.h"

// ---------------------------------------------------------- primitive first
// A point at rest in a triangle, or crossing one during the motion; a motion
// straight up or down on an unturned mesh goes through the vertical test.
int bcCollidePointMesh(const _TBCollisionPoint* point, const _TBCollisionMesh* mesh, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// A point moving by dy along y, on a mesh that is not rotated.
int bcCollideVerticalPointMesh(const _TBCollisionPoint* point, const _TBCollisionMesh* mesh, int flags,
                               _TBCollision* records, int capacity, float dy);
int bcCollideLineMesh(const _TBCollisionLine* line, const _TBCollisionMesh* mesh, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
int bcCollideTriangleMesh(const _TBCollisionTriangle* triangle, const _TBCollisionMesh* mesh, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity);
int bcCollideSphereMesh(const _TBCollisionSphere* sphere, const _TBCollisionMesh* mesh, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
int bcCollideAABoxMesh(const _TBCollisionAABox* box, const _TBCollisionMesh* mesh, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
int bcCollideBoxMesh(const _TBCollisionBox* box, const _TBCollisionMesh* mesh, const float* motion,
                     const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
int bcCollideAACapsuleMesh(const _TBCollisionAACapsule* capsule, const _TBCollisionMesh* mesh, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records,
                           int capacity);
int bcCollideCapsuleMesh(const _TBCollisionCapsule* capsule, const _TBCollisionMesh* mesh, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
int bcCollideAACylinderMesh(const _TBCollisionAACylinder* cylinder, const _TBCollisionMesh* mesh,
                            const float* motion, const float* motion2, const float* reference, int flags,
                            _TBCollision* records, int capacity);
int bcCollideCylinderMesh(const _TBCollisionCylinder* cylinder, const _TBCollisionMesh* mesh, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity);

// Hierarchy callbacks (context: the query's _TBCollisionParameters): the
// primitive-first test of their primitive on one sub-mesh, in its space,
// into the records still free; non-zero when the records are full. A
// sub-mesh whose matrix has no inverse (a node scaled to nothing) is skipped.
int bCollideVoidPointCellBasedMesh(const float (*matrix)[4], _TBCollisionMesh* subMesh, _TBActorNodeInstance* node,
                                   void* context);
int bCollideVoidLineCellBasedMesh(const float (*matrix)[4], _TBCollisionMesh* subMesh, _TBActorNodeInstance* node,
                                  void* context);
int bCollideVoidTriangleCellBasedMesh(const float (*matrix)[4], _TBCollisionMesh* subMesh,
                                      _TBActorNodeInstance* node, void* context);
int bCollideVoidSphereCellBasedMesh(const float (*matrix)[4], _TBCollisionMesh* subMesh, _TBActorNodeInstance* node,
                                    void* context);
int bCollideVoidBoxCellBasedMesh(const float (*matrix)[4], _TBCollisionMesh* subMesh, _TBActorNodeInstance* node,
                                 void* context);
int bCollideVoidCapsuleCellBasedMesh(const float (*matrix)[4], _TBCollisionMesh* subMesh,
                                     _TBActorNodeInstance* node, void* context);
int bCollideVoidCylinderCellBasedMesh(const float (*matrix)[4], _TBCollisionMesh* subMesh,
                                      _TBActorNodeInstance* node, void* context);

// Takes count records from the first index through a matrix: contact points
// and positions at impact (w set to 1) by the whole matrix, normals by its
// 3x3 part, each as the flags ask.
void bTranslateCollisionInfo(const float (*matrix)[4], int flags, _TBCollision* records, int first, int count);

// --------------------------------------------------------------- mesh first
// The primitive-first test with the motions reversed, its records turned
// round; with no reference point the origin's position at impact is given.
int bcCollideMeshPoint(const _TBCollisionMesh* mesh, const _TBCollisionPoint* point, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
int bcCollideMeshLine(const _TBCollisionMesh* mesh, const _TBCollisionLine* line, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// The normal reported is the query triangle's own.
int bcCollideMeshTriangle(const _TBCollisionMesh* mesh, const _TBCollisionTriangle* triangle, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity);
// A sphere smaller than bcMinimumSize is its centre.
int bcCollideMeshSphere(const _TBCollisionMesh* mesh, const _TBCollisionSphere* sphere, const float* motion,
                        const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
int bcCollideMeshAABox(const _TBCollisionMesh* mesh, const _TBCollisionAABox* box, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
int bcCollideMeshBox(const _TBCollisionMesh* mesh, const _TBCollisionBox* box, const float* motion,
                     const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
int bcCollideMeshAACylinder(const _TBCollisionMesh* mesh, const _TBCollisionAACylinder* cylinder,
                            const float* motion, const float* motion2, const float* reference, int flags,
                            _TBCollision* records, int capacity);
int bcCollideMeshCylinder(const _TBCollisionMesh* mesh, const _TBCollisionCylinder* cylinder, const float* motion,
                          const float* motion2, const float* reference, int flags, _TBCollision* records,
                          int capacity);
int bcCollideMeshAACapsule(const _TBCollisionMesh* mesh, const _TBCollisionAACapsule* capsule, const float* motion,
                           const float* motion2, const float* reference, int flags, _TBCollision* records,
                           int capacity);
int bcCollideMeshCapsule(const _TBCollisionMesh* mesh, const _TBCollisionCapsule* capsule, const float* motion,
                         const float* motion2, const float* reference, int flags, _TBCollision* records,
                         int capacity);

// Each vertex on or behind the plane (up to the capacity), or the nearest
// reaching it during the motion; the records name triangle 0.
int bcCollideMeshPlane(const _TBCollisionMesh* mesh, const _TBCollisionPlane* plane, const float* motion,
                       const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// Each triangle of the first mesh (a grid) against the second; two convex
// meshes by the convex search. Deepest first with flag 16.
int bcCollideMeshMesh(const _TBCollisionMesh* mesh, const _TBCollisionMesh* other, const float* motion,
                      const float* motion2, const float* reference, int flags, _TBCollision* records, int capacity);
// Two convex meshes at rest: up to ten passes turning an axis between them
// towards the line joining their nearest vertices; apart when one separates
// them, else one record (the contact half-way between those vertices).
int bcCollideMeshMeshConvex(const _TBCollisionMesh* mesh, const _TBCollisionMesh* other, const float* motion,
                            const float* motion2, const float* reference, int flags, _TBCollision* records,
                            int capacity);
