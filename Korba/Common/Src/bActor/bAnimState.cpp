// The head entry's state update: advancing the frame, wrapping, repeating and
// finishing, random variants, events and root motion.
//
// Root motion: the motion node's source node S (in the segment's actor) moves
// the motion node; each update adds how far it moved to the root-motion
// translation and rotation. A wrap adds the way to the segment's end and
// starts again from the other end, so a cycle adds exactly S's whole travel.
#include "bActor/bActorInternal.h"
#include "bActor/bAnimState.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"

namespace {

struct TBRootMotion {
    _TBActorInstance* instance;
    _TBActorNodeInstance* motion;
    _TBActorNode* source;   // null: no root motion in this update
};

TBRootMotion bRootMotion(_TBActorInstance* instance, const _TBActorAnimSegment* segment)
{
    _TBActorNodeInstance* motion = instance->motionNode;
    const bool on = (instance->flags & BACTORINST_ROOTMOTION) && motion;
    return {instance, motion, on ? bSourceNode(motion, segment->actor) : nullptr};
}

void bConjugate(TBQuaternion conjugate, const float* q)
{
    conjugate[0] = -q[0];
    conjugate[1] = -q[1];
    conjugate[2] = -q[2];
    conjugate[3] = q[3];
}

// On an entry's first update the motion node starts where S is.
void bRootMotionStart(const TBRootMotion& root, int32_t frame)
{
    if (!root.source)
        return;
    const bool position = root.source->flags & BNODEFLAG_POSITIONKEYS;
    const bool rotation = root.source->flags & BNODEFLAG_ROTATIONKEYS;
    baEvalAnimTrack3(root.motion->position, &root.source->position, position ? frame : 0);
    baEvalAnimTrack4(root.motion->rotation, &root.source->rotation, rotation ? frame : 0);
}

// Adds the way to the end the play left by (the last frame when forward) and
// puts the motion node at the other end.
void bRootMotionWrap(const TBRootMotion& root, const _TBActorAnimSegment* segment, bool forward)
{
    if (!root.source)
        return;
    const int32_t left = forward ? segment->lastFrame : segment->firstFrame;
    const int32_t entered = forward ? segment->firstFrame : segment->lastFrame;
    if (root.source->flags & BNODEFLAG_POSITIONKEYS) {
        TBVector end;
        baEvalAnimTrack3(end, &root.source->position, left);
        for (int i = 0; i < 3; i++)
            root.instance->rootTranslation[i] += end[i] - root.motion->position[i];
        baEvalAnimTrack3(root.motion->position, &root.source->position, entered);
    }
    if (root.source->flags & BNODEFLAG_ROTATIONKEYS) {
        TBQuaternion end, conjugate;
        baEvalAnimTrack4(end, &root.source->rotation, left);
        bConjugate(conjugate, root.motion->rotation);
        bmQuatMultiply(root.instance->rootRotation, conjugate, end);
        baEvalAnimTrack4(root.motion->rotation, &root.source->rotation, entered);
    }
}

void bRootMotionStep(const TBRootMotion& root, int32_t frame)
{
    if (!root.source)
        return;
    if (root.source->flags & BNODEFLAG_POSITIONKEYS) {
        TBVector was;
        bmQuatCopy(was, root.motion->position);
        baEvalAnimTrack3(root.motion->position, &root.source->position, frame);
        for (int i = 0; i < 3; i++)
            root.instance->rootTranslation[i] += root.motion->position[i] - was[i];
    }
    if (root.source->flags & BNODEFLAG_ROTATIONKEYS) {
        TBQuaternion conjugate, turn, total;
        bConjugate(conjugate, root.motion->rotation);
        baEvalAnimTrack4(root.motion->rotation, &root.source->rotation, frame);
        bmQuatMultiply(turn, root.motion->rotation, conjugate);
        bmQuatMultiply(total, root.instance->rootRotation, turn);
        bmQuatCopy(root.instance->rootRotation, total);
    }
}

bool bPicksVariants(const _TBQueuedAnim* entry)
{
    return (entry->flags & BQUEUEFLAG_VARIANTS) && entry->segment->variantCount > 1;
}

// Switches to a random member of the segment's variant group, on the shared generator.
void bPickVariant(_TBQueuedAnim* entry)
{
    _TBActorAnimSegment* segment = entry->segment;
    const int count = segment->variantCount, index = segment->variantIndex;
    int variant = bmRand() % count;
    if ((entry->flags & BQUEUEFLAG_NOREPEAT) && variant == index)
        variant = (variant + 1) % count;
    entry->segment = segment + (variant - index);
}

// Wraps a frame that left the segment into it from the other end, with a
// variant pick, the owner's reason 3 and the root-motion wrap.
int64_t bWrap(_TBActorInstance* instance, _TBQueuedAnim* entry, const TBRootMotion& root, int64_t frame)
{
    const _TBActorAnimSegment* left = entry->segment;
    const int64_t length = int64_t(left->lastFrame) - left->firstFrame + 1;
    const bool forward = frame > left->lastFrame;
    const int64_t excess = (forward ? frame - left->lastFrame : left->firstFrame - frame) % length;
    if (bPicksVariants(entry))
        bPickVariant(entry);
    const _TBActorAnimSegment* entered = entry->segment;
    bQueueActorCallback(BQUEUECALLBACK_WRAPPED, instance, entry);
    bRootMotionWrap(root, entered, forward);
    return forward ? entered->firstFrame + excess : entered->lastFrame - excess;
}

// The frame reached with the time left.
int64_t bAdvance(const _TBQueuedAnim* entry, float timeLeft) { return int64_t(float(entry->step) * timeLeft); }

int bPlaysOn(const TBRootMotion& root, _TBQueuedAnim* entry, int64_t frame)
{
    entry->frame = int32_t(frame);
    bRootMotionStep(root, entry->frame);
    return 1;
}

// The entry has played its last: the owner hears of it and the next entry
// takes over, or, with none queued, the nodes stay at the end reached.
int bFinish(_TBActorInstance* instance, _TBQueuedAnim* entry, const TBRootMotion& root, int32_t end)
{
    bQueueActorCallback(BQUEUECALLBACK_FINISHED, instance, entry);
    entry->used = 0;
    instance->lastStarted = instance->head;
    instance->head = uint8_t((instance->head + 1) % instance->count);
    if (instance->queue[instance->head].used)
        return 0;
    return bPlaysOn(root, entry, end);
}

// The share of the update's time that the play took to reach `end` (none
// when it stood still, having started outside the segment).
float bTimeTo(int64_t end, int64_t old, int64_t frame, float timeStep)
{
    return frame == old ? 0.0f : float(end - old) / float(frame - old) * timeStep;
}

}   // namespace

int bUpdateNormalNodeAnimState(_TBActorInstance* instance, float* timeLeft, float timeStep, int first,
                               _TBQueuedAnim* entry)
{
    const TBRootMotion root = bRootMotion(instance, entry->segment);
    if (first)
        bRootMotionStart(root, entry->frame);
    int64_t old = entry->frame;
    const int64_t advance = bAdvance(entry, *timeLeft);
    int64_t frame = old + advance;
    _TBActorAnimSegment* segment = entry->segment;
    if (entry->flags & BQUEUEFLAG_LOOP) {
        if (frame > segment->lastFrame) {
            const bool picks = bPicksVariants(entry);
            if (picks)
                bRaiseSegmentEvents(instance, entry->segment, old, segment->lastFrame, advance, first);
            frame = bWrap(instance, entry, root, frame);
            if (picks)
                old = entry->segment->firstFrame;
        } else if (frame < segment->firstFrame) {
            frame = bWrap(instance, entry, root, frame);
        }
        bRaiseSegmentEvents(instance, entry->segment, old, frame, advance, first);
        return bPlaysOn(root, entry, frame);
    }
    if (frame > segment->lastFrame || frame < segment->firstFrame) {
        // Past the end the play has made (forward or backward): events up to it, then repeat or finish.
        const bool forward = frame > segment->lastFrame;
        const int32_t end = forward ? segment->lastFrame : segment->firstFrame;
        bRaiseSegmentEvents(instance, entry->segment, old, end, forward ? 1 : -1, first);
        if (--entry->repeat > 0)
            return bPlaysOn(root, entry, bWrap(instance, entry, root, frame));
        *timeLeft -= bTimeTo(end, old, frame, timeStep);
        return bFinish(instance, entry, root, end);
    }
    bRaiseSegmentEvents(instance, entry->segment, old, frame, advance, first);
    return bPlaysOn(root, entry, frame);
}

int bUpdateBlendStateNodeAnimState(_TBActorInstance* instance, float* timeLeft, float timeStep, int first,
                                   _TBQueuedAnim* entry)
{
    const TBRootMotion root = bRootMotion(instance, entry->segment);
    if (first)
        bRootMotionStart(root, entry->frame);
    // Once the weight leaves 0 to 1 the entry plays on as a plain one, from
    // the moment the weight reached the end.
    const float previous = entry->weight;
    entry->weight += entry->rate * *timeLeft;
    if (entry->weight > 1.0f || entry->weight < 0.0f) {
        const float end = entry->weight > 1.0f ? 1.0f : 0.0f;
        *timeLeft -= (end - previous) / (entry->weight - previous) * timeStep;
        entry->type = BQUEUETYPE_PLAIN;
        return 0;
    }
    const int64_t old = entry->frame;
    const int64_t advance = bAdvance(entry, *timeLeft);
    int64_t frame = old + advance;
    _TBActorAnimSegment* segment = entry->segment;
    const bool outside = frame > segment->lastFrame || frame < segment->firstFrame;
    if ((entry->flags & BQUEUEFLAG_LOOP) || entry->repeat > 1) {
        // Wraps raise no events.
        if (outside) {
            frame = bWrap(instance, entry, root, frame);
            if (entry->repeat > 1)
                entry->repeat--;
        } else {
            bRaiseSegmentEvents(instance, segment, old, frame, advance, first);
        }
        return bPlaysOn(root, entry, frame);
    }
    if (outside) {
        const bool forward = frame > segment->lastFrame;
        const int32_t end = forward ? segment->lastFrame : segment->firstFrame;
        bRaiseSegmentEvents(instance, segment, old, end, forward ? 1 : -1, first);
        *timeLeft -= bTimeTo(end, old, frame, timeStep);
        return bFinish(instance, entry, root, end);
    }
    bRaiseSegmentEvents(instance, segment, old, frame, advance, first);
    return bPlaysOn(root, entry, frame);
}
