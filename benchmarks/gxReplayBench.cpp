// The rasteriser on frames of the game as it draws them: a frame of the
// front-end level and a frame of Zarvos Pit, recorded by running the soak run
// headless in this process (the demo disc beside this program's folder), are
// drawn again draw by draw on one thread, against the same triangles filled
// flat with no depth test, drawn in turn with them. Counters: Mpixels/s of
// the frame and of the flat fill, "of_flat" (the frame's rate over the flat
// fill's), ms per frame of each, and the shares of the frame's pixels whose
// colour was worked out once a row, by a single stage's span functions or by
// the general colour stages. Iteration time is the frame's own, in processor
// time of the drawing thread. The level frame is also drawn with its single
// stages worked out by the general stages. The programs benchmarks give each
// frame's pixels by the span kind and program they were drawn with, as
// shares of the frame's pixels.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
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

// This thread's processor time in seconds: on a shared machine the time
// the drawing itself took, not the time others took meanwhile.
double ThreadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Processor seconds to draw the recording again on this thread, and the
// pixels its triangles cover.
double Replay(const gxRecording& recording, uint64_t& pixels)
{
    gxReplayStart(recording);
    const uint64_t before = plGXGetCounters().pixelsTested;
    const double start = ThreadSeconds();
    gxReplay(recording);
    const double seconds = ThreadSeconds() - start;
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

const char* TermName(gxSingleTerm term)
{
    return term == GX_TERM_RASTER ? "ras" : term == GX_TERM_TEXEL ? "tex" : "tex*ras";
}

std::string ScaleName(const gxSingleMath& m)
{
    return m.divideShift ? "/2" : m.scaleShift ? "x" + std::to_string(1 << m.scaleShift) : "";
}

// The name of a draw's program for pixels of the colour kind `colour`: one
// stage's colour and alpha terms, or the number of general stages; with the
// depth test's place and blending.
std::string ProgramName(const gxPipeline& p, int colour)
{
    static const char* const depths[] = {"no depth", "depth early", "depth late"};
    std::string name;
    if (colour == GX_COLOUR_FLAT)
        name = "flat";
    else if (colour == GX_COLOUR_SINGLE)
        name = std::string("C=") + TermName(p.single.colour.term) + ScaleName(p.single.colour) +
               " A=" + TermName(p.single.alpha.term) + ScaleName(p.single.alpha);
    else
        name = std::to_string(p.stageCount) + " stages";
    return name + ", " + depths[p.depth] + (p.alphaTest ? ", alpha compare" : "") + (p.blend ? ", blend" : "") +
           (p.fog ? ", fog" : "");
}

// The frame drawn again draw by draw, each draw's pixels counted by its
// program: counters named by program, each its share of the frame's pixels.
void ProgramShares(benchmark::State& state, const gxRecording ReplayFrames::*which)
{
    const ReplayFrames& frames = Frames();
    if (!frames.error.empty()) {
        state.SkipWithError(frames.error.c_str());
        return;
    }
    const gxRecording& recording = frames.*which;
    std::map<std::string, uint64_t> pixels;
    uint64_t all = 0;
    for (auto _ : state) {
        pixels.clear();
        plGXReset();
        plGXSetRasterThreads(1);
        gxReplayStart(recording);
        gxRecording one;
        one.textures = recording.textures;
        auto pipeline = std::make_unique<gxPipeline>();
        for (const gxRecordedDraw& draw : recording.draws) {
            one.draws.assign(1, draw);
            const plGXCounters before = plGXGetCounters();
            gxReplay(one);
            const plGXCounters& after = plGXGetCounters();
            gxBuildPipeline(gxGet(), *pipeline);
            const uint64_t byColour[GX_COLOUR_MODES] = {after.flatPixels - before.flatPixels,
                                                        after.singleStagePixels - before.singleStagePixels,
                                                        after.stagePixels - before.stagePixels};
            for (int colour = 0; colour < GX_COLOUR_MODES; ++colour)
                if (byColour[colour])
                    pixels[ProgramName(*pipeline, colour)] += byColour[colour];
        }
        all = plGXGetCounters().pixelsTested;
    }
    for (const auto& [name, count] : pixels)
        state.counters[name] = double(count) / double(std::max<uint64_t>(all, 1));
    plGXReset();
}

void BM_ReplayFrontEndPrograms(benchmark::State& state) { ProgramShares(state, &ReplayFrames::frontEnd); }
BENCHMARK(BM_ReplayFrontEndPrograms)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReplayLevelPrograms(benchmark::State& state) { ProgramShares(state, &ReplayFrames::level); }
BENCHMARK(BM_ReplayLevelPrograms)->Iterations(1)->Unit(benchmark::kMillisecond);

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
