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

// The sample at the voice's current address in audio memory (`aram`);
// moves the address on, to the loop address after the end. A voice without a
// loop has `ending` set after its last sample.
int16_t Fetch(const uint8_t* aram, AXVPB& voice, bool& ending)
{
    AXPBADDR& addr = voice.addr;
    bool outside = false;
    int16_t sample = 0;
    uint32_t address = addr.currentAddress;
    if (addr.format == AX_PB_FORMAT_ADPCM) {
        if ((address & 15) < 2) {   // a frame's header: its predictor and scale
            const uint32_t frame = address & ~15u;
            voice.adpcm.predictorScale = ReadByte(aram, frame >> 1, outside) & 0x7F;
            address = frame + 2;
        }
        const uint8_t byte = ReadByte(aram, uint64_t(address) >> 1, outside);
        plAdpcmState state{voice.adpcm.predictorScale, voice.adpcm.history1, voice.adpcm.history2};
        sample = plAdpcmDecode(state, voice.adpcm.coefficients, (address & 1) ? byte & 15 : byte >> 4);
        voice.adpcm.history1 = int16_t(state.history1);
        voice.adpcm.history2 = int16_t(state.history2);
    } else if (addr.format == AX_PB_FORMAT_PCM16) {
        const uint64_t at = uint64_t(address) * 2;
        sample = int16_t(ReadByte(aram, at, outside) << 8 | ReadByte(aram, at + 1, outside));
    } else {
        sample = int16_t(int8_t(ReadByte(aram, address, outside)) * 256);
    }
    if (outside) {
        ending = true;
        return 0;
    }
    if (address >= addr.endAddress) {
        addr.currentAddress = addr.loopAddress;
        if (addr.loopFlag && addr.format == AX_PB_FORMAT_ADPCM) {
            voice.adpcm.predictorScale = voice.adpcmLoop.predictorScale;
            voice.adpcm.history1 = voice.adpcmLoop.history1;
            voice.adpcm.history2 = voice.adpcmLoop.history2;
        }
        if (!addr.loopFlag)
            ending = true;
    } else {
        addr.currentAddress = address + 1;
    }
    return sample;
}

void Clear(AXVPB& voice, uint32_t index)
{
    std::memset(&voice, 0, sizeof voice);
    voice.index = index;
    voice.ratio = 0x10000;
    plAudio().tails[index] = {};
}

// Adds the values weighed by a side's gain (then, with kSend, by the send)
// to the two buses, each sum as a sample-at-a-time loop makes it.
template <bool kSend>
void Accumulate(const float* __restrict values, float left, float right, float send, float* __restrict toLeft,
                float* __restrict toRight, int count)
{
    const auto add = [&](int i) {
        float l = values[i] * left, r = values[i] * right;
        if constexpr (kSend) {
            l *= send;
            r *= send;
        }
        toLeft[i] += l;
        toRight[i] += r;
    };
    // Blocks of a fixed size, which the compiler makes vector operations of.
    constexpr int kBlock = 8;
    int i = 0;
    for (; i + kBlock <= count; i += kBlock)
        for (int k = 0; k < kBlock; k++)
            add(i + k);
    for (; i < count; i++)
        add(i);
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
        voice.current = Fetch(aram, voice, voice.ending);
        voice.primed = true;
    }
    // The voice's values at the frame's samples first, then their sums into
    // the buses, a sample at a time each, in loops the compiler widens. The
    // position is kept in locals while no sample is fetched.
    float values[plMixMostSamples];
    samples = std::min(samples, plMixMostSamples);
    int count = samples;
    int previous = voice.previous, current = voice.current;
    uint32_t fraction = voice.fraction;
    const uint32_t ratio = voice.ratio;
    plVoiceTail& tail = plAudio().tails[voice.index];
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
        values[i] = float(previous) + float(current - previous) * float(fraction) * (1.0f / 65536.0f);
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
            current = Fetch(aram, voice, voice.ending);
        }
    }
    voice.previous = int16_t(previous);
    voice.current = int16_t(current);
    voice.fraction = fraction;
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
