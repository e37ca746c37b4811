// Lip sync: the input's first byte says whether the rest is one track
// ("LIPS", bit 0 clear) or a package's array of procedural tracks (bit 0
// set). The package's lip sync is loaded as a package load does, the array
// first; then each track it registered (found by the CRC its record names,
// as a speech line finds its track) is read as a speaking character's mouth
// reads it: frame by frame at 60 a second through its first ten seconds,
// then at times spread over its whole length, its last frames, past its end
// and before its start.
#include <algorithm>
#include <vector>

#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bSound/bLipSync.h"
#include "fuzzSupport.h"

namespace {

constexpr uint32_t FZ_LIPS_RECORD = 0x30;
constexpr uint32_t FZ_LIPS_FRAMES = 600;
constexpr uint32_t FZ_LIPS_SPREAD = 64;

// The time (1/1024 s) of a frame at 60 a second.
float fzFrameTime(double frame) { return float(frame * 1024.0 / 60.0); }

void fzReadTrack(_TBLipSync* track)
{
    int amplitude = 0, viseme = 0, weights[8] = {};
    uint32_t sum = 0;
    const auto read = [&](float time) {
        sum += uint32_t(bsGetLipSyncData(track, time, &amplitude, &viseme, weights));
        sum += uint32_t(amplitude + viseme);
        for (int w : weights)
            sum += uint32_t(w);
    };
    const uint32_t frames = track->frameCount;
    for (uint32_t f = 0; f < std::min(frames, FZ_LIPS_FRAMES); ++f)
        read(fzFrameTime(f));
    for (uint32_t i = 0; i <= FZ_LIPS_SPREAD; ++i)
        read(fzFrameTime(double(frames) * i / FZ_LIPS_SPREAD));
    for (double f : {double(frames) - 1.0, double(frames) - 0.5, double(frames) + 1.0, -1.0})
        read(fzFrameTime(f));
    read(-0.0f);
    (void)sum;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    fzStartKernel();
    fzHeapCheck heap;
    const bool array = data[0] & 1;
    const char* name = array ? "__lipsyncarray__" : "fuzz.lip";
    _TBPackageIndex* package = fzPackageOfOne(name, "LIPS", data + 1, size - 1);
    if (!package)
        return 0;
    bLoadPackageResources(package, 1u << BRESOURCETYPE_LIPSYNC, BRESOURCEGROUP_DEFAULT, 0);
    std::vector<uint32_t> crcs;
    if (array)
        for (size_t at = 1 + 0x0C; at + 4 <= size; at += FZ_LIPS_RECORD)
            crcs.push_back(uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 |
                           data[at + 3]);
    else
        crcs.push_back(bkStringCRC(name, 0));
    for (uint32_t crc : crcs)
        if (_TBResourceInfo* found =
                bkFindResourceByCRC(BRESOURCETYPE_LIPSYNC, crc, package->packageId, BRESOURCEGROUP_ANY, 0))
            fzReadTrack(reinterpret_cast<_TBLipSync*>(found));
    bDeletePackageResources(package->packageId, 0xFFFFFFFFu);
    bkClosePackage(package);
    return 0;
}
