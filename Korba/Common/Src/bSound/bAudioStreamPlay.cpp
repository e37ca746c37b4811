// Starting and stopping audio streams: the slots, the voices and rings of a
// stream, the block reads and their copies into audio memory.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Platform/plDisc.h"
#include "bInput/bInput.h"
#include "bKernel/bBkgLoad.h"
#include "bKernel/bDebug.h"
#include "bKernel/bEvent.h"
#include "bKernel/bFile.h"
#include "bKernel/bKernel.h"
#include "bKernel/bPackage.h"
#include "bKernel/heap/bHeap.h"
#include "bSound/bARAM.h"
#include "bSound/bAudioStream.h"
#include "bSound/bAudioStreamInternal.h"
#include "bSound/bSample.h"
#include "bSound/bSoundInternal.h"
#include "bSound/bSoundSystem.h"

// A slot's index ties together its event names, its background channel and its entries in the two
// arrays below. A null entry is a free slot.
_TBAudioStream* bActiveAudioStream[BSTREAM_SLOTS];
// Must equal the number of non-null slots: a start adds one as it fills a slot, a stop takes one
// away as it clears it.
int bNoofActiveAudioStreams;
// Timer value up to which play time has been counted. It is zero from the start call until
// DMACallback sets the voices running.
uint64_t bStreamLastUpdateTime[BSTREAM_SLOTS];
// Index of the first marker not yet passed in the current pass; Advance sets it back to 0 when the
// play time wraps.
int bStreamNextMarkerEx[BSTREAM_SLOTS];
// Scales track volumes as volume * global / 256, so even at 255 a track volume of 255 comes out as
// 254.
int bGlobalStreamVolume = 255;
char bHomeDirectory[256];

namespace {

constexpr uint32_t kStreamVoicePriority = 16;

// Each slot has event names of its own, so that one stream's finished reads and copies do not
// reach the callbacks of the other.
const char* LoadEvent(int slot) { return slot ? "_AudioBkgLoad2" : "_AudioBkgLoad1"; }
const char* DmaEvent(int slot) { return slot ? "_AudioBkgDMA2" : "_AudioBkgDMA1"; }

// The buffer is two halves, each with room for one block of all tracks. With 2 tracks, the second
// half starts two track halves into the buffer.
uint8_t* ReceivingHalf(const _TBAudioStream* s)
{
    return s->buffer + size_t(s->receivingHalf) * size_t(s->trackCount) * bStreamHalfSize(s->trackCount);
}

// receivingHalf is where the next read lands in main memory; expectedHalf is the ring half the
// voices enter next. They start as 0 and 1 and are flipped together, so they stay opposite.
void SwitchHalves(_TBAudioStream* s)
{
    s->receivingHalf ^= 1;
    s->expectedHalf ^= 1;
}

void DeleteEventClients(_TBAudioStream* s)
{
    bkDeleteEventClient(s->loadClient);
    bkDeleteEventClient(s->dmaClient);
    s->loadClient = s->dmaClient = nullptr;
}

// Releases whatever exists, so CreateSoundBuffers can call it on a half-built set. A voice is
// silenced, stopped and freed before its ring goes, or it could still play from audio memory given
// to someone else.
void FreeSoundBuffers(_TBAudioStream* s)
{
    const int interrupts = OSDisableInterrupts();
    for (_TBStreamSoundBuffer*& buffer : s->soundBuffers) {
        if (!buffer)
            continue;
        for (int v = 0; v < 2; v++) {
            if (AXVPB* voice = buffer->voice[v]) {
                MIXSetInput(voice, MIX_SILENCE);
                AXSetVoiceState(voice, AX_PB_STATE_STOP);
                MIXReleaseChannel(voice);
                AXFreeVoice(voice);
            }
            bARAMHeapFree(buffer->ring[v]);
        }
        bkHeapFree(buffer);
        buffer = nullptr;
    }
    OSRestoreInterrupts(interrupts);
}

// Acquires every voice first, then sets each up with its ring.
bool CreateSoundBuffers(_TBAudioStream* s)
{
    // Interrupts stay off until the set is complete or undone, so every way out of this function
    // has to restore them.
    const int interrupts = OSDisableInterrupts();
    for (int t = 0; t < s->trackCount; t++) {
        auto* buffer = static_cast<_TBStreamSoundBuffer*>(bSoundAlloc(sizeof(_TBStreamSoundBuffer)));
        if (buffer)
            std::memset(buffer, 0, sizeof *buffer);
        s->soundBuffers[t] = buffer;
        // The voice's context packs slot, track and voice as slot * 8 + track * 2 + voice, which
        // bDropStreamCallback takes apart again to find the pointer to clear.
        for (int v = 0; buffer && v < s->voicesPerTrack; v++)
            buffer->voice[v] = AXAcquireVoice(kStreamVoicePriority, bDropStreamCallback, uintptr_t(s->slot * 8 + t * 2 + v));
        // One missing voice fails the whole stream. No audio memory has been taken at this point,
        // and FreeSoundBuffers gives back the voices already acquired.
        if (!buffer || !buffer->voice[0] || (s->voicesPerTrack == 2 && !buffer->voice[1])) {
            FreeSoundBuffers(s);
            OSRestoreInterrupts(interrupts);
            if (bVerbose(BDVERBOSEMODULE_SOUND))
                bPrintError("bAudioStreamCreateSoundBuffer: Could not create sound buffer %d\n", t);
            return false;
        }
    }
    // A voice's ring holds two of its halves. In mono that is two track halves; in stereo the two
    // voices share the track's data, so each ring is half as long.
    const uint32_t ringSize = 2 * bStreamHalfSize(s->trackCount) / uint32_t(s->voicesPerTrack);
    for (int t = 0; t < s->trackCount; t++)
        for (int v = 0; v < s->voicesPerTrack; v++) {
            AXVPB* voice = s->soundBuffers[t]->voice[v];
            _TARAMBlock* ring = bARAMHeapAlloc(ringSize, 0);
            if (!ring) {
                FreeSoundBuffers(s);
                OSRestoreInterrupts(interrupts);
                return false;
            }
            s->soundBuffers[t]->ring[v] = ring;
            const TBStreamVoiceLevel level = bStreamVoiceLevel(s, t, v);
            MIXInitChannel(voice, 0, level.input, MIX_SILENCE, MIX_SILENCE, level.pan, 127, 0);
            // AX counts ADPCM addresses in nibbles, hence the doubling of byte addresses. A ring
            // at 0x1000 of 0x800 bytes starts at 0x2000 and ends at 0x17FF * 2 = 0x2FFE. The voice
            // loops until stopped, so it would repeat old data if Refill did not keep replacing
            // it.
            AXPBADDR addr{};
            addr.loopFlag = AX_PB_LOOP_ON;
            addr.format = AX_PB_FORMAT_ADPCM;
            addr.currentAddress = ring->address * 2;
            addr.loopAddress = (ring->address + BSTREAM_RING_LOOP) * 2;
            addr.endAddress = (ring->address + ringSize - 1) * 2;
            AXSetVoiceAddr(voice, &addr);
            // Uses currentFrequency, so the caller must set that before creating the buffers.
            AXSetVoiceSrcRatio(voice, bStreamRateRatio(s->currentFrequency));
            bSetVoiceAdpcm(voice, s->params[t * 2 + v], true);
        }
    OSRestoreInterrupts(interrupts);
    return true;
}

// Queues the read of data block `block` into the receiving half.
void ReadBlock(_TBAudioStream* s, int block)
{
    const uint32_t half = bStreamHalfSize(s->trackCount);
    // Units one voice gets from a block. dataLength and position count in these units per voice,
    // so both voices of a pair share one position.
    const uint32_t units = half / (BSTREAM_UNIT * uint32_t(s->voicesPerTrack));
    // Block 0 begins a pass, also after a loop, so the count of units starts again.
    if (block == 0)
        s->position = 0;
    const uint32_t remaining = s->dataLength > s->position ? s->dataLength - s->position : 0;
    // The last block is read whole like any other; each voice's part is
    // cleared past its remaining units once it is in.
    if (remaining < units) {
        // With 250 units in all and 100 per block, block 2 finds 50 remaining and the tail is 50
        // units long. Zero means no tail to BlockLoadedCallback, so a block with nothing remaining
        // gets 1 instead, which still has the rest cleared.
        s->tailBytes = std::max<uint32_t>(remaining * BSTREAM_UNIT, 1);
        s->position = s->dataLength;
    } else {
        s->tailBytes = 0;
        s->position += units;
    }
    // Computed in 64 bits because the loader takes an int: the range test below has to see the
    // true offset before it is narrowed.
    const uint64_t offset = uint64_t(s->dataStart) * s->package->blockSize + uint64_t(block) * half * s->trackCount;
    // Counted before queuing and taken back if the request is refused. bsStopAudioStream waits for
    // this count to reach zero, so it must match the completions still to come.
    s->readsInFlight++;
    if (offset > 0x7FFFFFFF ||
        !bQueueBackgroundLoad(EBBkgChannel(s->channel), ReceivingHalf(s), s->file, nullptr, "audiostream",
                              s->info.crc, int(offset), int(half * uint32_t(s->trackCount)), 0, LoadEvent(s->slot),
                              BKGKIND_FILE | BKGKIND_CALLERBUFFER))
        s->readsInFlight--;
}

void ClearReceivingHalf(_TBAudioStream* s)
{
    std::memset(ReceivingHalf(s), 0, size_t(s->trackCount) * bStreamHalfSize(s->trackCount));
}

}   // namespace

// Copies the receiving half into the ring half that is not expected next. At a start that is half
// 0; during play it is the half the voices have just left.
void bUploadToARAM(_TBAudioStream* s)
{
    const uint32_t half = bStreamHalfSize(s->trackCount);
    const uint32_t voiceHalf = half / uint32_t(s->voicesPerTrack);
    const uint8_t* source = ReceivingHalf(s);
    for (int t = 0; t < s->trackCount; t++)
        for (int v = 0; v < s->voicesPerTrack; v++) {
            const _TARAMBlock* ring = s->soundBuffers[t] ? s->soundBuffers[t]->ring[v] : nullptr;
            if (!ring)
                continue;
            const bool last = t == s->trackCount - 1 && v == s->voicesPerTrack - 1;
            // Only the last copy of a starting stream carries the event, so DMACallback runs once
            // per block. A playing stream needs none, as Refill follows the voice's position.
            const char* event = last && s->status == BSTREAMSTATUS_STARTING ? DmaEvent(s->slot) : nullptr;
            // The source is laid out track by track with a stereo track's two voices one after the
            // other: track 1, voice 1 starts at half + voiceHalf.
            bARAMPostUpload(source + size_t(t) * half + size_t(v) * voiceHalf,
                            ring->address + uint32_t(s->expectedHalf ^ 1) * voiceHalf, voiceHalf, event, s,
                            nullptr, nullptr);
        }
}

// Works with interrupts off so that no interrupt finds some voices of the stream switched and
// others not. Voices that were dropped are null and skipped.
void bSetStreamVoiceState(_TBAudioStream* s, uint32_t state)
{
    const int interrupts = OSDisableInterrupts();
    for (_TBStreamSoundBuffer* buffer : s->soundBuffers)
        for (int v = 0; buffer && v < 2; v++)
            if (buffer->voice[v])
                AXSetVoiceState(buffer->voice[v], state);
    OSRestoreInterrupts(interrupts);
}

namespace {

// Ends each queued read. While the stream is starting it passes the block straight on to audio
// memory; once playing, the block waits in the buffer for Refill.
void BlockLoadedCallback(char*, char*, void* data, void* context)
{
    auto* s = static_cast<_TBAudioStream*>(context);
    int32_t result = 0;
    std::memcpy(&result, data, sizeof result);
    // Counted down before the result is looked at, since a failed read is over too and a stop
    // would otherwise wait for it forever.
    s->readsInFlight--;
    if (result != BKGLOAD_OK) {
        bPrintError("BlockLoadedCallback: Load failed with error %d: Pausing audio stream and flagging for "
                    "termination\n",
                    int(result));
        // The callback only silences and flags the stream. bNotifyADPCM sees READFAILED at its
        // next call and does the actual stop.
        bSetStreamVoiceState(s, AX_PB_STATE_STOP);
        s->status = BSTREAMSTATUS_PAUSED;
        s->playFlags |= BSTREAMFLAG_PAUSED | BSTREAMFLAG_READFAILED;
        return;
    }
    // With a voice half of 4096 bytes and a tail of 1000, bytes 1000 to 4095 of every voice's part
    // are cleared, so data behind the stream's end is not played.
    if (s->tailBytes) {
        const uint32_t half = bStreamHalfSize(s->trackCount);
        const uint32_t voiceHalf = half / uint32_t(s->voicesPerTrack);
        for (int part = 0; part < s->trackCount * s->voicesPerTrack; part++)
            if (s->tailBytes < voiceHalf)
                std::memset(ReceivingHalf(s) + size_t(part) * voiceHalf + s->tailBytes, 0, voiceHalf - s->tailBytes);
        s->tailBytes = 0;
    }
    if (s->status == BSTREAMSTATUS_STARTING)
        bUploadToARAM(s);
}

// Runs when a starting stream's block has reached audio memory. With several blocks it runs twice:
// the first time it asks for block 1, the second time both ring halves are filled and the voices
// may start.
void DMACallback(char*, char*, void*, void* context)
{
    auto* s = static_cast<_TBAudioStream*>(context);
    if (s->status != BSTREAMSTATUS_STARTING)
        return;
    if (s->blockCount > 1 && s->currentBlock != 1) {
        // A stop is waiting for the status to leave STARTING; pausing here lets it go on, and no
        // further block is requested.
        if (s->playFlags & BSTREAMFLAG_STOPPING) {
            s->status = BSTREAMSTATUS_PAUSED;
            return;
        }
        // The block number and the halves must change before bGetNextBlock, which reads the block
        // numbered currentBlock into the receiving half.
        s->currentBlock = 1;
        SwitchHalves(s);
        bGetNextBlock(s);
        return;
    }
    if (s->blockCount == 1 && s->currentBlock == 0) {
        if (s->playFlags & BSTREAMFLAG_LOOP) {
            // The only block again, as the second.
            SwitchHalves(s);
            bGetNextBlock(s);
            s->currentBlock = 1;
            return;
        }
        // There is no second block to fetch. With this mark Refill stops the stream as soon as the
        // voice enters the second half.
        s->currentBlock = BSTREAM_BLOCK_ENDED;
    }
    // A prepared stream is loaded but left paused, and its owner is told it is ready. Clearing the
    // PAUSED flag with bsClearAudioStreamFlags sets it running.
    if (s->playFlags & BSTREAMFLAG_PREPARE) {
        s->status = BSTREAMSTATUS_PAUSED;
        s->playFlags |= BSTREAMFLAG_PAUSED;
        bReportStream(s, BSOUNDSTREAM_READY, nullptr);
        return;
    }
    bSetStreamVoiceState(s, AX_PB_STATE_RUN);
    s->status = BSTREAMSTATUS_PLAYING;
    // The clock starts with the voices; otherwise the first update would measure its time from
    // zero.
    bStreamLastUpdateTime[s->slot] = bkTimerRead();
}

// The slot's channel goes back to none, its events lose their clients.
void ReleaseSlotEvents(_TBAudioStream* s)
{
    DeleteEventClients(s);
    s->channel = BSTREAM_NOCHANNEL;
}

bool DiscNeedsAttention()
{
    switch (DVDGetDriveStatus()) {
    case DVD_STATE_NO_DISK:
    case DVD_STATE_COVER_OPEN:
    case DVD_STATE_WRONG_DISK:
    case DVD_STATE_FATAL_ERROR:
    case DVD_STATE_RETRY:
        return true;
    default:
        return false;
    }
}

}   // namespace

TBStreamVoiceLevel bStreamVoiceLevel(const _TBAudioStream* s, int track, int voice)
{
    // Pan -255..255 maps to 0..127: -255 gives 0, 0 gives 255 * 127 / 510 = 63, and 255 gives 127.
    // Mono output is always centred at 64.
    const int volume = s->volume[track] * bGlobalStreamVolume / 256;
    const bool mono = bSoundInfo.soundMode == BSOUNDMODE_MONO;
    const int pan = mono ? 64 : (s->pan[track] + 255) * 127 / 510;
    if (s->voicesPerTrack == 1)
        return {bVolumeToDecibels(volume) / 10, pan};
    // A stereo pair: the left voice weighs 127 - pan, the right pan, each at most 64.
    const int weight = mono ? 64 : std::min(voice ? pan : 127 - pan, 64);
    return {bVolumeToDecibels(weight * volume / 64) / 10, mono ? 64 : voice ? 127 : 0};
}

// The ratio is 16.16 fixed point: 24000 Hz on a 48000 Hz output gives 0x8000, half speed. The
// limits keep a negative frequency or an unset output rate from breaking the division.
uint32_t bStreamRateRatio(int frequency)
{
    return uint32_t((uint64_t(std::max(frequency, 0)) << 16) / uint64_t(std::max(bSoundInfo.outputRate, 1)));
}

void bGetNextBlock(_TBAudioStream* s)
{
    // No new read may start during a stop, or its wait for the reads in flight might not end.
    if (s->playFlags & BSTREAMFLAG_STOPPING) {
        if (s->playFlags & BSTREAMFLAG_PREPARE)
            s->status = BSTREAMSTATUS_PAUSED;
        return;
    }
    if (s->currentBlock >= s->blockCount) {
        if (!(s->playFlags & BSTREAMFLAG_LOOP)) {
            // The half is cleared in place of a read. Refill will copy it behind the last block,
            // so the voice runs into cleared data and not into an old block.
            s->currentBlock = BSTREAM_BLOCK_PAST_END;
            ClearReceivingHalf(s);
            return;
        }
        s->currentBlock = 0;
        // Remembered until Refill reports the loop. Block 0 is only being read now; the voice
        // reaches it later.
        s->playFlags |= BSTREAMFLAG_WRAPPED;
    }
    if (s->currentBlock < 0) {
        ClearReceivingHalf(s);
        return;
    }
    ReadBlock(s, s->currentBlock);
}

void bReportStream(_TBAudioStream* s, EBSoundStreamCallbackReason reason, void* data)
{
    if (s->callback)
        s->callback(s, reason, data, s->context);
}

void bInitAudioStreamSlots()
{
    bNoofActiveAudioStreams = 0;
    for (int k = 0; k < BSTREAM_SLOTS; k++) {
        bActiveAudioStream[k] = nullptr;
        bStreamLastUpdateTime[k] = 0;
        bStreamNextMarkerEx[k] = 0;
    }
}

void bsPlayAudioStream(_TBAudioStream* stream, unsigned int flags, unsigned int volume, int pan,
                       unsigned int frequency, TBAudioStreamCallback callback, void* context)
{
    bPlayAudioStreamADPCM(stream, flags, volume, pan, frequency, callback, context);
}

// Sets up a slot, voices, buffer and file, then requests block 0; events carry the start on from
// there. Returns 1 once the start is under way, which is before any sound, and 0 when it failed
// with its resources given back.
int bPlayAudioStreamADPCM(_TBAudioStream* s, unsigned int flags, unsigned int volume, int pan,
                          unsigned int frequency, TBAudioStreamCallback callback, void* context)
{
    if (!s)
        return 0;
    // A stream that is already playing gives up its slot first, so restarting it works even when
    // all slots are taken.
    bsStopAudioStream(s);
    if (bNoofActiveAudioStreams >= BSTREAM_SLOTS) {
        if (bVerbose(BDVERBOSEMODULE_SOUND))
            bPrintError("bPlayAudioStreamADPC: The maximum number of streams are already playing\n");
        return 0;
    }
    const int slot = bActiveAudioStream[0] ? 1 : 0;
    s->slot = slot;
    s->channel = slot + 1;
    // Traps left on the slot's events are removed, so that a completion reaches this stream's
    // callbacks alone.
    bkDeleteEventTraps(LoadEvent(slot));
    bkDeleteEventTraps(DmaEvent(slot));
    s->loadClient = bkTrapEventCallback(LoadEvent(slot), BlockLoadedCallback, s);
    s->dmaClient = bkTrapEventCallback(DmaEvent(slot), DMACallback, s);
    // The caller's LOOP bit inverts the stream's own: passing it makes a looping stream play once
    // and a one-shot stream loop. CALLERBUFFER is carried over because `flags` never holds it.
    s->playFlags = (s->flags ^ (flags & BSTREAMFLAG_LOOP)) | (flags & BSTREAMFLAG_PREPARE) |
                   (s->playFlags & BSTREAMFLAG_CALLERBUFFER);
    s->currentFrequency = frequency ? int(frequency) : s->frequency;
    if (!CreateSoundBuffers(s)) {
        ReleaseSlotEvents(s);
        return 0;
    }
    const size_t bufferSize = 2 * size_t(s->trackCount) * bStreamHalfSize(s->trackCount);
    const bool own = !(s->playFlags & BSTREAMFLAG_CALLERBUFFER);
    if (own) {
        s->buffer = static_cast<uint8_t*>(bSoundAlloc(bufferSize));
        if (!s->buffer) {
            bPrintError("bPlayAudioStream: out of memory\n");
            FreeSoundBuffers(s);
            ReleaseSlotEvents(s);
            return 0;
        }
    }
    // This writes the full size, so a buffer given through bsSetAudioStreamData must have room for
    // two halves of every track.
    std::memset(s->buffer, 0, bufferSize);
    char path[600];
    std::snprintf(path, sizeof path, "%s%s.gcp", bHomeDirectory, s->package->path);
    if (!bkOpenFileReadOnly(path, &s->file)) {
        s->file = nullptr;
        bPrintError("bPlayAudioStream: could not open file '%s' for background loading\n", path);
        FreeSoundBuffers(s);
        ReleaseSlotEvents(s);
        if (own) {
            bkHeapFree(s->buffer);
            s->buffer = nullptr;
        }
        return 0;
    }
    // Block 0 goes to buffer half 0, and with half 1 expected next bUploadToARAM puts it in ring
    // half 0, where the voices begin.
    s->expectedHalf = 1;
    s->status = BSTREAMSTATUS_STARTING;
    s->position = 0;
    s->currentBlock = 0;
    s->receivingHalf = 0;
    s->tailBytes = 0;
    for (int t = 0; t < s->trackCount; t++) {
        s->volume[t] = int(std::min(volume, 255u));
        s->pan[t] = std::clamp(pan, -255, 255);
    }
    const int input = bVolumeToDecibels(s->volume[0] * bGlobalStreamVolume / 256) / 10;
    for (_TBStreamSoundBuffer* buffer : s->soundBuffers)
        for (int v = 0; buffer && v < 2; v++)
            if (buffer->voice[v]) {
                MIXSetInput(buffer->voice[v], input);
                if (frequency)
                    AXSetVoiceSrcRatio(buffer->voice[v], bStreamRateRatio(int(frequency)));
            }
    // Set after the last step that can fail, so a start that returns 0 reports nothing to this
    // callback.
    s->callback = callback;
    s->context = context;
    bActiveAudioStream[slot] = s;
    bNoofActiveAudioStreams++;
    bStreamLastUpdateTime[slot] = 0;
    bStreamNextMarkerEx[slot] = 0;
    s->previousPlayTime = s->playTime = 0;
    // Comes after the slot and all fields are set. From here the chain is read,
    // BlockLoadedCallback, upload, DMACallback.
    bGetNextBlock(s);
    return 1;
}

// Blocks until nothing writes to the stream's memory any more, then frees it. Calling it for null,
// for a stream that is not playing or from within its own stop does nothing.
void bsStopAudioStream(_TBAudioStream* s)
{
    if (!s || s->channel == BSTREAM_NOCHANNEL || (s->playFlags & BSTREAMFLAG_STOPPING))
        return;
    // Set before the waiting loops, because the updates they run can call back into this code; the
    // flag ends a nested stop and blocks new reads.
    s->playFlags |= BSTREAMFLAG_STOPPING;
    // The reads land in this stream's buffer: they must end first. The
    // kernel's disc-error and reset handling and the pads stay alive.
    while (s->readsInFlight > 0) {
        bUpdateBkgLoad();
        // While the drive cannot deliver, the wait may be long and the looping ring would repeat
        // the same sound, so the voices are silenced.
        if (DiscNeedsAttention())
            bSetStreamVoiceState(s, AX_PB_STATE_STOP);
        bReadPhysicalInputDevices(0);
        bkUpdate(BKUPDATE_RUMBLE);
        bUpdateBkgLoad();
        bHandleDVDErrors(nullptr);
        bkSleep(0, 1);
    }
    // A start still copying into audio memory ends paused by its DMA event;
    // with nothing left in flight no event can come.
    while (s->status == BSTREAMSTATUS_STARTING && (s->readsInFlight > 0 || bARAMContextPending(s))) {
        bkUpdate(BKUPDATE_LOADING | BKUPDATE_RUMBLE);
        bUpdateBkgLoad();
        bHandleDVDErrors(nullptr);
        bARAMFreeCompletedRequests();
        bkSleep(0, 1);
    }
    FreeSoundBuffers(s);
    s->status = BSTREAMSTATUS_STOPPED;
    DeleteEventClients(s);
    bkPrintf("Closing background load file handle\n");
    // The handle is closed after the waits, since queued reads use it.
    bkCloseFile(s->file);
    bkPrintf("NULLing background load file handle\n");
    s->file = nullptr;
    bkPrintf("Closed background load file handle\n");
    if (!(s->playFlags & BSTREAMFLAG_CALLERBUFFER)) {
        bkHeapFree(s->buffer);
        s->buffer = nullptr;
    }
    // The slot is cleared only if it holds this stream, which keeps the count in step with the
    // table.
    if (s->slot >= 0 && bActiveAudioStream[s->slot] == s) {
        bActiveAudioStream[s->slot] = nullptr;
        bNoofActiveAudioStreams--;
    }
    s->channel = BSTREAM_NOCHANNEL;
    // CALLERBUFFER is kept on purpose, so that a buffer given by the caller serves the next play
    // too.
    s->playFlags &= ~(BSTREAMFLAG_STOPPING | BSTREAMFLAG_PAUSED | BSTREAMFLAG_READFAILED | BSTREAMFLAG_WRAPPED);
    // Reported last: the callback finds a stream with its slot, voices and file already released.
    bReportStream(s, BSOUNDSTREAM_STOPPED, nullptr);
}

void bStopAllAudioStreams()
{
    for (_TBAudioStream* s : bActiveAudioStream)
        bsStopAudioStream(s);
}

// Called when a voice is taken away. Context 13, for example, is slot 13 / 8 = 1, track 5 / 2 = 2,
// voice 13 % 2 = 1. Clearing the pointer keeps FreeSoundBuffers from freeing a voice the stream no
// longer owns.
void bDropStreamCallback(void* voice)
{
    const auto* dropped = static_cast<AXVPB*>(voice);
    const uintptr_t at = dropped->userContext;
    _TBAudioStream* s = bActiveAudioStream[(at / 8) % BSTREAM_SLOTS];
    if (!s)
        return;
    _TBStreamSoundBuffer* buffer = s->soundBuffers[(at % 8) / 2];
    // The comparison protects a newer voice that may already stand in the same place.
    if (buffer && buffer->voice[at % 2] == dropped)
        buffer->voice[at % 2] = nullptr;
}
