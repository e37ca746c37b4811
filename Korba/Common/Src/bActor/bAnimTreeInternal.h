// What the animation-tree files share.
#pragma once
#include "bActor/bActorInternal.h"
#include "bActor/bAnimTree.h"

// Actor nodes of the instance: one state, blend byte and pair of hints each.
inline int bTreeActorNodes(const _TBActorInstance* instance) { return instance->actor->nodeCount; }

// Calls the node back for a reason its callback flags deliver; the result
// goes into the instance's change flags.
inline void bRaise(_TBActorInstance* instance, _TBAnimTreeNode* node, EBAnimTreeCallbackReason reason)
{
    if (node->callback && (node->callbackFlags & (1u << reason)))
        instance->treeChanges |= uint32_t(node->callback(reason, instance, node, node->context));
}

// The segment's length in seconds.
float bSegmentSeconds(const _TBActorAnimSegment* segment);
// Every state of the node back to the rest: origin, unit scale, no turn.
void bResetTreeStates(_TBAnimTreeNode* node, int actorNodes);
// Root motion back to none.
void bClearRootMotion(_TBAnimTreeNode* node);
// Links `node` as the last child of `parent`.
void bTreeAppendChild(_TBAnimTreeNode* parent, _TBAnimTreeNode* node);
// Takes the node out of its parent's children.
void bTreeUnlink(_TBAnimTreeNode* node);
// `replacement` takes the node's place: its parent's link, the instance's
// root, the node's children and its place among its siblings; the node is freed.
void bTreeTakePlace(_TBActorInstance* instance, _TBAnimTreeNode* node, _TBAnimTreeNode* replacement);
// The children of a node in ring order; their number.
int bTreeChildren(const _TBAnimTreeNode* node, _TBAnimTreeNode** children, int capacity);
// The node's successor in the pool, or null for none (or one outside the pool).
_TBAnimTreeNode* bTreeSuccessor(_TBActorInstance* instance, _TBAnimTreeNode* node);
// The pose of the motion node's source at a frame: each channel at the
// frame when the source has keys for it, else at frame 0.
void bMotionPose(_TBActorNode* source, int frame, float* position, float* rotation);
