// Retargeting an instance to another animation actor or mesh actor.
#include "bActor/bActorInstance.h"
#include "bActor/bActorInternal.h"
#include "bKernel/bDebug.h"

namespace {

// The sum of 0x40, 0x80, 0x100 and 0x400; the second constant adds 0x200 and 0x800. Both must
// follow the BNODEINST_ values.
constexpr uint32_t BNODEINST_ANIMATEDSET = 0x5C0;        // position, rotation, scale and morphs set
constexpr uint32_t BNODEINST_MORPHEDSET = 0xFC0;         // and morph weights animated, normals too

_TBActorNode* bFindNodeInTable(const _TBActor* actor, uint32_t crc)
{
    for (int i = 0; i < actor->nodeCount; i++)
        if (actor->nodeTable[i]->crc == crc)
            return actor->nodeTable[i];
    return nullptr;
}

// Whether a ring of nodes and a ring of node instances, and everything below
// them, have the same shape.
bool bSameShape(const _TBActorNode* node, const _TBActorNodeInstance* instance)
{
    const _TBActorNode* firstNode = node;
    const _TBActorNodeInstance* firstInstance = instance;
    do {
        // Compares whether children exist on both sides, so the recursion below never gets one
        // null ring.
        if (!node->firstChild != !instance->firstChild)
            return false;
        if (node->firstChild && !bSameShape(node->firstChild, instance->firstChild))
            return false;
        node = node->next;
        instance = instance->next;
        // Both rings must close on the same step. With 3 nodes against 4, the third step brings
        // the node back to its start but not the instance, and the shapes differ.
        if ((node == firstNode) != (instance == firstInstance))
            return false;
    } while (node != firstNode);
    return true;
}

}   // namespace

// Steps through both trees in parallel without checking them, so the shapes must already match, as
// baRetargetActorMesh makes sure.
void bRetargetMeshNode(_TBActorNode* first, _TBActorNodeInstance* firstInstance)
{
    _TBActorNode* node = first;
    _TBActorNodeInstance* instance = firstInstance;
    do {
        instance->node = node;
        // BNODEFLAG_STATIC and BNODEINST_NOTANIMATED are both 0x20, so copying the static flag
        // marks the instance node as not animated.
        instance->flags = (instance->flags & ~(BNODEINST_MORPHANIMATED | BNODEINST_MORPHNORMALS | BNODEINST_NOTANIMATED |
                                               BNODEINST_SKIPMATRIX)) |
                          (bHasMorphWeights(node) ? BNODEINST_MORPHEDSET : BNODEINST_ANIMATEDSET) |
                          (node->flags & BNODEFLAG_STATIC);
        // Tested before the missing-animation case below on purpose of order: here the mark can
        // come from the static flag alone. A non-static node without an animation node is marked
        // afterwards and still gets its matrix updated.
        if (instance->flags & BNODEINST_NOTANIMATED)
            instance->flags |= BNODEINST_SKIPMATRIX;
        if (instance->animNodeIndex < 0)
            instance->flags |= BNODEINST_NOTANIMATED;
        if (node->firstChild)
            bRetargetMeshNode(node->firstChild, instance->firstChild);
        node = node->next;
        instance = instance->next;
    } while (node != first);
}

// Pairs nodes by CRC, so the animation actor may have another hierarchy or lack some nodes. The
// mesh nodes stay as they are.
void baRetargetActorAnimation(_TBActor* animationActor, _TBActorInstance* instance)
{
    for (int i = 0; i < instance->actor->nodeCount; i++) {
        _TBActorNodeInstance* node = &instance->nodes[i];
        _TBActorNode* own = node->node;
        _TBActorNode* found = bFindNodeInTable(animationActor, node->crc);
        if (!found) {
            node->flags |= BNODEINST_NOTANIMATED;
            if (own->flags & BNODEFLAG_STATIC)
                node->flags |= BNODEINST_SKIPMATRIX;
            else
                node->flags &= ~BNODEINST_SKIPMATRIX;
        } else {
            // Marks from an earlier retarget are dropped first; the static flag of either node
            // then brings NOTANIMATED back through the shared 0x20 bit, and SKIPMATRIX follows
            // from it.
            node->flags &= ~(BNODEINST_NOTANIMATED | BNODEINST_SKIPMATRIX);
            node->flags |= BNODEINST_ANIMATEDSET | own->flags | found->flags;
            if (node->flags & BNODEINST_NOTANIMATED)
                node->flags |= BNODEINST_SKIPMATRIX;
            if (bHasMorphWeights(own))
                node->flags |= BNODEINST_MORPHANIMATED | BNODEINST_MORPHNORMALS;
        }
        // The animation actor's node comes first when there is one, with the mesh node as second;
        // otherwise the mesh node stands alone.
        bRestPose(node, found ? found : own, found ? own : nullptr);
        // The -1 is what bRetargetMeshNode later reads to keep the node marked as not animated.
        node->animNodeIndex = found ? found->index : -1;
    }
    for (int axis = 0; axis < 3; axis++) {
        // The file's bounds alternate minimum and maximum: axis 1 takes bounds[2] and bounds[3].
        instance->boundsMin[axis] = animationActor->bounds[2 * axis];
        instance->boundsMax[axis] = animationActor->bounds[2 * axis + 1];
    }
}

void baRetargetActorMesh(_TBActor* meshActor, _TBActorInstance* instance)
{
    // Checked before anything is written, so a refused mesh leaves the instance unchanged.
    if (!bSameShape(meshActor->rootNode, instance->nodes)) {
        if (bVerbose(BDVERBOSEMODULE_ACTOR))
            bPrintError("baRetargetActorMesh: the mesh actor's nodes differ in shape from the instance's\n");
        return;
    }
    instance->actor = meshActor;
    bRetargetMeshNode(meshActor->rootNode, instance->nodes);
}
