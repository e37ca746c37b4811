// The walks that find the triangles of a collision mesh near a query: the
// per-triangle step that runs a primitive's triangle test on one triangle and
// records the hit, the walk over the cells of a grid, the walk down a tree
// (child boxes computed on the fly from the parent box and one byte per
// plane), the fast node lists that let a query start below the root, the
// collection of whole triangles within a box, and the rejection of tree boxes
// that a moving point's path misses. Every walk runs in mesh space and stops
// when the records are full; none allocates.
#pragma once
#include <cstdint>

#include "bCollision/bCollisionMesh.h"

// One entry of a fast node list: a tree node, or (flags bit 1) a triangle.
// Boxes are in mesh space plus the mesh position when the mesh is moved.
struct _TBCollMeshNodeInfo {
    union {
        const _TBCollisionMeshNode* node;
        uint32_t triangle;   // the index in its first 16 bits
    };
    int8_t depth;     // the splits that produced the entry
    uint32_t flags;   // BCOLLNODEINFO_
    TBVector min;
    TBVector max;
};
using TBCollMeshNodeInfo = _TBCollMeshNodeInfo;

enum : uint32_t {
    BCOLLNODEINFO_FULL = 0x1,   // both children touch the query but the list was full
    BCOLLNODEINFO_TRIANGLE = 0x2,
};

// A saved list with which a pair query primes a mesh, and the mesh it was
// made for: another mesh starts afresh.
struct _TBCollMeshQuickStartInfo {
    _TBCollMeshNodeInfo list[4];
    _TBCollisionAABox validity;
    int32_t count;
    const _TBCollisionMesh* mesh;
};
using TBCollMeshQuickStartInfo = _TBCollMeshQuickStartInfo;

// What a traversal hands to every callback.
struct _TBCollisionParameters {
    const float* motion;
    const float* inverseMotion;   // 1 / each motion component, 0 for 0; moving points only
    const float* motion2;
    const float* reference;
    int32_t flags;
    _TBCollision* records;
    int32_t capacity;
    const void* primitive;   // in mesh space
    int32_t count;           // records filled
    _TBCollisionAABox box;   // the query box, mesh space
};
using TBCollisionParameters = _TBCollisionParameters;

// What the triangles-within-a-box workers fill.
struct _TBTriListInfo {
    const _TBCollisionAABox* box;   // mesh space
    int32_t count;
    int32_t capacity;
    _TBCollisionTriangle* triangles;
    int32_t* indices;           // may be null
    _TBCollisionAABox* boxes;   // may be null
};
using TBTriListInfo = _TBTriListInfo;

// A bounds callback: non-zero rejects the box.
using TBCollisionBoundsCallback = int (*)(const float* boxMin, const float* boxMax, _TBCollisionParameters* parameters);

// 0 switches the fast node lists off everywhere (1 by default).
extern int useFastAABBMeshNodeLists;

// Runs the triangle test on one triangle of the mesh into the records still
// free; a new record that repeats an earlier one (contact point and normal
// within 0.1, when both are asked for) is dropped, the others get the mesh and
// the triangle on their second side. Returns the count of records.
int bCollideMeshTriangle(const _TBCollisionMesh* mesh, int triangle, TBCollisionFunc test,
                         _TBCollisionParameters* parameters);
// Walks the grid cells the query box touches; 1 when the records filled up.
int bCollideCellBasedMesh(const _TBCollisionMesh* mesh, TBCollisionBoundsCallback bounds, TBCollisionFunc test,
                          _TBCollisionParameters* parameters);
// Walks the tree (from the mesh's fast node list when it holds one that
// covers the query); 1 when the records filled up.
int bCollideAABBMesh(const _TBCollisionMesh* mesh, TBCollisionBoundsCallback bounds, TBCollisionFunc test,
                     _TBCollisionParameters* parameters);
// Walks the tree below one node whose box is given; 1 when the records filled up.
int bCollideAABBMeshNodes(const _TBCollisionMesh* mesh, const _TBCollisionMeshNode* node, const float* boxMin,
                          const float* boxMax, TBCollisionBoundsCallback bounds, TBCollisionFunc test,
                          _TBCollisionParameters* parameters);

// Builds (or refines from the mesh's stored one) a list of at most `capacity`
// tree entries covering every triangle whose box the world query box touches,
// as deep as the room allows, shrinking the validity box (when given) to where
// the list stays right. The mesh must not be rotated. With `store`, the mesh
// keeps pointers to the list, its count and the validity box. Returns the
// count; 0 when nothing of the tree is near (or for a mesh without a tree).
int bcGetAABBMeshNodesIntersectingBox(_TBCollisionMesh* mesh, const _TBCollisionAABox* query, int8_t capacity,
                                      _TBCollMeshNodeInfo* list, _TBCollisionAABox* validity, int keepLeafParents,
                                      int store);
// Copies out at most `capacity` whole triangles (in world space when the mesh
// is placed) whose boxes meet the box, given in world or (last argument
// non-zero) mesh space, with their indices and mesh-space boxes when those
// arrays are given. Returns the count.
int bcCollisionMeshTrianglesWithinAABox(const _TBCollisionMesh* mesh, const _TBCollisionAABox* box,
                                        _TBCollisionTriangle* triangles, int capacity, int32_t* indices,
                                        _TBCollisionAABox* boxes, int boxInMeshSpace);
// The grid and tree workers of the collection; 1 when it is full.
int bReturnTrianglesWithinAABoxCellBasedMesh(const _TBCollisionMesh* mesh, _TBTriListInfo* info);
int bReturnTrianglesWithinAABoxAABBMeshNodes(const _TBCollisionMesh* mesh, const _TBCollisionMeshNode* node,
                                             const float* boxMin, const float* boxMax, _TBTriListInfo* info);
// Bounds callback of moving points: rejects a box the point's path misses.
int bMovingPointCollideBoundsCallback(const float* boxMin, const float* boxMax, _TBCollisionParameters* parameters);

// The box of child A (0) or B (1) of a tree node whose box is given, as every
// reader of the tree computes it.
void bMeshNodeChildBox(const _TBCollisionMeshNode* node, int child, const float* parentMin, const float* parentMax,
                       float* childMin, float* childMax);
