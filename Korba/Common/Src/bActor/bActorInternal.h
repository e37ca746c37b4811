// What the actor layer's files share among themselves.
#pragma once
#include <cstdint>

#include "bActor/bActorFile.h"
#include "bActor/bActorTypes.h"
#include "bActor/bAnimation.h"
#include "bKernel/heap/bHeap.h"

constexpr unsigned short BALLOC_ACTOR = BHEAP_KIND_MALLOC | BMODULE_ACTOR;

// The engine's hooks for scripted events; null until installed.
extern TBAnimEventFileHook fixupAnimationEventCallback;
extern TBAnimEventFileHook freeAnimationEventCallback;
extern TBAnimEventPlayHook playAnimationEventCallback;

// Owner callbacks collected during one baUpdateNodes and called at its end.
constexpr int BACTOR_CALLBACK_QUEUE = 8;
struct TBActorCallbackRecord {
    EBQueueCallbackReason reason;
    _TBActorInstance* instance;
    _TBActorAnimSegment* segment;
    void* context;
    TBQueueCallback callback;
};
extern TBActorCallbackRecord actorCallbackQueue[BACTOR_CALLBACK_QUEUE];
extern int actorCallbackQueueSize;

// The node of the animation actor that a node instance takes its animation
// from, or null when it has none (no animation actor, or its index lies
// outside the table).
inline _TBActorNode* bSourceNode(const _TBActorNodeInstance* node, const _TBActor* animationActor)
{
    const int32_t index = node->animNodeIndex;
    return animationActor && index >= 0 && index < animationActor->nodeCount ? animationActor->nodeTable[index]
                                                                             : nullptr;
}

// A segment's own rate: the step (1/1024 frame per sixtieth) that plays one
// frame per frame time, a frame time of 0 counting as 1024 (one frame a
// sixtieth). The loader keeps frame times within 1048576 either way.
inline int32_t bSegmentRate(const _TBActorAnimSegment* segment)
{
    return BACTR_MAX_FRAMETIME / (segment->frameTime ? segment->frameTime : 1024);
}

// Whether the node has a morph record carrying a weight track.
inline bool bHasMorphWeights(const _TBActorNode* node)
{
    return node->morph && (node->morph->flags & BMORPH_WEIGHTTRACK);
}

// Raises the segment's events for every node instance whose source node has
// some, when the segment has any.
void bRaiseSegmentEvents(_TBActorInstance* instance, _TBActorAnimSegment* segment, int64_t from, int64_t to,
                         int64_t direction, int inclusive);

// Fills the node instances of a sibling ring and everything below it from
// `slot` on; the next free slot.
_TBActorNodeInstance* InitActorNodeInstances(_TBActorNode* first, _TBActorNodeInstance* slot,
                                             _TBActorNodeInstance* parent, _TBActorInstance* instance);
// Poses a node instance at frame 0 of the first node's tracks, the second's
// (may be null) where the first has no keys, or the rest pose.
void bRestPose(_TBActorNodeInstance* instance, _TBActorNode* first, _TBActorNode* second);

// Points a tree of node instances at the nodes of a tree of the same shape.
void bRetargetMeshNode(_TBActorNode* first, _TBActorNodeInstance* firstInstance);

// Enters an instance in the table of live instances; false when the table is full.
bool bAddLiveActorInstance(_TBActorInstance* instance);
void bRemoveLiveActorInstance(_TBActorInstance* instance);
