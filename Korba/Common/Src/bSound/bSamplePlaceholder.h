// Placeholder until samples and voices are built: the sample record's leading
// fields and the play, stop and frequency calls the game makes. Nothing
// sounds; each call is recorded, newest last, so that the game's callers can
// be checked, and a play answers channel 0.
#pragma once
#include <cstdint>
#include <vector>

#include "bKernel/bResource.h"

enum : uint32_t {
    BSAMPLEFLAG_LOOP = 0x10,
};

struct _TBSample {
    _TBResourceInfo info;
    int32_t frequency;   // the default playback rate, in Hz
    uint32_t flags;      // the default play flags
};
using TBSample = _TBSample;

using TBSampleTrackingCallback = void (*)(float* position, int, void* context);

// Plays the sample at the position; the channel, or -1 without a sample.
int bsPlayPositionalSample(_TBSample* sample, const float* position, int volume, int frequency, unsigned int flags,
                           float minRange, float maxRange);
// Plays the sample following the callback's position; the channel, or -1 without a sample.
int bsPlayTrackingSample(_TBSample* sample, const float* position, int volume, int frequency, unsigned int flags,
                         TBSampleTrackingCallback callback, void* context, float minRange, float maxRange);
// Stops every channel playing the sample.
void bsStopSample(_TBSample* sample);
// Sets a channel's rate in Hz; a channel out of range is ignored.
void bsSetChannelFrequency(int channel, int frequency);

enum EBSampleCallKind : int {
    BSAMPLECALL_POSITIONAL,
    BSAMPLECALL_TRACKING,
    BSAMPLECALL_STOP,
    BSAMPLECALL_FREQUENCY,
};

struct TBSampleCall {
    EBSampleCallKind kind;
    _TBSample* sample;
    float position[3];
    int volume;
    int frequency;
    unsigned int flags;
    TBSampleTrackingCallback callback;
    float minRange, maxRange;
    int channel;
};

// The calls made since the last clear, the latest 128 at least.
std::vector<TBSampleCall>& bSamplePlaceholderCalls();
