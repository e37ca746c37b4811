// The rasteriser on frames of the game as it draws them: a frame of the
// front-end level and a frame of Zarvos Pit, recorded by running the soak run
// headless in this process (the demo disc beside this program's folder), are
// drawn again draw by draw on one thread, against the same triangles filled
// flat with no depth test, drawn in turn with them. Counters: Mpixels/s of
// the frame and of the flat fill, "of_flat" (the frame's rate over the flat
// fill's), ms per frame of each, and the shares of the frame's pixels whose
// colour was worked out once a row, by a single stage's span functions or by
// the general colour stages. Iteration time is the frame's own. The level
// frame is also drawn with its single stages worked out by the general stages.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/Src/graphics/gxPipeline.h"
#include "Platform/Src/graphics/gxRecord.h"
#include "Platform/plOS.h"
#include "Platform/plOptions.h"
#include "Platform/plVideo.h"
#include "Platform/plWindow.h"
#include "bKernel/bKernel.h"
#include "feCore/fMain.h"

namespace {

// The soak run's frames: the front-end level idling before the soak row is
// asked for, and Zarvos Pit once its crates have settled.
constexpr int kFrontEndFrame = 280;
constexpr int kLevelFrame = 1100;

struct ReplayFrames {
    std::string error;
    gxRecording frontEnd, level;
};

void Discard(const char*, void*) {}

// The demo disc of the build this program belongs to.
std::filesystem::path DemoDisc()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return program.parent_path().parent_path() / "disc";
}

// Runs the soak run up to the later frame, recording both.
ReplayFrames RecordFrames()
{
    ReplayFrames frames;
    const std::filesystem::path disc = DemoDisc();
    std::error_code unreadable;
    if (!std::filesystem::exists(disc / "allpaks.gcp", unreadable)) {
        frames.error = "no demo disc at " + disc.string();
        return frames;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gxreplay-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder, unreadable);
    const std::string frontEnd = (folder / "frontend.rec").string(), level = (folder / "level.rec").string();
    static std::vector<std::string> words = {"gulpovia", "mode=CMode_Frontend", "soak"};
    static std::vector<char*> arguments;
    arguments.clear();
    for (std::string& word : words)
        arguments.push_back(word.data());
    arguments.push_back(nullptr);
    plOptions options;
    options.frames = kLevelFrame + 1;
    options.disc = disc.string();
    options.recordDraws = {{kFrontEndFrame, frontEnd}, {kLevelFrame, level}};
    plOSReset();
    plSetDebugSink(&Discard, nullptr);
    bInitCommandLine(int(words.size()), arguments.data());
    plApplyOptions(options);
    fMain(nullptr);
    plVideoReset();
    bInitCommandLine(0, nullptr);
    plApplyOptions(plOptions{});
    plRequestQuit(false);
    plSetDebugSink(nullptr, nullptr);
    std::string error;
    if (!gxLoadRecording(frontEnd, frames.frontEnd, error) || !gxLoadRecording(level, frames.level, error))
        frames.error = error;
    std::filesystem::remove_all(folder, unreadable);
    return frames;
}

const ReplayFrames& Frames()
{
    static const ReplayFrames frames = RecordFrames();
    return frames;
}

// Seconds to draw the recording again and the pixels its triangles cover.
double Replay(const gxRecording& recording, uint64_t& pixels)
{
    gxReplayStart(recording);
    const uint64_t before = plGXGetCounters().pixelsTested;
    const auto start = std::chrono::steady_clock::now();
    gxReplay(recording);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    pixels = plGXGetCounters().pixelsTested - before;
    return seconds;
}

// The frame as the game draws it, or with its single stages worked out by
// the general colour stages (`general`).
void ReplayAgainstFlat(benchmark::State& state, const gxRecording ReplayFrames::*which, bool general)
{
    const ReplayFrames& frames = Frames();
    if (!frames.error.empty()) {
        state.SkipWithError(frames.error.c_str());
        return;
    }
    const gxRecording& recording = frames.*which;
    const gxRecording flat = gxFlatRecording(recording);
    plGXReset();
    plGXSetRasterThreads(1);
    gxSetSingleStages(!general);
    double frameSeconds = 0, flatSeconds = 0;
    uint64_t pixels = 0;
    plGXCounters kinds{};   // of the last replay of the frame
    for (auto _ : state) {
        const plGXCounters before = plGXGetCounters();
        const double seconds = Replay(recording, pixels);
        state.SetIterationTime(seconds);
        frameSeconds += seconds;
        const plGXCounters& after = plGXGetCounters();
        kinds.flatPixels = after.flatPixels - before.flatPixels;
        kinds.singleStagePixels = after.singleStagePixels - before.singleStagePixels;
        kinds.stagePixels = after.stagePixels - before.stagePixels;
        uint64_t flatPixels;
        flatSeconds += Replay(flat, flatPixels);
    }
    gxSetSingleStages(true);
    const double n = double(state.iterations());
    state.counters["Mpixels/s"] = double(pixels) * n / frameSeconds / 1e6;
    state.counters["flat_Mpixels/s"] = double(pixels) * n / flatSeconds / 1e6;
    state.counters["of_flat"] = flatSeconds / frameSeconds;
    state.counters["ms_frame"] = frameSeconds / n * 1e3;
    state.counters["ms_flat"] = flatSeconds / n * 1e3;
    state.counters["Mpixels_frame"] = double(pixels) / 1e6;
    // The shares of the frame's pixels by the way their colour was worked out.
    const double all = double(std::max<uint64_t>(pixels, 1));
    state.counters["flat_share"] = double(kinds.flatPixels) / all;
    state.counters["single_share"] = double(kinds.singleStagePixels) / all;
    state.counters["stages_share"] = double(kinds.stagePixels) / all;
    plGXReset();
}

void BM_ReplayFrontEndFrame(benchmark::State& state) { ReplayAgainstFlat(state, &ReplayFrames::frontEnd, false); }
BENCHMARK(BM_ReplayFrontEndFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReplayLevelFrame(benchmark::State& state) { ReplayAgainstFlat(state, &ReplayFrames::level, false); }
BENCHMARK(BM_ReplayLevelFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// The level frame's states through the general colour stages.
void BM_ReplayLevelFrameGeneralStages(benchmark::State& state)
{
    ReplayAgainstFlat(state, &ReplayFrames::level, true);
}
BENCHMARK(BM_ReplayLevelFrameGeneralStages)->UseManualTime()->Unit(benchmark::kMillisecond);

}   // namespace
