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
// the pair. The rows by the first primitive: points (bCollidePoint.h),
// segments (bCollideLine.h, on the segment geometry of bCollideGeometry.h,
// which projects coplanar and tube problems onto the 2D tests of
// bCollide2D.h), spheres (bCollideSphere.h), triangles (bCollideTriangle.h),
// boxes (bCollideBox.h), capsules (bCollideCapsule.h), cylinders
// (bCollideCylinder.h), cones (bCollideCone.h) and meshes, with the tests of
// every primitive against a mesh (bCollideMesh.h). A moving point is swept as
// the segment it runs along; a moving sphere meets a box's faces as planes
// and its edges as segments; the solids are judged where they stand, most by
// separating axes. A pair with its test written the other way round is
// answered by that test with the motions reversed and the records carried
// back, a cone paired with a triangle, a cylinder, a capsule or a mesh as
// its bounding cylinder (bCollideMirror.h), and a triangle list triangle by
// triangle (bCollideTriList.h).
//
// What every narrow-phase test keeps to:
// - Started-inside: bit 0 of the first record's word is cleared on entry
//   (the fast routines and the always-collide answer leave it alone) and set
//   when a moving test (a motion or a second motion input given) finds the
//   pair overlapping at the start; later records get 0. Flag 0x800 then
//   returns 1 with nothing else written.
// - Position at impact: where the caller's reference point (the first
//   primitive's position when none is given) is at the contact, in world
//   space: the point itself at rest, moved by motion x time for a swept hit,
//   also for tests worked in another frame or through routines that know
//   only a centre. Tests that judge the pair where it stands report time 0
//   and the reference point itself, even those that carry a motion inward.
// - Order: records gathered from several sub-tests go in order of time when
//   flag 1 is asked (equal times in the order found; what a full array
//   cannot hold is lost), else in the order found.
// - Degenerate input: a segment or a motion shorter than bcMinimumSize on
//   every axis has no direction. A first segment that size is tested as its
//   start point where the test would divide by its length, a second one as a
//   point; such a motion finds no swept hit, and times are taken along an
//   axis the motion really moves on. A triangle whose in-plane solve divides
//   by zero (repeated or collinear vertices) gives nothing; a centre at the
//   contact gets defaultNormal; a 2D normal too short to normalise stays as
//   it is. From finite input no record holds a NaN.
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
// Rigid bodies and the collision geometry they stand on are in bSimulation/
// (bSimulation.h); a body's node in a space has the body as its user.
//
// Everything runs on the main thread, one call at a time: some tests share
// the scratch records bLastCollision, and a query installs fast node lists in
// the meshes it walks while it runs.
#pragma once
#include "bCollision/bCollide.h"
#include "bCollision/bCollide2D.h"
#include "bCollision/bCollideBox.h"
#include "bCollision/bCollideCapsule.h"
#include "bCollision/bCollideCone.h"
#include "bCollision/bCollideCylinder.h"
#include "bCollision/bCollideGeometry.h"
#include "bCollision/bCollideLine.h"
#include "bCollision/bCollideMesh.h"
#include "bCollision/bCollideMirror.h"
#include "bCollision/bCollidePoint.h"
#include "bCollision/bCollideSphere.h"
#include "bCollision/bCollideTriList.h"
#include "bCollision/bCollideTriangle.h"
#include "bCollision/bCollisionMesh.h"
#include "bCollision/bCollisionMeshWalk.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bCollisionTypes.h"
