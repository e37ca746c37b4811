// Frames per second of the engine's empty frame loop headless at 640x448:
// input, the global display context, the mode stack's poll, the package and
// stream handlers, the flip with a cleared screen and the frame pacing on the
// virtual clock. Each run boots the engine, runs the frames and shuts down.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Platform/plOS.h"
#include "Platform/plOptions.h"
#include "bKernel/bKernel.h"
#include "feCore/fMain.h"

namespace {

constexpr int kFrames = 600;

void Discard(const char*, void*) {}

void BM_EmptyEngineLoop(benchmark::State& state)
{
    static std::string program = "gulpovia", xres = "xres=640", yres = "yres=448";
    static char* arguments[] = {program.data(), xres.data(), yres.data(), nullptr};
    plSetDebugSink(&Discard, nullptr);
    plOptions options;
    options.frames = kFrames;
    for (auto _ : state) {
        plOSReset();
        bInitCommandLine(3, arguments);
        plApplyOptions(options);
        fMain(nullptr);
    }
    plSetDebugSink(nullptr, nullptr);
    bInitCommandLine(0, nullptr);
    plApplyOptions(plOptions{});
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetLabel("items/s = frames per second");
}
BENCHMARK(BM_EmptyEngineLoop)->Unit(benchmark::kMillisecond);

} // namespace
