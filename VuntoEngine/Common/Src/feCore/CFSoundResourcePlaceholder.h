// Placeholder until sound resources are built: a created sound's record,
// none of them ever registered; starting and stopping only set its playing
// flag.
#pragma once
#include <cstdint>

class CFSoundResource {
public:
    // Stops every sound resource registered with the resource handler.
    static void StopAll() {}

    void Start() { fPlaying = 1; }
    void Stop() { fPlaying = 0; }
    void SetRange(float minRange, float maxRange)
    {
        fMinRange = minRange;
        fMaxRange = maxRange;
    }

    int32_t fChannel = -1;
    uint32_t fPatch = 0;
    uint32_t fSampleCRC = 0;
    int32_t fPlaying = 0;
    float fDelay[2] = {};
    float fMinRange = 0.0f;
    float fMaxRange = 0.0f;
};
