// A playing stream's refill and markers against a plain copy of its bytes.
//
// BM_StreamRefill plays a looping mono stream from a package on a scratch
// disc (one marker every 100 ms) and, per iteration, does what one refill
// does: the next block is read from the disc in the background, the loaded
// half is copied into the ring's other half in audio memory, and the time
// the half plays (about 7 s) passes, reporting the markers it holds to the
// stream's callback. BM_StreamBytesMemcpy copies the same half (128 KiB) from
// memory to memory: the floor under any refill.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/plDisc.h"
#include "Platform/plOS.h"
#include "bBenchPlatform.h"
#include "bKernel/bBkgLoad.h"
#include "bKernel/bKernel.h"
#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bSound/bAudioStreamInternal.h"
#include "bSound/bSound.h"
#include "stream/stream.h"

namespace {

constexpr int kRate = 32000;
constexpr double kSeconds = 60;

// The package's bytes, built once for the run: one looping tone with markers.
const std::vector<uint8_t>& StreamPackageBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        StreamSource source;
        source.name = "bench";
        source.rate = kRate;
        source.loop = true;
        std::vector<int16_t> tone(size_t(kSeconds * kRate));
        for (size_t i = 0; i < tone.size(); i++)
            tone[i] = int16_t(4000 * std::sin(double(i) * 0.05));
        source.tracks = {{tone}};
        for (int ms = 0; ms < int(kSeconds * 1000); ms += 100)
            source.markers.push_back({float(ms), "beat"});
        std::vector<uint8_t> file;
        std::string error;
        streamBuildPackage({source}, 2048, &file, &error);
        return file;
    }();
    return bytes;
}

int markersSeen = 0;

void CountMarkers(_TBAudioStream*, EBSoundStreamCallbackReason reason, void*, void*)
{
    if (reason == BSOUNDSTREAM_MARKER)
        markersSeen++;
}

// A started kernel over a scratch disc with the stream's package open and the stream playing.
class StreamDisc {
public:
    StreamDisc() : platform_(64u * 1024 * 1024)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "streambenchXXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        const std::vector<uint8_t>& bytes = StreamPackageBytes();
        std::ofstream(std::filesystem::path(folder_) / "bench.gcp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        plDiscSetRoot(folder_);
        bkInit(nullptr, 16 << 20, 0);
        bSoundInfo.outputRate = 48000;
        package_ = bkOpenPackage("bench");
        bLoadAudioStreamArray(package_);
        stream = bkFindAudioStreamByCRC(bkStringCRC("bench", 0), 0, BRESOURCEGROUP_ANY, 0);
        bsPlayAudioStream(stream, 0, 255, 0, 0, CountMarkers, nullptr);
        for (int i = 0; i < 600 && bsGetAudioStreamStatus(stream, nullptr, nullptr, nullptr, 0) != BSTREAMSTATUS_PLAYING;
             i++)
            Frame(OS_TIMER_CLOCK / 60);
    }
    ~StreamDisc()
    {
        bsStopAudioStream(stream);
        bkClosePackage(package_);
        bkShutdown();
        plDiscSetRoot("");
        std::filesystem::remove_all(folder_);
    }

    // The clock moves on; the kernel's update (with the markers) runs once the loads are in.
    static void Frame(uint64_t ticks)
    {
        plClockAdvance(OSTime(ticks));
        while (!bIsBkgWorkerIdle())
            OSYieldThread();
        bkUpdate(BKUPDATE_ALL);
    }

    _TBAudioStream* stream = nullptr;

private:
    BenchPlatform platform_;
    std::string folder_;
    _TBPackageIndex* package_ = nullptr;
};

void BM_StreamRefill(benchmark::State& state)
{
    StreamDisc disc;
    _TBAudioStream* s = disc.stream;
    const uint32_t half = bStreamHalfSize(1);
    // A half of DSP-ADPCM holds 14 samples in every 8 bytes.
    const uint64_t halfTicks = uint64_t(double(half) / 8 * 14 / kRate * double(OS_TIMER_CLOCK));
    markersSeen = 0;
    for (auto _ : state) {
        bUploadToARAM(s);
        s->currentBlock++;
        s->receivingHalf ^= 1;
        s->expectedHalf ^= 1;
        bGetNextBlock(s);
        StreamDisc::Frame(halfTicks);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * half);
    state.counters["markers"] = benchmark::Counter(double(markersSeen), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StreamRefill)->Unit(benchmark::kMicrosecond);

void BM_StreamBytesMemcpy(benchmark::State& state)
{
    const size_t half = bStreamHalfSize(1);
    std::vector<uint8_t> from(half, 0x5A), to(half);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), half);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(half));
}
BENCHMARK(BM_StreamBytesMemcpy)->Unit(benchmark::kMicrosecond);

}   // namespace
