// Audio streams once a frame (the ring refill, play time and markers) and
// their controls: volume, frequency, pause and loop, and what they report.
#include <algorithm>
#include <cstring>

#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "bSound/bAudioStream.h"
#include "bSound/bAudioStreamInternal.h"
#include "bSound/bSoundSystem.h"

namespace {

// True from the start call to the end of the stop, so also while the stream is loading or paused;
// the status tells these apart.
bool Playing(const _TBAudioStream* s)
{
    return s->channel != BSTREAM_NOCHANNEL;
}

// Refills a playing stream once its first voice has entered the half
// expected next.
void Refill(_TBAudioStream* s)
{
    // The first voice stands for all of them, since all rings have one size and run at one rate.
    // If it has been dropped, the position is lost and the stream stops.
    AXVPB* voice = s->soundBuffers[0] ? s->soundBuffers[0]->voice[0] : nullptr;
    if (!voice) {
        bsStopAudioStream(s);
        return;
    }
    // The position in bytes from the loop point; AX addresses count nibbles, hence the division by
    // two. With halves of 4096 bytes and half 1 expected, nothing happens until it lies in
    // 4096..8191.
    const int64_t q = (int64_t(voice->addr.currentAddress) - int64_t(voice->addr.loopAddress)) / 2;
    const int64_t h = bStreamHalfSize(s->trackCount) / uint32_t(s->voicesPerTrack);
    if (q < s->expectedHalf * h || q >= (s->expectedHalf + 1) * h)
        return;
    // The copy must come before the halves are flipped and before the next read is queued, because
    // that read overwrites the buffer half being switched to.
    bUploadToARAM(s);
    // The voice has just entered the last block, and the copy above put the cleared half behind
    // it. The next time round, when the voice reaches that half, ENDED stops the stream.
    if (s->currentBlock == BSTREAM_BLOCK_PAST_END) {
        s->currentBlock = BSTREAM_BLOCK_ENDED;
        s->receivingHalf ^= 1;
        s->expectedHalf ^= 1;
        return;
    }
    if (s->currentBlock == BSTREAM_BLOCK_ENDED) {
        bsStopAudioStream(s);
        return;
    }
    s->currentBlock++;
    s->receivingHalf ^= 1;
    s->expectedHalf ^= 1;
    // After a wrap, the step to 1 copies block 0 into the ring and the step to 2 comes when the
    // voice enters it, so the loop is reported when it is heard.
    if (s->currentBlock == 2 && (s->playFlags & BSTREAMFLAG_WRAPPED)) {
        s->playFlags &= ~BSTREAMFLAG_WRAPPED;
        bReportStream(s, BSOUNDSTREAM_LOOPED, nullptr);
    }
    bGetNextBlock(s);
}

// Play time since the last update, and the markers it passed.
void Advance(int slot, _TBAudioStream* s)
{
    const uint64_t now = bkTimerRead();
    const float dt = bkTimerToMilliseconds(bkTimerDelta(bStreamLastUpdateTime[slot], now));
    bStreamLastUpdateTime[slot] = now;
    float previous = s->playTime;
    // Play time runs in the stream's own time: 10 ms at 24000 Hz of a 48000 Hz stream counts as 5
    // ms. The markers therefore hold at any playback rate.
    s->playTime += dt * float(s->currentFrequency) / float(std::max(s->frequency, 1));
    // The previous time is moved back as well and may go negative. With a pass of 1000, going from
    // 995 to 1005 gives -5 to 5, so a marker at 0 is still found.
    if (s->passLength > 0 && s->playTime > s->passLength) {
        s->playTime -= s->passLength;
        previous -= s->passLength;
        bStreamNextMarkerEx[slot] = 0;
    }
    s->previousPlayTime = previous;
    // The walk ends at the first marker that lies ahead, so the markers have to be in order of
    // time.
    while (bStreamNextMarkerEx[slot] < s->markerCount && s->markers[bStreamNextMarkerEx[slot]].time <= s->playTime) {
        _TBAudioStreamMarker* marker = &s->markers[bStreamNextMarkerEx[slot]++];
        if (previous < marker->time)
            bReportStream(s, BSOUNDSTREAM_MARKER, marker);
        // The callback may have stopped the stream.
        if (bActiveAudioStream[slot] != s)
            return;
    }
}

}   // namespace

void bNotifyADPCM()
{
    for (_TBAudioStream* s : bActiveAudioStream) {
        if (!s || s->refillHold)
            continue;
        // Failed reads are stopped here, outside the load callback that flagged them. A stream
        // already stopping is left to that stop.
        if ((s->playFlags & BSTREAMFLAG_READFAILED) && !(s->playFlags & BSTREAMFLAG_STOPPING))
            bsStopAudioStream(s);
        else if (s->status == BSTREAMSTATUS_PLAYING)
            Refill(s);
    }
}

void bUpdateMusic()
{
    // The refill can stop a stream and empty its slot, so the loop below reads the slots afresh
    // afterwards.
    bNotifyADPCM();
    for (int slot = 0; slot < BSTREAM_SLOTS; slot++)
        if (_TBAudioStream* s = bActiveAudioStream[slot]; s && s->status == BSTREAMSTATUS_PLAYING)
            Advance(slot, s);
}

// Track -1 means all tracks. Returns 0 when the stream has no voices; a track number outside the
// stream changes nothing but still returns 1.
int bsSetAudioStreamVolume(_TBAudioStream* s, unsigned int volume, int pan, int track)
{
    if (!s || !s->soundBuffers[0])
        return 0;
    if (track != -1 && (track < 0 || track >= s->trackCount))
        return 1;
    const int first = track == -1 ? 0 : track, last = track == -1 ? s->trackCount - 1 : track;
    for (int t = first; t <= last; t++) {
        s->volume[t] = int(std::min(volume, 255u));
        s->pan[t] = std::clamp(pan, -255, 255);
        for (int v = 0; v < s->voicesPerTrack; v++)
            if (AXVPB* voice = s->soundBuffers[t] ? s->soundBuffers[t]->voice[v] : nullptr) {
                const TBStreamVoiceLevel level = bStreamVoiceLevel(s, t, v);
                MIXSetInput(voice, level.input);
                MIXSetPan(voice, level.pan);
            }
    }
    return 1;
}

int bsSetAudioStreamFrequency(_TBAudioStream* s, unsigned int frequency)
{
    if (!s)
        return 1;
    // Zero restores the stream's own frequency; other values are held to 8000..48000. Advance uses
    // the result too, so play time follows the change.
    s->currentFrequency = frequency ? int(std::clamp(frequency, 8000u, 48000u)) : s->frequency;
    for (_TBStreamSoundBuffer* buffer : s->soundBuffers)
        for (int v = 0; buffer && v < 2; v++)
            if (buffer->voice[v])
                AXSetVoiceSrcRatio(buffer->voice[v], bStreamRateRatio(s->currentFrequency));
    return 1;
}

int bsSetAudioStreamFlags(_TBAudioStream* s, unsigned int flags)
{
    if (!s)
        return 1;
    // Pausing takes effect on a playing stream only; one that is still starting is left as it is.
    if ((flags & BSTREAMFLAG_PAUSED) && s->status == BSTREAMSTATUS_PLAYING) {
        bSetStreamVoiceState(s, AX_PB_STATE_STOP);
        s->status = BSTREAMSTATUS_PAUSED;
        s->playFlags |= BSTREAMFLAG_PAUSED;
    }
    if (flags & BSTREAMFLAG_LOOP)
        s->playFlags |= BSTREAMFLAG_LOOP;
    return 1;
}

int bsClearAudioStreamFlags(_TBAudioStream* s, unsigned int flags)
{
    if (!s)
        return 1;
    // A stream paused by a failed read stays paused until its stop.
    if ((flags & BSTREAMFLAG_PAUSED) && s->status == BSTREAMSTATUS_PAUSED &&
        !(s->playFlags & (BSTREAMFLAG_READFAILED | BSTREAMFLAG_STOPPING))) {
        bSetStreamVoiceState(s, AX_PB_STATE_RUN);
        s->status = BSTREAMSTATUS_PLAYING;
        s->playFlags &= ~BSTREAMFLAG_PAUSED;
        // The pause does not count as play time.
        bStreamLastUpdateTime[s->slot] = bkTimerRead();
    }
    if (flags & BSTREAMFLAG_LOOP)
        s->playFlags &= ~BSTREAMFLAG_LOOP;
    return 1;
}

int bsGetAudioStreamFlags(_TBAudioStream* s, unsigned int mask)
{
    return s && (s->playFlags & mask) ? 1 : 0;
}

void bsGetAudioStreamInfo(_TBAudioStream* s, int* frequency, int* value20, int* value28, int* unit, int* cueCount,
                          int** cues)
{
    // Each output may be null and is then skipped. The cue pointer leads into the stream's own
    // allocation and is valid until the stream is deleted.
    if (!s)
        return;
    if (frequency)
        *frequency = s->frequency;
    if (value20)
        *value20 = s->value20;
    if (value28)
        *value28 = s->value28;
    if (unit)
        *unit = s->flags & BSTREAMFLAG_INFO ? 4000 : 1000;
    if (cueCount)
        *cueCount = s->cueCount;
    if (cues)
        *cues = s->cues;
}

int bsGetAudioStreamStatus(_TBAudioStream* s, int* volume, int* pan, int* frequency, int track)
{
    if (!s)
        return BSTREAMSTATUS_STOPPED;
    // For a track outside the stream, volume and pan are left unwritten, so the caller should set
    // them beforehand.
    const bool trackInside = track >= 0 && track < s->trackCount;
    if (volume && trackInside)
        *volume = s->volume[track];
    if (pan && trackInside)
        *pan = s->pan[track];
    if (frequency)
        *frequency = s->currentFrequency;
    return s->status;
}

int bsSetAudioStreamData(_TBAudioStream* s, void* buffer)
{
    // A playing stream keeps the buffer it plays from.
    if (!s || Playing(s))
        return 1;
    // A buffer the stream allocated itself is not replaced, as its pointer would be lost.
    if (!(s->playFlags & BSTREAMFLAG_CALLERBUFFER) && s->buffer)
        return 1;
    // A null buffer takes the caller's one back without freeing it, and the next play allocates
    // its own.
    s->buffer = static_cast<uint8_t*>(buffer);
    if (buffer)
        s->playFlags |= BSTREAMFLAG_CALLERBUFFER;
    else
        s->playFlags &= ~BSTREAMFLAG_CALLERBUFFER;
    return 1;
}

void bsFreeAudioStreamData(_TBAudioStream* s)
{
    if (!s || Playing(s) || !(s->playFlags & BSTREAMFLAG_CALLERBUFFER))
        return;
    // Frees the caller's buffer for them, so it must come from the heap that bkHeapFree serves and
    // must not be freed again.
    bkHeapFree(s->buffer);
    s->buffer = nullptr;
    s->playFlags &= ~BSTREAMFLAG_CALLERBUFFER;
}
