// The mixer: each voice's levels, set now and pushed once an audio frame,
// and the sum of one frame.
#include <algorithm>
#include <array>
#include <cmath>

#include "Platform/Src/audio/axInternal.h"
#include "Platform/Src/plInternal.h"

namespace {

// Holds two sets of levels for each voice and sums the sounding voices into one 16-bit stereo
// frame. The setters change the pending set; MIXUpdateSettings copies it over the pushed set,
// which is what plAudioMixFrame plays, so levels set one by one are heard together. Both sets sit
// in the one plAudioState, written under the interrupt lock because frames are mixed in interrupt
// context.
constexpr int kLowest = MIX_SILENCE;   // and below: silence
constexpr int kHighest = 120;          // +12 dB, the most a level can lift

plMixChannel& Pending(const AXVPB* voice)
{
    return plAudio().pending[voice->index];
}

}   // namespace

plAudioState& plAudio()
{
    return plLasting<plAudioState>();
}

float plMixGain(int tenthsOfDecibel)
{
    static const std::array<float, kHighest - kLowest + 1> gains = [] {
        std::array<float, kHighest - kLowest + 1> table{};
        // Tenths of a decibel over 200 give the amplitude factor: 0 gives 1.0 and 120 about 3.98.
        // The entry for kLowest is skipped and stays zero.
        for (int t = kLowest + 1; t <= kHighest; t++)
            table[size_t(t - kLowest)] = float(std::pow(10.0, t / 200.0));
        return table;
    }();
    if (tenthsOfDecibel <= kLowest)
        return 0.0f;
    return gains[size_t(std::min(tenthsOfDecibel, kHighest) - kLowest)];
}

void MIXInit()
{
    plInterruptScope interrupts;
    for (plMixChannel& channel : plAudio().pending)
        channel = {};
    for (plMixChannel& channel : plAudio().pushed)
        channel = {};
}

void MIXQuit()
{
    MIXInit();
}

void MIXSetSoundMode(uint32_t mode)
{
    plInterruptScope interrupts;
    plAudio().mixMode = mode;
}

uint32_t MIXGetSoundMode()
{
    return plAudio().mixMode;
}

void MIXInitChannel(AXVPB* voice, uint32_t, int input, int auxA, int auxB, int pan, int span, int fader)
{
    plInterruptScope interrupts;
    Pending(voice) = {true, input, auxA, auxB, pan, span, fader};
    // A new channel plays at its first levels from its first frame.
    plAudio().pushed[voice->index] = Pending(voice);
    // The kept gain belongs to what this index played before; without this the new voice would
    // glide from it over its first frame.
    plAudio().tails[voice->index].gainSet = false;
}

void MIXReleaseChannel(AXVPB* voice)
{
    plInterruptScope interrupts;
    // Only the pending copy changes, so the voice can still be mixed until the next
    // MIXUpdateSettings.
    Pending(voice).inUse = false;
}

void MIXSetInput(AXVPB* voice, int input)
{
    plInterruptScope interrupts;
    Pending(voice).input = input;
}

void MIXSetAuxA(AXVPB* voice, int auxA)
{
    plInterruptScope interrupts;
    Pending(voice).auxA = auxA;
}

void MIXSetPan(AXVPB* voice, int pan)
{
    plInterruptScope interrupts;
    Pending(voice).pan = pan;
}

void MIXUpdateSettings()
{
    plInterruptScope interrupts;
    plAudioState& audio = plAudio();
    std::copy(std::begin(audio.pending), std::end(audio.pending), std::begin(audio.pushed));
}

plMixChannel plMixPending(const AXVPB* voice)
{
    plInterruptScope interrupts;
    return plAudio().pending[voice->index];
}

bool plAudioVoiceInUse(int index)
{
    plInterruptScope interrupts;
    return index >= 0 && index < AX_MAX_VOICES && plAudio().voices[index].priority != 0;
}

plMixChannel plMixPushed(const AXVPB* voice)
{
    plInterruptScope interrupts;
    return plAudio().pushed[voice->index];
}

void plAudioMixFrame(int16_t* stereo)
{
    plInterruptScope interrupts;
    plAudioState& audio = plAudio();
    // Runs before the mix, so levels it pushes count in this very frame.
    if (audio.frameCallback)
        audio.frameCallback();
    constexpr int kMost = plMixMostSamples;
    // 160 samples at 32000 Hz and 240 at 48000, which just fills the buffers below.
    const int samples = plAudioFrameSamples();
    float left[kMost] = {}, right[kMost] = {};
    float auxALeft[kMost] = {}, auxARight[kMost] = {}, auxBLeft[kMost] = {}, auxBRight[kMost] = {};
    const plMixBuses buses{left, right, auxALeft, auxARight, auxBLeft, auxBRight};
    for (int i = 0; i < AX_MAX_VOICES; i++) {
        if (audio.voices[i].priority != 0 && audio.pushed[i].inUse)
            plVoiceMix(audio.voices[i], audio.pushed[i], audio.mixMode, buses, samples);
    }
    plMixTail(left, right, samples);
    if (audio.auxA) {
        // The effect rewrites bus A in place, and its result is added to the direct sound. With no
        // effect set, what the voices sent to bus A is dropped.
        audio.auxA(auxALeft, auxARight, samples, audio.auxAContext);
        for (int i = 0; i < samples; i++) {
            left[i] += auxALeft[i];
            right[i] += auxARight[i];
        }
    }
    // Nothing listens on bus B. Surround is played as its stereo mix; mono
    // sends the middle to both sides.
    for (int i = 0; i < samples; i++) {
        float l = left[i], r = right[i];
        if (audio.mixMode == MIX_SOUND_MODE_MONO)
            l = r = 0.5f * (l + r);
        // Loud voices can add up past 16 bits: 40000 becomes 32767 here, where a bare cast would
        // wrap to a negative value.
        stereo[i * 2] = int16_t(std::clamp(std::lrint(l), -32768L, 32767L));
        stereo[i * 2 + 1] = int16_t(std::clamp(std::lrint(r), -32768L, 32767L));
    }
}
