// What the voices, the mixer and the output share.
#pragma once
#include "Platform/plAudio.h"

// What the mixer keeps of a voice between audio frames beside its record.
struct plVoiceTail {
    float heardLeft, heardRight;   // what its last output sample gave the stereo bus
    float releaseFrom;             // the last sample of data that ended mid-wave,
    int releaseLeft;               // running down to silence over these output samples
    float gain;                    // the level's gain of the last frame mixed
    bool gainSet;                  // there was one: a new level moves there from it over a frame
};

struct plAudioState {
    AXVPB voices[AX_MAX_VOICES];
    plVoiceTail tails[AX_MAX_VOICES];
    plMixChannel pending[AX_MAX_VOICES];
    plMixChannel pushed[AX_MAX_VOICES];
    void (*frameCallback)() = nullptr;
    AXAuxCallback auxA = nullptr;
    void* auxAContext = nullptr;
    uint32_t axMode = AX_MODE_STEREO;
    uint32_t mixMode = MIX_SOUND_MODE_STEREO;
    // Where voices were cut off while sounding: the sum of their last outputs,
    // which runs down to silence over the samples left.
    float tailLeft = 0, tailRight = 0;
    int tailSamples = 0;
};
// Under the interrupt lock.
plAudioState& plAudio();

// The most samples an audio frame has: 5 ms at 48 kHz.
constexpr int plMixMostSamples = 240;

// Adds the voice's next `samples` output samples (at most plMixMostSamples), at its pushed levels, to
// the stereo bus and the two auxiliary buses (each left, right). Runs the
// voice on through its data; a voice that ends stops.
struct plMixBuses {
    float* left;
    float* right;
    float* auxALeft;
    float* auxARight;
    float* auxBLeft;
    float* auxBRight;
};
void plVoiceMix(AXVPB& voice, const plMixChannel& channel, uint32_t mixMode, const plMixBuses& buses, int samples);

// A running voice stops or goes: what it last gave the bus runs down to
// silence over an audio frame instead of stopping in one step.
void plVoiceCut(AXVPB& voice);
// Adds the run-down of the voices cut off to the stereo bus.
void plMixTail(float* left, float* right, int samples);

void plAudioVoicesReset();
void plARAMReset();
