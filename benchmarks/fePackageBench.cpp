// A 64 MB package of small textures and string tables, requested from the
// package handler until every one of its resource clients has loaded (the
// background read in chunks, the fix-up that registers every resource, the
// offer to every client), against one plain read of the same file between two
// loads. The "x_plain_read" counter, the ratio of the two times, is what the
// package system costs over the disc (against "target"), printed beside the
// plain read's throughput. Both run on heap pages touched before
// the timing starts: the host's first touch of a page costs the same whoever
// makes it, and the plain read would otherwise pay it once in many reads.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/plDisc.h"
#include "Platform/plOS.h"
#include "bDisplay/bDisplay.h"
#include "bKernel/bBkgLoad.h"
#include "bKernel/bFile.h"
#include "bKernel/bKernel.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResource.h"
#include "feCore/CFResourceHandler.h"
#include "gcpack/gcpack.h"
#include "stab/stab.h"
#include "texture/texture.h"
#include "bTarget.h"

namespace {

constexpr int kTextures = 3800;     // 64 x 64 RGBA8: 16 KB each, with header and padding
constexpr int kStringTables = 200;
constexpr uint32_t kHeapBytes = 160u << 20;

std::string NameOf(const char* format, int i)
{
    char name[32];
    std::snprintf(name, sizeof name, format, i);
    return name;
}
std::string TextureName(int i) { return NameOf("t%d.tex", i); }
std::string TableName(int i) { return NameOf("s%d", i); }

// The package "bench.gcp" in a scratch folder that serves as the disc, made once.
class BenchPackage {
public:
    BenchPackage()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pakbenchXXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        GcpPackage package;
        std::string error;
        for (int i = 0; i < kTextures; i++) {
            TexSource source;
            texFormatFromName("RGBA8", &source.format);
            source.frames.push_back(TexImage{64, 64, std::vector<uint8_t>(64 * 64 * 4, uint8_t(i))});
            GcpEntry entry{TextureName(i), {bFourCC("TEXR")}, {}};
            texBuild(source, &entry.data, &error);
            package.entries.push_back(std::move(entry));
        }
        for (int i = 0; i < kStringTables; i++) {
            std::string text;
            for (int k = 0; k < 20; k++) {
                char line[64];
                std::snprintf(line, sizeof line, "KEY%d \"String %d of table %d\"\n", k, k, i);
                text += line;
            }
            StabTable table;
            GcpEntry entry{TableName(i) + ".us", {bFourCC("STAB")}, {}};
            stabParseSource(text, &table, &error);
            stabBuild(table, &entry.data, &error);
            package.entries.push_back(std::move(entry));
        }
        package.packageId = gcpDefaultPackageId("bench.gcp");
        std::vector<uint8_t> bytes;
        gcpBuild(package, &bytes, &error);
        fileBytes_ = bytes.size();
        std::ofstream(std::filesystem::path(folder_) / "bench.gcp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~BenchPackage() { std::filesystem::remove_all(folder_); }

    const std::string& folder() const { return folder_; }
    size_t fileBytes() const { return fileBytes_; }

private:
    std::string folder_;
    size_t fileBytes_ = 0;
};

const BenchPackage& Package()
{
    static BenchPackage package;
    return package;
}

void Discard(const char*, void*) {}

// The kernel with an open display, and the engine's handlers, for one
// benchmark run; everything goes again at its end.
class Engine {
public:
    Engine()
    {
        plSetDebugSink(&Discard, nullptr);
        plSetMainMemorySize(kHeapBytes + (32u << 20));
        plOSReset();
        plDiscSetRoot(Package().folder());
        ok_ = bkInit(nullptr, kHeapBytes, 0) && bdOpenDisplay(640, 448, 32, 32, 0);
        bkSetLanguage(BLANGUAGE_US);
        feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
        fePackageHandler = new ("File", 0, BALLOC_ENGINE) CFPackageHandler;
        fePackageHandler->fInitialise();
    }
    ~Engine()
    {
        fePackageHandler->fShutdown();
        delete fePackageHandler;
        fePackageHandler = nullptr;
        delete feResourceHandler;
        feResourceHandler = nullptr;
        bdCloseDisplay();
        bkShutdown();
        plSetDebugSink(nullptr, nullptr);
    }
    bool ok() const { return ok_; }

    // Frames until the package is where it is going, as far as packages go:
    // the handler's update, the kernel tick, and the wait for the loader's
    // thread to rest that a headless retrace makes. A loop of ticks alone
    // leaves the loader no processor on a host with one.
    static void RunUntil(const CFPackage* package, EFPackageState state)
    {
        while (package->fState != state || fePackageHandler->fUnloadingCount) {
            fePackageHandler->fUpdate();
            bkUpdate(BKUPDATE_LOADING);
            while (!bIsBkgWorkerIdle())
                OSYieldThread();
        }
    }

private:
    bool ok_ = false;
};

// The clients of every resource of the package, registered for no mode.
class Clients {
public:
    Clients()
    {
        const uint32_t packageCRC = bkStringLwrCRC("bench", 0);
        for (int i = 0; i < kTextures; i++)
            clients_.push_back(new ("File", 0, BALLOC_ENGINE) CFTextureResource(packageCRC, TextureName(i).c_str()));
        for (int i = 0; i < kStringTables; i++)
            clients_.push_back(new ("File", 0, BALLOC_ENGINE) CFStringTableResource(packageCRC, TableName(i).c_str()));
        for (CFResourceClient* client : clients_)
            feResourceHandler->RegisterClient(client, nullptr, 0);
    }
    ~Clients()
    {
        for (CFResourceClient* client : clients_)
            client->Release();
    }
    bool AllLoaded() const
    {
        return std::all_of(clients_.begin(), clients_.end(), [](CFResourceClient* c) { return c->fIsLoaded(); });
    }
    size_t size() const { return clients_.size(); }

private:
    std::vector<CFResourceClient*> clients_;
};

// Requests the package until every client has loaded; false when one did not.
bool LoadPackage(CFPackage* package, const Clients& clients)
{
    fePackageHandler->SetPackagePriority(package, FPACKAGEPRIORITY_TOP, nullptr, 0);
    Engine::RunUntil(package, FPACKAGESTATE_LOADED);
    return clients.AllLoaded();
}

void UnloadPackage(CFPackage* package)
{
    fePackageHandler->SetPackagePriority(package, FPACKAGEPRIORITY_NONE, nullptr, 1);
    Engine::RunUntil(package, FPACKAGESTATE_IDLE);
}

// One read of the whole file into a heap buffer; false on a short read.
bool ReadPlainly(unsigned char* buffer)
{
    _TBFileHandleType* file = nullptr;
    if (!bkOpenFileReadOnly("bench.gcp", &file))
        return false;
    const int read = bkReadFromFile(file, buffer, int(Package().fileBytes()));
    bkCloseFile(file);
    return read == int(Package().fileBytes());
}

template <typename Work>
double Seconds(Work work, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PackageUntilClientsLoaded(benchmark::State& state)
{
    Engine engine;
    if (!engine.ok()) {
        state.SkipWithError("the kernel did not start");
        return;
    }
    Clients clients;
    CFPackage* package = fePackageHandler->GetPackageHandle("bench");
    auto* buffer = static_cast<unsigned char*>(
        bkHeapAlloc(uint32_t(Package().fileBytes()), "File", __LINE__, BALLOC_KERNEL));
    bool ok = buffer && ReadPlainly(buffer) && LoadPackage(package, clients);
    UnloadPackage(package);
    double loading = 0, reading = 0;
    for (auto _ : state) {
        if (!ok)
            break;
        state.PauseTiming();
        reading += Seconds([buffer] { return ReadPlainly(buffer); }, ok);
        state.ResumeTiming();
        loading += Seconds([&] { return LoadPackage(package, clients); }, ok);
        state.PauseTiming();
        UnloadPackage(package);
        state.ResumeTiming();
    }
    if (!ok)
        state.SkipWithError("a read failed or a client did not load");
    bkHeapFree(buffer);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Package().fileBytes()));
    state.counters["clients"] = double(clients.size());
    state.counters["x_plain_read"] = reading > 0 ? loading / reading : 0;
    state.counters["target"] = 3;
    state.counters["of_target"] = bOfTargetAtMost(state.counters["x_plain_read"], 3);
    // What the plain read ran at: a ratio over a slow disc says little.
    state.counters["plain_read_MB/s"] =
        reading > 0 ? double(state.iterations()) * double(Package().fileBytes()) / reading / 1e6 : 0;
}
BENCHMARK(BM_PackageUntilClientsLoaded)->Unit(benchmark::kMillisecond)->UseRealTime();

}   // namespace
