// Queued animation: playing segments by name, type or pointer, the default
// animation, the queue's callbacks, flushing, unlooping and progress.
#include "bKernel/heap/bHeap.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFSystem.h"
#include "feCore/fAlloc.h"
#include "feCore/fChange.h"

// The blend of the default animation when it takes over.
constexpr float FANIM_DEFAULT_BLEND = 0.12f;
// Speeds convert to speed words through 1024 x 1024 / the segment's speed word.
constexpr float FANIM_SPEED_SCALE = 1048576.0f;
// Used when a segment's own speed word is 0; at speed 1 it gives a step of 1048576 / 1024 = 1024.
constexpr int32_t FANIM_DEFAULT_SPEED_WORD = 1024;

// Callers divide by the result, so a zero word must not get through. A word of 2048 gives a step
// of 512 at speed 1, half that of the default word.
int32_t fSegmentSpeedWord(const _TBActorAnimSegment* segment)
{
    return segment->frameTime ? segment->frameTime : FANIM_DEFAULT_SPEED_WORD;
}

CFAnimatingActorResource::CFAnimatingActorResource(unsigned int packageCrc, const char* name, int queueLength,
                                                   int flags)
    : CFBaseAnimActorResource(packageCrc, name, queueLength, flags)
{
    fConstruct();
}

CFAnimatingActorResource::CFAnimatingActorResource(unsigned int packageCrc, unsigned int nameCrc, int queueLength,
                                                   int flags)
    : CFBaseAnimActorResource(packageCrc, nameCrc, queueLength, flags)
{
    fConstruct();
}

// Runs after the base constructor, which may already have bound a set. Virtual calls made during
// that time reach the base class's versions, so none of the fields set here are read before they
// have a value. The pending array exists only with FACTOR_PENDING and a queue length above zero;
// elsewhere a null fPending means that requests are not kept.
void CFAnimatingActorResource::fConstruct()
{
    fLastPoseFraction = 0.0f;
    fLastSegment = 0;
    fPendingCount = 0;
    fAnimCallback = nullptr;
    fAnimCallbackContext = 0;
    // Room for as many requests as the queue could play.
    fPending = (fActorFlags & FACTOR_PENDING) && fQueueLength > 0
                   ? static_cast<_TFPendingAnim*>(bkHeapCalloc(unsigned(fQueueLength) * sizeof(_TFPendingAnim), 0,
                                                                "File", 0, FALLOC_ENGINE_HEAP))
                   : nullptr;
}

CFAnimatingActorResource::~CFAnimatingActorResource()
{
    bkHeapFree(fPending);
    fPending = nullptr;
    fPendingCount = 0;
}

// A target passed in must be a CFAnimatingActorResource or derive from it, since it is cast
// unchecked. The default type is set without playing, and the state is copied last because
// CopyStateFrom looks up segments in the set that the copy has by then.
CFResourceClient* CFAnimatingActorResource::ReplicateResourceClient(CFResourceClient* target, CFMode* mode)
{
    auto* copy = static_cast<CFAnimatingActorResource*>(
        target ? target
               : new ("File", 0, BALLOC_ENGINE) CFAnimatingActorResource(0, 0u, fQueueLength, int(fActorFlags)));
    CFBaseAnimActorResource::ReplicateResourceClient(copy, mode);
    copy->SetDefaultAnim(fDefaultType, 0);
    copy->CopyStateFrom(this, 1);
    return copy;
}

void CFAnimatingActorResource::SetAnimCallback(TFAnimCallback callback, unsigned int context)
{
    fAnimCallback = callback;
    fAnimCallbackContext = context;
}

// The entry at the queue's head, or null without an instance, a queue or a used head slot. The
// play, progress and query methods rely on it, and read the segment of a returned entry without a
// further check.
_TBQueuedAnim* CFAnimatingActorResource::fCurrentEntry() const
{
    if (!fInstance || !fInstance->queue || !fInstance->count)
        return nullptr;
    _TBQueuedAnim* entry = &fInstance->queue[fInstance->head];
    return entry->used ? entry : nullptr;
}

// Notes a request made while no set is loaded; AnimationResourceLoaded replays it. A request
// without FANIMREQUEST_APPEND discards those kept before, just as it would replace a playing
// queue. With a queue length of 2, a third appended request is refused with 0. The result 1 means
// kept, not playing.
int CFAnimatingActorResource::fKeepPending(unsigned int crc, int variant, EFAnimLoopStyle loop, unsigned int flags,
                                           float speed, float start)
{
    if (!(fActorFlags & FACTOR_PENDING) || !fPending)
        return 0;
    if (!(flags & FANIMREQUEST_APPEND))
        fPendingCount = 0;
    // No more requests are kept than the queue could play.
    if (fPendingCount >= fQueueLength)
        return 0;
    fPending[fPendingCount++] = {crc, int16_t(variant), loop, flags, speed, start};
    return 1;
}

// A request made too early is kept with variant -1 and its name CRC. It is later replayed through
// PlayAnimOfType, which finds it by its fallback from type to name. Blend and override are not
// part of a kept request.
int CFAnimatingActorResource::PlayAnim(unsigned int nameCrc, EFAnimLoopStyle loop, unsigned int flags, float blend,
                                       float speed, float start, _TFAnimCallbackOverideData* override)
{
    if (!fAnimationsLoaded())
        return fKeepPending(nameCrc, -1, loop, flags, speed, start);
    _TBActorAnimSegment* segment = fAnimationResource->FindSegment(nameCrc);
    return segment && PlayAnimSegment(segment, loop, flags, blend, speed, start, override) ? 1 : 0;
}

int CFAnimatingActorResource::PlayAnimOfType(unsigned int type, EFAnimLoopStyle loop, EFAnimIgnore ignore,
                                             unsigned int flags, int variant, float blend, float speed, float start,
                                             _TFAnimCallbackOverideData* override)
{
    if (!fAnimationsLoaded())
        return fKeepPending(type, variant, loop, flags, speed, 0.0f);
    if (!fInstance)
        return 0;
    // When the caller asks to leave a matching animation alone, the request counts as met: the
    // result is 1 and the queue, its loop flags and its callback stay as they are. Only the
    // current entry is compared, not those queued behind it.
    if (const _TBQueuedAnim* current = fCurrentEntry()) {
        const _TBActorAnimSegment* playing = current->segment;
        if (ignore == FANIMIGNORE_VARIANT && playing->typeCrc == type && playing->variantIndex == variant)
            return 1;
        if (ignore == FANIMIGNORE_TYPE && playing->typeCrc == type)
            return 1;
    }
    // The set's search falls back to a segment of that name itself.
    _TBActorAnimSegment* segment = fAnimationResource->FindSegmentOfType(type, variant);
    if (!segment)
        segment = fAnimationResource->FindSegment(type);
    if (segment && segment->typeCrc != type && loop == FANIMLOOP_VARIANTS)
        loop = FANIMLOOP_LOOP;   // found by name: there are no variants of it to pick
    return segment && PlayAnimSegment(segment, loop, flags, blend, speed, start, override) ? 1 : 0;
}

// The play methods end here. The order matters: the phase of the old animation is read before the
// queue is flushed, and FACTOR_ANIMATING is set after the flush, which clears it.
int CFAnimatingActorResource::PlayAnimSegment(_TBActorAnimSegment* segment, EFAnimLoopStyle loop,
                                              unsigned int flags, float blend, float speed, float start,
                                              _TFAnimCallbackOverideData* override)
{
    if (!fInstance || !segment)
        return 0;
    // AnimationResourceLoaded uses these two to put the actor back into the end pose of its last
    // animation when nothing else plays.
    fLastSegment = segment->crc;
    fLastPoseFraction = 1.0f;
    unsigned int queueFlags = 0;
    if (loop == FANIMLOOP_LOOP)
        queueFlags = BQUEUEFLAG_LOOP;
    else if (loop == FANIMLOOP_VARIANTS)
        queueFlags = BQUEUEFLAG_LOOP | BQUEUEFLAG_VARIANTS;
    if (flags & FANIMREQUEST_NOREPEAT)
        queueFlags |= BQUEUEFLAG_NOREPEAT;
    // Far levels update less often: the blend is stretched to match.
    blend *= float(fCurrentLevel + 1);
    // A blend of 0.12 on level 2 becomes 0.36. A blend of 0.4 there comes to 1.2 and is cut to 0,
    // so the animation starts as a plain entry.
    if (blend > 1.0f)
        blend = 0.0f;
    const unsigned char kind =
        (fActorFlags & FACTOR_FIRSTPREP) || blend <= 0.0f ? BQUEUETYPE_PLAIN : BQUEUETYPE_BLEND;
    const int32_t speedWord = fSegmentSpeedWord(segment);
    const int32_t length = segment->lastFrame - segment->firstFrame;
    // Stays -1 when no case below picks a frame.
    int32_t startFrame = -1;
    // With frames 2048 to 10240, a progress of 0.25 gives 2048 + 2048 = 4096. One elapsed 60th at
    // speed word 1024 adds 1024, so the new animation starts at 5120, one step on. This case wins
    // over start; a start of 0.5 alone would give 2048 + 4096 = 6144. Backward play without a
    // start begins at the last frame.
    if (flags & FANIMREQUEST_KEEPPHASE)
        startFrame = segment->firstFrame + fTruncate(float(length) * GetAnimProgress()) +
                     fTruncate(CFSystem::deltaT60ths * FANIM_SPEED_SCALE / float(speedWord));
    else if (start > 0.0f)
        startFrame = segment->firstFrame + fTruncate(float(length) * start);
    else if (speed < 0.0f)
        startFrame = segment->lastFrame;
    // A looping entry would never give way to one appended behind it, so the loops are taken off
    // first.
    if (flags & FANIMREQUEST_APPEND)
        UnloopQueue();
    else
        FlushAnims();
    // The next update animates on every level of detail.
    fFramesSinceUpdate = 99;
    fActorFlags |= FACTOR_ANIMATING;
    const int step = fTruncate(speed * FANIM_SPEED_SCALE / float(speedWord));
    // The queue holds the bare pointer as callback context, so the override data must outlive the
    // entry and its resource must be set: OverriddenAnimCallback reads both.
    if (override)
        return baQueueAnim(fInstance, kind, segment, step, startFrame, blend, queueFlags, OverriddenAnimCallback,
                           override, 1);
    return baQueueAnim(fInstance, kind, segment, step, startFrame, blend, queueFlags, AnimCallback, this, 1);
}

int CFAnimatingActorResource::PlayDefaultAnim(float blend, unsigned int flags)
{
    if (!fAnimationResource || !fDefaultType)
        return 0;
    return PlayAnimOfType(fDefaultType, FANIMLOOP_VARIANTS, FANIMIGNORE_NONE, flags, -1, blend, 1.0f, 0.0f, nullptr);
}

// With play set, a new type starts at once if the set is loaded, and type 0 flushes the queue if
// the old default was current. Otherwise the type is only noted for the next time the default
// takes over.
int CFAnimatingActorResource::SetDefaultAnim(unsigned int type, int play)
{
    // Asked before fDefaultType changes, as the answer is about the old default.
    const int oldPlaying = IsAnimPlaying(fDefaultType);
    fDefaultType = type;
    if (type) {
        if (play && fAnimationsLoaded())
            return PlayDefaultAnim(FANIM_DEFAULT_BLEND, 0);
    } else if (play && oldPlaying) {
        FlushAnims();
    }
    return 0;
}

// With an instance the pending requests are left alone: AnimationResourceLoaded replays them
// through PlayAnimSegment, which calls this each time, and clearing them here would end that
// replay after the first one.
void CFAnimatingActorResource::FlushAnims()
{
    if (fInstance)
        baFlushAnimQueue(fInstance, 0);
    else
        fPendingCount = 0;
    fActorFlags &= ~FACTOR_ANIMATING;
}

// Walks from the head in play order and stops at the first unused slot. With 4 slots and head 3
// the order is 3, 0, 1, 2.
void CFAnimatingActorResource::UnloopQueue()
{
    if (!fInstance || !fInstance->queue)
        return;
    for (int k = 0; k < fInstance->count; k++) {
        _TBQueuedAnim& entry = fInstance->queue[(fInstance->head + k) % fInstance->count];
        if (!entry.used)
            break;
        entry.flags &= ~BQUEUEFLAG_LOOP;
    }
}

// The default animation does not count as playing, which is how OnAnimEnded and
// AnimationResourceUnloaded tell requested animations from idling.
int CFAnimatingActorResource::IsAnimPlaying()
{
    const _TBQueuedAnim* current = fCurrentEntry();
    return current && current->segment->typeCrc != fDefaultType;
}

int CFAnimatingActorResource::IsAnimPlaying(unsigned int crc)
{
    const _TBQueuedAnim* current = fCurrentEntry();
    return current && (current->segment->typeCrc == crc || current->segment->crc == crc);
}

// Frame 4096 in a segment from 2048 to 10240 gives 2048 / 8192 = 0.25. Without a current entry the
// result is 0.
float CFAnimatingActorResource::GetAnimProgress()
{
    const _TBQueuedAnim* current = fCurrentEntry();
    if (!current)
        return 0.0f;
    const _TBActorAnimSegment* segment = current->segment;
    const int32_t length = segment->lastFrame - segment->firstFrame;
    // A segment of no length has no way through it.
    return length ? float(current->frame - segment->firstFrame) / float(length) : 0.0f;
}

// The context must be the resource itself. The user's callback hears every reason and runs before
// OnAnimEnded, thus before the default animation can take over. The result is 1 only for a
// finished animation.
int CFAnimatingActorResource::AnimCallback(EBQueueCallbackReason reason, _TBActorInstance*,
                                           _TBActorAnimSegment* segment, void* context)
{
    auto* resource = static_cast<CFAnimatingActorResource*>(context);
    if (resource->fAnimCallback)
        resource->fAnimCallback(reason, resource, segment, resource->fAnimCallbackContext);
    if (reason != BQUEUECALLBACK_FINISHED)
        return 0;
    resource->OnAnimEnded(segment);
    return 1;
}

// The override's callback comes first, then the resource's own handling, so an override adds to
// the normal callback and does not replace it.
int CFAnimatingActorResource::OverriddenAnimCallback(EBQueueCallbackReason reason, _TBActorInstance* instance,
                                                     _TBActorAnimSegment* segment, void* context)
{
    auto* override = static_cast<_TFAnimCallbackOverideData*>(context);
    if (override->callback)
        override->callback(reason, override->resource, segment, override->context);
    return AnimCallback(reason, instance, segment, override->resource);
}

// A current entry of the default type does not hold this up, since IsAnimPlaying leaves it out;
// the default is then started afresh, with a variant picked anew.
void CFAnimatingActorResource::OnAnimEnded(_TBActorAnimSegment*)
{
    // Another animation queued behind takes over by itself.
    if (IsAnimPlaying())
        return;
    fActorFlags &= ~FACTOR_ANIMATING;
    PlayDefaultAnim(FANIM_DEFAULT_BLEND, 0);
}
