// The reverbs of auxiliary bus A. Each is a pre-delay, a bank of parallel
// comb filters with damping in their feedback, then two all-pass filters
// whose strength is the coloration; the standard reverb has four combs, the
// high-quality one six. The wet sound, scaled by the mix, replaces the bus.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Platform/Src/audio/axInternal.h"
#include "Platform/Src/plInternal.h"

// Turns what the voices send to auxiliary bus A into echo, in place, one frame at a time. Init
// takes one block from the allocator hook for the state and its delay lines, then Settings has
// Apply derive the coefficients that Run uses for each sample. Positions and line contents last
// from frame to frame. AXFXSetHooks must come before Init: without an allocator there is no state,
// and Run then writes silence.
struct plReverbState {
    int combs;
    int preDelayLength, preDelayAt;
    float* preDelay;
    int combLength[6], combAt[6];
    float* comb[6];
    float combFeedback[6], combLow[6];
    int allpassLength[2], allpassAt[2];
    float* allpass[2];
    float damping, allpassGain, mix;
    bool disabled;
};

namespace {

constexpr float kCombMilliseconds[6] = {29.7f, 37.1f, 41.1f, 43.7f, 31.3f, 47.9f};
constexpr float kAllpassMilliseconds[2] = {5.0f, 1.7f};
constexpr float kLongestPreDelay = 0.1f;   // seconds

AXFXAllocFunc gAlloc = nullptr;
AXFXFreeFunc gFree = nullptr;

// At 32000 Hz, 29.7 ms makes 950 samples. The result is at least 1, since the lengths serve as
// divisors for the wrap-around.
int Samples(float milliseconds)
{
    return std::max(1, int(milliseconds * 0.001f * float(plAudioSampleRate())));
}

// The settings that do not change the buffers' sizes.
void Apply(plReverbState* state, float time, float preDelay, float damping, float coloration, float mix,
           uint8_t disabled)
{
    state->preDelayLength =
        std::clamp(int(std::max(preDelay, 0.0f) * float(plAudioSampleRate())), 1, Samples(kLongestPreDelay * 1000));
    // A shorter pre-delay can leave the position past the new end: position 900 with length 640
    // wraps to 260.
    state->preDelayAt %= state->preDelayLength;
    const float seconds = std::max(time, 0.01f);
    for (int i = 0; i < state->combs; i++) {
        const float delay = float(state->combLength[i]) / float(plAudioSampleRate());
        // The gain of one trip round the comb that brings the sound down to a thousandth (-60 dB)
        // after the reverb time: a 41.1 ms comb and 2 seconds give about 0.87.
        state->combFeedback[i] = float(std::pow(10.0, -3.0 * delay / seconds));
    }
    state->damping = std::clamp(damping, 0.0f, 1.0f) * 0.9f;
    state->allpassGain = 0.3f + 0.4f * std::clamp(coloration, 0.0f, 1.0f);
    state->mix = std::clamp(mix, 0.0f, 1.0f);
    state->disabled = disabled != 0;
}

plReverbState* Create(int combs)
{
    if (!gAlloc)
        return nullptr;
    // This count must match the slices handed out below, line for line, or the last ones would run
    // past the block.
    size_t floats = size_t(Samples(kLongestPreDelay * 1000));
    for (int i = 0; i < combs; i++)
        floats += size_t(Samples(kCombMilliseconds[i]));
    for (float ms : kAllpassMilliseconds)
        floats += size_t(Samples(ms));
    void* block = gAlloc(sizeof(plReverbState) + floats * sizeof(float));
    if (!block)
        return nullptr;
    std::memset(block, 0, sizeof(plReverbState) + floats * sizeof(float));
    plReverbState* state = new (block) plReverbState{};
    float* buffer = reinterpret_cast<float*>(state + 1);
    state->combs = combs;
    state->preDelay = buffer;
    buffer += Samples(kLongestPreDelay * 1000);
    for (int i = 0; i < combs; i++) {
        state->combLength[i] = Samples(kCombMilliseconds[i]);
        state->comb[i] = buffer;
        buffer += state->combLength[i];
    }
    for (int i = 0; i < 2; i++) {
        state->allpassLength[i] = Samples(kAllpassMilliseconds[i]);
        state->allpass[i] = buffer;
        buffer += state->allpassLength[i];
    }
    return state;
}

void Destroy(plReverbState*& state)
{
    if (state && gFree)
        gFree(state);
    // The caller's own pointer is cleared, so a second Destroy finds nothing to free and Run goes
    // silent.
    state = nullptr;
}

void Run(plReverbState* state, float* left, float* right, int samples)
{
    if (!state || state->disabled) {
        // Silence, not the input: the mixer adds this bus to the direct sound, so leaving it alone
        // would play the sends as they are.
        std::fill(left, left + samples, 0.0f);
        std::fill(right, right + samples, 0.0f);
        return;
    }
    for (int n = 0; n < samples; n++) {
        float& delayed = state->preDelay[state->preDelayAt];
        const float input = delayed;
        delayed = 0.5f * (left[n] + right[n]);
        state->preDelayAt = (state->preDelayAt + 1) % state->preDelayLength;
        float wetLeft = 0.0f, wetRight = 0.0f;
        for (int i = 0; i < state->combs; i++) {
            float& cell = state->comb[i][state->combAt[i]];
            const float out = cell;
            // A one-pole low-pass in the feedback, so highs die first: with damping 0.45, an out
            // of 1 after silence gives 0.55; with 0 it passes unchanged.
            state->combLow[i] = out + state->damping * (state->combLow[i] - out);
            cell = input + state->combLow[i] * state->combFeedback[i];
            state->combAt[i] = (state->combAt[i] + 1) % state->combLength[i];
            (i % 2 ? wetRight : wetLeft) += out;
        }
        float wet[2] = {wetLeft, wetRight};
        for (float& value : wet) {
            for (int i = 0; i < 2; i++) {
                float& cell = state->allpass[i][state->allpassAt[i]];
                const float out = cell - state->allpassGain * value;
                cell = value + state->allpassGain * out;
                value = out;
            }
        }
        for (int i = 0; i < 2; i++)
            state->allpassAt[i] = (state->allpassAt[i] + 1) % state->allpassLength[i];
        // Half the combs feed each side, so this averages them: four combs give mix times 0.5, six
        // give a third of the mix.
        const float scale = state->mix * (2.0f / float(state->combs));
        left[n] = wet[0] * scale;
        right[n] = wet[1] * scale;
    }
}

template <typename Reverb>
int Settings(Reverb* reverb)
{
    plInterruptScope interrupts;
    if (!reverb->state)
        return 0;
    Apply(reverb->state, reverb->time, reverb->preDelay, reverb->damping, reverb->coloration, reverb->mix,
          reverb->tempDisableFX);
    return 1;
}

template <typename Reverb>
int Init(Reverb* reverb, int combs)
{
    plInterruptScope interrupts;
    // The old block goes back first, so Init can be called again on a live reverb. On entry, state
    // must be null or come from an earlier Init.
    Destroy(reverb->state);
    reverb->state = Create(combs);
    return Settings(reverb);
}

template <typename Reverb>
int Shutdown(Reverb* reverb)
{
    plInterruptScope interrupts;
    Destroy(reverb->state);
    return 1;
}

}   // namespace

void AXFXSetHooks(AXFXAllocFunc alloc, AXFXFreeFunc free)
{
    gAlloc = alloc;
    gFree = free;
}

int AXFXReverbStdInit(AXFX_REVERBSTD* reverb) { return Init(reverb, 4); }
int AXFXReverbStdSettings(AXFX_REVERBSTD* reverb) { return Settings(reverb); }
int AXFXReverbStdShutdown(AXFX_REVERBSTD* reverb) { return Shutdown(reverb); }
void AXFXReverbStdCallback(float* left, float* right, int samples, void* context)
{
    // The context must be the reverb passed to AXFXReverbStdInit, as the cast is unchecked.
    Run(static_cast<AXFX_REVERBSTD*>(context)->state, left, right, samples);
}

int AXFXReverbHiInit(AXFX_REVERBHI* reverb) { return Init(reverb, 6); }
int AXFXReverbHiSettings(AXFX_REVERBHI* reverb) { return Settings(reverb); }
int AXFXReverbHiShutdown(AXFX_REVERBHI* reverb) { return Shutdown(reverb); }
void AXFXReverbHiCallback(float* left, float* right, int samples, void* context)
{
    Run(static_cast<AXFX_REVERBHI*>(context)->state, left, right, samples);
}
