// Preparation: the object matrix, the visibility test and the node matrices.
#include <cstring>

#include "bActor/bActorInstance.h"
#include "bActor/bMesh.h"
#include "bActor/bMorph.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"

namespace {

// A node's parent matrix: identity at root level and below the motion node,
// whose animation goes to root motion instead.
bool bPlacedAtRoot(const _TBActorNodeInstance* node, const _TBActorInstance* instance)
{
    return !node->parent || node->parent == instance->motionNode;
}

bool bSkipMatrix(const _TBActorNodeInstance* node, const _TBActorInstance* instance)
{
    // A skipped node keeps the matrices of an earlier preparation, and descendants that are not
    // skipped still build on them. BACTORINST_ALLNODES forces the update.
    return (node->flags & BNODEINST_SKIPMATRIX) && !(instance->flags & BACTORINST_ALLNODES);
}

// Builds two matrices: nodeMatrix with the node's own scale, for drawing and skinning, and
// childMatrix without it, for the children. The parent must have been prepared first.
void bPrepNode(_TBActorNodeInstance* node, _TBActorInstance* instance)
{
    const bool root = bPlacedAtRoot(node, instance);
    const float(*parent)[4] = root ? bIdentityMatrix : node->parent->childMatrix;
    const float* parentScale = root ? nullptr : node->parent->scale;
    TBMatrix rotation, turn, local;
    bmQuatToMatrix(rotation, node->rotation);
    // The additional turn stands on the inner side of the product, so it acts before the node's
    // animated rotation.
    bmMatMultiply(turn, rotation, node->additionalOrientation);
    TBVector t = {0, 0, 0, 1};
    for (int i = 0; i < 3; i++) {
        // The parent's scale is missing from its childMatrix, so it is applied to the offset here.
        // With a parent scale of 2, a position of 3 and an additional 1 give 8: the child moves
        // outward but does not grow.
        t[i] = node->position[i] + node->additionalPosition[i];
        if (parentScale)
            t[i] *= parentScale[i];
    }
    bmMatTransOrScale(local, t, turn, node->scale);
    bmMatMultiply(node->nodeMatrix, parent, local);
    // The palette entry is set after nodeMatrix is written, so that it can use the new placement.
    if (node->node->type == BACTORNODE_BONE)
        bSetMatrixPaletteEntry(instance, node);
    if (node == instance->motionNode) {
        std::memcpy(node->childMatrix, bIdentityMatrix, sizeof(TBMatrix));
    } else {
        // turn still holds the unscaled rotation; the translation is put in place and the result
        // passed on to the children.
        bmMatTransOr(turn, t, turn);
        bmMatMultiply(node->childMatrix, parent, turn);
    }
}

// Leaves out scales and additional transforms, so nodeMatrix doubles as the children's parent
// matrix. childMatrix is not written and stays stale until bPrepNode runs again.
void bFastPrepNode(_TBActorNodeInstance* node, _TBActorInstance* instance)
{
    const float(*parent)[4] = bPlacedAtRoot(node, instance) ? bIdentityMatrix : node->parent->nodeMatrix;
    TBMatrix local;
    bmQuatToMatrix(local, node->rotation);
    bmMatTransOr(local, node->position, local);
    bmMatMultiply(node->nodeMatrix, parent, local);
    if (node->node->type == BACTORNODE_BONE)
        bSetMatrixPaletteEntry(instance, node);
}

// A node and its descendants lie together in array order.
template <void (*Prep)(_TBActorNodeInstance*, _TBActorInstance*)>
void bPrepSubtree(_TBActorNodeInstance* first, _TBActorInstance* instance)
{
    // Ascending order matters: a parent comes before its descendants, so its matrices are ready
    // when they read them.
    for (int32_t i = 0; i < first->subtreeCount; i++)
        if (!bSkipMatrix(first + i, instance))
            Prep(first + i, instance);
}

}   // namespace

// Bit 0 of flags also builds the node matrices, whatever the visibility test returned. The object
// matrix comes first because that test places the bounds with it.
int baPrepActorInstance(_TBActorInstance* instance, int flags)
{
    if (instance->flags & BACTORINST_NOSCALE) {
        // positionOrientation is not updated on this path; objectMatrix alone holds the placement.
        bmQuatToMatrix(instance->objectMatrix, instance->orientation);
        bmMatTransOr(instance->objectMatrix, instance->position, instance->objectMatrix);
    } else {
        TBMatrix translation, rotation, scale;
        bmMatTranslate(translation, instance->position);
        bmQuatToMatrix(rotation, instance->orientation);
        bmMatScale(scale, instance->scale[0], instance->scale[1], instance->scale[2]);
        // Position and rotation are kept apart from the scale, which then goes on the inner side
        // so that it acts along the instance's own axes.
        bmMatMultiply(instance->positionOrientation, translation, rotation);
        bmMatMultiply(instance->objectMatrix, instance->positionOrientation, scale);
    }
    instance->flags &= ~BACTORINST_PREPARED;
    instance->visibility =
        uint16_t(bdTestBBVisibility(instance->objectMatrix, instance->boundsMin, instance->boundsMax));
    if (flags & 1)
        bPrepActorInstance_NodeList(instance);
    return instance->visibility;
}

// Leaves the library-owned mark alone: set on a caller's record it would make
// baFreeActorInstance free memory the library does not own.
int baFastPrepActorInstance(_TBActorInstance* instance, int flags) { return baPrepActorInstance(instance, flags); }

// Morph lists are applied first, then the matrices. The fast path needs both the no-scale and the
// no-additional flag; either one alone takes the full path.
void bPrepActorInstance_NodeList(_TBActorInstance* instance)
{
    _TBActorNodeInstance* first = instance->nodes;
    const int count = instance->actor->nodeCount;
    if (instance->actor->flags & BACTORFLAG_MORPHLISTS) {
        for (int i = 0; i < count; i++) {
            _TBActorNodeInstance* node = &first[i];
            if (node->flags & BNODEINST_MORPHANIMATED)
                baSetMorphTargetList(instance, node, 6, node->morphTargets, node->morphWeights,
                                     node->flags & BNODEINST_MORPHNORMALS ? 2 : 0);
        }
    }
    // Every root-level node: drawing walks them all.
    const bool fast = (instance->flags & (BACTORINST_NOSCALE | BACTORINST_NOADDITIONAL)) ==
                      (BACTORINST_NOSCALE | BACTORINST_NOADDITIONAL);
    // The ring is walked with the test at the end, so an instance must have at least one node.
    _TBActorNodeInstance* root = first;
    do {
        if (fast)
            bFastPrepActorNodeList(root, instance);
        else
            bPrepActorNodeList(root, instance);
        root = root->next;
    } while (root != first);
}

// Covers the given node and its descendants but not its siblings. Matrices above it are read as
// they stand.
void bPrepActorNodeList(_TBActorNodeInstance* first, _TBActorInstance* instance)
{
    bPrepSubtree<bPrepNode>(first, instance);
}

void bFastPrepActorNodeList(_TBActorNodeInstance* first, _TBActorInstance* instance)
{
    bPrepSubtree<bFastPrepNode>(first, instance);
}
