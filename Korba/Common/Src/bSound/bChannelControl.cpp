// Stopping, pausing and changing playing channels, distance attenuation and
// the listener.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/plOS.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsScalar.h"
#include "bSound/bARAM.h"
#include "bSound/bSample.h"
#include "bSound/bSoundInternal.h"
#include "bSound/bSoundSystem.h"
#include "bSound/bSoundUpdate.h"

// Changes channels that are already playing and turns distance and direction from the listener
// into volume and pan. The public calls typically refresh a channel, edit its entry in the shared
// bSoundChannel table, then push the result to the mixer through bUpdateChannelVolume. bsUpdate
// takes tracking channels down the same path, after copying the listener from the camera unless
// bsSetListener has supplied a matrix. Voices are changed with interrupts disabled, so interrupt
// code cannot take one away between the test of the pointer and its use.
float bSoundListenerPosition[4];
float bSoundListenerMatrix[4][4];

namespace {

constexpr float kSmallestNormal = 1.1754944e-38f;

// A channel's volume from its base volume and its attenuation.
void Attenuate(_TBSoundChannel& channel)
{
    int volume3D = 0, pan = 0;
    CalculatePositionalVolumes(channel.position, &volume3D, &pan, channel.minRange, channel.maxRange);
    channel.volume3D = uint16_t(volume3D);
    channel.pan = int16_t(pan);
    // The product is formed before the shift: base 200 with volume3D 128 gives 25600 >> 8 = 100.
    // volume3D peaks at 255 here, so a channel right at the listener gets 199 from a base of 200.
    channel.volume = uint16_t(channel.baseVolume * volume3D >> 8);
}

}   // namespace

// Distance is measured from bSoundListenerPosition, while the pan comes from the sideways part of
// the position in view space. Volume is 255 up to minRange and falls in a straight line towards
// maxRange; beyond that both results are 0.
void CalculatePositionalVolumes(const float* position, int* volume, int* pan, float minRange, float maxRange)
{
    const float dx = position[0] - bSoundListenerPosition[0];
    const float dy = position[1] - bSoundListenerPosition[1];
    const float dz = position[2] - bSoundListenerPosition[2];
    const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // NaN and infinite distances are out of range too.
    if (!(d <= maxRange)) {
        *volume = 0;
        *pan = 0;
        return;
    }
    // Equal ranges would divide by zero in the falloff below. The range test has already passed,
    // so widening here does not let a farther source in.
    if (maxRange == minRange)
        maxRange += 0.1f;
    // The caller's vector is read, never written: a copy takes w = 1.
    const float world[4] = {position[0], position[1], position[2], 1.0f};
    float view[4];
    bdXFormWorldToView(view, world, 1);
    const float length = std::sqrt(view[0] * view[0] + view[1] * view[1] + view[2] * view[2]);
    // A source at the view origin has no direction; it is centred instead of dividing by a length
    // near zero.
    float p = length < kSmallestNormal ? 0.0f : view[0] / length;
    // Inside a quarter of maxRange the pan shrinks with distance, so a source passing through the
    // listener does not jump from side to side. With maxRange 100 and d 10, a p of 1 becomes 10 /
    // 25 = 0.4, a pan of 102.
    if (d < maxRange * 0.25f)
        p = p * d / (maxRange * 0.25f);
    *pan = std::clamp(std::isnan(p) ? 0 : bmFloatToInt(p * 255.0f), -255, 255);
    const float beyond = d < minRange ? 0.0f : d - minRange;
    // With minRange 10, maxRange 110 and d 30, beyond is 20, the fall is 20 * 255 / 100 = 51 and
    // the volume 204.
    const int64_t fall = bmFloatToInt(beyond * 255.0f / (maxRange - minRange));
    *volume = int(std::clamp<int64_t>(255 - fall, 0, 255));
}

void bUpdateChannelVolume(int ch)
{
    _TBSoundChannel& channel = bSoundChannel[ch];
    const int interrupts = OSDisableInterrupts();
    if (channel.voice) {
        MIXSetPan(channel.voice, bMixerPan(channel.pan));
        // The global volume is applied here and not stored in the channel, so it can change later
        // without losing the channel's own level.
        MIXSetInput(channel.voice, bVolumeToDecibels(channel.volume * bGlobalSampleVolume / 256) / 10);
    }
    OSRestoreInterrupts(interrupts);
}

// Releases the voice but leaves status and sample to the caller. With no voice held it does
// nothing, so calling it twice is harmless.
void bStopChannel(int ch)
{
    _TBSoundChannel& channel = bSoundChannel[ch];
    const int interrupts = OSDisableInterrupts();
    if (AXVPB* voice = channel.voice) {
        MIXSetInput(voice, bByteToDecibelLUT[0] / 10);
        AXSetVoiceState(voice, AX_PB_STATE_STOP);
        // The mixer channel is tied to the voice, so it has to go before the voice is given back.
        MIXReleaseChannel(voice);
        AXFreeVoice(voice);
        channel.voice = nullptr;
    }
    OSRestoreInterrupts(interrupts);
}

void bsStopChannel(int ch)
{
    if (!bValidSampleChannel(ch))
        return;
    // A voice that has ended by itself is released here first, and the channel then counts as
    // idle.
    bRefreshChannel(ch);
    _TBSoundChannel& channel = bSoundChannel[ch];
    if (channel.status != BCHANNEL_IDLE) {
        bStopChannel(ch);
        channel.sample = nullptr;
        channel.status = BCHANNEL_IDLE;
    }
}

void bsStopAllChannels()
{
    for (int ch = 0; ch < noofSampleChannels; ch++)
        bsStopChannel(ch);
}

int bsStopSample(const _TBSample* sample)
{
    int active = 0;
    for (int ch = 0; ch < noofSampleChannels; ch++) {
        if (bSoundChannel[ch].sample != sample)
            continue;
        // A channel that ended by itself keeps its sample pointer, so a match may be stale.
        // Refreshing first, and counting before the stop, makes the result the number of channels
        // really playing or paused.
        bRefreshChannel(ch);
        active += bSoundChannel[ch].status != BCHANNEL_IDLE;
        bsStopChannel(ch);
    }
    return active;
}

void bPauseChannel(int ch, int pause)
{
    _TBSoundChannel& channel = bSoundChannel[ch];
    const int interrupts = OSDisableInterrupts();
    AXVPB* voice = channel.voice;
    const _TBSample* sample = channel.sample;
    if (voice && sample) {
        // A one-shot ADPCM voice that has run off its data is left alone.
        const uint32_t at = voice->addr.currentAddress;
        // ADPCM addresses count half bytes, hence the doubling of ARAM byte addresses. A finished
        // one-shot is sent by Addresses to the silence block, so a position below the end of that
        // block, or below the sample's own start, means the data is used up.
        const bool ranOff = sample->format == BSAMPLEFORMAT_ADPCM && !(channel.flags & BSAMPLEFLAG_LOOP) &&
                            sample->aram &&
                            (at < (aramAddrSilence + BARAM_SILENCE_SIZE) * 2 || at < sample->aram->address * 2);
        if (!ranOff)
            AXSetVoiceState(voice, pause == 1 ? AX_PB_STATE_STOP : AX_PB_STATE_RUN);
    }
    OSRestoreInterrupts(interrupts);
}

void bsPauseChannel(int ch, int pause)
{
    if (!bValidSampleChannel(ch))
        return;
    bRefreshChannel(ch);
    _TBSoundChannel& channel = bSoundChannel[ch];
    if (channel.status != BCHANNEL_IDLE) {
        bPauseChannel(ch, pause);
        // The paused status is what stops bRefreshChannel from treating the halted voice as
        // finished and freeing it. Only a pause value of 1 pauses; other values resume.
        channel.status = pause == 1 ? BCHANNEL_PAUSED : BCHANNEL_PLAYING;
    }
}

void bsPauseAllChannels(int pause)
{
    // Only channels in the opposite state are switched, so idle ones stay untouched.
    const int from = pause == 1 ? BCHANNEL_PLAYING : BCHANNEL_PAUSED;
    for (int ch = 0; ch < noofSampleChannels; ch++) {
        bRefreshChannel(ch);
        if (bSoundChannel[ch].status == from)
            bsPauseChannel(ch, pause);
    }
}

void bsPauseSample(_TBSample* sample, int pause)
{
    for (int ch = 0; ch < noofSampleChannels; ch++)
        if (bSoundChannel[ch].sample == sample)
            bsPauseChannel(ch, pause);
}

void bsSetChannelVolume(int ch, int volume)
{
    if (!bValidSampleChannel(ch))
        return;
    // Both volumes are set, which drops any distance attenuation for now; a tracking channel gets
    // it back from baseVolume at the next bsUpdate.
    bSoundChannel[ch].volume = bSoundChannel[ch].baseVolume = uint16_t(std::clamp(volume, 0, 255));
    bUpdateChannelVolume(ch);
}

void bsSetChannelPan(int ch, int pan)
{
    if (!bValidSampleChannel(ch))
        return;
    bSoundChannel[ch].pan = int16_t(std::clamp(pan, -255, 255));
    bUpdateChannelVolume(ch);
}

void bsSetChannelFrequency(int ch, int frequency)
{
    if (!bValidSampleChannel(ch))
        return;
    _TBSoundChannel& channel = bSoundChannel[ch];
    const int interrupts = OSDisableInterrupts();
    // A paused channel ignores the change, and the frequency is not remembered. A frequency of 0
    // selects the sample's own rate.
    if (channel.status == BCHANNEL_PLAYING && channel.voice && channel.sample) {
        AXSetVoiceSrcRatio(channel.voice, bSampleRateRatio(channel.sample, frequency));
    }
    OSRestoreInterrupts(interrupts);
}

void bsSetChannelRange(int ch, float minRange, float maxRange)
{
    if (!bValidSampleChannel(ch))
        return;
    _TBSoundChannel& channel = bSoundChannel[ch];
    channel.minRange = minRange;
    channel.maxRange = maxRange;
    // A tracking channel picks up the new range in the next bsUpdate; others are not revisited
    // there, so they are recalculated now.
    if (!(channel.attributes & BCHANNELATTR_TRACKING)) {
        Attenuate(channel);
        bUpdateChannelVolume(ch);
    }
}

void bsSetGlobalSampleVolume(int volume)
{
    bGlobalSampleVolume = std::clamp(volume, 0, 255);
    for (int ch = 0; ch < noofSampleChannels; ch++) {
        bRefreshChannel(ch);
        if (bSoundChannel[ch].status != BCHANNEL_IDLE)
            bUpdateChannelVolume(ch);
    }
}

int bsGetChannelStatus(int ch)
{
    if (!bValidSampleChannel(ch))
        return 0;
    const int interrupts = OSDisableInterrupts();
    // Refresh and read share one interrupt-free stretch, so the status returned is the one just
    // refreshed. The nested disable inside bRefreshChannel restores to the disabled state.
    bRefreshChannel(ch);
    const int status = bSoundChannel[ch].status;
    OSRestoreInterrupts(interrupts);
    return status;
}

void bsDetachChannelPosition(int ch)
{
    if (!bValidSampleChannel(ch))
        return;
    _TBSoundChannel& channel = bSoundChannel[ch];
    // The last position is kept, so the sound stays where it was and the caller may then free the
    // source. The tracking attribute remains, so bsUpdate still attenuates against a moving
    // listener.
    if (channel.positionSource)
        std::memcpy(channel.position, channel.positionSource, 3 * sizeof(float));
    channel.positionSource = nullptr;
    channel.callback = nullptr;
    channel.context = nullptr;
}

void bsSetListener(float (*matrix)[4])
{
    if (!matrix) {
        bAutoListener = 1;
        return;
    }
    bAutoListener = 0;
    std::memcpy(bSoundListenerMatrix, matrix, sizeof bSoundListenerMatrix);
    TBMatrix inverse;
    bmMatInverse(inverse, matrix);
    // The matrix takes world space to listener space, so the last row of its inverse is the
    // listener's position in the world.
    for (int i = 0; i < 3; i++)
        bSoundListenerPosition[i] = inverse[3][i];
    bSoundListenerPosition[3] = 1.0f;
}

void bsSet3DDistanceFactor(float) {}

// The tracking channels follow their sources; the listener follows the camera.
void bsUpdate()
{
    if (bAutoListener) {
        for (int i = 0; i < 3; i++)
            bSoundListenerPosition[i] = bViewInfo.position[i];
        bSoundListenerPosition[3] = 1.0f;
    }
    for (int ch = 0; ch < noofSampleChannels; ch++) {
        _TBSoundChannel& channel = bSoundChannel[ch];
        if (!(channel.attributes & BCHANNELATTR_TRACKING))
            continue;
        bRefreshChannel(ch);
        if (channel.status == BCHANNEL_IDLE)
            continue;
        if (channel.callback)
            channel.callback(channel.position, 0, channel.context);
        else if (channel.positionSource)
            std::memcpy(channel.position, channel.positionSource, 3 * sizeof(float));
        Attenuate(channel);
        // Patch channels get their new volume and pan stored, but the mixer is not touched from
        // here.
        if (!(channel.attributes & BCHANNELATTR_PATCH))
            bUpdateChannelVolume(ch);
    }
}
