// The stream handler's frame: fades, ramps and frequencies of the playing
// streams, the starts of queued ones, and the stream emitters.
#include <algorithm>
#include <cmath>

#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"
#include "bSound/bSample.h"
#include "feCore/CFStreamHandler.h"
#include "feCore/CFSystem.h"

namespace {

float Approach(float value, float target, float step)
{
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

bool FadesIn(EFStreamPlayMode mode)
{
    return mode == FSTREAMPLAY_CROSSFADE || mode == FSTREAMPLAY_FADEIN;
}

}   // namespace

void CFStreamHandler::fUpdateStreamVolume(_TFStreamHandle* handle)
{
    const float dt = CFSystem::deltaTDebugSeconds;
    const float group = float(handle->group->volume);
    const int channels = std::min(handle->stream->trackCount, FSTREAM_MAX_CHANNELS);
    for (int c = 0; c < channels; c++) {
        handle->channelVolume[c] =
            Approach(handle->channelVolume[c], handle->channelVolumeTarget[c], handle->channelVolumeRate[c] * dt);
        handle->channelPan[c] =
            Approach(handle->channelPan[c], handle->channelPanTarget[c], handle->channelPanRate[c] * dt);
        // The levels multiply: fade 0.5, channel 1.0 and group 127 give 63.5, cut to 63.
        const unsigned int volume = unsigned(handle->fadeLevel * handle->channelVolume[c] * group);
        if (channels > 1)
            bsSetAudioStreamVolume(handle->stream, volume, int(handle->channelPan[c] * 255), c);
        else
            bsSetAudioStreamVolume(handle->stream, volume, 0, -1);
    }
    float frequency = float(handle->stream->frequency) * handle->frequencyScale;
    if (feSystem && feSystem->fTimeScaleOn)
        frequency *= feSystem->fTimeScale;
    // Worked out on each call, so a change of time scale is heard while the stream plays. A
    // negative rate is cut to 0 before the conversion to unsigned.
    bsSetAudioStreamFrequency(handle->stream, unsigned(std::max(frequency, 0.0f)));
}

void CFStreamHandler::UpdatePlaying(_TFStreamGroup* group, _TFStreamHandle* handle, bool current)
{
    const float dt = CFSystem::deltaTDebugSeconds;
    // Time and ramps move only while the sound layer reports the stream as playing. The volume
    // goes out before the fade below moves, so a fade step is heard one frame later.
    if (bsGetAudioStreamStatus(handle->stream, nullptr, nullptr, nullptr, 0) == BSTREAMSTATUS_PLAYING) {
        handle->timePlayed += dt;
        fUpdateStreamVolume(handle);
    }
    switch (handle->state) {
    case FSTREAMSTATE_FADINGIN:
        // A fade of no time is done at once.
        handle->fadeLevel = handle->fadeRate > 0 ? handle->fadeLevel + dt * handle->fadeRate : 1.0f;
        if (handle->fadeLevel >= 1.0f) {
            handle->fadeLevel = 1.0f;
            handle->state = FSTREAMSTATE_PLAYING;
        }
        break;
    case FSTREAMSTATE_FADINGOUT:
        handle->fadeLevel = handle->fadeRate > 0 ? handle->fadeLevel - dt * handle->fadeRate : -1.0f;
        if (handle->fadeLevel < 0) {
            // fStopStream rewrites the flag from its argument, so the flag is read first and
            // passed on. Release does not count a requeued handle; it is counted here if its level
            // is on top.
            const bool requeue = handle->flags & FSTREAMHANDLE_REQUEUE;
            fStopStream(handle, 0, requeue);
            if (requeue && handle->level == group->level)
                group->queuedCount++;
        }
        break;
    case FSTREAMSTATE_PLAYING: {
        if (!current || (handle->flags & FSTREAMHANDLE_LOOPTOGGLE))
            break;
        // The closing fade starts one second earlier than its own length: a 2 second fade has a
        // rate of 0.5, so it begins with 3 seconds left.
        const float lead = handle->fadeRate > 0 ? 1.0f / handle->fadeRate + 1.0f : 0.0f;
        if (GetStreamTimeLeft(handle) > lead)
            break;
        // The current stream also fades out for a waiting one that fades in, since a cross-fade
        // can only join while the current one is fading out.
        const _TFStreamHandle* queued = GetFirstQueuedStream(group->nameCRC);
        if (FadesIn(handle->playMode) || (!group->nextStream && queued && FadesIn(queued->playMode)))
            handle->state = FSTREAMSTATE_FADINGOUT;
        break;
    }
    default:
        break;
    }
}

// Tries only the first waiting stream; if it cannot start, it stays queued. fUpdate calls this
// only with nextStream empty, so no successor is overwritten.
void CFStreamHandler::StartQueued(_TFStreamGroup* group)
{
    _TFStreamHandle* q = GetFirstQueuedStream(group->nameCRC);
    if (!q)
        return;
    unsigned int playFlags = (q->stream->flags & BSTREAMFLAG_LOOP) ^ (q->flags & FSTREAMHANDLE_LOOPTOGGLE ? 1u : 0u);
    bool start = false;
    int volume = group->volume;
    switch (q->playMode) {
    case FSTREAMPLAY_CROSSFADE:
    case FSTREAMPLAY_FADEIN:
        if (!group->current) {
            group->current = q;
            start = true;
        } else if (q->playMode == FSTREAMPLAY_CROSSFADE && group->current->state == FSTREAMSTATE_FADINGOUT) {
            group->nextStream = q;
            start = true;
        }
        q->state = start ? FSTREAMSTATE_FADINGIN : q->state;
        volume = int(float(group->volume) * q->fadeLevel);
        break;
    case FSTREAMPLAY_FULL:
        if (!group->current) {
            group->current = q;
            q->state = FSTREAMSTATE_PLAYING;
            start = true;
        }
        break;
    case FSTREAMPLAY_PREPARE:
        (group->current ? group->nextStream : group->current) = q;
        q->state = FSTREAMSTATE_PREPARING;
        playFlags |= BSTREAMFLAG_PREPARE;
        start = true;
        break;
    }
    // Slot and state are set before the play call, as KorbaStreamCallback compares the handle with
    // the group's current one. StopNow gives back the channel counted here.
    if (start) {
        group->queuedCount--;
        fSetStreamData(q);
        const float frequency = float(q->stream->frequency) * q->frequencyScale;
        bsPlayAudioStream(q->stream, playFlags, unsigned(std::max(volume, 0)), 0, unsigned(frequency),
                          &KorbaStreamCallback, q);
        fChannelsInUse++;
    }
    if ((q->flags & FSTREAMHANDLE_PAUSEGROUP) && q->playMode != FSTREAMPLAY_PREPARE)
        PauseStreamGroup(group->name);
}

void CFStreamHandler::UpdateEmitters()
{
    for (_TFStreamEmitter* e = fEmitterRing.next; e != &fEmitterRing; e = e->next) {
        // A handle the handler released (faded out by another start, or
        // ended) is no longer this emitter's stream.
        if ((e->stateBits & FSTREAMEMITTER_PLAYING) && !HandlePlays(e->handle, e->streamCRC, e->groupCRC)) {
            e->handle = nullptr;
            e->stateBits &= ~FSTREAMEMITTER_PLAYING;
        }
        TBVector p;
        bmMatMultiplyVector2(p, bSoundListenerMatrix, *e->position);
        const float d = bmVectorLen(p);
        // A disabled emitter counts as out of range.
        if (d < e->farRange && (e->stateBits & FSTREAMEMITTER_ENABLED)) {
            // Falls in a straight line between the ranges: near 10, far 50 and distance 20 give
            // (20 - 50) / (10 - 50) = 0.75. The division is reached only with d between the two,
            // so its divisor is not 0.
            const float v = d <= e->nearRange ? 1.0f : (d - e->farRange) / (e->nearRange - e->farRange);
            if (!(e->stateBits & FSTREAMEMITTER_PLAYING)) {
                // The group's other streams fade over 1 second, and this one starts once they are
                // gone. On null the playing bit stays clear, so the next pass tries again.
                e->handle = PlayStream(e->streamCRC, e->groupCRC, FSTREAMPLAY_FULL, 0, 1, 1, nullptr, nullptr);
                if (e->handle) {
                    SetStreamVolume(e->handle, v, -1, 1);
                    e->stateBits |= FSTREAMEMITTER_PLAYING;
                }
            } else if (e->handle) {
                const float x = p[0], z = p[2];
                float a = 0;
                // With z other than 0, the sine of this angle comes to x / sqrt(x * x + z * z): x
                // = 3 with z = 4 or -4 pans to 0.6.
                if (z > 0)
                    a = x > 0 ? float(M_PI) - std::atan(x / z) : -std::atan(x / z) - float(M_PI);
                else if (z < 0)
                    a = -std::atan(x / z);
                if (a < 0)
                    a += 2 * float(M_PI);
                if (e->stateBits & FSTREAMEMITTER_VOLUME)
                    SetStreamVolume(e->handle, v, -1, 1);
                if (e->stateBits & FSTREAMEMITTER_PAN)
                    SetStreamPan(e->handle, std::sin(a), -1, 1);
            }
        } else if (e->stateBits & FSTREAMEMITTER_PLAYING) {
            StopStream(e->handle, 0);
            e->handle = nullptr;
            e->stateBits &= ~FSTREAMEMITTER_PLAYING;
        }
    }
}

void CFStreamHandler::fUpdate()
{
    for (_TFStreamGroup* g = fGroupRing.next; g != &fGroupRing; g = g->next) {
        if (g->paused)
            continue;
        if (g->current)
            UpdatePlaying(g, g->current, true);
        // Read after the call above, which may have ended the current stream and moved the
        // successor into its place; that one is then updated next frame.
        if (g->nextStream)
            UpdatePlaying(g, g->nextStream, false);
    }
    // Tested after the playing streams, since one that ended above has already given its channel
    // back.
    if (fAvailableChannels() <= 0)
        return;
    for (_TFStreamGroup* g = fGroupRing.next; g != &fGroupRing; g = g->next)
        if (!g->paused && g->queuedCount > 0 && !g->nextStream)
            StartQueued(g);
    UpdateEmitters();
}
