// Collision nodes in their space: making, adding, removing, moving and
// deleting them, their flags, groups and bounds, and the upkeep that keeps a
// tree's counts, group words and bounds true.
#include <cfloat>
#include <cmath>

#include "bCollision/bCollisionInternal.h"
#include "bCollision/bCollisionSpace.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMaths.h"

// Nodes hang in circular rings closed by a sentinel: one top ring per space and, in a tree space,
// a child ring under a node that has children. Adding, removing and moving a node relink the rings
// first, then correct the body counts up the parent chain, then refresh the parent's group words
// and bounds, because the refresh reads both the ring and the count. bCollisionNodeAutoUpdate is
// the shared refresh step, run on a parent after a change or over the whole space from the leaves
// up. Nodes belong to whoever made them: deleting a space unhooks them but frees only the space
// and the child rings' sentinels.
_TBCollisionNode* bcGUISelectedCollisionNode;

namespace {

// Which parts of a node a refresh recomputes. The bits travel inside a void pointer, since the
// tree walk hands its callback a single untyped context.
enum : uintptr_t {
    BUPDATE_BOUNDS = 1,
    BUPDATE_GROUPS = 2,
    BUPDATE_PARENT = 4,
    BUPDATE_ALL = 7,
};

void* bUpdateMode(uintptr_t mode) { return reinterpret_cast<void*>(mode); }

void* bAllocate(size_t bytes) { return bkHeapAlloc(unsigned(bytes), "File", 0, BHEAP_KIND_MALLOC | BMODULE_COLLISION); }

// An empty ring is a sentinel linked to itself, so appending and unlinking need no null checks or
// special case for the first or last node.
void bRingInit(_TBCollisionNode* sentinel) { sentinel->prev = sentinel->next = sentinel; }

void bRingAppend(_TBCollisionNode* sentinel, _TBCollisionNode* node)
{
    node->prev = sentinel->prev;
    node->next = sentinel;
    // The old last node is reached through sentinel->prev, so it must be linked here before the
    // next line overwrites that pointer.
    sentinel->prev->next = node;
    sentinel->prev = node;
}

// The node's own links are left pointing at its old neighbours; callers must clear them or append
// the node elsewhere.
void bRingUnlink(_TBCollisionNode* node)
{
    node->prev->next = node->next;
    node->next->prev = node->prev;
}

// The parent's child ring, made when it has none; null when the heap cannot
// supply a sentinel.
_TBCollisionNode* bChildRing(_TBCollisionNode* parent)
{
    if (!parent->children) {
        auto* sentinel = static_cast<_TBCollisionNode*>(bAllocate(sizeof(_TBCollisionNode)));
        if (!sentinel)
            return nullptr;
        *sentinel = _TBCollisionNode{};
        bRingInit(sentinel);
        parent->children = sentinel;
    }
    return parent->children;
}

// Frees the sentinel alone, not the nodes that were linked to it, so the children must already
// have left the ring or be leaving it.
void bReleaseChildRing(_TBCollisionNode* node)
{
    bkHeapFree(node->children);
    node->children = nullptr;
}

// Unlinks the node from its ring, releasing its parent's child ring when it
// was the only child.
void bDetach(_TBCollisionNode* node)
{
    _TBCollisionNode* parent = node->parent;
    // Must be decided before unlinking, while the node's links still show whether both neighbours
    // are the sentinel.
    const bool onlyChild =
        parent && parent->children && node->prev == parent->children && node->next == parent->children;
    bRingUnlink(node);
    if (onlyChild)
        bReleaseChildRing(parent);
}

// Starts at `from` itself and climbs to the top, as a node's count covers its whole subtree and
// itself. A null start does nothing, which serves nodes of the top ring.
void bAddToAncestors(_TBCollisionNode* from, int32_t count)
{
    for (_TBCollisionNode* n = from; n; n = n->parent)
        n->count += count;
}

void bUpdate(_TBCollisionSpace* space, _TBCollisionNode* node, uintptr_t mode)
{
    if (node)
        bCollisionNodeAutoUpdate(space, node, bUpdateMode(mode));
}

// The parent a node goes under when none is given.
_TBCollisionNode* bParentFor(const _TBCollisionSpace* space, const _TBCollisionNode* node, _TBCollisionNode* parent)
{
    // A parent given by the caller wins, and dynamic nodes are never put under the default one;
    // they stay in the top ring.
    if (!parent && (space->flags & BCOLLSPACEFLAG_DEFAULTPARENT) && !(node->flags & BCOLLNODE_DYNAMIC))
        return space->defaultParent;
    return parent;
}

// Whether `node` is `ancestor` or lies below it.
bool bWithin(const _TBCollisionNode* node, const _TBCollisionNode* ancestor)
{
    for (const _TBCollisionNode* n = node; n; n = n->parent)
        if (n == ancestor)
            return true;
    return false;
}

// Hangs the node at the end of the parent's child ring, or of the top ring.
bool bHang(_TBCollisionSpace* space, _TBCollisionNode* node, _TBCollisionNode* parent)
{
    _TBCollisionNode* ring = parent ? bChildRing(parent) : space->root;
    // Fails before anything is linked, so the node is unchanged when no child ring could be made.
    if (!ring)
        return false;
    bRingAppend(ring, node);
    node->parent = parent;
    return true;
}

// Only bits 0 and 1 of the group and bits 0 and 4 of the exclusion change. Starting from zero
// words, a dynamic node gets group 2 and exclusion 0, any other node group 1 and exclusion 17.
void bSetDefaultGroups(_TBCollisionNode* node, bool dynamic)
{
    if (dynamic)
        bcCollisionNodeSetCollisionGroups(node, 3, 2, 17, 0, 1, 1);
    else
        bcCollisionNodeSetCollisionGroups(node, 3, 1, 17, 17, 1, 1);
}

// The box a child adds to its parent's: its own, or its sphere's.
void bChildBox(const _TBCollisionNode* child, float* boxMin, float* boxMax)
{
    if (child->box) {
        bmVectorCopy(boxMin, child->box->min);
        bmVectorCopy(boxMax, child->box->max);
        return;
    }
    for (int a = 0; a < 3; ++a) {
        boxMin[a] = child->position[a] - child->radius;
        boxMax[a] = child->position[a] + child->radius;
    }
}

// A grouping node's bounds from its children with bodies: the union of their
// boxes, grown by the moving ones' motions when the space sweeps.
void bUpdateBounds(const _TBCollisionSpace* space, _TBCollisionNode* node, _TBCollisionAABox* box)
{
    bool any = false;
    const bool sweep = !(space->flags & BCOLLSPACEFLAG_NOSWEEP);
    // The box starts inside out, so the first counted child sets both corners.
    TBVector low = {FLT_MAX, FLT_MAX, FLT_MAX, 1.0f}, high = {-FLT_MAX, -FLT_MAX, -FLT_MAX, 1.0f};
    for (_TBCollisionNode* child = node->children->next; child != node->children; child = child->next) {
        // Subtrees without bodies and unbounded children are left out; one unbounded radius would
        // otherwise swamp the union.
        if (!child->count || child->radius == BCOLLNODE_UNBOUNDED)
            continue;
        any = true;
        TBVector childMin, childMax;
        bChildBox(child, childMin, childMax);
        for (int a = 0; a < 3; ++a) {
            low[a] = std::fmin(low[a], childMin[a]);
            high[a] = std::fmax(high[a], childMax[a]);
        }
        if (!sweep || !(child->flags & BCOLLNODE_MOVING))
            continue;
        for (int a = 0; a < 3; ++a) {
            // Only the side the child moves towards grows: a top of 2 with motion 3 reaches 5,
            // while motion -3 lowers the bottom by 3 instead.
            if (child->motion[a] > 0.0f)
                high[a] = std::fmax(high[a], childMax[a] + child->motion[a]);
            else
                low[a] = std::fmin(low[a], childMin[a] + child->motion[a]);
        }
    }
    // With nothing to enclose, the node keeps its earlier box and sphere.
    if (!any)
        return;
    bmVectorCopy(box->min, low);
    bmVectorCopy(box->max, high);
    const TBVector centre = {(low[0] + high[0]) * 0.5f, (low[1] + high[1]) * 0.5f, (low[2] + high[2]) * 0.5f, 1.0f};
    const TBVector still = {0.0f, 0.0f, 0.0f, 1.0f};
    // The children's motion is already inside the box, so the grouping node itself is placed as
    // standing still.
    bcCollisionNodePosition(node, centre, still, 0.0f);
    const float half = std::fmax(std::fmax(high[0] - low[0], high[1] - low[1]), high[2] - low[2]) * 0.5f;
    // Half the longest side times the square root of 3 is the radius around a cube of that side,
    // which encloses the box. Sides 2, 4 and 6 give 3 * 1.732, about 5.2, where the box's own half
    // diagonal is about 3.7.
    node->radius = half * 1.7320508f;
}

void bUpdateGroups(_TBCollisionNode* node)
{
    // The words are ANDed from all ones, so a bit survives only if every child with bodies has it:
    // groups 1 and 3 give 1, groups 1 and 2 give 0. Bit 4 therefore lets a walk skip a parent only
    // when it could skip each of those children.
    uint32_t group = 0xFFFFFFFF, exclusion = 0xFFFFFFFF;
    for (_TBCollisionNode* child = node->children->next; child != node->children; child = child->next) {
        if (!child->count)
            continue;
        group &= child->group;
        exclusion &= child->exclusion;
    }
    node->group = group;
    node->exclusion = exclusion;
}

void bAutoUpdate(_TBCollisionSpace* space, _TBCollisionNode* node, void* mode)
{
    bCollisionNodeAutoUpdate(space, node, mode);
}

}   // namespace

_TBCollisionSpace* bCollisionSpaceCreate(int kind)
{
    auto* space = static_cast<_TBCollisionSpace*>(bAllocate(sizeof(_TBCollisionSpace)));
    if (!space)
        return nullptr;
    *space = _TBCollisionSpace{};
    space->kind = kind;
    // The top sentinel lives inside the space, so the space must stay at its address while nodes
    // are linked, and freeing it frees the sentinel too.
    space->root = &space->sentinel;
    bRingInit(space->root);
    return space;
}

// Given memory is filled in place and marked so that deletion won't free it; with null, a node is
// allocated. Returns null only when that allocation fails. The node belongs to no space until it
// is added.
_TBCollisionNode* bcCollisionNodeInit(_TBCollisionNode* node, int flags, void* user)
{
    uint32_t bits = uint32_t(flags);
    if (node) {
        node->box = nullptr;
        bits |= BCOLLNODE_CALLERMEMORY;
    } else {
        const bool withBox = bits & (BCOLLNODE_AUTOBOUNDS | BCOLLNODE_BOXEXTENSION);
        node = static_cast<_TBCollisionNode*>(
            bAllocate(sizeof(_TBCollisionNode) + (withBox ? sizeof(_TBCollisionAABox) : 0)));
        if (!node)
            return nullptr;
        // The box sits directly behind the node in the same block, so it is freed with the node
        // and never on its own.
        node->box = withBox ? reinterpret_cast<_TBCollisionAABox*>(node + 1) : nullptr;
        if (node->box)
            *node->box = _TBCollisionAABox{};
    }
    node->user = user;
    node->plane = nullptr;
    node->prev = node->next = node->children = node->parent = nullptr;
    // Must be null before the default groups are set below, since setting groups on a node with a
    // space goes on to its parent and children.
    node->space = nullptr;
    bmVectorZero(node->position);
    bmVectorZero(node->motion);
    bmVectorZero(node->endPosition);
    node->radius = 0.0f;
    node->motionLength = 0.0f;
    node->group = node->exclusion = 0;
    // A node counts as a body only if it has a user pointer; without one it is a pure grouping
    // node.
    node->count = user ? 1 : 0;
    if (!user)
        bits |= BCOLLNODE_NOCALLBACK;
    bSetDefaultGroups(node, bits & BCOLLNODE_DYNAMIC);
    node->flags = bits | BCOLLNODE_GROUPWORDS;
    return node;
}

void bcCollisionNodeAdd(_TBCollisionSpace* space, _TBCollisionNode* node, _TBCollisionNode* parent)
{
    if (node->space)
        return;
    if (space->kind != BCOLLSPACE_TREE) {
        bRingAppend(space->root, node);
    } else {
        parent = bParentFor(space, node, parent);
        if (!bHang(space, node, parent))
            return;
        // Counts go up before the refresh, which would otherwise treat a parent that was empty
        // until now as still empty and reset it.
        bAddToAncestors(parent, node->count);
        bUpdate(space, parent, BUPDATE_ALL);
    }
    node->space = space;
    ++space->nodeCount;
}

void bcCollisionNodeRemove(_TBCollisionSpace* space, _TBCollisionNode* node)
{
    if (!space || node->space != space)
        return;
    node->space = nullptr;
    --space->nodeCount;
    if (space->kind != BCOLLSPACE_TREE) {
        bRingUnlink(node);
    } else {
        _TBCollisionNode* parent = node->parent;
        if (_TBCollisionNode* ring = node->children) {
            // The children take the node's place, in order.
            for (_TBCollisionNode* child = ring->next; child != ring; child = child->next)
                child->parent = parent;
            // Splices the child ring in where the node stood: A, node, B with children c1 and c2
            // becomes A, c1, c2, B. There is no empty case, because a child ring is released when
            // its last child leaves.
            ring->next->prev = node->prev;
            ring->prev->next = node->next;
            node->prev->next = ring->next;
            node->next->prev = ring->prev;
            bReleaseChildRing(node);
        } else {
            bDetach(node);
        }
        // Only the node's own body leaves the ancestors' subtrees; its
        // children's stay there.
        if (node->user)
            bAddToAncestors(parent, -1);
        bUpdate(space, parent, BUPDATE_ALL);
    }
    node->prev = node->next = node->children = nullptr;
    // The children stayed behind in the space, so the count falls back to the node's own body.
    node->count = node->user ? 1 : 0;
    if (bcGUISelectedCollisionNode == node)
        bcGUISelectedCollisionNode = nullptr;
}

void bcCollisionNodeMove(_TBCollisionNode* node, _TBCollisionNode* parent)
{
    _TBCollisionSpace* space = node->space;
    if (!space || space->kind != BCOLLSPACE_TREE)
        return;
    parent = bParentFor(space, node, parent);
    // Hanging a node under itself or one of its descendants would close the parent chain into a
    // loop that the upward walks never leave.
    if (parent && bWithin(parent, node))
        return;
    _TBCollisionNode* oldParent = node->parent;
    if (parent && !bChildRing(parent))
        return;
    bDetach(node);
    // A subtree without bodies changes no counts. Otherwise the old parent is refreshed after the
    // node has left its ring and the counts, so that its bounds no longer include the node.
    if (node->count) {
        bAddToAncestors(oldParent, -node->count);
        bUpdate(space, oldParent, BUPDATE_ALL);
        bAddToAncestors(parent, node->count);
    }
    bHang(space, node, parent);
    bUpdate(space, parent, BUPDATE_ALL);
}

void bcCollisionNodePosition(_TBCollisionNode* node, const float* position, const float* motion, float motionLength)
{
    bmVectorCopy(node->position, position);
    if (const _TBCollisionPlane* plane = node->plane) {
        // Onto the node's plane along its normal.
        const float* n = plane->normal;
        // The signed distance from the plane, for a normal of unit length. With normal (0, 1, 0),
        // distance 2 and height 5 it is 3, and the node lands at height 2.
        const float s = n[0] * position[0] + n[1] * position[1] + n[2] * position[2] - plane->distance;
        for (int a = 0; a < 3; ++a)
            node->position[a] = position[a] - n[a] * s;
    }
    bmVectorCopy(node->motion, motion);
    // A length of -1 asks for it to be worked out from the motion; any other value is stored as
    // given.
    node->motionLength = motionLength == -1.0f ? bmVectorLen(motion) : motionLength;
    // Uses the stored position, not the argument, so a node held to a plane ends its step from the
    // projected point.
    for (int a = 0; a < 3; ++a)
        node->endPosition[a] = node->position[a] + motion[a];
}

void bcCollisionNodeSetFlags(_TBCollisionNode* node, int mask, int value)
{
    // Touching the dynamic bit also resets the default group bits, overwriting earlier choices in
    // them, and for a node in a space those of its descendants as well.
    if (mask & BCOLLNODE_DYNAMIC)
        bSetDefaultGroups(node, value & BCOLLNODE_DYNAMIC);
    node->flags = (node->flags & ~uint32_t(mask)) | (uint32_t(value) & uint32_t(mask));
}

void bcCollisionNodeSetCollisionGroups(_TBCollisionNode* node, int groupMask, int groupValue, int exclusionMask,
                                       int exclusionValue, int updateParent, int recurse)
{
    // Bits outside the mask are kept: group 5 with mask 3 and value 2 becomes 6.
    node->group = (node->group & ~uint32_t(groupMask)) | (uint32_t(groupValue) & uint32_t(groupMask));
    node->exclusion =
        (node->exclusion & ~uint32_t(exclusionMask)) | (uint32_t(exclusionValue) & uint32_t(exclusionMask));
    if (!node->space)
        return;
    if (updateParent)
        bUpdate(node->space, node->parent, BUPDATE_GROUPS | BUPDATE_PARENT);
    // Descendants receive the same masked bits directly, so they are told not to refresh their
    // parents on the way down.
    if (recurse && node->children)
        for (_TBCollisionNode* child = node->children->next; child != node->children; child = child->next)
            bcCollisionNodeSetCollisionGroups(child, groupMask, groupValue, exclusionMask, exclusionValue, 0, 1);
}

// Keeps the pointers, not copies, so box and plane must outlive their use here. Neither the
// position nor the parent's bounds are refreshed; a new plane takes effect at the next
// bcCollisionNodePosition.
void bcCollisionNodeSetBounds(_TBCollisionNode* node, float radius, _TBCollisionAABox* box, _TBCollisionPlane* plane)
{
    node->plane = plane;
    node->radius = radius;
    node->box = box;
}

void bcCollisionNodeDelete(_TBCollisionNode* node)
{
    if (node->space)
        bcCollisionNodeRemove(node->space, node);
    // Removal already drops the selection for a node in a space; this covers one that was in none.
    if (bcGUISelectedCollisionNode == node)
        bcGUISelectedCollisionNode = nullptr;
    if (!(node->flags & BCOLLNODE_CALLERMEMORY))
        bkHeapFree(node);
}

void bCollisionNodeAutoUpdate(_TBCollisionSpace* space, _TBCollisionNode* node, void* mode)
{
    const uintptr_t bits = reinterpret_cast<uintptr_t>(mode);
    _TBCollisionAABox scratch;
    // A node without a box still gets its sphere from the children; the box is then only a working
    // copy.
    _TBCollisionAABox* box = node->box ? node->box : &scratch;
    const bool bounds = (bits & BUPDATE_BOUNDS) && (node->flags & BCOLLNODE_AUTOBOUNDS);
    // An empty node gets zero radius and fixed words whatever the mode, and bit 4 in group 17
    // makes the space-wide walks pass it over. A body without children matches neither branch and
    // keeps the bounds it was given.
    if (!node->count) {
        if (bounds) {
            bmVectorZero(box->min);
            bmVectorZero(box->max);
        }
        node->group = 17;
        node->exclusion = 0xFFFFFFFF;
        node->radius = 0.0f;
    } else if (node->children) {
        if ((bits & BUPDATE_GROUPS) && (node->flags & BCOLLNODE_GROUPWORDS))
            bUpdateGroups(node);
        if (bounds)
            bUpdateBounds(space, node, box);
    }
    // The climb ends at the first parent without a box, so ancestors above that one are not
    // refreshed by this call.
    if ((bits & BUPDATE_PARENT) && node->parent && node->parent->box)
        bCollisionNodeAutoUpdate(space, node->parent, mode);
}

void bCollSpaceTraverseTreeBottomUp(_TBCollisionSpace* space, _TBCollisionNode* sentinel,
                                    TBCollisionNodeCallback callback, void* context, int flagFilter, int skipGroupBit4,
                                    int skipEmpty)
{
    if (!sentinel)
        return;
    for (_TBCollisionNode *node = sentinel->next, *next; node != sentinel; node = next) {
        // Read before the callback runs, which may clear the node's links, as bCollSpaceDeleteBody
        // does.
        next = node->next;
        // Skips the node with its whole subtree, whereas the flag filter below only withholds the
        // callback and still lets the walk descend.
        if ((skipEmpty && !node->count) || (skipGroupBit4 && (node->group & 16)))
            continue;
        bCollSpaceTraverseTreeBottomUp(space, node->children, callback, context, flagFilter, skipGroupBit4, skipEmpty);
        if (!flagFilter || (node->flags & uint32_t(flagFilter)))
            callback(space, node, context);
    }
}

void bCollisionSpaceAutoUpdate(_TBCollisionSpace* space)
{
    // The parent bit is left out because the walk reaches each parent after its children; climbing
    // from every node would repeat the same work.
    void* mode = bUpdateMode(BUPDATE_BOUNDS | BUPDATE_GROUPS);
    _TBCollisionNode* root = space->root;
    for (_TBCollisionNode* node = root->next; node != root; node = node->next) {
        if (space->kind == BCOLLSPACE_TREE) {
            if (!node->count || (node->group & 16))
                continue;
            bCollSpaceTraverseTreeBottomUp(space, node->children, bAutoUpdate, mode, 0, 1, 1);
        }
        // The walk above covers only what lies below the top node, so the node itself is refreshed
        // here, last.
        bCollisionNodeAutoUpdate(space, node, mode);
    }
}

void bCollSpaceDeleteBody(_TBCollisionSpace*, _TBCollisionNode* node, void*)
{
    node->space = nullptr;
    // The walk is bottom up, so the children have been unhooked and their sentinel is no longer
    // needed by the time their parent gets here.
    if (node->children)
        bReleaseChildRing(node);
    node->prev = node->next = nullptr;
}

void bCollisionSpaceDelete(_TBCollisionSpace* space)
{
    // Every node leaves, bodies or not, so that none keeps a link into the
    // freed space or a child ring nobody frees.
    bCollSpaceTraverseTreeBottomUp(space, space->root, bCollSpaceDeleteBody, nullptr, 0, 0, 0);
    bkHeapFree(space);
}
