// What the voices, the mixer and the output share.
#pragma once
#include "Platform/plAudio.h"

struct plAudioState {
    AXVPB voices[AX_MAX_VOICES];
    plMixChannel pending[AX_MAX_VOICES];
    plMixChannel pushed[AX_MAX_VOICES];
    void (*frameCallback)() = nullptr;
    AXAuxCallback auxA = nullptr;
    void* auxAContext = nullptr;
    uint32_t axMode = AX_MODE_STEREO;
    uint32_t mixMode = MIX_SOUND_MODE_STEREO;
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

void plAudioVoicesReset();
void plARAMReset();
