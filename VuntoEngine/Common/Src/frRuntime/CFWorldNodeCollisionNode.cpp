// Collision nodes: the record, hanging the root under an enclosing
// collision node, and dividing a long child list into a balanced tree.
#include "frRuntime/CFWorldNodeCollisionNode.h"

#include <cstdint>

#include "bCollision/bCollisionSpace.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bDataArray.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/frCollisionNodes.h"
#include "frRuntime/frRuntime.h"
#include "frRuntime/frScriptNodeReference.h"

namespace {

// The bounds of the node, its group words and then its parents' in turn.
void* const FCOLLNODE_REFRESHUP = reinterpret_cast<void*>(uintptr_t(7));

// The child list is circular and node->children is its head, which is not counted itself: the walk
// starts behind the head and ends on coming back to it. A node without a list, or with only the
// head in it, gives 0.
int fChildCount(const _TBCollisionNode* node)
{
    int count = 0;
    if (node->children)
        for (const _TBCollisionNode* child = node->children->next; child != node->children; child = child->next)
            count++;
    return count;
}

}   // namespace

_TBCollisionNode* frCollisionNodeRoot(CFWorldNode* node)
{
    // The type test is what makes the downcast below valid. The result can still be null for a
    // collision node whose root could not be made.
    if (!node || node->fType != FWORLDNODETYPE_COLLISIONNODE)
        return nullptr;
    return static_cast<CFWorldNodeCollisionNode*>(node)->fRoot;
}

_TBCollisionNode* frClassCollisionNodeRoot(const CFMode_World* world, const TFNodeReference& reference)
{
    // The referenced pointer is followed only after frWorldHoldsNode has accepted it together with
    // its CRC.
    return frWorldHoldsNode(world, reference.crc, reference.node) ? frCollisionNodeRoot(reference.node) : nullptr;
}

CFWorldNodeCollisionNode::CFWorldNodeCollisionNode()
    : CFWorldNode(FWORLDNODETYPE_COLLISIONNODE, FWORLDNODESUBTYPE_DEFAULT)
{
}

CFWorldNodeCollisionNode::~CFWorldNodeCollisionNode()
{
    // The count stays 0 when a division was given up for lack of memory, so this loop then does
    // nothing and the array, if there is one, is still freed.
    for (int i = 0; i < fDivisionNodeCount; i++)
        bcCollisionNodeDelete(fDivisionNodes[i]);
    bkHeapFree(fDivisionNodes);
    if (fRoot)
        bcCollisionNodeDelete(fRoot);
}

void CFWorldNodeCollisionNode::ParseNode(CFMode_World* world)
{
    CFWorldNode::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    uint32_t flags = FCOLLNODE_ROOTFLAGS;
    // The bits stand in record order, not in order of value, so reordering the list would assign
    // the fields wrongly. Fields 1, 0, 1, 0, 0, 0 add 0x1 and 0x4 to the root flags and give
    // 0x405.
    for (uint32_t bit : {0x1u, 0x40u, 0x4u, 0x80u, 0x100u, 0x200u})
        if (parser.fGetNextInt())
            flags |= bit;
    fDivisionSize = int8_t(parser.fGetNextInt());

    fRoot = bcCollisionNodeInit(nullptr, int(flags), nullptr);
    if (!fRoot)
        return;
    bcCollisionNodeSetBounds(fRoot, 0.0f, fRoot->box, nullptr);
    // Without a simulation node the root is added to no space here, and PostLoadFixup passes over
    // a root that has none.
    if (CFWorldNodeSimulation* simulation = frNearestSimulationNode(fParent, this))
        bcCollisionNodeAdd(simulation->fSimulation.collisionSpace, fRoot, nullptr);
}

void CFWorldNodeCollisionNode::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNode::PostLoadFixup(world, pass);
    if (!fRoot || !fRoot->space)
        return;
    // Hanging comes a pass before dividing because pass 0 moves the roots of nested collision
    // nodes under this one, and pass 1 has to count and group them with the other children.
    if (pass == 0)
        fHangUnderEnclosing();
    else if (pass == 1)
        fDivide();
}

void CFWorldNodeCollisionNode::fHangUnderEnclosing()
{
    for (CFWorldNode* up = fParent; up && up->fType != FWORLDNODETYPE_SIMULATION; up = up->fParent) {
        if (up->fType != FWORLDNODETYPE_COLLISIONNODE)
            continue;
        bcCollisionNodeMove(fRoot, frCollisionNodeRoot(up));
        // The root now counts towards the boxes above it, so they are refreshed from here upwards.
        // A root without a box has nothing to hand on.
        if (fRoot->box)
            bCollisionNodeAutoUpdate(fRoot->space, fRoot, FCOLLNODE_REFRESHUP);
        return;
    }
}

void CFWorldNodeCollisionNode::fDivide()
{
    if (fDivisionSize <= 1 || !fRoot->children)
        return;
    int count = 0;
    // Every present child is marked, even if the count then turns out too small to divide. The
    // mark keeps the recursion from splitting a child that has children of its own, such as a
    // nested root; only grouping nodes are divided further.
    for (_TBCollisionNode* child = fRoot->children->next; child != fRoot->children; child = child->next, count++)
        child->flags |= FCOLLNODE_UNDIVIDED;
    if (count <= fDivisionSize)
        return;
    fDivisionNodes = static_cast<_TBCollisionNode**>(
        bkHeapCalloc(unsigned(size_t(count - 1) * sizeof(_TBCollisionNode*)), 0, "File", 0, FALLOC_RUNTIME_HEAP));
    // One scratch array, with room for all the children, serves every level of the recursion. If
    // it or the node array is missing, the children simply stay in one long list.
    TBDataArray* scratch = bmDataArrayCreate(count, 1);
    if (fDivisionNodes && scratch) {
        int used = 0;
        MakeCollisionNodeTreeByDivision(fRoot, fDivisionSize, fDivisionNodes, count - 1, &used, scratch);
        fDivisionNodeCount = used;
    }
    if (scratch)
        bmDataArrayDelete(scratch);
}

void CFWorldNodeCollisionNode::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNode::fReplicateNodeData(copy);
    auto* twin = static_cast<CFWorldNodeCollisionNode*>(copy);
    if (!fRoot)
        return;
    twin->fRoot = bcCollisionNodeInit(nullptr, int(fRoot->flags), nullptr);
    if (twin->fRoot)
        bcCollisionNodeSetBounds(twin->fRoot, 0.0f, twin->fRoot->box, nullptr);
}

// Orders the children by position along one axis, cuts that order into runs of nearly equal
// length, moves each run under a new grouping node and then treats each group the same way.
void MakeCollisionNodeTreeByDivision(_TBCollisionNode* node, int size, _TBCollisionNode** out, int /*capacity*/,
                                     int* used, TBDataArray* scratch)
{
    const int n = fChildCount(node);
    // A size below 2 would make one group of every child, and divide it again without end.
    if (n <= size || n < 4 || size < 2)
        return;
    int groups = size;
    // Every group must get at least two children, or it would add a level and save nothing. With 5
    // children and size 4, groups drops from 4 to 2.
    while (2 * groups > n)
        groups--;
    const _TBCollisionAABox* box = node->box;
    // The axis is x only if the box is strictly longer there; a tie or a missing box gives z.
    const int axis = box && box->max[0] - box->min[0] > box->max[2] - box->min[2] ? 0 : 2;

    bmDataArrayClear(scratch);
    for (_TBCollisionNode* child = node->children->next; child != node->children; child = child->next)
        bmDataArrayAddElement(scratch, child->position[axis], child);
    bmDataArraySort(scratch, BSORTTYPE_QUICK);

    _TBCollisionNode* group = nullptr;
    int made = 0, boundary = 0;
    // The loop runs over the scratch array because each move takes a child out of the list that
    // would otherwise be walked.
    for (int i = 0; i < scratch->count; i++) {
        if (i == boundary && made < groups) {
            made++;
            // Index at which the next group starts. With 10 children in 4 groups the boundaries
            // are 2, 5 and 7, so the groups hold 2, 3, 2 and 3; the last one is clamped to 9 but
            // opens nothing, as made has reached groups.
            boundary = int(float(n) * float(made) / float(groups));
            if (boundary > n - 1)
                boundary = n - 1;
            group = bcCollisionNodeInit(nullptr, int(FCOLLNODE_GROUPFLAGS), nullptr);
            // The children not moved yet stay directly under the node, and the groups made so far
            // are already counted in used.
            if (!group)
                return;
            out[(*used)++] = group;
            bcCollisionNodeAdd(node->space, group, node);
        }
        bcCollisionNodeMove(static_cast<_TBCollisionNode*>(scratch->elements[i].data), group);
    }
    // Recursing has to wait until here, since each call clears and refills the shared scratch
    // array.
    for (_TBCollisionNode* child = node->children->next; child != node->children; child = child->next)
        if (child->children && !(child->flags & FCOLLNODE_UNDIVIDED))
            MakeCollisionNodeTreeByDivision(child, size, out, 0, used, scratch);
}
