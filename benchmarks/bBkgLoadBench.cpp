// A 64 MB package loaded through the background loader, against one plain
// read of the same file. The ratio of the two throughputs is what it costs to
// read in chunks, one per tick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/plDisc.h"
#include "Platform/plOS.h"
#include "bKernel/bBkgLoad.h"
#include "bKernel/bEvent.h"
#include "bKernel/bFile.h"
#include "bKernel/bKernel.h"
#include "bKernel/bPackage.h"
#include "bKernel/heap/bHeap.h"
#include "bBenchPlatform.h"
#include "gcpack/gcpack.h"

namespace {

constexpr uint32_t kPayloadBytes = 64u * 1024 * 1024;
constexpr uint32_t kBufferBytes = kPayloadBytes + 64 * 1024;   // the package's header and tables besides

// The package file's bytes, built once for the run.
const std::vector<uint8_t>& PackageBytes()
{
    static const std::vector<uint8_t> bytes = [] {
        GcpPackage package;
        package.entries.push_back({"payload.bin", {}, std::vector<uint8_t>(kPayloadBytes, 0x5A)});
        std::vector<uint8_t> built;
        std::string error;
        gcpBuild(package, &built, &error);
        return built;
    }();
    return bytes;
}

// For one benchmark: a fresh platform, a scratch folder as the disc holding
// "bench.gcp", and the kernel services the loader needs.
class BenchDisc {
public:
    BenchDisc() : platform_(3 * kBufferBytes)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bkgbenchXXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        const std::vector<uint8_t>& bytes = PackageBytes();
        std::ofstream(std::filesystem::path(folder_) / "bench.gcp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        DVDInit();
        plDiscSetRoot(folder_);
        bInitTimer();
        bInitHeap(nullptr, 2 * kBufferBytes + 1024 * 1024);
        bInitEvents();
        bkCreateMutex(&bFilenameTableMutex);
        bKernelInitBkgLoad();
        bkCreateEvent("BENCHLOADED");
        client_ = bkTrapEventQueue("BENCHLOADED", 1, 0);
        buffer_ = static_cast<unsigned char*>(bkHeapAlloc(kBufferBytes, "File", __LINE__, BALLOC_KERNEL));
    }

    // The platform's reset, last, stops the heap.
    ~BenchDisc()
    {
        bKernelShutdownBkgLoad();
        bkDeleteMutex(&bFilenameTableMutex);
        std::filesystem::remove_all(folder_);
    }

    unsigned char* buffer() const { return buffer_; }
    size_t fileBytes() const { return PackageBytes().size(); }
    _TBEventClient* client() const { return client_; }

private:
    BenchPlatform platform_;
    std::string folder_;
    _TBEventClient* client_ = nullptr;
    unsigned char* buffer_ = nullptr;
};

// Loads the package through the background loader, the kernel tick running
// as often as it can: each tick wakes the worker for the next chunk. The
// completion event is looked for once the channel is free, as the event
// queue's lock is the platform's own. False when the load failed.
bool LoadInBackground(const BenchDisc& disc)
{
    if (!bkLoadPackageBkg(nullptr, "bench", "BENCHLOADED", nullptr, disc.buffer()))
        return false;
    int32_t data[BEVENT_DATA_SIZE / 4] = {-1};
    while (bIsBkgChannelBusy(BKGCHANNEL_DATA) || !bkPopEvent(disc.client(), nullptr, data)) {
        bUpdateBkgLoad();
        OSYieldThread();   // headless, where the worker's read lands
    }
    bkClosePackage(bkFindPackageByImage(disc.buffer()));   // the buffer stays: it is the caller's
    return data[0] == BKGLOAD_OK;
}

// Reads the whole file in one request. False on a short read.
bool ReadPlainly(const BenchDisc& disc)
{
    _TBFileHandleType* file = nullptr;
    if (!bkOpenFileReadOnly("bench.gcp", &file))
        return false;
    // The buffer is 32-byte aligned and the file a whole number of blocks: one request.
    const int read = bkReadFromFile(file, disc.buffer(), int(disc.fileBytes()));
    bkCloseFile(file);
    return read == int(disc.fileBytes());
}

template <typename Read>
double Seconds(Read read, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = read();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The background load, with a plain read between two loads outside the
// timing: "of_plain_read" is the loader's throughput as a share of the plain
// read's, both seen on the same machine at the same time.
void BM_BkgLoadPackage(benchmark::State& state)
{
    BenchDisc disc;
    double loading = 0, reading = 0;
    for (auto _ : state) {
        bool ok = false;
        state.PauseTiming();
        reading += Seconds([&disc] { return ReadPlainly(disc); }, ok);
        state.ResumeTiming();
        if (ok)
            loading += Seconds([&disc] { return LoadInBackground(disc); }, ok);
        if (!ok) {
            state.SkipWithError("the load or the read failed");
            break;
        }
    }
    state.counters["of_plain_read"] = reading / loading;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(disc.fileBytes()));
}
BENCHMARK(BM_BkgLoadPackage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainRead(benchmark::State& state)
{
    BenchDisc disc;
    for (auto _ : state) {
        if (!ReadPlainly(disc)) {
            state.SkipWithError("short read");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(disc.fileBytes()));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}   // namespace
