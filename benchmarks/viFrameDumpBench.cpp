// The engine's frame loop headless at the game's 512x448 for 600 frames with
// every frame dumped as a PNG file, against the same loop without dumps run
// in turn with it (the "x_plain" counter: how many plain runs one dumped run
// costs, the dumps' files all written).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Platform/plOS.h"
#include "Platform/plOptions.h"
#include "Platform/plVideo.h"
#include "bKernel/bKernel.h"
#include "feCore/fMain.h"

namespace {

constexpr int kFrames = 600;

void Discard(const char*, void*) {}

// Seconds for one run of the frame loop, the dumps (if any) written.
double RunFrames(const std::string& dumpFolder)
{
    static std::string program = "gulpovia";
    static char* arguments[] = {program.data(), nullptr};
    plOptions options;
    options.frames = kFrames;
    options.dumpFrames = dumpFolder;
    const auto start = std::chrono::steady_clock::now();
    plOSReset();
    bInitCommandLine(1, arguments);
    plApplyOptions(options);
    fMain(nullptr);
    plVideoReset();   // returns once every file is written
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DumpedFrames(benchmark::State& state)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "dumpbenchXXXXXX").string();
    const std::string folder = mkdtemp(pattern.data());
    plSetDebugSink(&Discard, nullptr);
    double dumped = 0, plain = 0;
    for (auto _ : state) {
        state.PauseTiming();
        plain += RunFrames("");
        state.ResumeTiming();
        dumped += RunFrames(folder);
    }
    plSetDebugSink(nullptr, nullptr);
    bInitCommandLine(0, nullptr);
    plApplyOptions(plOptions{});
    std::filesystem::remove_all(folder);
    state.counters["x_plain"] = dumped / plain;
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetLabel("items/s = frames per second");
}
BENCHMARK(BM_DumpedFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

}   // namespace
