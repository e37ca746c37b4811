// What the sound layer's files share among themselves.
#pragma once
#include <cstdint>

#include "bKernel/bPackage.h"
#include "bKernel/heap/bHeap.h"

struct _TBSample;
struct _TBLipSync;
struct AXVPB;

// The sound module's direct heap calls carry these flags (0x200A).
constexpr unsigned short BSOUND_HEAP_FLAGS = BHEAP_KIND_MALLOC | BMODULE_SOUND;

inline void* bSoundAlloc(uint64_t bytes)
{
    return bkHeapAlloc(unsigned(bytes), "File", 0, BSOUND_HEAP_FLAGS);
}

// Frees a file a loader read, unless it lies in a package held in memory.
inline void bFreePackageFile(const _TBPackageIndex* package, void* file)
{
    if (!(package->packageId & BPACKAGEID_MEMORY))
        bkHeapFree(file);
}

// Reads a package's array file (a stream or lip-sync array) when the package
// holds one, without a missing-file message; null when absent or unreadable.
inline uint8_t* bLoadPackageArrayFile(_TBPackageIndex* package, uint32_t arrayCrc, int* size)
{
    *size = 0;
    if (!bSearchIndex(package, arrayCrc))
        return nullptr;
    return static_cast<uint8_t*>(bkLoadFileByCRC(package, arrayCrc, nullptr, size, nullptr, 0));
}

inline uint32_t bSoundReadU32(const uint8_t* at)
{
    return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

inline uint16_t bSoundReadU16(const uint8_t* at)
{
    return uint16_t(at[0] << 8 | at[1]);
}

inline bool bValidSampleChannel(int channel)
{
    return channel >= 0 && channel < 56;
}
// The voice's 16.16 rate ratio for a frequency (0: the sample's own),
// clamped to what the voices take.
uint32_t bSampleRateRatio(const _TBSample* sample, int frequency);
// Gives the voice the decoder state of a 96-byte parameter block, and with
// `loop` its loop decoder state.
void bSetVoiceAdpcm(AXVPB* voice, const uint8_t* params, bool loop);
// Ends every controller still reading the track, before the track goes.
void bLipSyncEndTrack(const _TBLipSync* track);
