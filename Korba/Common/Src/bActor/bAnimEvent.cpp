// Animation events: the engine's hooks and the raising of the events that a
// play passes. Event text names the instance by its handle in the table of
// live instances and the node by its index + 1, never by address.
#include "bActor/bActorInstance.h"
#include "bActor/bActorInternal.h"
#include "bKernel/bEvent.h"

// Raises the animation events whose frames a play has passed. bRaiseSegmentEvents and
// PlayAnimTreeEvents walk the instance's nodes and look up each one's source node in the
// animation's actor. Segment plays test that node's events through bPlayEvents and bEventPassed,
// tree plays test them in place, and both hand the hits to bRaiseEvent. Play positions come in
// 1/1024 frames and are rounded before they meet the whole frames of the events.
TBAnimEventFileHook fixupAnimationEventCallback;
TBAnimEventFileHook freeAnimationEventCallback;
TBAnimEventPlayHook playAnimationEventCallback;

namespace {

// Whole frames, ends rounded to the nearest.
int64_t bWholeFrame(int64_t frame) { return (frame + 512) >> 10; }

void bRaiseEvent(_TBActorInstance* instance, _TBActorNodeInstance* node, _TBActorAnimEvent* event)
{
    // An event of another kind, or a scripted one while no play hook is set, is dropped silently.
    if (event->kind == BANIMEVENT_KERNEL) {
        char text[BEVENT_TEXT_SIZE];   // longer data is cut
        baFormatEventText(text, sizeof text, instance, node, reinterpret_cast<const char*>(event->data));
        bkGenerateEvent(event->name, text, nullptr, 1);
    } else if (event->kind == BANIMEVENT_SCRIPTED && playAnimationEventCallback) {
        playAnimationEventCallback(instance, node, event);
    }
}

// Whether a whole frame e lies in the range a play passed from F to T.
bool bEventPassed(int64_t e, int64_t from, int64_t to, int64_t direction, bool inclusive, int64_t first,
                  int64_t last)
{
    // Position 1535 rounds to frame 1 and 1536 to frame 2. The wrap tests below still compare the
    // unrounded positions.
    const int64_t f = bWholeFrame(from), t = bWholeFrame(to);
    if (direction >= 0) {
        // The start frame is left out unless inclusive, as the update before ended on it: from
        // 2048 to 5120 passes events 3, 4 and 5.
        if (to >= from)
            return inclusive ? f <= e && e <= t : f < e && e <= t;
        // A forward play that ends below its start has wrapped: from frame 8 to 2 in a segment of
        // 0 to 10 passes 9, 10, 0, 1 and 2.
        return first <= e && e <= last && (inclusive ? e >= f || e <= t : e > f || e <= t);
    }
    if (to <= from)
        return inclusive ? t <= e && e <= f : t <= e && e < f;
    return first <= e && e <= last && (inclusive ? e <= f || e >= t : e < f || e >= t);
}

void bPlayEvents(_TBActorInstance* instance, _TBActorNodeInstance* nodeInstance, _TBActorNode* node, int64_t from,
                 int64_t to, int64_t direction, int inclusive, const _TBActorAnimSegment* segment)
{
    // With equal rounded ends the wrapped test would hold for every frame of the segment and raise
    // all its events.
    if (bWholeFrame(from) == bWholeFrame(to) && !inclusive)
        return;
    const int64_t first = segment->firstFrame >> 10, last = segment->lastFrame >> 10;
    for (int32_t i = 0; i < node->eventCount; i++)
        if (bEventPassed(node->events[i].frame, from, to, direction, inclusive, first, last))
            bRaiseEvent(instance, nodeInstance, &node->events[i]);
}

}   // namespace

void bSetAnimEventCallbacks(TBAnimEventFileHook fixup, TBAnimEventFileHook free, TBAnimEventPlayHook play)
{
    fixupAnimationEventCallback = fixup;
    freeAnimationEventCallback = free;
    playAnimationEventCallback = play;
}

void bPlayAnimEvents(_TBActorInstance* instance, _TBActorNodeInstance* nodeInstance, _TBActorNode* node, int from,
                     int to, int direction, int inclusive, _TBActorAnimSegment* segment)
{
    bPlayEvents(instance, nodeInstance, node, from, to, direction, inclusive, segment);
}

void bRaiseSegmentEvents(_TBActorInstance* instance, _TBActorAnimSegment* segment, int64_t from, int64_t to,
                         int64_t direction, int inclusive)
{
    if (!(segment->flags & BANIMSEGMENT_HASEVENTS))
        return;
    for (int i = 0; i < instance->actor->nodeCount; i++) {
        _TBActorNodeInstance* nodeInstance = &instance->nodes[i];
        _TBActorNode* node = bSourceNode(nodeInstance, segment->actor);
        if (node && node->eventCount)
            bPlayEvents(instance, nodeInstance, node, from, to, direction, inclusive, segment);
    }
}

void PlayAnimTreeEvents(_TBActorInstance* instance, _TBActor* animationActor, int a, int b)
{
    // The range holds its low end and not its high end, in either direction: 1024 and 3072 raise
    // events 1 and 2, and 3 is left to the range that starts there.
    const int64_t low = bWholeFrame(a < b ? a : b), high = bWholeFrame(a < b ? b : a);
    if (low == high)
        return;
    for (int i = 0; i < instance->actor->nodeCount; i++) {
        _TBActorNodeInstance* nodeInstance = &instance->nodes[i];
        _TBActorNode* node = bSourceNode(nodeInstance, animationActor);
        for (int32_t e = 0; node && e < node->eventCount; e++)
            if (low <= node->events[e].frame && node->events[e].frame < high)
                bRaiseEvent(instance, nodeInstance, &node->events[e]);
    }
}
