// The THP player's pacing at each retrace and its sound at each audio DMA
// interrupt.
#include "Platform/plAudio.h"
#include "Platform/plVideo.h"
#include "bDisplay/bTHPPlayer.h"

// Gains by volume: 32768 x i x i / 16129, so 0 is silent and 127 unchanged.
const uint16_t VolumeTable[128] = {
#define V(i) uint16_t(32768u * (i) * (i) / 16129u)
#define V8(i) V(i), V(i + 1), V(i + 2), V(i + 3), V(i + 4), V(i + 5), V(i + 6), V(i + 7)
    V8(0),  V8(8),  V8(16), V8(24), V8(32), V8(40), V8(48), V8(56),
    V8(64), V8(72), V8(80), V8(88), V8(96), V8(104), V8(112), V8(120),
#undef V8
#undef V
};

namespace {

// A movie whose type has bit 1 or 2 set starts only when the coming field is the matching one, 0
// or 1. With neither bit it starts at once.
int ProperTimingForStart()
{
    const uint32_t type = ActivePlayer.videoInfo.videoType;
    if (type & 1)
        return VIGetNextField() == 0;
    if (type & 2)
        return VIGetNextField() == 1;
    return 1;
}

int ProperTimingForGettingNextFrame()
{
    THPPlayer& p = ActivePlayer;
    if (p.videoInfo.videoType & 1)
        return VIGetNextField() == 0;
    if (p.videoInfo.videoType & 2)
        return VIGetNextField() == 1;
    // The rate is in hundredths of a frame per second, as are 5000 and 5994 for the retraces. The
    // 64-bit type keeps the product below from overflowing in a long movie.
    const int64_t rate = THPFrameRateHundredths(p.header);
    const int64_t perSecond = VIGetTvFormat() == VI_PAL ? 5000 : 5994;
    // The frame due is computed from the whole retrace count, so rounding never adds up. At 2997
    // on a 5994 display, retraces 2 and 3 both give 1, so retrace 3 takes no picture.
    p.curCount = int32_t(p.retraceCount * rate / perSecond);
    if (p.curCount == p.prevCount)
        return 0;
    p.prevCount = p.curCount;
    return 1;
}

// A picture, when one is decoded, as long as the picture would be at most one
// frame ahead of the sound; every try counts as a frame shown.
THPTextureSet* TakePicture()
{
    THPPlayer& p = ActivePlayer;
    if (!p.audioExist)
        return PopDecodedTextureSet(0);
    // With 5 pictures counted against 3 sound buffers the picture waits; against 4 it is taken.
    if (p.curVideoNumber - p.curAudioNumber > 1) {
        // MixAudio advances curAudioNumber only in this state, so the wait could not end without
        // it.
        p.internalState = THP_STATE_PLAY;
        return nullptr;
    }
    // The result may be null when nothing is decoded yet. The counters below move all the same,
    // which keeps the picture count in step with time.
    THPTextureSet* set = PopDecodedTextureSet(0);
    ++p.curVideoNumber;
    --p.videoDecodeCount;
    return set;
}

}   // namespace

void PlayControl(uint32_t retrace)
{
    // The earlier callback runs before any return below, so it is served even when no movie plays.
    if (OldVIPostCallback)
        OldVIPostCallback(retrace);
    THPPlayer& p = ActivePlayer;
    if (!p.open || p.state != THP_STATE_PLAY)
        return;
    if (p.dvdError || p.videoError) {
        p.state = p.internalState = THP_STATE_ERROR;
        return;
    }
    // Count 0 is the starting retrace. Sound may begin from count 1, when this state lets MixAudio
    // take buffers.
    if (++p.retraceCount == 1)
        p.internalState = THP_STATE_PLAY;
    THPTextureSet* taken = nullptr;
    if (p.retraceCount == 0) {
        // On the wrong field the count goes back to -1, so the next retrace arrives at 0 and tries
        // again.
        if (!ProperTimingForStart())
            p.retraceCount = -1;
        else
            taken = TakePicture();
    } else if (ProperTimingForGettingNextFrame()) {
        taken = TakePicture();
    }
    // The shown set is given back only once a new one replaces it; with none taken, the old
    // picture stays up.
    if (taken) {
        if (p.dispTextureSet)
            PushUsedTextureSet(p.dispTextureSet);
        p.dispTextureSet = taken;
    }
    if (p.playFlag & THP_PLAY_LOOP)
        return;
    const int32_t last = int32_t(p.header.numFrames) - 1;
    if (p.audioExist) {
        // The count rises when a buffer is taken, not when it ends, so the last buffer must also
        // be used up before the movie is over.
        if (p.curAudioNumber + p.initReadFrame == int32_t(p.header.numFrames) && !p.playAudioBuffer)
            p.state = p.internalState = THP_STATE_PLAYED;
    } else {
        // Without sound the shown picture's number decides. The end waits for a retrace that took
        // no picture, so the last one is not cut off at the retrace that brought it.
        const int32_t shown = p.dispTextureSet ? p.dispTextureSet->frameNumber + p.initReadFrame : p.initReadFrame - 1;
        if (shown == last && !taken)
            p.state = p.internalState = THP_STATE_PLAYED;
    }
}

// Writes the given number of stereo pairs. A buffer may last over several calls: curPtr and
// validSample keep the place reached in it.
void MixAudio(int16_t* out, const int16_t* other, uint32_t frames)
{
    THPPlayer& p = ActivePlayer;
    if (p.open && p.internalState == THP_STATE_PLAY && p.audioExist) {
        while (frames) {
            if (!p.playAudioBuffer) {
                p.playAudioBuffer = PopDecodedAudioBuffer(0);
                if (!p.playAudioBuffer)
                    break;
                ++p.curAudioNumber;
            }
            THPAudioBuffer* buffer = p.playAudioBuffer;
            // With 100 pairs left in the buffer and 160 wanted, this pass mixes 100 and the next
            // buffer supplies the other 60.
            const uint32_t n = buffer->validSample < frames ? buffer->validSample : frames;
            for (uint32_t i = 0; i < n; ++i) {
                if (p.rampCount) {
                    p.curVolume += p.deltaVolume;
                    --p.rampCount;
                } else {
                    // After the ramp the volume is set to the target itself, which drops any error
                    // left by adding up the steps.
                    p.curVolume = p.targetVolume;
                }
                const int32_t gain = VolumeTable[int(p.curVolume) & 127];
                for (int side = 0; side < 2; ++side) {
                    // The gain has 15 fraction bits: volume 64 gives 8321, so a sample of 10000
                    // becomes 2539. The clamp comes after the other sound is added, as the sum can
                    // leave 16 bits.
                    int32_t sample = (gain * buffer->curPtr[side]) >> 15;
                    if (other)
                        sample += *other++;
                    *out++ = int16_t(sample < -32768 ? -32768 : sample > 32767 ? 32767 : sample);
                }
                buffer->curPtr += 2;
            }
            buffer->validSample -= n;
            frames -= n;
            // A buffer that arrives with no samples also ends here and goes back at once, so the
            // loop moves on.
            if (buffer->validSample == 0) {
                PushFreeAudioBuffer(buffer);
                p.playAudioBuffer = nullptr;
            }
        }
    }
    // What the movie does not fill: the other sound, or silence.
    for (uint32_t i = 0; i < 2 * frames; ++i)
        out[i] = other ? other[i] : 0;
}

void THPAudioMixCallback()
{
    // The other sound system's callback sets up its own DMA buffer; its address is read back as
    // the sound to mix in. For system 1 the address from the interrupt before is used, otherwise
    // the one just set.
    if (AudioSystem != 0) {
        if (AudioSystem == 1)
            CurAudioBuffer = LastAudioBuffer;
        if (OldAIDCallback)
            OldAIDCallback();
        const auto* programmed = static_cast<const int16_t*>(AIGetDMAStartAddr());
        if (AudioSystem == 1)
            LastAudioBuffer = programmed;
        else
            CurAudioBuffer = programmed;
    }
    // The two buffers alternate, so the one filled now is not the one handed over at the last
    // interrupt.
    SoundBufferIndex ^= 1;
    AIInitDMA(SoundBuffer[SoundBufferIndex], sizeof SoundBuffer[0]);
    // The mix runs under the interrupt lock held by the output's frame.
    if (AudioSystem != 0 && CurAudioBuffer)
        DCInvalidateRange(const_cast<int16_t*>(CurAudioBuffer), sizeof SoundBuffer[0]);
    MixAudio(SoundBuffer[SoundBufferIndex], AudioSystem != 0 ? CurAudioBuffer : nullptr, THP_MIX_FRAMES);
    // The DMA reads main memory, so the mixed samples must leave the data cache.
    DCStoreRange(SoundBuffer[SoundBufferIndex], sizeof SoundBuffer[0]);
}
