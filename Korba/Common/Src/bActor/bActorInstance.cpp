// Creating and freeing actor instances.
#include <cstring>
#include <initializer_list>

#include "bActor/bActorInstance.h"
#include "bActor/bActorInternal.h"
#include "bActor/bAnimTree.h"
#include "bKernel/bDebug.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bSound/bLipSync.h"

namespace {

// Creates and frees placed copies of an actor. bInitActorInstance takes or allocates the instance
// record, then gets one zeroed block that holds the node instances followed by either the
// animation queue or the tree storage. Once the instance is in the live table,
// InitActorNodeInstances fills the nodes depth first from the actor's sibling rings, and bRestPose
// poses each one from its key tracks. baFreeActorInstance undoes this, and BACTORINST_LIBRARYOWNED
// tells it whether the record itself has to be freed.
uint32_t bAlign32(uint64_t bytes) { return uint32_t((bytes + 31) & ~uint64_t(31)); }

void bSetIdentity(TBMatrix m) { std::memcpy(m, bIdentityMatrix, sizeof(TBMatrix)); }

}   // namespace

namespace {

template <typename Track>
Track* bKeyedTrack(_TBActorNode* first, _TBActorNode* second, Track _TBActorNode::*track)
{
    // The first node's track wins whenever it has keys; the second node, which may be null, is
    // only a fallback. Null means neither has keys, so the caller's default stands.
    if ((first->*track).keyCount)
        return &(first->*track);
    return second && (second->*track).keyCount ? &(second->*track) : nullptr;
}

}   // namespace

// Writes the defaults first (position 0, scale 1, no rotation), then overwrites only the
// components that have a keyed track, evaluated at 0. Each component picks its source node
// separately, so position may come from one node and rotation from the other.
void bRestPose(_TBActorNodeInstance* instance, _TBActorNode* first, _TBActorNode* second)
{
    _TBAnimTrack3* position = bKeyedTrack(first, second, &_TBActorNode::position);
    _TBAnimTrack3* scale = bKeyedTrack(first, second, &_TBActorNode::scale);
    _TBAnimTrack4* rotation = bKeyedTrack(first, second, &_TBActorNode::rotation);
    const TBVector zero = {0, 0, 0, 0}, one = {1, 1, 1, 1};
    std::memcpy(instance->position, zero, sizeof zero);
    std::memcpy(instance->scale, one, sizeof one);
    bmQuatCopy(instance->rotation, bIdentityQuaternion);
    if (position)
        baEvalAnimTrack3(instance->position, position, 0);
    if (scale)
        baEvalAnimTrack3(instance->scale, scale, 0);
    if (rotation)
        baEvalAnimTrack4(instance->rotation, rotation, 0);
}

// Fills one sibling ring from `slot` on and recurses into children before moving to the next
// sibling; returns the first slot left unused. For a root with children A and B, where A has a
// child C, the slots are root 0, A 1, C 2, B 3. The ring must not be empty, since the loop runs
// before it tests.
_TBActorNodeInstance* InitActorNodeInstances(_TBActorNode* first, _TBActorNodeInstance* slot,
                                             _TBActorNodeInstance* parent, _TBActorInstance* instance)
{
    _TBActorNodeInstance* ringFirst = slot;
    _TBActorNode* node = first;
    do {
        _TBActorNodeInstance* current = slot;
        current->flags = node->flags | (bHasMorphWeights(node) ? BNODEINST_MORPHANIMATED | BNODEINST_MORPHNORMALS : 0);
        current->node = node;
        current->animNodeIndex = node->index;
        current->parent = parent;
        current->crc = node->crc;
        // Counted from the start of the block, so instance->nodes must be set before this function
        // is called.
        current->index = uint16_t(current - instance->nodes);
        // Root-level nodes also get 0 here, the same as children of node 0; only the parent
        // pointer tells them apart.
        current->parentIndex = parent ? parent->index : 0;
        bSetIdentity(current->nodeMatrix);
        bSetIdentity(current->childMatrix);
        bSetIdentity(current->additionalOrientation);
        bRestPose(current, node, nullptr);
        current->nextInOrder = current + 1;
        slot = current + 1;
        if (node->firstChild) {
            current->firstChild = slot;
            slot = InitActorNodeInstances(node->firstChild, slot, current, instance);
        }
        // Counts the node itself, so a leaf has 1.
        current->subtreeCount = int32_t(slot - current);
        // After the recursion `slot` is just past this node's subtree, which is where the next
        // sibling will go. The last sibling closes the ring, and a lone node links to itself.
        current->next = node->next == first ? ringFirst : slot;
        // This writes into a sibling that may not be filled yet, so the filling above must leave
        // prev alone.
        current->next->prev = current;
        node = node->next;
    } while (node != first);
    return slot;
}

_TBActorInstance* bInitActorInstance(_TBActorInstance* instance, _TBActor* actor, int count, unsigned int flags,
                                     const char* file, int line)
{
    const uint32_t skinBytes = actor->boneCount * BACTOR_SKINWORK_PER_BONE;
    uint16_t instanceFlags = 0;
    uint8_t* skinWork = nullptr;
    // A record allocated here shares one block with its skin work, which starts at the next
    // multiple of 32 bytes. For a caller's record only the skin work is allocated.
    if (!instance) {
        const uint32_t head = bAlign32(sizeof(_TBActorInstance));
        auto* block = static_cast<uint8_t*>(
            bkHeapAllocEx(head + skinBytes, "File", 0, BALLOC_ACTOR, bGetCurrentGroup(), 0));
        if (!block)
            return nullptr;
        instance = reinterpret_cast<_TBActorInstance*>(block);
        instanceFlags = BACTORINST_LIBRARYOWNED;
        skinWork = skinBytes ? block + head : nullptr;
    } else if (skinBytes) {
        skinWork = static_cast<uint8_t*>(bkHeapAllocEx(skinBytes, "File", 0, BALLOC_ACTOR, bGetCurrentGroup(), 0));
        if (!skinWork)
            return nullptr;
    }
    // Clears whatever the record held, which is why the flags and skin work pointer wait in locals
    // until now.
    std::memset(static_cast<void*>(instance), 0, sizeof *instance);
    instance->flags = instanceFlags;
    instance->skinWork = skinWork;
    const TBVector origin = {0, 0, 0, 1}, one = {1, 1, 1, 1};
    std::memcpy(instance->position, origin, sizeof origin);
    std::memcpy(instance->scale, one, sizeof one);
    bmQuatCopy(instance->orientation, bIdentityQuaternion);
    for (TBMatrix* m : {&instance->objectMatrix, &instance->positionOrientation, &instance->spareMatrix,
                        &instance->orientationMatrix})
        bSetIdentity(*m);
    std::memcpy(instance->rootTranslation, origin, sizeof origin);
    bmQuatCopy(instance->rootRotation, bIdentityQuaternion);
    for (int axis = 0; axis < 3; axis++) {
        instance->boundsMin[axis] = actor->bounds[2 * axis];
        instance->boundsMax[axis] = actor->bounds[2 * axis + 1];
    }
    instance->actor = actor;
    // The count is kept in 8 bits, and the sizes below use the stored value, so block and count
    // agree.
    instance->count = uint8_t(count);
    instance->lastStarted = 255;

    // The node instances, then the queue ring or the tree storage, in one block.
    const int nodeCount = CountActorNodes(actor->rootNode);
    const bool treeMode = flags & BACTORINST_TREEMODE;
    const bool noScale = flags & BACTORINST_NOSCALE;
    const uint32_t nodeBytes = bAlign32(uint64_t(nodeCount) * sizeof(_TBActorNodeInstance));
    const uint32_t tail = treeMode ? bAnimTreeStorageSize(instance->count, nodeCount, noScale)
                                   : instance->count * uint32_t(sizeof(_TBQueuedAnim));
    auto* block = static_cast<uint8_t*>(
        bkHeapCallocEx(nodeBytes + tail, 0, file, line, BALLOC_ACTOR, bGetCurrentGroup(), 0));
    // Entering the live table is the last step checked for failure, so the clean-up has no handle
    // to withdraw.
    if (!block || !bAddLiveActorInstance(instance)) {
        // Nothing may stay behind of a creation that failed.
        bkHeapFree(block);
        if (instanceFlags & BACTORINST_LIBRARYOWNED)
            bkHeapFree(instance);
        else
            bkHeapFree(skinWork);
        return nullptr;
    }
    instance->nodes = reinterpret_cast<_TBActorNodeInstance*>(block);
    InitActorNodeInstances(actor->rootNode, instance->nodes, nullptr, instance);
    // The fill points every node at the slot after it; the last one has to end the chain.
    instance->nodes[nodeCount - 1].nextInOrder = nullptr;
    if (treeMode) {
        instance->flags |= noScale ? BACTORINST_TREEMODE | BACTORINST_NOSCALE : BACTORINST_TREEMODE;
        InitActorAnimTree(instance, block + nodeBytes);
    } else {
        // With no queue slots the address would lie at the block's end, so the queue stays null.
        instance->queue = instance->count ? reinterpret_cast<_TBQueuedAnim*>(block + nodeBytes) : nullptr;
    }
    instance->motionNode = baFindNode(instance->nodes, "motion");
    instance->renderMode[0] = BACTRENDERMODE_NORMAL;
    instance->reserved = 255;
    instance->flags |= BACTORINST_NOADDITIONAL | (noScale ? BACTORINST_NOSCALE : 0);
    return instance;
}

void baFreeActorInstance(_TBActorInstance* instance)
{
    bRemoveLiveActorInstance(instance);
    // Lip sync must not reach these nodes again when its track goes.
    if (instance->nodes)
        bLipSyncForgetNodes(instance->nodes, CountActorNodes(instance->actor->rootNode));
    // The queue or tree storage lies in this same block and goes with it.
    bkHeapFree(instance->nodes);
    instance->nodes = nullptr;
    instance->queue = nullptr;
    if (instance->flags & BACTORINST_LIBRARYOWNED) {
        bkHeapFree(instance);
    } else {
        bkHeapFree(instance->skinWork);
        instance->skinWork = nullptr;
    }
}
