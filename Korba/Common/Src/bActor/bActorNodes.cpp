// The node hierarchy of an instance: finding, hiding and flagging nodes, the
// transform queries, additional transforms, controllers and morph counts.
#include <cstring>

#include "bActor/bActorInstance.h"
#include "bActor/bSoftSkin.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"

namespace {

// Flags of a node, and of its descendants (which follow it in array order).
void bChangeFlags(_TBActorNodeInstance* node, int recursive, uint32_t clearOwn, uint32_t setOwn,
                  uint32_t clearBelow, uint32_t setBelow)
{
    // Bits are cleared before they are set, so a bit present in both masks ends up set.
    node->flags = (node->flags & ~clearOwn) | setOwn;
    // subtreeCount includes the node itself, so a leaf has 1 and the loop does nothing; a node
    // with 3 touches node[1] and node[2].
    if (recursive)
        for (int32_t i = 1; i < node->subtreeCount; i++)
            node[i].flags = (node[i].flags & ~clearBelow) | setBelow;
}

void bWorldMatrix(const _TBActorInstance* instance, const _TBActorNodeInstance* node, TBMatrix world)
{
    // Both factors are read as the last preparation left them. After moving the instance or a
    // node, prepare again before asking for world transforms, or the old placement comes back.
    bmMatMultiply(world, instance->objectMatrix, node->nodeMatrix);
}

}   // namespace

// Searches depth first: a node, then everything below it, then its next sibling. The sibling ring
// is walked right round, so starting in mid-ring also covers the siblings before the start. With
// duplicate CRCs the first one met in that order wins.
_TBActorNodeInstance* baFindNodeByCRC(_TBActorNodeInstance* first, unsigned int crc)
{
    _TBActorNodeInstance* node = first;
    if (!node)
        return nullptr;
    do {
        if (node->crc == crc)
            return node;
        if (node->firstChild) {
            if (_TBActorNodeInstance* found = baFindNodeByCRC(node->firstChild, crc))
                return found;
        }
        node = node->next;
    } while (node != first);
    return nullptr;
}

// The seed 0 has to match the one the stored node CRCs were made with, otherwise nothing is found.
_TBActorNodeInstance* baFindNode(_TBActorNodeInstance* first, const char* name)
{
    return baFindNodeByCRC(first, bkStringCRC(name, 0));
}

// Replaces the whole hide field by the given bits rather than adding to it: a node at 0x7000
// hidden with 0x1000 is left with 0x1000. The bits are not masked, so a bit outside BNODEINST_HIDE
// would change another flag.
void baHideNode(_TBActorNodeInstance* node, int recursive, int bits)
{
    bChangeFlags(node, recursive, BNODEINST_HIDE, uint32_t(bits), BNODEINST_HIDE, uint32_t(bits));
}

// The node itself loses just the given bits, while its descendants lose the entire hide field.
// Showing 0x1000 recursively on nodes at 0x3000 leaves 0x2000 on the node and none below it.
void baShowNode(_TBActorNodeInstance* node, int recursive, int bits)
{
    bChangeFlags(node, recursive, uint32_t(bits), 0, BNODEINST_HIDE, 0);
}

// A null node stands for the whole instance: the root-level ring is walked, and without recursive
// only those root-level nodes change.
void baSetActorNodeFlags(_TBActorInstance* instance, _TBActorNodeInstance* node, unsigned int set,
                         unsigned int clear, int recursive)
{
    if (node) {
        bChangeFlags(node, recursive, clear, set, clear, set);
        return;
    }
    _TBActorNodeInstance* root = instance->nodes;
    do {
        bChangeFlags(root, recursive, clear, set, clear, set);
        root = root->next;
    } while (root != instance->nodes);
}

void baGetNodesWorldMatrix(_TBActorInstance* instance, _TBActorNodeInstance* node, float (*matrix)[4])
{
    bWorldMatrix(instance, node, matrix);
}

void baGetNodesWorldPosition(_TBActorInstance* instance, _TBActorNodeInstance* node, float* result,
                             const float* offset)
{
    TBMatrix world;
    bWorldMatrix(instance, node, world);
    // An offset is a point in the node's own space, carried through the full matrix. Without one
    // the answer is the node's origin, which is the translation in row 3; that copy fills a whole
    // TBVector, so result needs room for four floats.
    if (offset)
        bmMatMultiplyVector2(result, world, offset);
    else
        std::memcpy(result, world[3], sizeof(TBVector));
}

void baGetNodesWorldOrientation(_TBActorInstance* instance, _TBActorNodeInstance* node, float* quaternion)
{
    TBMatrix world;
    bWorldMatrix(instance, node, world);
    bmMatrixToQuat(quaternion, world);
}

void baGetNodesWorldPositionOrientation(_TBActorInstance* instance, _TBActorNodeInstance* node, float* position,
                                        float* quaternion)
{
    TBMatrix world;
    bWorldMatrix(instance, node, world);
    std::memcpy(position, world[3], sizeof(TBVector));
    bmMatrixToQuat(quaternion, world);
}

// Local means relative to the instance, not to the parent node, since nodeMatrix already includes
// the ancestors.
void baGetNodesLocalPosition(_TBActorInstance*, _TBActorNodeInstance* node, float* position)
{
    std::memcpy(position, node->nodeMatrix[3], sizeof(TBVector));
}

// The offset is added to the animated position when bPrepNode runs. The fast preparation ignores
// it, so the instance's no-additional mark has to go; with a null instance the mark stays as it
// was and the caller must see to it.
void baSetAdditionalNodePosition(_TBActorNodeInstance* node, const float* position, _TBActorInstance* instance)
{
    std::memcpy(node->additionalPosition, position, sizeof(TBVector));
    if (instance)
        instance->flags &= ~BACTORINST_NOADDITIONAL;
}

void baSetAdditionalNodeOrientation(_TBActorNodeInstance* node, const float* quaternion,
                                    _TBActorInstance* instance)
{
    TBQuaternion turn;
    bmQuatCopy(turn, quaternion);
    // A bone turns about its axis as seen in its bind space. Only bones have a
    // bind matrix: the same bytes of a mesh node are its mesh record.
    if (node->node->type == BACTORNODE_BONE) {
        TBVector rotation;
        // The turn goes through axis form because a matrix can rotate an axis directly; bindMatrix
        // redirects the axis and the result becomes a quaternion again.
        bmQuatToRotation(rotation, turn);
        bmMatMultiply33Vector(node->node->bindMatrix, rotation);
        bmRotationToQuat(turn, rotation);
    }
    bmQuatToMatrix33(node->additionalOrientation, turn);
    if (instance)
        instance->flags &= ~BACTORINST_NOADDITIONAL;
}

// The context is held as a bare pointer, so it must stay valid for as long as the controller can
// be called.
void baSetActorNodeController(_TBActorNodeInstance* node, TBNodeController controller, void* context)
{
    node->controller = controller;
    node->controllerContext = context;
}

int baCountMorphTargets(_TBActorInstance* instance, _TBActorNodeInstance* node)
{
    const _TBActor* actor = instance->actor;
    // A soft skin has one morph record for the whole actor, so the node argument plays no part
    // here.
    if (actor->flags & BACTORFLAG_SOFTSKIN)
        return actor->softSkin && actor->softSkin->morph ? int(actor->softSkin->morph->targetCount) : 0;
    // A subtree lies together in array order; so do all the root-level subtrees.
    _TBActorNodeInstance* first = node ? node : instance->nodes;
    // The result is the largest count of a single node, not the sum: nodes with 3, 0 and 5 targets
    // give 5.
    const int32_t count = node ? node->subtreeCount : actor->nodeCount;
    uint32_t most = 0;
    for (int32_t i = 0; i < count; i++) {
        const _TBMorphHeader* morph = first[i].node->morph;
        if (morph && morph->targetCount > most)
            most = morph->targetCount;
    }
    return int(most);
}
