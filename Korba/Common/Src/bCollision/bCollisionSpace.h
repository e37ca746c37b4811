// Collision spaces: the broad phase. A space holds collision nodes, one per
// body or per grouping of bodies, as a flat list or as a tree whose nodes'
// bounds enclose their children's. It answers three questions through
// callbacks: which pairs of nodes may touch, which nodes may touch one node,
// and which nodes a ray may hit. Candidates are filtered first by collision
// groups (two nodes meet only when neither's group shares a bit with the
// other's exclusion word), then by bounding spheres (swept along a node's
// motion when the space allows), then by boxes or planes.
//
// Rings of nodes have a sentinel; iteration runs from the sentinel's next link
// back to it, in insertion order. A child ring's sentinel is a heap node made
// when the first child arrives and freed when the last one leaves. Every node
// keeps the number of nodes with a user pointer (bodies) in its subtree, and
// subtrees without bodies are skipped whole.
#pragma once
#include <cstdint>

#include "bCollision/bCollisionTypes.h"

struct _TBCollisionSpace;
struct _TBCollMeshQuickStartInfo;

// Node flags.
enum : uint32_t {
    BCOLLNODE_DYNAMIC = 0x1,        // selects the default groups
    BCOLLNODE_MOVING = 0x2,         // bounds tests may sweep the node along its motion
    BCOLLNODE_NOSELFTEST = 0x4,     // its children are not tested against each other
    BCOLLNODE_NOBOUNDSTEST = 0x8,   // pairs with it are always candidates
    BCOLLNODE_NOCALLBACK = 0x10,    // no pair or ray callback for it (no user pointer); children still visited
    BCOLLNODE_SWEPT = 0x20,         // result: the last bounds test passed by the swept test
    BCOLLNODE_AUTOBOUNDS = 0x40,    // box and sphere recomputed from the children
    BCOLLNODE_NEVERPAIRED = 0x80,
    BCOLLNODE_NOSIBLINGS = 0x100,   // not paired with its own ring
    BCOLLNODE_NODESCENT = 0x200,    // not paired in child-pair descents and node queries
    BCOLLNODE_BOXEXTENSION = 0x400,
    BCOLLNODE_GROUPWORDS = 0x800,     // group words follow the children
    BCOLLNODE_LEAFINPAIRS = 0x1000,   // a pair descent does not expand its children
    BCOLLNODE_TREEMESH = 0x2000,      // its body carries a tree mesh that pair checks give a fast node list
    BCOLLNODE_CALLERMEMORY = 0x80000000,
};

// A node's radius that overlaps everything.
constexpr float BCOLLNODE_UNBOUNDED = 1e18f;

struct _TBCollisionNode {
    _TBCollisionNode* prev;   // the sibling ring
    _TBCollisionNode* next;
    _TBCollisionNode* children;   // the child ring's sentinel, null without children
    _TBCollisionNode* parent;     // null at the top level
    _TBCollisionSpace* space;     // null while in no space
    void* user;                   // the body; null for a pure grouping node
    _TBCollisionAABox* box;       // may be null
    _TBCollisionPlane* plane;     // makes a plane node
    uint32_t flags;               // BCOLLNODE_
    int32_t count;                // nodes with a user pointer in the subtree, itself included
    TBVector position;            // at the start of the step
    TBVector motion;              // over the step
    TBVector endPosition;         // position + motion: the bounding sphere's centre
    float radius;                 // BCOLLNODE_UNBOUNDED overlaps everything
    float motionLength;
    uint32_t group;
    uint32_t exclusion;
};
using TBCollisionNode = _TBCollisionNode;

enum EBCollisionSpaceKind : int32_t {
    BCOLLSPACE_FLATLIST = 0,
    BCOLLSPACE_TREE = 1,
};

// Space flags.
enum : uint32_t {
    BCOLLSPACEFLAG_DEFAULTPARENT = 0x1,   // nodes that are not dynamic go under the default parent
    BCOLLSPACEFLAG_NOSWEEP = 0x2,         // no swept bounds tests
};

struct _TBCollisionSpace {
    int32_t kind;             // EBCollisionSpaceKind; other kinds answer no query
    uint32_t flags;           // BCOLLSPACEFLAG_
    _TBCollisionNode* root;   // the top ring's sentinel
    uint32_t unused;
    _TBCollisionNode* defaultParent;   // may be null
    int32_t nodeCount;                 // added minus removed
    _TBCollisionNode sentinel;         // the top ring's sentinel itself
};
using TBCollisionSpace = _TBCollisionSpace;

// A ray: the segment from start along direction x length.
struct _TBCollRay {
    TBVector start;
    TBVector direction;   // unit x, y, z; the length in w
    TBVector inverse;     // 1 / each component of direction x length, 0 for 0
    uint32_t group;
    uint32_t exclusion;
};
using TBCollRay = _TBCollRay;

// Callbacks return -1 to stop the whole query, 0 not to descend below what
// they were given, anything else to go on and descend.
using TBCollisionPairCallback = int (*)(_TBCollisionSpace* space, _TBCollisionNode* a, _TBCollisionNode* b,
                                        void* context);
using TBCollisionRayCallback = int (*)(_TBCollisionSpace* space, _TBCollisionNode* node, _TBCollRay* ray,
                                       void* context);
using TBCollisionNodeCallback = void (*)(_TBCollisionSpace* space, _TBCollisionNode* node, void* context);

// A debug display's selected node; cleared when that node leaves its space.
extern _TBCollisionNode* bcGUISelectedCollisionNode;

// ------------------------------------------------------------------- spaces
// A new empty space of the kind (flags 0, no default parent); null when the
// heap cannot supply it.
_TBCollisionSpace* bCollisionSpaceCreate(int kind);
// Takes every node out of the space (their child rings released) and frees
// the space; the nodes themselves belong to their owners.
void bCollisionSpaceDelete(_TBCollisionSpace* space);
// Bottom-up callback of a space's deletion: the node leaves the space and its
// child ring is released.
void bCollSpaceDeleteBody(_TBCollisionSpace* space, _TBCollisionNode* node, void* context);

// -------------------------------------------------------------------- nodes
// Makes a node (or, given one, resets the caller's, which is then never
// freed); a heap node made with flag 0x40 or 0x400 carries its own box.
// Returns the node, or null when the heap cannot supply it.
_TBCollisionNode* bcCollisionNodeInit(_TBCollisionNode* node, int flags, void* user);
// Adds the node to the space, at the end of the parent's child ring or of the
// top ring.
void bcCollisionNodeAdd(_TBCollisionSpace* space, _TBCollisionNode* node, _TBCollisionNode* parent);
// Takes the node out of the space; its children take its place. The node
// keeps its parent link. A node that is not in the space is left alone.
void bcCollisionNodeRemove(_TBCollisionSpace* space, _TBCollisionNode* node);
// Moves the node with its subtree under a new parent (or to the top) of its
// tree space. Moving a node under itself or its own subtree does nothing.
void bcCollisionNodeMove(_TBCollisionNode* node, _TBCollisionNode* parent);
// Sets where the node is at the start of the step and its motion over it
// (motion length -1: computed); a plane node's position goes onto its plane.
void bcCollisionNodePosition(_TBCollisionNode* node, const float* position, const float* motion, float motionLength);
// Masked flags; a change of the dynamic bit sets the default groups first.
void bcCollisionNodeSetFlags(_TBCollisionNode* node, int mask, int value);
// Masked group and exclusion words; in a space, optionally updates the parent
// chain's words and applies the same masks to every descendant.
void bcCollisionNodeSetCollisionGroups(_TBCollisionNode* node, int groupMask, int groupValue, int exclusionMask,
                                       int exclusionValue, int updateParent, int recurse);
// Stores the node's bounding radius, box and plane.
void bcCollisionNodeSetBounds(_TBCollisionNode* node, float radius, _TBCollisionAABox* box, _TBCollisionPlane* plane);
// Frees the node (not a caller's), taking it out of its space first.
void bcCollisionNodeDelete(_TBCollisionNode* node);

// --------------------------------------------------------------- upkeep
// Recomputes a node's bounds (mode bit 1) and group words (bit 2) from its
// children, then (bit 4) its parent's in turn; the mode is passed as a pointer.
void bCollisionNodeAutoUpdate(_TBCollisionSpace* space, _TBCollisionNode* node, void* mode);
// Brings every node's bounds and group words up to date, bottom-up.
void bCollisionSpaceAutoUpdate(_TBCollisionSpace* space);
// Calls the callback for every node of a ring, children before their parent,
// skipping (on request) nodes without bodies and nodes with group bit 4; a
// non-zero flag filter calls it only for nodes with one of those flags.
void bCollSpaceTraverseTreeBottomUp(_TBCollisionSpace* space, _TBCollisionNode* sentinel,
                                    TBCollisionNodeCallback callback, void* context, int flagFilter, int skipGroupBit4,
                                    int skipEmpty);

// ---------------------------------------------------------- bounds tests
// 1 when two nodes' bounds may meet; sets or clears the swept result flag on
// both.
int bCollisionSpaceBoundsCheck(_TBCollisionSpace* space, _TBCollisionNode* a, _TBCollisionNode* b);
// The same for a node against a plane node.
int bCollisionSpacePlaneBoundsCheck(_TBCollisionSpace* space, _TBCollisionNode* node, _TBCollisionNode* planeNode);
// 1 when the ray may hit the node.
int bCollisionSpaceRayBoundsCheck(_TBCollisionNode* node, const _TBCollRay* ray);

// ------------------------------------------------------------------ queries
// Reports every candidate pair of the tree; -1 when a callback stopped it.
// Pairs come in the order of a walk over every later sibling of every node,
// but a long ring's pairs whose bounds cannot meet are left out without a
// bounds test (so they leave the swept flag 0x20 as it was). They are found
// from the nodes' positions, motions, radii, planes and flag 0x8 as they are
// when the walk comes to the ring: a pair callback may change group words
// and other flags, but must not move nodes or change their bounds.
int bCollisionSpaceCheckTree(_TBCollisionSpace* space, TBCollisionPairCallback callback, void* context);
// The pairs within one ring (first up to, not including, end) and below.
int bCollSpaceCheckTree(_TBCollisionSpace* space, _TBCollisionNode* first, _TBCollisionNode* end,
                        TBCollisionPairCallback callback, void* context);
// One pair: bounds, fast node list, callback, then the descent into the
// children; 0 when it ends there, -1 when a callback stopped the query.
int bCollSpaceCheckNodePair(_TBCollisionSpace* space, _TBCollisionNode* a, _TBCollisionNode* b,
                            TBCollisionPairCallback callback, void* context, _TBCollMeshQuickStartInfo* quickStart);
// Every node of one range against every node of another (a null end: the
// single node first); -1 when a callback stopped it.
int bCollSpaceCheckTreePair(_TBCollisionSpace* space, _TBCollisionNode* aFirst, _TBCollisionNode* aEnd,
                            _TBCollisionNode* bFirst, _TBCollisionNode* bEnd, TBCollisionPairCallback callback,
                            void* context, _TBCollMeshQuickStartInfo* quickStart);
// Reports the candidates of one node; always 0.
int bCollisionSpaceCheckNode(_TBCollisionSpace* space, _TBCollisionNode* node, TBCollisionPairCallback callback,
                             void* context);
// Reports the nodes the ray may hit; returns the hits counted (-1 when a
// callback stopped a tree query).
int bCollisionSpaceCheckRay(_TBCollisionSpace* space, _TBCollRay* ray, TBCollisionRayCallback callback, void* context);
int bCollSpaceCheckTreeRay(_TBCollisionSpace* space, _TBCollRay* ray, _TBCollisionNode* first, _TBCollisionNode* end,
                           TBCollisionRayCallback callback, void* context);
