// A 64 MB package loaded through the background loader, against one plain
// read of the same file. The ratio of the two throughputs is what it costs to
// read in chunks, one per wake of the worker.
#include <benchmark/benchmark.h>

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
#include "gcpack/gcpack.h"

namespace {

constexpr uint32_t kPayloadBytes = 64u * 1024 * 1024;
constexpr uint32_t kBufferBytes = kPayloadBytes + 64 * 1024;   // the package's header and tables besides

// A scratch folder as the disc holding "bench.gcp", and the kernel services
// the loader needs; set up once for the run.
class BenchDisc {
public:
    BenchDisc()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "bkgbenchXXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        GcpPackage package;
        package.entries.push_back({"payload.bin", {}, std::vector<uint8_t>(kPayloadBytes, 0x5A)});
        std::vector<uint8_t> bytes;
        std::string error;
        gcpBuild(package, &bytes, &error);
        fileBytes_ = bytes.size();
        std::ofstream(std::filesystem::path(folder_) / "bench.gcp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

        plSetMainMemorySize(3 * kBufferBytes);
        plOSReset();
        OSInit();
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

    ~BenchDisc()
    {
        bKernelShutdownBkgLoad();
        std::filesystem::remove_all(folder_);
    }

    unsigned char* buffer() const { return buffer_; }
    size_t fileBytes() const { return fileBytes_; }
    _TBEventClient* client() const { return client_; }

private:
    std::string folder_;
    size_t fileBytes_ = 0;
    _TBEventClient* client_ = nullptr;
    unsigned char* buffer_ = nullptr;
};

BenchDisc& Disc()
{
    static BenchDisc disc;
    return disc;
}

void BM_BkgLoadPackage(benchmark::State& state)
{
    BenchDisc& disc = Disc();
    for (auto _ : state) {
        if (!bkLoadPackageBkg(nullptr, "bench", "BENCHLOADED", nullptr, disc.buffer())) {
            state.SkipWithError("the load did not start");
            break;
        }
        // The kernel tick as often as it can run: each wakes the worker for the next chunk.
        int32_t data[BEVENT_DATA_SIZE / 4] = {-1};
        while (!bkPopEvent(disc.client(), nullptr, data))
            bUpdateBkgLoad();
        if (data[0] != BKGLOAD_OK) {
            state.SkipWithError("the load failed");
            break;
        }
        bkClosePackage(bkFindPackageByImage(disc.buffer()));   // the buffer stays: it is the caller's
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(disc.fileBytes()));
}
BENCHMARK(BM_BkgLoadPackage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainRead(benchmark::State& state)
{
    BenchDisc& disc = Disc();
    for (auto _ : state) {
        _TBFileHandleType* file = nullptr;
        if (!bkOpenFileReadOnly("bench.gcp", &file)) {
            state.SkipWithError("the file did not open");
            break;
        }
        // The buffer is 32-byte aligned and the file a whole number of blocks: one request.
        int read = bkReadFromFile(file, disc.buffer(), int(disc.fileBytes()));
        bkCloseFile(file);
        if (read != int(disc.fileBytes())) {
            state.SkipWithError("short read");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(disc.fileBytes()));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}   // namespace
