// Audio streams: the input is a package's "__audiostreamarray__" file, then
// one byte of play flags. The array goes into a package on the scratch disc
// beside a data entry that the records' data starts may point into; every
// stream that loads is played (two at once, the second with its loop
// toggled), read and mixed for a few seconds of frames, one is stopped, and
// the streams are deleted with the other still playing.
#include <algorithm>
#include <string>
#include <vector>

#include "Platform/plOS.h"
#include "bKernel/bBkgLoad.h"
#include "bKernel/bKernel.h"
#include "bKernel/bResource.h"
#include "bSound/bAudioStream.h"
#include "fuzzSupport.h"

namespace {

// A clock step and the kernel's tick, with the loader's worker given its turn.
void Frames(int count)
{
    for (int i = 0; i < count; i++) {
        plClockAdvance(OSTime(OS_TIMER_CLOCK / 10));
        bkUpdate(BKUPDATE_ALL);
        while (!bIsBkgWorkerIdle())
            OSYieldThread();
    }
}

// What the data entry holds: bytes that decode to noise.
std::vector<uint8_t> Data()
{
    std::vector<uint8_t> data(0x40000);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = uint8_t(i * 37 + (i >> 8));
    return data;
}

// Plays the array (its play flags the last byte) as the file comment says.
void PlayArray(const uint8_t* data, size_t size)
{
    const unsigned int flags = data[size - 1];
    GcpPackage built;
    built.blockSize = 32;
    built.soundHeaders = true;
    static const std::vector<uint8_t> streamData = Data();
    built.entries = {{"__audiostreamarray__", {}, std::vector<uint8_t>(data, data + size - 1)},
                     {"data.str", {}, streamData}};
    std::vector<uint8_t> file;
    std::string error;
    if (!gcpBuild(built, &file, &error))
        return;
    fzWriteDiscFile("fuzzstream.gcp", file.data(), file.size());
    _TBPackageIndex* package = bkOpenPackage("fuzzstream");
    if (!package)
        return;
    bLoadPackageResources(package, 1u << BRESOURCETYPE_AUDIOSTREAM, BRESOURCEGROUP_DEFAULT, 0);
    // The streams are found by the names their records carry, wherever they lie.
    std::vector<_TBAudioStream*> streams;
    for (size_t at = 0; at + 4 <= size - 1 && streams.size() < 2; at += 4) {
        const uint32_t crc = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 |
                             data[at + 3];
        _TBAudioStream* stream = bkFindAudioStreamByCRC(crc, package->packageId, BRESOURCEGROUP_ANY, 1);
        if (stream && std::find(streams.begin(), streams.end(), stream) == streams.end())
            streams.push_back(stream);
    }
    for (size_t i = 0; i < streams.size(); i++)
        bsPlayAudioStream(streams[i], flags ^ unsigned(i), 255, 0, 0, nullptr, nullptr);
    Frames(25);
    if (!streams.empty())
        bsStopAudioStream(streams[0]);
    Frames(5);
    bDeletePackageResources(package->packageId, 0xFFFFFFFFu);
    bkClosePackage(package);
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    if (size < 1)
        return 0;
    fzHeapCheck heap;
    PlayArray(data, size);
    return 0;
}
