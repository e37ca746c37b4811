// Collision detection.
//
// The narrow phase answers, for any two collision primitives, whether they
// meet and where, at rest or over a motion. Every primitive is a small record
// (bCollisionTypes.h) of one of 29 kinds; shells share their solid's record
// and tests. bcCollide folds the two kinds to unique kinds, takes the pair
// test from one table indexed by them, tells the test whether the second
// primitive is solid, and tidies the collision records it writes. A test
// writes only the fields the request flags ask for; its normal points out of
// the second primitive, so moving the first by the depth along it separates
// the pair. The point tests (bCollidePoint.h) are the first row of that table.
//
// Collision meshes (bCollisionMesh.h) arrive as package resources: grids of
// cells, trees of quantised boxes, or hierarchies of such sub-meshes hung on
// an actor's nodes. A query on a mesh is made in the mesh's own space: the
// walks (bCollisionMeshWalk.h) visit the cells or tree nodes its box reaches
// and run the primitive's triangle test on each triangle there, recording the
// hit triangle in the collision record so that the simulation can give the
// contact the surface velocity of a moving sub-mesh.
//
// The broad phase is the collision space (bCollisionSpace.h): nodes in a
// flat list or a tree, filtered by group and exclusion words, then by bounding
// spheres swept along their motion, then by boxes; it reports candidate pairs,
// the candidates of one node, and the nodes a ray may hit, through the
// caller's callbacks. The simulation positions the nodes, runs the upkeep and
// hands each pair to bcCollide.
//
// Everything runs on the main thread, one call at a time: some tests share
// the scratch records bLastCollision, and a query installs fast node lists in
// the meshes it walks while it runs.
#pragma once
#include "bCollision/bCollide.h"
#include "bCollision/bCollidePoint.h"
#include "bCollision/bCollisionMesh.h"
#include "bCollision/bCollisionMeshWalk.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bCollisionTypes.h"
