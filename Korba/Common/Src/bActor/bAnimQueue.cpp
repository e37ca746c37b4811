// The animation queue: queuing, flushing and changing entries, and the
// per-frame update that plays the head entry and calls the owners back.
#include <cstring>

#include "bActor/bActorInternal.h"
#include "bActor/bAnimState.h"
#include "bActor/bAnimTree.h"
#include "bKernel/bDebug.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"

// Keeps a ring of queued animations per instance and plays the head entry at each update.
// baUpdateNodes runs the animation tree or bUpdateNodesLite, which advances the head until an
// entry plays on and then poses the nodes. Callbacks raised on the way are gathered in this table,
// shared by all instances, and called once poses and root motion are done. A flush calls the
// owners at once instead.
TBActorCallbackRecord actorCallbackQueue[BACTOR_CALLBACK_QUEUE];
int actorCallbackQueueSize;

int baQueueAnim(_TBActorInstance* instance, unsigned char type, _TBActorAnimSegment* segment, int step,
                int startFrame, float blendRate, unsigned int flags, TBQueueCallback callback, void* context,
                int repeatCount)
{
    // A missing segment (a name no segment carries) would be played from null.
    if ((type != BQUEUETYPE_PLAIN && type != BQUEUETYPE_BLEND) || !instance->queue || !segment)
        return 0;
    // Searching from the head keeps the entries in playing order: with four slots and head 3 the
    // probes go 3, 0, 1, 2. A full ring gives 0.
    for (int probe = 0; probe < instance->count; probe++) {
        _TBQueuedAnim* entry = &instance->queue[(instance->head + probe) % instance->count];
        if (entry->used)
            continue;
        *entry = {};
        entry->used = 1;
        // The first-update mark makes the state update place the motion node and count events on
        // the start frame itself.
        entry->flags = uint16_t(flags | BQUEUEFLAG_FIRST);
        entry->type = type;
        entry->segment = segment;
        entry->rate = type == BQUEUETYPE_BLEND ? blendRate : 0.0f;
        entry->frame = startFrame == -1 ? segment->firstFrame : startFrame;
        entry->step = step ? step : bSegmentRate(segment);
        entry->callback = callback;
        entry->context = context;
        // The count is taken down at each end reached, so 3 plays three times, while 0 and 1 both
        // play once. A looping plain entry never looks at it.
        entry->repeat = repeatCount;
        return 1;
    }
    return 0;
}

int baQueueAnimNormal(_TBActorInstance* instance, _TBActorAnimSegment* segment, int step, int startFrame,
                      unsigned int flags, TBQueueCallback callback, void* context, int repeatCount)
{
    return baQueueAnim(instance, BQUEUETYPE_PLAIN, segment, step, startFrame, 0.0f, flags, callback, context,
                       repeatCount);
}

void baFlushAnimQueue(_TBActorInstance* instance, int keep)
{
    for (int i = 0; i < instance->actor->nodeCount; i++) {
        _TBActorNodeInstance* node = &instance->nodes[i];
        // Done before the queue is tested, so the saved pose is refreshed even when there is
        // nothing to flush.
        std::memcpy(node->previousPosition, node->position, sizeof(TBVector));
        std::memcpy(node->previousScale, node->scale, sizeof(TBVector));
        bmQuatCopy(node->previousRotation, node->rotation);
    }
    if (keep < 0)
        keep = 0;
    if (!instance->queue || keep >= instance->count)
        return;
    // Entries are counted from the head: with four slots, head 2 and keep 1, slots 3, 0 and 1 are
    // flushed and the playing entry stays.
    for (int k = keep; k < instance->count; k++) {
        _TBQueuedAnim* entry = &instance->queue[(instance->head + k) % instance->count];
        // The entry still counts as used during the call, so an animation queued by the callback
        // cannot take this slot and be cleared with it.
        if (entry->used && (entry->type == BQUEUETYPE_PLAIN || entry->type == BQUEUETYPE_BLEND) && entry->callback)
            entry->callback(BQUEUECALLBACK_FLUSHED, instance, entry->segment, entry->context);
        entry->used = 0;
    }
    if (keep == 0) {
        instance->head = 0;
        // No slot is marked as started any more; otherwise a new entry in slot 0 could miss its
        // started callback.
        instance->lastStarted = 255;
    }
}

void baSetAnimSpeed(_TBActorInstance* instance, int step, float blendRate, float blendWeight, unsigned int mask)
{
    if (!instance->queue || !instance->queue[instance->head].used)
        return;
    _TBQueuedAnim* entry = &instance->queue[instance->head];
    // Mask bits 2 and 4 act on blend entries only; bit 1 sets the step of either type, where 0
    // means the segment's own rate.
    if (entry->type == BQUEUETYPE_BLEND) {
        if (mask & 2)
            entry->rate = blendRate;
        if (mask & 4)
            entry->weight = blendWeight;
    }
    if ((mask & 1) && (entry->type == BQUEUETYPE_PLAIN || entry->type == BQUEUETYPE_BLEND))
        entry->step = step ? step : bSegmentRate(entry->segment);
}

int baIsActorAnimPlaying(_TBActorInstance* instance, _TBActorAnimSegment** segment)
{
    if (!instance->queue || !instance->queue[instance->head].used)
        return 0;
    if (segment)
        *segment = instance->queue[instance->head].segment;
    return 1;
}

void bQueueActorCallback(EBQueueCallbackReason reason, _TBActorInstance* instance, const _TBQueuedAnim* entry)
{
    if (!entry->callback || (entry->flags & BQUEUEFLAG_NOCALLBACKS))
        return;
    if (actorCallbackQueueSize == BACTOR_CALLBACK_QUEUE) {
        // Kept at eight; logged so that an owner who waits in vain can be traced.
        bkPrintf("baUpdateNodes: callback queue full, reason %d dropped\n", int(reason));
        return;
    }
    actorCallbackQueue[actorCallbackQueueSize++] = {reason, instance, entry->segment, entry->context,
                                                    entry->callback};
}

void bUpdateNodesLite(_TBActorInstance* instance, float timeStep, int* processed)
{
    // Root motion starts from nothing at each update, so the caller gets only what this update
    // added.
    const bool rootMotion = (instance->flags & BACTORINST_ROOTMOTION) && instance->motionNode;
    if (rootMotion) {
        const TBVector origin = {0, 0, 0, 1};
        std::memcpy(instance->rootTranslation, origin, sizeof origin);
        bmQuatCopy(instance->rootRotation, bIdentityQuaternion);
    }
    // Shared by all entries played in this update. If one reaches its end halfway through the
    // step, the next gets the other half.
    float timeLeft = timeStep;
    _TBQueuedAnim* entry = nullptr;
    while (instance->queue && instance->queue[instance->head].used) {
        _TBQueuedAnim* head = &instance->queue[instance->head];
        // A blend whose weight reaches its end turns plain and comes round again, so one entry can
        // count twice.
        ++*processed;
        const int first = head->flags & BQUEUEFLAG_FIRST ? 1 : 0;
        head->flags &= ~BQUEUEFLAG_FIRST;
        if (instance->head != instance->lastStarted) {
            bQueueActorCallback(BQUEUECALLBACK_STARTED, instance, head);
            instance->lastStarted = instance->head;
        }
        int more;
        if (head->type == BQUEUETYPE_PLAIN)
            more = bUpdateNormalNodeAnimState(instance, &timeLeft, timeStep, first, head);
        else if (head->type == BQUEUETYPE_BLEND)
            more = bUpdateBlendStateNodeAnimState(instance, &timeLeft, timeStep, first, head);
        else
            break;
        // The last entry also reports more when it finishes, though no longer marked used, so that
        // the nodes are posed at its end.
        if (more) {
            entry = head;
            break;
        }
    }
    // An invisible instance skips only posing and controllers; its frame, events and callbacks
    // have already moved on.
    if (entry && !((instance->flags & BACTORINST_SPAREINVISIBLE) && instance->visibility == 0)) {
        if (entry->type == BQUEUETYPE_PLAIN)
            baSetActorInstanceFrame(instance, entry->segment->actor, unsigned(entry->frame));
        else
            baSetAnimBlendTargetValue(instance, entry->segment->actor, unsigned(entry->frame), entry->weight);
        // Controllers run after all nodes are posed, so the tracks do not overwrite their changes
        // in this update.
        for (int i = 0; i < instance->actor->nodeCount; i++) {
            _TBActorNodeInstance* node = &instance->nodes[i];
            if (node->controller)
                node->controller(instance, node, node->controllerContext);
        }
    }
    if (rootMotion) {
        bmMatMultiplyVector(instance->orientationMatrix, instance->rootTranslation);
        for (int i = 0; i < 3; i++)
            instance->rootTranslation[i] *= instance->scale[i];
    }
}

int baUpdateNodes(_TBActorInstance* instance, float timeStep, float* motionTranslation, float* motionRotation)
{
    // Built first, because bUpdateNodesLite turns the root translation with this matrix.
    bmQuatToMatrix(instance->orientationMatrix, instance->orientation);
    actorCallbackQueueSize = 0;
    if (motionTranslation)
        instance->flags |= BACTORINST_ROOTMOTION;
    else
        instance->flags &= ~BACTORINST_ROOTMOTION;
    int processed = 0;
    if (instance->flags & BACTORINST_TREEMODE)
        bUpdateAnimTree(instance, timeStep);
    else
        bUpdateNodesLite(instance, timeStep, &processed);
    if (motionRotation) {
        bmQuatCopy(motionRotation, instance->rootRotation);
        // When the rotation is asked for too, the translation is turned back by the motion node's
        // rotation; the conjugate is the inverse of a unit quaternion.
        if (instance->motionNode) {
            const float* q = instance->motionNode->rotation;
            const TBQuaternion conjugate = {-q[0], -q[1], -q[2], q[3]};
            bmQuatRotateVector(conjugate, instance->rootTranslation);
        }
    }
    if (motionTranslation)
        std::memcpy(motionTranslation, instance->rootTranslation, sizeof(TBVector));
    instance->lastUpdateTime = timeStep;
    // A callback may update another instance, which refills the shared table.
    TBActorCallbackRecord calls[BACTOR_CALLBACK_QUEUE];
    // The count is held locally because an update made inside a callback resets the shared one.
    const int count = actorCallbackQueueSize;
    std::memcpy(calls, actorCallbackQueue, sizeof(TBActorCallbackRecord) * size_t(count));
    // Callbacks run in the order raised, and a nonzero result drops the rest.
    for (int i = 0; i < count; i++)
        if (calls[i].callback(calls[i].reason, calls[i].instance, calls[i].segment, calls[i].context))
            break;
    return processed;
}
