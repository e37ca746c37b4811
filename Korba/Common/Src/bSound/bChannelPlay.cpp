// The channel table, choosing a channel, the play flags and the start of a
// voice.
#include <algorithm>
#include <cstring>

#include "Platform/plOS.h"
#include "bKernel/bDebug.h"
#include "bSound/bARAM.h"
#include "bSound/bSample.h"
#include "bSound/bSampleStarts.h"
#include "bSound/bSoundInternal.h"
#include "bSound/bSoundSystem.h"

// Starts samples on channels and owns the channel table that the other sound code shares. A play
// call merges the caller's flags with the sample's, applies the stop or refuse rules, picks a
// channel, and has bPlaySample acquire and set up a voice. Only after that succeeds are volume,
// pan, position and sample written to the table, with tracking switched on last. bRefreshChannel
// and bDropVoiceCallback bring a channel back to idle when its voice ends or is taken away, so
// status should be refreshed before it is relied on.
_TBSoundChannel bSoundChannel[BSOUND_MAX_CHANNELS];
int bGlobalSampleVolume = 255;

namespace {

constexpr uint32_t kVoicePriority = 15;

int16_t S16(const uint8_t* at)
{
    return int16_t(bSoundReadU16(at));
}

bool Active(const _TBSoundChannel& channel)
{
    return channel.status != BCHANNEL_IDLE;
}

bool SameGroup(const _TBSoundChannel& channel, const _TBSample* sample)
{
    // An idle channel may never have had a sample, so the pointer is tested before its group is
    // read.
    return channel.sample && channel.sample->info.group == sample->info.group;
}

// The caller's flags with the sample's defaults and the loop forcing applied.
unsigned int CombineFlags(const _TBSample* sample, unsigned int flags)
{
    // Exclusive or makes a caller's flag toggle the sample's default: passing the loop flag for a
    // sample that loops by default turns looping off. If both forcing flags end up set, forcing
    // the loop wins.
    flags ^= sample->flags;
    if (flags & BSAMPLEFLAG_FORCELOOP)
        flags |= BSAMPLEFLAG_LOOP;
    else if (flags & BSAMPLEFLAG_FORCENOLOOP)
        flags &= ~BSAMPLEFLAG_LOOP;
    return flags;
}

// Whether any channel, refreshed, is active and matches.
template <typename Match>
bool AnyActive(Match match)
{
    for (int ch = 0; ch < noofSampleChannels; ch++) {
        bRefreshChannel(ch);
        if (Active(bSoundChannel[ch]) && match(bSoundChannel[ch]))
            return true;
    }
    return false;
}

template <typename Match>
void StopEvery(Match match)
{
    // No test for activity is needed, because bsStopChannel refreshes the channel and leaves an
    // idle one alone.
    for (int ch = 0; ch < noofSampleChannels; ch++)
        if (match(bSoundChannel[ch]))
            bsStopChannel(ch);
}

// Flags 0x1, 0x2, 0x4 and 0x8, the first set only; 0 when refused.
int ProcessPlaybackFlags(_TBSample* sample, unsigned int flags)
{
    auto same = [sample](const _TBSoundChannel& channel) { return channel.sample == sample; };
    auto group = [sample](const _TBSoundChannel& channel) { return SameGroup(channel, sample); };
    if (flags & BSAMPLEFLAG_STOPSAME)
        StopEvery(same);
    else if (flags & BSAMPLEFLAG_REFUSESAME)
        return !AnyActive(same);
    else if (flags & BSAMPLEFLAG_STOPGROUP)
        StopEvery(group);
    else if (flags & BSAMPLEFLAG_REFUSEGROUP)
        return !AnyActive(group);
    return 1;
}

// The stopping flags act before the search, so a channel they free can be chosen at once. They
// also take effect when the play fails afterwards. The lowest idle channel wins, and patch
// channels are passed over even when idle.
int FindIdleChannel(_TBSample* sample, unsigned int flags)
{
    if (!ProcessPlaybackFlags(sample, flags))
        return -1;
    for (int ch = 0; ch < noofSampleChannels; ch++) {
        bRefreshChannel(ch);
        const _TBSoundChannel& channel = bSoundChannel[ch];
        if (channel.status == BCHANNEL_IDLE && !(channel.attributes & BCHANNELATTR_PATCH))
            return ch;
    }
    return -1;
}

// The voice's addresses in its own units.
AXPBADDR Addresses(const _TBSample* sample, unsigned int flags)
{
    const bool loop = flags & BSAMPLEFLAG_LOOP;
    const bool toEnd = flags & BSAMPLEFLAG_LOOPTOEND;
    AXPBADDR addr{};
    addr.loopFlag = loop ? AX_PB_LOOP_ON : AX_PB_LOOP_OFF;
    addr.format = uint16_t(sample->format);
    if (sample->format == BSAMPLEFORMAT_ADPCM) {
        // ADPCM positions count half bytes, so the byte address is doubled; the offsets in the
        // parameters are added as they are, already in that unit.
        const uint32_t base = sample->aram->address * 2;
        const uint8_t* params = sample->adpcmParams;
        addr.currentAddress = base + bSoundReadU32(params + 0x10);
        addr.endAddress = base + bSoundReadU32(params + 0x14);
        // A one-shot continues into the silence block once its data ends, and bPauseChannel relies
        // on this to recognise a finished voice.
        addr.loopAddress = loop ? base + bSoundReadU32(params + 0x18) : toEnd ? addr.endAddress : aramAddrSilence * 2;
        return addr;
    }
    const uint32_t start = sample->aram->address;
    const uint32_t end = start + sample->length - 1;
    addr.currentAddress = start;
    addr.endAddress = end;
    addr.loopAddress = loop ? start : toEnd ? end : aramAddrSilence;
    // 16-bit samples are addressed in two-byte units. A sample at 0x4000 with length 0x1000 runs
    // from 0x4000 to 0x4FFF in bytes, which becomes 0x2000 to 0x27FF.
    if (sample->format == BSAMPLEFORMAT_PCM16) {
        addr.currentAddress /= 2;
        addr.endAddress /= 2;
        addr.loopAddress /= 2;
    }
    return addr;
}

// The fields every plain play sets on its channel.
void SetPlain(int ch, _TBSample* sample, int volume, int pan)
{
    _TBSoundChannel& channel = bSoundChannel[ch];
    channel.sample = sample;
    channel.pan = int16_t(std::clamp(pan, -255, 255));
    // 256 is the neutral factor, since base * 256 >> 8 gives the base back.
    channel.volume3D = 256;
    channel.volume = channel.baseVolume = uint16_t(std::clamp(volume, 0, 255));
    // Clearing the attributes ends tracking left from an earlier play; otherwise bsUpdate would go
    // on moving this channel.
    channel.attributes = 0;
}

// A positional or tracking play once the channel is chosen; the channel, -1 or -2.
int PlayAt(int ch, _TBSample* sample, const float* position, int volume, int frequency, unsigned int flags,
           float minRange, float maxRange, bool silentRefused)
{
    int volume3D = 0, pan = 0;
    CalculatePositionalVolumes(position, &volume3D, &pan, minRange, maxRange);
    const int effective = std::clamp(volume, 0, 255) * volume3D >> 8;
    // Tested before bPlaySample, so a refused sound leaves the channel alone. Volume 1 counts as
    // silent at any distance, because 1 * 255 >> 8 is 0.
    if (silentRefused && effective == 0)
        return -2;
    if (!bPlaySample(sample, effective, pan, frequency, flags, ch))
        return -1;
    // Written only after a successful start, because bPlaySample itself records just the voice,
    // status and flags.
    _TBSoundChannel& channel = bSoundChannel[ch];
    channel.pan = int16_t(pan);
    channel.baseVolume = uint16_t(std::clamp(volume, 0, 255));
    channel.volume3D = uint16_t(volume3D);
    channel.volume = uint16_t(effective);
    channel.minRange = minRange;
    channel.maxRange = maxRange;
    channel.attributes = 0;
    std::memcpy(channel.position, position, 3 * sizeof(float));
    channel.position[3] = 1.0f;
    channel.sample = sample;
    return ch;
}

void Track(int ch, const float* position, TBSampleTrackingCallback callback, void* context)
{
    _TBSoundChannel& channel = bSoundChannel[ch];
    channel.attributes |= BCHANNELATTR_TRACKING;
    channel.callback = callback;
    channel.context = context;
    // Without a callback the caller's pointer is kept and read at later updates, so it must stay
    // valid until bsDetachChannelPosition or the end of the play. With a callback, the position
    // passed in only serves as the starting point.
    channel.positionSource = callback ? nullptr : position;
}

}   // namespace

void bSetVoiceAdpcm(AXVPB* voice, const uint8_t* params, bool loop)
{
    AXPBADPCM adpcm{};
    // Sixteen big coefficients of two bytes fill 0x1C to 0x3B, right up to the gain at 0x3C.
    for (int i = 0; i < 16; i++)
        adpcm.coefficients[i] = S16(params + 0x1C + i * 2);
    adpcm.gain = uint16_t(S16(params + 0x3C));
    adpcm.predictorScale = uint16_t(S16(params + 0x3E));
    adpcm.history1 = S16(params + 0x40);
    adpcm.history2 = S16(params + 0x42);
    AXSetVoiceAdpcm(voice, &adpcm);
    // The loop state is what the decoder resumes with at the loop point, so a one-shot has no use
    // for it.
    if (loop) {
        const AXPBADPCMLOOP state{uint16_t(S16(params + 0x44)), S16(params + 0x46), S16(params + 0x48)};
        AXSetVoiceAdpcmLoop(voice, &state);
    }
}

uint32_t bSampleRateRatio(const _TBSample* sample, int frequency)
{
    const int64_t hz = std::max<int64_t>(frequency ? frequency : sample->frequency, 0);
    // The ratio is 16.16 fixed point: 22050 Hz on a 32000 Hz output gives 45158, about 0.69. The
    // shift needs 64 bits, since 32768 Hz would already overflow a signed 32-bit value. A negative
    // rate becomes 0, and the floor of 1 avoids dividing by zero.
    const int64_t ratio = (hz << 16) / std::max(bSoundInfo.outputRate, 1);
    return uint32_t(std::min<int64_t>(ratio, AX_MAX_SRC_RATIO));
}

int bVolumeToDecibels(int volume)
{
    return bByteToDecibelLUT[std::clamp(volume, 0, 255)];
}

int bMixerPan(int pan)
{
    if (bSoundInfo.soundMode == BSOUNDMODE_MONO)
        return 64;
    // Maps -255..255 onto 0..127: -255 gives 0, 0 gives 255 * 127 / 510 = 63 and 255 gives 127.
    return (std::clamp(pan, -255, 255) + 255) * 127 / 510;
}

// Voice pointers are wiped without being released, so voices still held must be stopped before
// this.
void bClearSoundChannels()
{
    const int interrupts = OSDisableInterrupts();
    std::memset(bSoundChannel, 0, sizeof bSoundChannel);
    OSRestoreInterrupts(interrupts);
}

// Brings the status in line with the voice. No voice means idle; a voice that has stopped is
// released, unless the channel is paused or carries the keep flag, in which case it stays as it
// is.
void bRefreshChannel(int ch)
{
    _TBSoundChannel& channel = bSoundChannel[ch];
    const int interrupts = OSDisableInterrupts();
    if (!channel.voice) {
        channel.status = BCHANNEL_IDLE;
    } else if (channel.status != BCHANNEL_PAUSED && channel.voice->state == AX_PB_STATE_STOP &&
               !(channel.flags & BSAMPLEFLAG_KEEP)) {
        bStopChannel(ch);
        channel.status = BCHANNEL_IDLE;
    }
    OSRestoreInterrupts(interrupts);
}

void bDropVoiceCallback(void* voice)
{
    // The context is the channel index given to AXAcquireVoice. Only the pointer is cleared: the
    // voice is already being taken, so it must not be freed here.
    const uintptr_t ch = static_cast<AXVPB*>(voice)->userContext;
    if (ch < BSOUND_MAX_CHANNELS) {
        bSoundChannel[ch].voice = nullptr;
        bSoundChannel[ch].status = BCHANNEL_IDLE;
    }
}

// Returns 1 when the voice is running and 0 otherwise. The channel index is not checked here, so
// callers must pass a valid one, and they fill in sample, volume and attributes afterwards.
int bPlaySample(_TBSample* sample, int volume, int pan, int frequency, unsigned int flags, int ch)
{
    if (!bSoundInfo.initialised || !sample || !sample->aram)
        return 0;
    if (!sample->uploaded) {
        if (bVerbose(BDVERBOSEMODULE_SOUND))
            bkPrintf("Sample has not completed upload to ARAM\n");
        return 0;
    }
    _TBSoundChannel& channel = bSoundChannel[ch];
    const int interrupts = OSDisableInterrupts();
    // A voice still held would play on unowned, and its drop would clear the new one.
    bStopChannel(ch);
    AXVPB* voice = AXAcquireVoice(kVoicePriority, bDropVoiceCallback, uintptr_t(ch));
    if (!voice) {
        OSRestoreInterrupts(interrupts);
        return 0;
    }
    channel.voice = voice;
    const int input = bVolumeToDecibels(std::clamp(volume, 0, 255) * bGlobalSampleVolume / 256) / 10;
    const int auxA = (flags & BSAMPLEFLAG_NOREVERB) || !bGlobalReverb.enabled ? MIX_SILENCE
                                                                              : bReverbSend(bGlobalReverb.level);
    // Mixer, addresses, rate and decoder are set while the voice is still stopped; running it
    // comes last, so it cannot play with half of its settings.
    MIXInitChannel(voice, 0, input, auxA, MIX_SILENCE, bMixerPan(pan), 127, 0);
    const AXPBADDR addr = Addresses(sample, flags);
    AXSetVoiceAddr(voice, &addr);
    AXSetVoiceSrcRatio(voice, bSampleRateRatio(sample, frequency));
    if (sample->format == BSAMPLEFORMAT_ADPCM)
        bSetVoiceAdpcm(voice, sample->adpcmParams, flags & BSAMPLEFLAG_LOOP);
    channel.status = BCHANNEL_PLAYING;
    channel.flags = flags;
    AXSetVoiceState(voice, AX_PB_STATE_RUN);
    OSRestoreInterrupts(interrupts);
    bNoteSampleStart(sample);
    return 1;
}

int bsPlaySample(_TBSample* sample, int volume, int pan, int frequency, unsigned int flags)
{
    if (!sample)
        return -1;
    flags = CombineFlags(sample, flags);
    const int ch = FindIdleChannel(sample, flags);
    if (ch < 0 || !bPlaySample(sample, volume, pan, frequency, flags, ch))
        return -1;
    SetPlain(ch, sample, volume, pan);
    return ch;
}

int bsPlaySampleOnChannel(int ch, _TBSample* sample, int volume, int pan, int frequency, unsigned int flags)
{
    if (!bValidSampleChannel(ch) || !sample)
        return -1;
    flags = CombineFlags(sample, flags);
    // The refusing flags count this channel too: asking to refuse a sample that is already playing
    // here leaves it playing and returns -1.
    if (!ProcessPlaybackFlags(sample, flags) || !bPlaySample(sample, volume, pan, frequency, flags, ch))
        return -1;
    SetPlain(ch, sample, volume, pan);
    return ch;
}

int bsPlayPositionalSample(_TBSample* sample, const float* position, int volume, int frequency, unsigned int flags,
                           float minRange, float maxRange)
{
    if (!sample || !position)
        return -1;
    flags = CombineFlags(sample, flags);
    const int ch = FindIdleChannel(sample, flags);
    if (ch < 0)
        return -1;
    // Besides -1 for a failure, the caller can get -2 when the sound would be silent at this
    // distance.
    return PlayAt(ch, sample, position, volume, frequency, flags, minRange, maxRange, true);
}

// The channel's own play applies the stopping flags only.
int bsPlayPositionalSampleOnChannel(int ch, _TBSample* sample, const float* position, int volume, int frequency,
                                   unsigned int flags, float minRange, float maxRange)
{
    if (!bValidSampleChannel(ch) || !sample || !position)
        return -1;
    flags = CombineFlags(sample, flags);
    // With the refusing flags masked out the result is always 1 and can be ignored. A stop-group
    // flag therefore works even beside a refuse-same flag, which would otherwise have taken
    // precedence.
    ProcessPlaybackFlags(sample, flags & (BSAMPLEFLAG_STOPSAME | BSAMPLEFLAG_STOPGROUP));
    return PlayAt(ch, sample, position, volume, frequency, flags, minRange, maxRange, false);
}

int bsPlayTrackingSample(_TBSample* sample, const float* position, int volume, int frequency, unsigned int flags,
                         TBSampleTrackingCallback callback, void* context, float minRange, float maxRange)
{
    if (!sample || !position)
        return -1;
    flags = CombineFlags(sample, flags);
    const int ch = FindIdleChannel(sample, flags);
    // A silent start is allowed here: a source out of range begins at volume 0, and bsUpdate
    // raises it when it comes closer.
    if (ch < 0 || PlayAt(ch, sample, position, volume, frequency, flags, minRange, maxRange, false) < 0)
        return -1;
    Track(ch, position, callback, context);
    return ch;
}

int bsPlayTrackingSampleOnChannel(int ch, _TBSample* sample, const float* position, int volume, int frequency,
                                  unsigned int flags, TBSampleTrackingCallback callback, void* context,
                                  float minRange, float maxRange)
{
    // PlayAt clears the attributes, so Track has to come after it.
    if (bsPlayPositionalSampleOnChannel(ch, sample, position, volume, frequency, flags, minRange, maxRange) < 0)
        return -1;
    Track(ch, position, callback, context);
    return ch;
}
