// The SAMP loader and deleter.
#include <cstring>

#include "bKernel/bDebug.h"
#include "bKernel/bPackage.h"
#include "bKernel/heap/bHeap.h"
#include "bSound/bARAM.h"
#include "bSound/bSample.h"
#include "bSound/bSoundInternal.h"
#include "bSound/bSoundPatch.h"
#include "bSound/bSoundLoaders.h"
#include "bSound/bSoundSystem.h"

namespace {

constexpr uint32_t kParamStart = 0x10, kParamEnd = 0x14, kParamLoop = 0x18;

// What the header says of the data: its format, length and size in audio
// memory; false when the sizes do not fit audio memory or the format is not
// one the voices play.
struct Layout {
    uint32_t format, length, aramSize, dataOffset;
};

bool ReadLayout(const uint8_t* file, uint32_t size, Layout& out)
{
    if (size < BSAMPLE_HEADER_SIZE)
        return false;
    const uint64_t count = bSoundReadU32(file);
    const uint64_t bits = bSoundReadU16(file + 8);
    const uint64_t channels = bSoundReadU16(file + 0xA) ? bSoundReadU16(file + 0xA) : 1;
    uint64_t length;
    if (bSoundReadU32(file + 0x14) == 0) {
        if (bits != 8 && bits != 16)
            return false;
        out.format = bits == 8 ? BSAMPLEFORMAT_PCM8 : BSAMPLEFORMAT_PCM16;
        out.dataOffset = BSAMPLE_HEADER_SIZE;
        length = (count * bits * channels) / 8;
    } else {
        out.format = BSAMPLEFORMAT_ADPCM;
        out.dataOffset = BSAMPLE_HEADER_SIZE + BSAMPLE_ADPCM_PARAMS_SIZE;
        const uint64_t n = count * channels;
        length = (n + 2 * (n / 14) + n % 14) / 2;
    }
    const uint64_t aramSize = (length + 31) & ~uint64_t(31);
    if (aramSize > AR_SIZE || size < out.dataOffset || size - out.dataOffset < length)
        return false;
    // PCM takes its rounded size as its length too.
    out.length = uint32_t(out.format == BSAMPLEFORMAT_ADPCM ? length : aramSize);
    out.aramSize = uint32_t(aramSize);
    if (out.format == BSAMPLEFORMAT_ADPCM) {
        const uint8_t* params = file + BSAMPLE_HEADER_SIZE;
        for (uint32_t field : {kParamStart, kParamEnd, kParamLoop})
            if (uint64_t(bSoundReadU32(params + field)) >= uint64_t(out.aramSize) * 2)
                return false;
    }
    return true;
}

}   // namespace

_TBResourceInfo* bLoadSampleByCRC(_TBPackageIndex* package, uint32_t crc)
{
    if (!bSoundInfo.initialised)
        return nullptr;
    int size = 0;
    auto* file = static_cast<uint8_t*>(bkLoadFileByCRC(package, crc, nullptr, &size, nullptr, 0));
    if (!file)
        return nullptr;
    const bool inMemory = package->packageId & BPACKAGEID_MEMORY;
    Layout layout{};
    if (!ReadLayout(file, uint32_t(size), layout)) {
        bRefuseEntry(BDVERBOSEMODULE_SOUND, "bLoadSampleByCRC", package, crc, "not a sample this layer plays");
        if (!inMemory)
            bkHeapFree(file);
        return nullptr;
    }
    auto* sample = static_cast<_TBSample*>(bSoundAlloc(sizeof(_TBSample)));
    std::memset(sample, 0, sizeof *sample);
    sample->info.packageId = package->packageId;
    sample->info.group = bSoundReadU16(file + 0x12);
    sample->info.type = BRESOURCETYPE_SAMPLE;
    sample->info.crc = crc;
    sample->frequency = int32_t(bSoundReadU32(file + 4));
    sample->flags = bSoundReadU32(file + 0xC);
    sample->channels = uint8_t(bSoundReadU16(file + 0xA) ? bSoundReadU16(file + 0xA) : 1);
    sample->format = layout.format;
    sample->length = layout.length;
    sample->aramSize = layout.aramSize;
    if (layout.format == BSAMPLEFORMAT_ADPCM) {
        sample->adpcmParams = static_cast<uint8_t*>(bSoundAlloc(BSAMPLE_ADPCM_PARAMS_SIZE));
        std::memcpy(sample->adpcmParams, file + BSAMPLE_HEADER_SIZE, BSAMPLE_ADPCM_PARAMS_SIZE);
    }
    if (layout.aramSize)
        sample->aram = bARAMHeapAlloc(layout.aramSize, 0);
    if (!sample->aram) {
        if (!inMemory)
            bkHeapFree(file);
        return &sample->info;
    }
    // The transfer reads the rounded size: data short of it goes from a
    // zero-filled copy.
    const uint8_t* source = file + layout.dataOffset;
    void* readBuffer = inMemory ? nullptr : file;
    if (uint32_t(size) - layout.dataOffset < layout.aramSize) {
        auto* copy = static_cast<uint8_t*>(bSoundAlloc(layout.aramSize));
        const uint32_t have = uint32_t(size) - layout.dataOffset;
        std::memcpy(copy, source, have);
        std::memset(copy + have, 0, layout.aramSize - have);
        if (!inMemory)
            bkHeapFree(file);
        source = copy;
        readBuffer = copy;
    }
    bARAMPostUpload(source, sample->aram->address, layout.aramSize, "_WaveDMA", sample, package, readBuffer);
    return &sample->info;
}

void bDeleteSample(_TBResourceInfo* resource)
{
    auto* sample = reinterpret_cast<_TBSample*>(resource);
    if (!sample)
        return;
    // Only a transfer still in the list can still complete.
    if (sample->aram)
        while (!sample->uploaded && bARAMContextPending(sample))
            bARAMFreeCompletedRequests();
    bsStopSample(sample);
    bForgetPatchSample(sample);
    // A channel whose voice ended still names its sample; the next group
    // check of a play would read the freed record.
    for (_TBSoundChannel& channel : bSoundChannel)
        if (channel.sample == sample)
            channel.sample = nullptr;
    bARAMHeapFree(sample->aram);
    bkHeapFree(sample->adpcmParams);
    bkHeapFree(sample);
}
