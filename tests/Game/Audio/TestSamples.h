// Samples made in code for the game's tests: a second of silence in audio
// memory, already uploaded, registered under a name, so that a play really
// starts a voice and holds its channel while the test looks.
#pragma once
#include <vector>

#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bSound/bSound.h"

inline void MakeTestSample(_TBSample& sample, const char* name, uint32_t flags, int frequency = 32000)
{
    sample = {};
    sample.info.crc = bkStringCRC(name, 0);
    sample.flags = flags;
    sample.frequency = frequency;
    sample.format = BSAMPLEFORMAT_PCM8;
    sample.length = sample.aramSize = uint32_t(frequency);
    sample.aram = bARAMHeapAlloc(sample.aramSize, 0);
    sample.uploaded = 1;
    bAddGlobalResource(&sample.info, nullptr, BRESOURCETYPE_SAMPLE, 0);
}

inline void FreeTestSample(_TBSample& sample)
{
    bsStopSample(&sample);
    bDeleteGlobalResource(&sample.info);
    bARAMHeapFree(sample.aram);
    sample.aram = nullptr;
}

// The active channels holding the sample, lowest first.
inline std::vector<int> ChannelsOf(const _TBSample* sample)
{
    std::vector<int> channels;
    for (int ch = 0; ch < noofSampleChannels; ch++)
        if (bSoundChannel[ch].sample == sample && bsGetChannelStatus(ch) != BCHANNEL_IDLE)
            channels.push_back(ch);
    return channels;
}

// The active channels holding a sample of the name (a packaged one, say), lowest first.
inline std::vector<int> ChannelsNamed(const char* name)
{
    const uint32_t crc = bkStringCRC(name, 0);
    std::vector<int> channels;
    for (int ch = 0; ch < noofSampleChannels; ch++)
        if (bSoundChannel[ch].sample && bSoundChannel[ch].sample->info.crc == crc &&
            bsGetChannelStatus(ch) != BCHANNEL_IDLE)
            channels.push_back(ch);
    return channels;
}

// Whether the sample of the name is loaded (from its package).
inline bool SampleLoaded(const char* name)
{
    return bLoadResourceByCRC(nullptr, bkStringCRC(name, 0), BRESOURCETYPE_SAMPLE, 0) != nullptr;
}
