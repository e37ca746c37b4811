// The actor resource's nodes: handles that follow loads and unloads, node
// queries in world space and taking over another resource's pose.
#include <cmath>
#include <cstring>

#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/fAlloc.h"

// A matrix whose first row's squared length is this far from 1 is taken apart.
constexpr float FACTOR_UNIT_TOLERANCE = 0.001f;

_TBActorNodeInstance* CFActorResource::FindNode(unsigned int nodeCrc)
{
    return fInstance ? baFindNodeByCRC(fInstance->nodes, nodeCrc) : nullptr;
}

_TFNodeInstancePtr* CFActorResource::FindNodeInstancePtr(unsigned int nodeCrc)
{
    for (_TFNodeInstancePtr* handle = fNodeHandles; handle; handle = handle->next)
        if (handle->crc == nodeCrc)
            return handle;
    return nullptr;
}

// Hands out one handle per crc: a crc asked for before gets its existing handle, so callers share
// it and must not free it. DeleteNodeInstances frees the whole list.
_TFNodeInstancePtr* CFActorResource::GetNewNodeInstancePtr(unsigned int nodeCrc)
{
    if (_TFNodeInstancePtr* handle = FindNodeInstancePtr(nodeCrc))
        return handle;
    auto* handle = static_cast<_TFNodeInstancePtr*>(bkHeapAlloc(sizeof(_TFNodeInstancePtr), "File", 0,
                                                                  FALLOC_ENGINE_HEAP));
    if (!handle)
        return nullptr;
    // A handle may be made before the actor is loaded: its node stays null until LoadNodeInstances
    // looks the crc up. Crc 0 stands for no node.
    handle->node = fInstance && nodeCrc ? FindNode(nodeCrc) : nullptr;
    handle->crc = nodeCrc;
    handle->owner = this;
    handle->next = fNodeHandles;
    fNodeHandles = handle;
    return handle;
}

// Looks the crcs up again in the current instance. A crc the new actor lacks gives a null node, so
// a handle must be tested after a load too.
void CFActorResource::LoadNodeInstances()
{
    for (_TFNodeInstancePtr* handle = fNodeHandles; handle; handle = handle->next)
        handle->node = handle->crc ? FindNode(handle->crc) : nullptr;
}

// The node pointers lead into the instance's node array, so they must not outlive it. The handles
// stay listed with their crcs, ready for the next LoadNodeInstances.
void CFActorResource::UnloadNodeInstances()
{
    for (_TFNodeInstancePtr* handle = fNodeHandles; handle; handle = handle->next)
        handle->node = nullptr;
}

void CFActorResource::DeleteNodeInstances()
{
    while (_TFNodeInstancePtr* handle = fNodeHandles) {
        // The next pointer is read before the handle that holds it is freed.
        fNodeHandles = handle->next;
        bkHeapFree(handle);
    }
}

int CFActorResource::GetNodeInfo(_TFNodeInstancePtr* handle, float* worldPosition, float* localOffset,
                                 float* worldOrientation)
{
    return GetNodeInfo(handle ? handle->node : nullptr, worldPosition, localOffset, worldOrientation);
}

int CFActorResource::GetNodeInfo(_TBActorNodeInstance* node, float* worldPosition, float* localOffset,
                                 float* worldOrientation)
{
    // A return of 0 leaves the outputs unwritten. Each output is optional, but localOffset is used
    // only together with worldPosition.
    if (!fInstance || !node)
        return 0;
    if (worldPosition)
        baGetNodesWorldPosition(fInstance, node, worldPosition, localOffset);
    if (worldOrientation) {
        TBMatrix world;
        baGetNodesWorldMatrix(fInstance, node, world);
        // A uniform scale of 2 gives a squared length of 4 here, 3 away from 1, so the rotation is
        // separated from the scale instead of being converted directly.
        const float squared = world[0][0] * world[0][0] + world[0][1] * world[0][1] + world[0][2] * world[0][2];
        if (std::fabs(squared - 1.0f) < FACTOR_UNIT_TOLERANCE) {
            bmMatrixToQuat(worldOrientation, world);
        } else {
            TBVector position, scale;
            bmMatDecompose(world, position, scale, worldOrientation);
        }
    }
    return 1;
}

// The node's local pose and the pose it blends from.
static void fCopyNodePose(_TBActorNodeInstance* to, const _TBActorNodeInstance* from)
{
    bmVectorCopy(to->position, from->position);
    bmVectorCopy(to->scale, from->scale);
    bmQuatCopy(to->rotation, from->rotation);
    std::memcpy(to->morphWeights, from->morphWeights, sizeof to->morphWeights);
    std::memcpy(to->morphTargets, from->morphTargets, sizeof to->morphTargets);
    bmVectorCopy(to->previousPosition, from->previousPosition);
    bmVectorCopy(to->previousScale, from->previousScale);
    bmQuatCopy(to->previousRotation, from->previousRotation);
}

void CFActorResource::CopyStateFrom(CFActorResource* source, int matchByName)
{
    if (!fInstance || !source || !source->fInstance)
        return;
    const int count = fInstance->actor->nodeCount;
    const _TBActorInstance* from = source->fInstance;
    // Pairing by index needs equal node counts. Otherwise nodes are paired by crc, and a node the
    // source lacks keeps its own pose.
    if (!matchByName && count == from->actor->nodeCount) {
        for (int i = 0; i < count; i++)
            fCopyNodePose(&fInstance->nodes[i], &from->nodes[i]);
    } else {
        for (int i = 0; i < count; i++)
            if (const _TBActorNodeInstance* same = baFindNodeByCRC(from->nodes, fInstance->nodes[i].crc))
                fCopyNodePose(&fInstance->nodes[i], same);
    }
    // Both changes are needed: PrepareNodes is called only while the prepared flag is clear, and
    // it returns early unless a dirty flag is set.
    fActorFlags &= ~FACTOR_NODESPREPARED;
    fActorFlags |= FACTOR_NODESDIRTY;
}
