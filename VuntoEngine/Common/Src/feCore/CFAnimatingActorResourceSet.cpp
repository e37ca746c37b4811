// Queued animation as sets come and go: pending requests replayed, what was
// playing kept as pending, entries of a departed set dropped, and a pose and
// queue taken over from another resource.
#include "feCore/CFAnimationResource.h"

// The base class retargets the instance first; if it returns 0, for want of an instance or a
// loaded set, the pending requests stay kept for a later call.
int CFAnimatingActorResource::AnimationResourceLoaded()
{
    if (!CFBaseAnimActorResource::AnimationResourceLoaded())
        return 0;
    // The last kept first, each replacing the queue: the first kept is left playing.
    if (fActorFlags & FACTOR_PENDING) {
        // With A, B and C kept, C is played, then B, then A, and A remains. Clearing the append
        // flag makes each one replace the last. A request whose segment is not found leaves the
        // queue as it was, so if A is missing, B remains. The set is loaded here, so no replay can
        // put a request back and keep the loop going.
        while (fPendingCount > 0) {
            const _TFPendingAnim pending = fPending[--fPendingCount];
            PlayAnimOfType(pending.crc, pending.loop, FANIMIGNORE_NONE, pending.flags & ~FANIMREQUEST_APPEND,
                           pending.variant, 0.0f, pending.speed, pending.start, nullptr);
        }
    }
    // Still clear when no request was replayed. The default is then started without a blend.
    if (!(fActorFlags & FACTOR_ANIMATING)) {
        if (fDefaultType)
            PlayDefaultAnim(0.0f, 0);
        // An object that finished its animation keeps the pose it ended in.
        if (!(fActorFlags & FACTOR_ANIMATING) && fLastSegment)
            if (_TBActorAnimSegment* last = fAnimationResource->FindSegmentOfType(fLastSegment, -1))
                baSetAnimSegmentFrame(fInstance, last, fLastPoseFraction);
    }
    // Position and nodes prepared before the set arrived no longer hold, so they are marked to be
    // worked out again.
    fActorFlags &= ~(FACTOR_POSITIONPREPARED | FACTOR_NODESPREPARED);
    fActorFlags |= FACTOR_POSITIONDIRTY | FACTOR_NODESDIRTY;
    return 1;
}

// Keeps the queue only when something other than the default is current; requests already pending
// are otherwise left untouched. The entries must be read before they are dropped, and the base
// class retargets the instance last.
void CFAnimatingActorResource::AnimationResourceUnloaded()
{
    if (IsAnimPlaying() && (fActorFlags & FACTOR_PENDING) && fPending) {
        fPendingCount = 0;
        for (int k = 0; k < fInstance->count && fPendingCount < fQueueLength; k++) {
            const _TBQueuedAnim& entry = fInstance->queue[(fInstance->head + k) % fInstance->count];
            if (!entry.used)
                continue;
            const EFAnimLoopStyle loop = (entry.flags & BQUEUEFLAG_VARIANTS) ? FANIMLOOP_VARIANTS
                                         : (entry.flags & BQUEUEFLAG_LOOP)   ? FANIMLOOP_LOOP
                                                                             : FANIMLOOP_ONCE;
            // The segment pointer cannot outlast the set, so type, variant and loop style are kept
            // instead. The frame is turned into a fraction of the segment, which is what start
            // means to PlayAnimSegment.
            fPending[fPendingCount++] = {entry.segment->typeCrc, int16_t(entry.segment->variantIndex), loop,
                                         FANIMREQUEST_APPEND, 1.0f,
                                         baAnimSegmentFrameToDelta(entry.segment, entry.frame)};
        }
    }
    // The set's segments leave with it: nothing may play them or read them afterwards.
    fDropEntriesOf(fAnimationResource);
    fActorFlags &= ~FACTOR_ANIMATING;
    CFBaseAnimActorResource::AnimationResourceUnloaded();
}

// Marks entries of that set unused and leaves those of other sets queued. The set must still know
// its fSet, otherwise fSegmentOf matches nothing.
void CFAnimatingActorResource::fDropEntriesOf(const CFAnimationResource* set)
{
    if (!fInstance || !fInstance->queue)
        return;
    bool headDropped = false;
    for (int slot = 0; slot < fInstance->count; slot++) {
        _TBQueuedAnim& entry = fInstance->queue[slot];
        if (entry.used && fSegmentOf(entry.segment, set)) {
            entry.used = 0;
            headDropped |= slot == fInstance->head;
        }
    }
    // The current entry went: the next one still queued becomes current.
    for (int k = 0; headDropped && k < fInstance->count; k++) {
        // With 4 slots, head 3 dropped and slot 1 still used, the head moves to 0, then to 1 and
        // stops. If no slot is used, it goes once round and ends where it began.
        fInstance->head = uint8_t((fInstance->head + 1) % fInstance->count);
        headDropped = !fInstance->queue[fInstance->head].used;
    }
}

void CFAnimatingActorResource::AdditionalAnimsUnloaded(CFAnimationResource* set) { fDropEntriesOf(set); }

void CFAnimatingActorResource::CopyStateFrom(CFActorResource* source, int matchByName)
{
    CFActorResource::CopyStateFrom(source, matchByName);
    auto* from = dynamic_cast<CFAnimatingActorResource*>(source);
    // Tree actors have no queue to take over, and the equal queue length guarantees that the
    // source's pending requests fit into this array.
    if (!from || (from->fActorFlags & FACTOR_ANIMTREE) || from->fQueueLength != fQueueLength)
        return;
    if (fPending && from->fPending) {
        for (int i = 0; i < from->fPendingCount; i++)
            fPending[i] = from->fPending[i];
        fPendingCount = from->fPendingCount;
    }
    if (fInstance && from->fInstance && fInstance->queue && from->fInstance->queue) {
        const int slots = fInstance->count < from->fInstance->count ? fInstance->count : from->fInstance->count;
        for (int slot = 0; slot < slots; slot++) {
            const _TBQueuedAnim& was = from->fInstance->queue[slot];
            _TBQueuedAnim& entry = fInstance->queue[slot];
            _TBActorAnimSegment* segment =
                was.segment && fAnimationResource ? fAnimationResource->FindSegment(was.segment->crc) : nullptr;
            // A slot whose segment this resource's set does not have is left empty.
            if (!was.used || !segment) {
                entry.used = 0;
                continue;
            }
            entry.used = was.used;
            entry.flags = was.flags;
            entry.type = was.type;
            entry.weight = was.weight;
            entry.rate = was.rate;
            entry.step = was.step;
            entry.segment = segment;
            // The segment of the same name may cover other frames here, so the position is carried
            // over as a fraction and not as a frame number.
            entry.frame = baAnimSegmentDeltaToFrame(segment, baAnimSegmentFrameToDelta(was.segment, was.frame));
        }
        // The source's animating flag holds only if its queue was taken over; without two queues
        // it is cleared below.
        fActorFlags = (fActorFlags & ~FACTOR_ANIMATING) | (from->fActorFlags & FACTOR_ANIMATING);
    } else {
        fActorFlags &= ~FACTOR_ANIMATING;
    }
    fActorFlags = (fActorFlags & ~FACTOR_NODESDIRTYALWAYS) | (from->fActorFlags & FACTOR_NODESDIRTYALWAYS);
}
