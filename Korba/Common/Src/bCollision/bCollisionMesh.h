// Collision meshes ("CMES" resources, primitive kind Mesh): triangles with a
// search structure, made offline. Three kinds: a uniform grid of cells, each
// listing the triangles that touch it; a tree of byte-quantised bounding
// boxes; and a hierarchy of sub-meshes hung on the node instances of an
// animated actor, each sub-mesh a grid or tree mesh of its own that moves with
// its node.
//
// File layout (big-endian; offsets are bytes from the start of the file, 0 for
// none; the header is 484 bytes):
//     0  28  the package system's resource record (group at 4)
//    32  12  s32 x3 grid cells along x, y, z      44  4  u32 mesh flags
//    48  12  f32 x3 cell sizes (0: one cell spans the axis)
//    60   4  u32 kind: 0 grid, 1 tree, 2 hierarchy
//    64  16  bounds minimum x, y, z and an unread fourth (mesh space; the grid
//            origin)                               80  12  bounds maximum x, y, z
//    92   4  0 (the controlling actor at run time)
//    96   4  vertex array (f32 x, y, z each)       100  4  normal array (the same)
//   104   4  triangle array (16 bytes each)        108  4  cell array, node array or first sub-mesh
//   112   4  next sibling sub-mesh (a ring)        116  4  second ring link (not followed)
//   120   4  further link                          124  4  first child sub-mesh
//   128   4  u32 vertex count                      136  4  u32 triangle count
//   140   4  u32 live world copies
//   144  .. 483: position, orientation, linear and angular velocity, the
//        previous matrix, matrix, inverse matrix, inertia matrix, volume and
//        centre of mass, as the native record below holds them; a file holds
//        an unplaced mesh's values.
// Triangle (16): u16 vertex indices x3, u16 normal index, u32 user word, u8
// material. Cell (16): s32 count, u32 list offset (from the start of the mesh
// record the cell belongs to), u16 base at 10; its triangles are (base +
// entry) mod 65536 for each u16 entry. Tree node (12): u8 flags, u8 unused, u8
// planes x6, u16 child A, u16 child B; the root is node 1. A sub-mesh is a
// 484-byte mesh record anywhere in the file, of kind 0 or 1.
//
// The loader reads the file into native records: one block holding the mesh,
// its sub-meshes and their arrays in host order, with real links. The file's
// bytes are never written, so a mesh loads any number of times from a package
// held in memory. Every offset, count and index is checked; a damaged file
// gives null, and so does a tree or a nesting of sub-meshes deeper than
// BCOLLMESH_MAXDEPTH, which the walks could not recurse through.
#pragma once
#include <cstdint>

#include "bCollision/bCollisionLoaders.h"
#include "bCollision/bCollisionTypes.h"
#include "bKernel/bDebug.h"

struct _TBActorInstance;
struct _TBActorNodeInstance;
struct _TBCollMeshNodeInfo;

enum EBCollisionMeshKind : uint32_t {
    BCOLLMESH_GRID = 0,
    BCOLLMESH_TREE = 1,
    BCOLLMESH_HIERARCHY = 2,
};

// Mesh flags.
enum : uint32_t {
    BCOLLMESHFLAG_MOVED = 0x1,     // the position is not (0, 0, 0)
    BCOLLMESHFLAG_ROTATED = 0x2,   // the orientation is not the identity
    BCOLLMESHFLAG_CONVEX = 0x4,
    BCOLLMESHFLAG_FASTLISTS = 0x8,   // fast node lists may be used (world copies of tree meshes)
    BCOLLMESHFLAG_DELETED = 0x40000000,
    BCOLLMESHFLAG_CALLERMEMORY = 0x80000000,
};

// The space a result is wanted in.
enum EBCollisionSpaceRefType : int32_t {
    BCOLLSPACE_MESH = 0,
    BCOLLSPACE_WORLD = 1,
};

struct _TBCollisionMeshTri {
    uint16_t vertex[3];
    uint16_t normal;     // into the normal array
    uint32_t userWord;   // handed back with request flag 0x40
    uint8_t material;    // the top byte of the triangle tests' request flags
};
using TBCollisionMeshTri = _TBCollisionMeshTri;

struct _TBCollisionMeshCell {
    int32_t count;
    const uint16_t* entries;   // triangle (base + entry) mod 65536
    uint16_t base;
};
using TBCollisionMeshCell = _TBCollisionMeshCell;

// Node flags: which of the two children owns each quantised plane, and which
// child is a triangle.
enum : uint8_t {
    BCOLLMESHNODE_MINX_A = 0x01,
    BCOLLMESHNODE_MAXX_A = 0x02,
    BCOLLMESHNODE_MINY_A = 0x04,
    BCOLLMESHNODE_MAXY_A = 0x08,
    BCOLLMESHNODE_MINZ_A = 0x10,
    BCOLLMESHNODE_MAXZ_A = 0x20,
    BCOLLMESHNODE_LEAF_A = 0x40,
    BCOLLMESHNODE_LEAF_B = 0x80,
};

// A tree node: planes q0..q2 are minimum x, y, z and q3..q5 maximum x, y, z; an
// owned minimum plane moves to parent minimum + q x extent / 255, an owned
// maximum plane to parent maximum - q x extent / 255.
struct _TBCollisionMeshNode {
    uint8_t flags;
    uint8_t plane[6];
    uint16_t child[2];   // A and B: a node index, or a triangle index for a leaf
};
using TBCollisionMeshNode = _TBCollisionMeshNode;

struct _TBCollisionMesh {
    _TBResourceInfo info;   // the registry's record (top-level meshes)
    int32_t cells[3];       // grid cells along x, y, z
    uint32_t flags;         // BCOLLMESHFLAG_
    float cellSize[3];
    uint32_t kind;        // EBCollisionMeshKind; other values are unsupported meshes
    TBVector boundsMin;   // mesh space; also the grid's corners
    TBVector boundsMax;
    union {
        _TBActorInstance* actorInstance;      // a top-level mesh's controlling actor
        _TBActorNodeInstance* nodeInstance;   // a sub-mesh's node
    };
    const float (*vertices)[3];
    const float (*normals)[3];
    const _TBCollisionMeshTri* triangles;
    union {
        const _TBCollisionMeshCell* cellArray;   // grid
        const _TBCollisionMeshNode* nodes;       // tree
        _TBCollisionMesh* firstSubMesh;          // hierarchy
    };
    _TBCollisionMesh* next;          // sibling ring of sub-meshes
    _TBCollisionMesh* secondLink;    // never followed
    _TBCollisionMesh* furtherLink;   // the first top-level sub-mesh's names the mesh itself
    _TBCollisionMesh* firstChild;
    uint32_t vertexCount;
    uint32_t triangleCount;
    uint32_t copyCount;   // live world copies
    TBVector position;
    TBQuaternion orientation;
    TBVector linearVelocity;   // sub-meshes of an actor-driven hierarchy
    TBVector angularVelocity;
    TBMatrix previousMatrix;
    TBMatrix matrix;          // mesh space to world space
    TBMatrix inverseMatrix;   // world space to mesh space
    TBMatrix inertia;
    float volume;   // 0 for none
    TBVector centreOfMass;
    // Only in world copies: the mesh copied from and the fast node list a
    // query installs while it runs.
    const _TBCollisionMesh* source;
    _TBCollMeshNodeInfo* fastList;
    int32_t fastListCount;
    _TBCollisionAABox* fastListValidity;
};
using TBCollisionMesh = _TBCollisionMesh;

// A hierarchy callback: the sub-mesh's world matrix, the sub-mesh and its node
// instance (or null); non-zero stops the walk.
using TBCollisionHierarchyCallback = int (*)(const float (*matrix)[4], _TBCollisionMesh* subMesh,
                                             _TBActorNodeInstance* node, void* context);

// The file size the loader needs at least: one header.
constexpr uint32_t BCOLLMESH_HEADER_SIZE = 484;
// The deepest tree entry and the deepest sub-mesh a mesh may have: fast node
// lists count depths in a signed byte, and the walks recurse that deep.
constexpr int BCOLLMESH_MAXDEPTH = 127;

// ---------------------------------------------------------------- resources
// The loader of resource type 7 (bLoadCollisionMeshByCRC) gives the mesh's
// record, or null when the file is missing or damaged (the package, the entry
// and the damage logged at every verbose level); the file's memory is
// released once read unless it lies in a package held in memory. Its deleter
// (bDeleteCollisionMesh) frees the mesh with its sub-meshes and arrays.
//
// Builds a mesh from the bytes of a file; null when they are damaged, with
// the damage in `why` when given, else in a gated message naming the CRC.
_TBCollisionMesh* bBuildCollisionMesh(const uint8_t* data, uint32_t size, uint32_t crc, TBRefusal* why = nullptr);

// ---------------------------------------------------------------- placement
// Places the mesh; grid and tree meshes also update their matrices and flags.
void bcCollisionMeshSetPosition(_TBCollisionMesh* mesh, const float* position);
// Orients the mesh; grid and tree meshes also update their matrices and flags.
void bcCollisionMeshSetOrientation(_TBCollisionMesh* mesh, const float* quaternion);
// Hangs a hierarchy mesh on an actor instance (or none): the mesh goes to the
// origin unrotated and takes the actor's bounding box.
void bcCollisionMeshSetControllingActorInstance(_TBCollisionMesh* mesh, _TBActorInstance* actor);

// -------------------------------------------------------- the hierarchy walk
// Calls the callback for every sub-mesh of a hierarchy mesh, depth first, a
// sub-mesh before its children; 1 when a callback stopped the walk, else 0.
int bTraverseCollisionHierarchy(const _TBCollisionMesh* mesh, _TBActorInstance* actor,
                                TBCollisionHierarchyCallback callback, void* context);
// The walk over one ring of sub-meshes and the matching ring of node instances.
int bTraverseCollisionHierarchyNode(const _TBCollisionMesh* mesh, _TBCollisionMesh* first, _TBActorInstance* actor,
                                    _TBActorNodeInstance* node, TBCollisionHierarchyCallback callback, void* context);
// Hierarchy callback: the matrix becomes the sub-mesh's previous matrix and the
// node its node instance; returns 0.
int collisionMeshRecordLastMatrices(const float (*matrix)[4], _TBCollisionMesh* subMesh, _TBActorNodeInstance* node,
                                    void* context);
// Hierarchy callback (context: a float holding 1 / step time): the matrix
// becomes the sub-mesh's matrix, and its velocities follow from the previous
// one; returns 0.
int collisionMeshCalcVelocities(const float (*matrix)[4], _TBCollisionMesh* subMesh, _TBActorNodeInstance* node,
                                void* context);

// ---------------------------------------------------------------- queries
// One triangle, in mesh or world space, with its user word and its material
// (shifted left by 24); each output may be null. 0 when the index is out of
// range.
int bcCollisionMeshTriangleGetInfo(const _TBCollisionMesh* mesh, unsigned int triangle, _TBCollisionTriangle* out,
                                   int* userWord, int* material, EBCollisionSpaceRefType space);
// Swept world bounds: a box about the position that holds the mesh however it
// turns, grown by the motion.
void bcMeshGetBounds(const _TBCollisionMesh* mesh, _TBCollisionAABox* box, const float* motion, const float* motion2,
                     const float* reference);
// Tight world bounds of the mesh as placed.
void bcMeshGetStaticBounds(const _TBCollisionMesh* mesh, _TBCollisionAABox* box);
// The extent of the vertices along a world axis; returns the index of the
// vertex with the largest projection, -1 for a mesh without vertices (both
// extents then the position's projection).
int bProjectMeshOntoVector(float* minimum, float* maximum, const _TBCollisionMesh* mesh, const float* axis);
