// The 64 voices: priority, addresses in audio memory, decoding of the three
// formats, and linear sample-rate conversion.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Src/audio/axInternal.h"
#include "Platform/Src/plInternal.h"
#include "Platform/plADPCM.h"

namespace {

uint8_t ReadByte(const uint8_t* aram, uint64_t byteAddress, bool& outside)
{
    if (byteAddress >= AR_SIZE) {
        outside = true;
        return 0;
    }
    return aram[byteAddress];
}

// Fetches up to `most` samples of the format kFormat in turn into `out`
// from the voice's current address in audio memory (`aram`), moving the
// address on, to the loop address after the end; returns how many. A voice
// without a loop has `ending` set after its last sample, and the run stops
// there. The decoder's state is kept in locals while the samples are made.
template <int kFormat>
int FetchRunAs(const uint8_t* aram, AXVPB& voice, int16_t* __restrict out, int most)
{
    const AXPBADDR addr = voice.addr;
    uint32_t next = addr.currentAddress;
    plAdpcmState state{voice.adpcm.predictorScale, voice.adpcm.history1, voice.adpcm.history2};
    int16_t coefficients[16];
    std::memcpy(coefficients, voice.adpcm.coefficients, sizeof coefficients);
    bool ending = voice.ending;
    int count = 0;
    if constexpr (kFormat != AX_PB_FORMAT_ADPCM) {
        // A run short of the end and within audio memory needs no test per sample.
        const uint64_t last = uint64_t(next) + uint64_t(std::max(most, 1)) - 1;
        const uint64_t lastByte = kFormat == AX_PB_FORMAT_PCM16 ? last * 2 + 1 : last;
        if (!ending && last < addr.endAddress && lastByte < AR_SIZE) {
            for (; count < most; count++) {
                const uint64_t at = uint64_t(next) + uint64_t(count);
                out[count] = kFormat == AX_PB_FORMAT_PCM16 ? int16_t(aram[at * 2] << 8 | aram[at * 2 + 1])
                                                           : int16_t(int8_t(aram[at]) * 256);
            }
            next += uint32_t(count);
        }
    }
    while (count < most && !ending) {
        bool outside = false;
        int16_t sample = 0;
        uint32_t address = next;
        if constexpr (kFormat == AX_PB_FORMAT_ADPCM) {
            if ((address & 15) < 2) {   // a frame's header: its predictor and scale
                const uint32_t frame = address & ~15u;
                state.predictorScale = ReadByte(aram, frame >> 1, outside) & 0x7F;
                address = frame + 2;
            }
            const uint8_t byte = ReadByte(aram, uint64_t(address) >> 1, outside);
            sample = plAdpcmDecode(state, coefficients, (address & 1) ? byte & 15 : byte >> 4);
        } else if constexpr (kFormat == AX_PB_FORMAT_PCM16) {
            const uint64_t at = uint64_t(address) * 2;
            sample = int16_t(ReadByte(aram, at, outside) << 8 | ReadByte(aram, at + 1, outside));
        } else {
            sample = int16_t(int8_t(ReadByte(aram, address, outside)) * 256);
        }
        if (outside) {
            ending = true;
            out[count++] = 0;
            break;
        }
        if (address >= addr.endAddress) {
            next = addr.loopAddress;
            if (addr.loopFlag && kFormat == AX_PB_FORMAT_ADPCM)
                state = {voice.adpcmLoop.predictorScale, voice.adpcmLoop.history1, voice.adpcmLoop.history2};
            if (!addr.loopFlag)
                ending = true;
        } else {
            next = address + 1;
        }
        out[count++] = sample;
    }
    voice.addr.currentAddress = next;
    voice.adpcm.predictorScale = uint16_t(state.predictorScale);
    voice.adpcm.history1 = int16_t(state.history1);
    voice.adpcm.history2 = int16_t(state.history2);
    voice.ending = ending;
    return count;
}

int FetchRun(const uint8_t* aram, AXVPB& voice, int16_t* out, int most)
{
    switch (voice.addr.format) {
    case AX_PB_FORMAT_ADPCM:
        return FetchRunAs<AX_PB_FORMAT_ADPCM>(aram, voice, out, most);
    case AX_PB_FORMAT_PCM16:
        return FetchRunAs<AX_PB_FORMAT_PCM16>(aram, voice, out, most);
    default:
        return FetchRunAs<AX_PB_FORMAT_PCM8>(aram, voice, out, most);
    }
}

// The next sample of the voice's data (FetchAs).
int16_t Fetch(const uint8_t* aram, AXVPB& voice)
{
    int16_t sample = 0;
    FetchRun(aram, voice, &sample, 1);
    return sample;
}

void Clear(AXVPB& voice, uint32_t index)
{
    std::memset(&voice, 0, sizeof voice);
    voice.index = index;
    voice.ratio = 0x10000;
    plAudio().tails[index] = {};
}

// Eight lanes through the compiler's vector extension: each lane's
// arithmetic is the scalar one, in the same order, so the sums are the same
// to the bit.
using Floats = float __attribute__((vector_size(16)));
using Words = uint32_t __attribute__((vector_size(16)));
using Ints = int32_t __attribute__((vector_size(16)));
constexpr int kLanes = 4;

Floats LoadFloats(const float* at)
{
    Floats v;
    std::memcpy(&v, at, sizeof v);
    return v;
}
void StoreFloats(float* at, Floats v) { std::memcpy(at, &v, sizeof v); }

// Adds the values weighed by a side's gain (then, with kSend, by the send)
// to the two buses, each sum as a sample-at-a-time loop makes it.
template <bool kSend>
void Accumulate(const float* __restrict values, float left, float right, float send, float* __restrict toLeft,
                float* __restrict toRight, int count)
{
    int i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        const Floats v = LoadFloats(values + i);
        Floats l = v * left, r = v * right;
        if constexpr (kSend) {
            l *= send;
            r *= send;
        }
        StoreFloats(toLeft + i, LoadFloats(toLeft + i) + l);
        StoreFloats(toRight + i, LoadFloats(toRight + i) + r);
    }
    for (; i < count; i++) {
        float l = values[i] * left, r = values[i] * right;
        if constexpr (kSend) {
            l *= send;
            r *= send;
        }
        toLeft[i] += l;
        toRight[i] += r;
    }
}

// The value at position `at` (16.16) over the samples held: between run[at >> 16] and the next.
float Interpolate(const int16_t* run, uint32_t at)
{
    const int previous = run[at >> 16], current = run[(at >> 16) + 1];
    return float(previous) + float(current - previous) * float(at & 0xFFFF) * (1.0f / 65536.0f);
}

// The voice's values at `samples` output samples when its data runs on
// through them: the samples they lie between fetched first, then each value
// worked out from its position as MixStepwise works it out. False, with
// the voice as it was, when the data ends or runs down within them.
bool MixStraight(const uint8_t* aram, AXVPB& voice, const plVoiceTail& tail, float* values, int samples)
{
    constexpr int kMostFetched = 1024;
    const uint64_t end = uint64_t(voice.fraction) + uint64_t(voice.ratio) * uint64_t(samples);
    const int needed = int(std::min<uint64_t>(end >> 16, kMostFetched + 1));
    if (voice.ending || tail.releaseLeft > 0 || needed > kMostFetched)
        return false;
    const AXPBADDR addr = voice.addr;
    const AXPBADPCM adpcm = voice.adpcm;
    // run[k] and run[k + 1] are the samples held after k fetches.
    int16_t run[kMostFetched + 2];
    run[0] = voice.previous;
    run[1] = voice.current;
    // The last fetch may end the data: no position after it needs another.
    if (FetchRun(aram, voice, run + 2, needed) != needed) {
        voice.addr = addr;
        voice.adpcm = adpcm;
        voice.ending = false;
        return false;
    }
    const uint32_t ratio = voice.ratio;
    const uint32_t fraction = voice.fraction;
    int i = 0;
    for (; i + kLanes <= samples; i += kLanes) {
        // Built from scalars: lanes written one at a time through memory would stall the vector's load.
        const uint32_t a = fraction + uint32_t(i) * ratio, b = a + ratio, c = b + ratio, d = c + ratio;
        const Ints previous{run[a >> 16], run[b >> 16], run[c >> 16], run[d >> 16]};
        const Ints current{run[(a >> 16) + 1], run[(b >> 16) + 1], run[(c >> 16) + 1], run[(d >> 16) + 1]};
        const Floats part = __builtin_convertvector((Words{a, b, c, d} & 0xFFFF), Floats);
        StoreFloats(values + i, __builtin_convertvector(previous, Floats) +
                                    __builtin_convertvector(current - previous, Floats) * part * (1.0f / 65536.0f));
    }
    for (; i < samples; i++)
        values[i] = Interpolate(run, fraction + uint32_t(i) * ratio);
    voice.previous = run[needed];
    voice.current = run[needed + 1];
    voice.fraction = uint32_t(end & 0xFFFF);
    return true;
}

// The voice's values at `samples` output samples, a sample at a time,
// fetching as its position passes each sample, its data ending and running
// down; returns how many it gave before the voice stopped. The position is
// kept in locals while no sample is fetched.
int MixStepwise(const uint8_t* aram, AXVPB& voice, plVoiceTail& tail, float* values, int samples)
{
    int count = samples;
    int previous = voice.previous, current = voice.current;
    uint32_t fraction = voice.fraction;
    const uint32_t ratio = voice.ratio;
    for (int i = 0; i < samples && count == samples; i++) {
        if (tail.releaseLeft > 0) {
            // Its data ended mid-wave: the last sample runs down in a straight line, then the voice stops.
            tail.releaseLeft--;
            values[i] = tail.releaseFrom * float(tail.releaseLeft) / float(samples);
            if (tail.releaseLeft == 0) {
                voice.state = AX_PB_STATE_STOP;
                count = i + 1;
            }
            continue;
        }
        const int16_t held[2] = {int16_t(previous), int16_t(current)};
        values[i] = Interpolate(held, fraction);
        fraction += ratio;
        while (fraction >= 0x10000) {
            fraction -= 0x10000;
            // After the last sample the voice runs to silence, then stops.
            if (voice.ending) {
                if (current != 0) {
                    tail.releaseFrom = float(current);
                    tail.releaseLeft = samples + 1;   // the last sample itself first
                    previous = current = 0;
                    fraction = 0;
                    break;
                }
                if (previous == 0) {
                    voice.state = AX_PB_STATE_STOP;
                    count = i + 1;
                    break;
                }
                previous = current;
                continue;
            }
            previous = current;
            current = Fetch(aram, voice);
        }
    }
    voice.previous = int16_t(previous);
    voice.current = int16_t(current);
    voice.fraction = fraction;
    return count;
}

}   // namespace

void plVoiceMix(AXVPB& voice, const plMixChannel& channel, uint32_t mixMode, const plMixBuses& buses, int samples)
{
    if (voice.state != AX_PB_STATE_RUN)
        return;
    const float gain = plMixGain(channel.input) * plMixGain(channel.fader);
    // Constant power across the pan; mono plays every voice centred.
    const float angle = mixMode == MIX_SOUND_MODE_MONO ? 0.25f * float(M_PI)
                                                       : float(std::clamp(channel.pan, 0, 127)) / 127.0f * 0.5f * float(M_PI);
    const float left = gain * std::cos(angle), right = gain * std::sin(angle);
    const float sendA = plMixGain(channel.auxA), sendB = plMixGain(channel.auxB);
    const uint8_t* aram = plARAMBytes();
    if (!voice.primed) {   // the voice starts from silence towards its first sample
        voice.current = Fetch(aram, voice);
        voice.primed = true;
    }
    // The voice's values at the frame's samples first, then their sums into
    // the buses, a sample at a time each, in loops the compiler widens.
    float values[plMixMostSamples];
    samples = std::min(samples, plMixMostSamples);
    plVoiceTail& tail = plAudio().tails[voice.index];
    const int count = MixStraight(aram, voice, tail, values, samples) ? samples
                                                                      : MixStepwise(aram, voice, tail, values, samples);
    // A level changed since the last frame moves to its new gain over this
    // frame rather than in one step: the values take the gain, the sides only the pan.
    const float from = tail.gainSet ? tail.gain : gain;
    tail.gain = gain;
    tail.gainSet = true;
    float leftSide = left, rightSide = right;
    if (from != gain) {
        for (int i = 0; i < count; i++)
            values[i] *= from + (gain - from) * float(i + 1) / float(samples);
        leftSide = std::cos(angle);
        rightSide = std::sin(angle);
    }
    if (count > 0) {
        tail.heardLeft = values[count - 1] * leftSide;
        tail.heardRight = values[count - 1] * rightSide;
    }
    Accumulate<false>(values, leftSide, rightSide, 1.0f, buses.left, buses.right, count);
    // A bus that a voice sends nothing to gains only zeros from it: no sum
    // changes (none is -0, the buses starting at +0), so none is made.
    if (sendA != 0.0f)
        Accumulate<true>(values, leftSide, rightSide, sendA, buses.auxALeft, buses.auxARight, count);
    if (sendB != 0.0f)
        Accumulate<true>(values, leftSide, rightSide, sendB, buses.auxBLeft, buses.auxBRight, count);
}

void plVoiceCut(AXVPB& voice)
{
    plAudioState& audio = plAudio();
    plVoiceTail& tail = audio.tails[voice.index];
    if (voice.state != AX_PB_STATE_RUN || (tail.heardLeft == 0.0f && tail.heardRight == 0.0f))
        return;
    audio.tailLeft += tail.heardLeft;
    audio.tailRight += tail.heardRight;
    audio.tailSamples = plAudioFrameSamples();
    tail.heardLeft = tail.heardRight = 0.0f;
}

void plMixTail(float* left, float* right, int samples)
{
    plAudioState& audio = plAudio();
    for (int i = 0; i < samples && audio.tailSamples > 0; i++) {
        audio.tailLeft -= audio.tailLeft / float(audio.tailSamples);
        audio.tailRight -= audio.tailRight / float(audio.tailSamples);
        audio.tailSamples--;
        left[i] += audio.tailLeft;
        right[i] += audio.tailRight;
    }
}

void plAudioVoicesReset()
{
    plAudioState& audio = plAudio();
    audio.tailLeft = audio.tailRight = 0.0f;
    audio.tailSamples = 0;
    for (uint32_t i = 0; i < AX_MAX_VOICES; i++) {
        Clear(audio.voices[i], i);
        audio.pending[i] = audio.pushed[i] = plMixChannel{};
    }
}

void AXInit()
{
    plInterruptScope interrupts;
    plAudioVoicesReset();
    plAudio().frameCallback = nullptr;
    plAudio().auxA = nullptr;
}

void AXQuit()
{
    AXInit();
}

AXVPB* AXAcquireVoice(uint32_t priority, AXVoiceCallback dropCallback, uintptr_t userContext)
{
    if (priority == 0 || priority > AX_PRIORITY_MAX)
        return nullptr;
    plInterruptScope interrupts;
    plAudioState& audio = plAudio();
    AXVPB* chosen = nullptr;
    for (AXVPB& voice : audio.voices) {
        if (voice.priority == 0) {
            chosen = &voice;
            break;
        }
        if (voice.priority < priority && (!chosen || voice.priority < chosen->priority))
            chosen = &voice;
    }
    if (!chosen)
        return nullptr;
    plVoiceCut(*chosen);
    if (chosen->priority != 0 && chosen->dropCallback)
        chosen->dropCallback(chosen);
    Clear(*chosen, chosen->index);
    audio.pending[chosen->index] = audio.pushed[chosen->index] = plMixChannel{};
    chosen->priority = priority;
    chosen->dropCallback = dropCallback;
    chosen->userContext = userContext;
    return chosen;
}

void AXFreeVoice(AXVPB* voice)
{
    if (!voice)
        return;
    plInterruptScope interrupts;
    plVoiceCut(*voice);
    Clear(*voice, voice->index);
    plAudio().pending[voice->index] = plAudio().pushed[voice->index] = plMixChannel{};
}

void AXSetVoiceAddr(AXVPB* voice, const AXPBADDR* addr)
{
    plInterruptScope interrupts;
    voice->addr = *addr;
    voice->previous = voice->current = 0;
    voice->fraction = 0;
    voice->primed = voice->ending = false;
    plAudio().tails[voice->index].releaseLeft = 0;
}

void AXSetVoiceAdpcm(AXVPB* voice, const AXPBADPCM* adpcm)
{
    plInterruptScope interrupts;
    voice->adpcm = *adpcm;
}

void AXSetVoiceAdpcmLoop(AXVPB* voice, const AXPBADPCMLOOP* loop)
{
    plInterruptScope interrupts;
    voice->adpcmLoop = *loop;
}

void AXSetVoiceSrcRatio(AXVPB* voice, uint32_t ratio)
{
    plInterruptScope interrupts;
    voice->ratio = std::min(ratio, AX_MAX_SRC_RATIO);
}

void AXSetVoiceState(AXVPB* voice, uint32_t state)
{
    plInterruptScope interrupts;
    if (state != AX_PB_STATE_RUN)
        plVoiceCut(*voice);
    voice->state = state;
}

void AXSetVoiceLoop(AXVPB* voice, uint32_t loop)
{
    plInterruptScope interrupts;
    voice->addr.loopFlag = uint16_t(loop);
}

void AXRegisterCallback(void (*callback)())
{
    plInterruptScope interrupts;
    plAudio().frameCallback = callback;
}

void AXSetMode(uint32_t mode)
{
    plInterruptScope interrupts;
    plAudio().axMode = mode;
}

uint32_t AXGetMode()
{
    return plAudio().axMode;
}

void AXRegisterAuxACallback(AXAuxCallback callback, void* context)
{
    plInterruptScope interrupts;
    plAudio().auxA = callback;
    plAudio().auxAContext = context;
}
