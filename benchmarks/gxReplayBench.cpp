// The rasteriser on frames of the game as it is played: the demo's road is
// played in this process (gBenchRoad.h) and four of its frames are recorded
// (--record-draws), found by what the game shows rather than by number, so
// that a change of the boot before the level does not move them:
//
//   hud      the first frame with three or more HUD items slid in (the
//            score, health, lives and coins "Select" brings) over the pit's props;
//   enemies  the first frame with two enemies within 600 of the hero and a
//            lightning bolt within 800;
//   glow     of the frames while the pit blast shows, the one that tests the
//            most pixels (its glow's layers over the whole screen);
//   quiet    the first frame after the hero has stood still for a second,
//            once the others are found; the run ends there.
//
// Each is drawn again draw by draw on one thread against the same triangles
// filled flat with no depth test, drawn in turn with them. Counters:
// "of_flat" (the frame's speed over the flat fill's, against "target", and
// "of_target", 1 or less meeting it),
// Mpixels/s of each, ms per frame of each (the least of the iterations'),
// the frame's pixels tested and its number, and the shares of its pixels
// whose colour was worked out once a row, by a single stage's span functions
// or by the general colour stages; the label says what the frame shows.
// Iteration time is the frame's own, in processor time of the drawing thread. The hud frame is also drawn with its
// single stages worked out by the general stages. The programs benchmarks
// give each frame's pixels by the span kind and program they were drawn
// with, as shares of the frame's pixels.
//
// BM_RoadFrameTimes plays the road again, up to the quiet frame, on one
// raster thread and on four: the busiest frame's processor time on one
// thread against half the 16.7 ms a frame has at 60 a second
// ("busiest_of_half_frame", target 1 or less); the four threads' wall speed
// over one thread's on the ten busiest frames ("busy_x_wall", target 1.5 or
// more) and on a typical frame, the median of each run's ("typical_x_wall",
// target 1 or more), and
// the whole run's processor time on four threads over one thread's
// ("cpu_x", target 1.2 or less); each against its target as "of_target"
// (busiest_of_half_frame is one already), 1 or less meeting it.
#include <benchmark/benchmark.h>

#include <hwy/targets.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Effects/FP_CLightningEffect.h"
#include "Enemies/CAIBase.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Platform/Src/graphics/gxPipeline.h"
#include "Platform/Src/graphics/gxRecord.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldSector.h"
#include "gBenchRoad.h"
#include "bTarget.h"

namespace {

constexpr int kRoadFrameCap = 6000;   // far past the quiet frame
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

enum RoadFrameKind { kHud, kEnemies, kGlow, kQuiet, kRoadFrameKinds };

struct RoadFrameInfo {
    const char* name;
    const char* shows;
    double target;   // of the flat fill's speed
};
constexpr RoadFrameInfo kFrameInfo[kRoadFrameKinds] = {
    {"hud", "the pit's props with the HUD slid in", 0.60},
    {"enemies", "two enemies by the hero with the pit's lightning", 0.60},
    {"glow", "the pit blast's glow at its busiest", 0.45},
    {"quiet", "the hero standing still", 0.60},
};

struct RoadFrame {
    int frame = -1;
    gxRecording recording;
};

struct RoadFrames {
    std::string error;
    RoadFrame frames[kRoadFrameKinds];
};

// The hero's world position, false without one.
bool HeroPosition(float out[3])
{
    CMode_Game* game = CMode_Game::Get();
    CFMode_World* world = game ? game->m_pCurrentWorld : nullptr;
    CFWorldNode* hero = world ? world->FindNode("Gulpo", nullptr, 1) : nullptr;
    if (!hero || !hero->fTransform)
        return false;
    std::copy_n(hero->fTransform->fPosition, 3, out);
    return true;
}

bool ShownAndEnabled(const CFWorldNode* node)
{
    constexpr uint32_t kBoth = FWORLDNODE_SHOWN | FWORLDNODE_ENABLED;
    return (node->fFlags & kBoth) == kBoth;
}

// Calls visit on every node of the level's worlds.
void ForEachLevelNode(const std::function<void(CFWorldNode*)>& visit)
{
    CMode_Game* game = CMode_Game::Get();
    if (!game)
        return;
    const std::function<void(CFWorldNode*)> ring = [&](CFWorldNode* first) {
        CFWorldNode* node = first;
        do {
            visit(node);
            if (node->fFirstChild)
                ring(node->fFirstChild);
            node = node->fNextSibling;
        } while (node && node != first);
    };
    for (CFMode_World* world : {static_cast<CFMode_World*>(game->m_pLevelWorld),
                                static_cast<CFMode_World*>(game->m_pStaticWorld)}) {
        for (int i = 0; world && i < world->fSectorCount; ++i)
            if (world->fSectors[i] && world->fSectors[i]->fFirstNode)
                ring(world->fSectors[i]->fFirstNode);
    }
}

float Distance(const CFWorldNode* node, const float at[3])
{
    if (!node->fTransform)
        return 1e30f;
    float sum = 0;
    for (int a = 0; a < 3; ++a)
        sum += (node->fTransform->fPosition[a] - at[a]) * (node->fTransform->fPosition[a] - at[a]);
    return std::sqrt(sum);
}

// What the road's hook keeps between frames.
struct RoadWatch {
    std::filesystem::path folder;
    uint64_t pixelsBefore = 0;
    std::map<int, uint64_t> pixels;   // of each frame drawn
    int found[kRoadFrameKinds] = {-1, -1, -1, -1};
    std::vector<int> glowFrames;   // recorded while the blast shows
    float still[3] = {};
    int stillFrames = 0;

    std::string PathOf(const char* name, int frame) const
    {
        return (folder / (std::string(name) + "-" + std::to_string(frame) + ".rec")).string();
    }
    void Record(RoadFrameKind kind, int frame)
    {
        found[kind] = frame;
        plGXRecordFrame(frame, PathOf(kFrameInfo[kind].name, frame).c_str());
    }

    // Frame `next` is the one about to be drawn.
    void Watch(int next)
    {
        pixels[next - 1] = plGXGetCounters().pixelsTested - pixelsBefore;
        pixelsBefore = plGXGetCounters().pixelsTested;
        CMode_Game* game = CMode_Game::Get();
        if (!game)
            return;
        if (found[kHud] < 0 && game->m_pHud) {
            int on = 0;
            for (const SHudItemRecord& item : game->m_pHud->m_items)
                on += item.state == HUDSLIDE_ON;
            if (on >= 3)
                Record(kHud, next);
        }
        float hero[3];
        if (!HeroPosition(hero))
            return;
        int enemies = 0;
        bool lightning = false;
        CFWorldNode* blast = nullptr;
        ForEachLevelNode([&](CFWorldNode* node) {
            if (!ShownAndEnabled(node))
                return;
            if (dynamic_cast<CAIBase*>(node) && Distance(node, hero) < 600.0f)
                ++enemies;
            if (dynamic_cast<FP_CLightningEffect*>(node) && Distance(node, hero) < 800.0f)
                lightning = true;
            if (std::string(node->fName) == "PitBlast")
                blast = node;
        });
        if (found[kEnemies] < 0 && enemies >= 2 && lightning)
            Record(kEnemies, next);
        if (blast) {
            glowFrames.push_back(next);
            plGXRecordFrame(next, PathOf("glow", next).c_str());
        }
        const bool others = found[kHud] >= 0 && found[kEnemies] >= 0 && !glowFrames.empty();
        float moved = 0;
        for (int a = 0; a < 3; ++a)
            moved = std::max(moved, std::fabs(hero[a] - still[a]));
        stillFrames = moved < 0.5f ? stillFrames + 1 : 0;
        if (moved >= 0.5f)
            std::copy_n(hero, 3, still);
        if (found[kQuiet] < 0 && others && stillFrames >= 60)
            Record(kQuiet, next);
        if (found[kQuiet] >= 0 && next > found[kQuiet])
            plRequestQuit(true);
    }
};

// The frames kept in the folder by an earlier run (GULPO_ROAD_FRAMES), false
// when one is missing.
bool ReadKeptFrames(const std::filesystem::path& folder, RoadFrames& out)
{
    for (int kind = 0; kind < kRoadFrameKinds; ++kind) {
        RoadFrame& frame = out.frames[kind];
        std::string error;
        if (!gxLoadRecording((folder / (std::string(kFrameInfo[kind].name) + ".rec")).string(), frame.recording, error))
            return false;
        frame.frame = int(frame.recording.frame);
    }
    return true;
}

RoadFrames RecordRoadFrames()
{
    RoadFrames out;
    // With GULPO_ROAD_FRAMES set to a folder, the frames recorded are kept
    // there and read from there next time, so that a profiler's run can
    // skip the road.
    const char* kept = std::getenv("GULPO_ROAD_FRAMES");
    if (kept && ReadKeptFrames(kept, out))
        return out;
    RoadWatch watch;
    watch.folder = std::filesystem::temp_directory_path() / ("gxreplay-" + std::to_string(getpid()));
    std::error_code unreadable;
    std::filesystem::create_directories(watch.folder, unreadable);
    const auto hook = [](uint32_t next, void* context) { static_cast<RoadWatch*>(context)->Watch(int(next)); };
    if (!BenchPlayRoad(kRoadFrameCap, 1, hook, &watch, out.error)) {
        std::filesystem::remove_all(watch.folder, unreadable);
        return out;
    }
    // The glow's frame: the busiest of those recorded while the blast showed.
    for (int frame : watch.glowFrames)
        if (watch.found[kGlow] < 0 || watch.pixels[frame] > watch.pixels[watch.found[kGlow]])
            watch.found[kGlow] = frame;
    for (int kind = 0; kind < kRoadFrameKinds && out.error.empty(); ++kind) {
        RoadFrame& frame = out.frames[kind];
        frame.frame = watch.found[kind];
        if (frame.frame < 0) {
            out.error = std::string("the road showed no ") + kFrameInfo[kind].name + " frame";
            break;
        }
        const std::string path = watch.PathOf(kFrameInfo[kind].name, frame.frame);
        if (!gxLoadRecording(path, frame.recording, out.error))
            break;
        if (kept) {
            std::filesystem::create_directories(kept, unreadable);
            std::filesystem::copy_file(path, std::filesystem::path(kept) / (std::string(kFrameInfo[kind].name) + ".rec"),
                                       std::filesystem::copy_options::overwrite_existing, unreadable);
        }
    }
    std::filesystem::remove_all(watch.folder, unreadable);
    return out;
}

const RoadFrames& Frames()
{
    // GULPO_NO_AVX512 keeps the drawing to AVX2 and below, for profilers that
    // do not know the wider vectors (valgrind).
    if (std::getenv("GULPO_NO_AVX512"))
        hwy::DisableTargets(HWY_AVX3 | HWY_AVX3_DL);
    static const RoadFrames frames = RecordRoadFrames();
    return frames;
}

// Processor seconds to draw the recording again on this thread, and the
// pixels its triangles cover.
double Replay(const gxRecording& recording, uint64_t& pixels)
{
    gxReplayStart(recording);
    const uint64_t before = plGXGetCounters().pixelsTested;
    const double start = BenchThreadSeconds();
    gxReplay(recording);
    const double seconds = BenchThreadSeconds() - start;
    pixels = plGXGetCounters().pixelsTested - before;
    return seconds;
}

// The frame as the game draws it, or with its single stages worked out by
// the general colour stages (`general`).
void ReplayAgainstFlat(benchmark::State& state, RoadFrameKind kind, bool general)
{
    const RoadFrames& frames = Frames();
    if (!frames.error.empty()) {
        state.SkipWithError(frames.error.c_str());
        return;
    }
    const RoadFrame& road = frames.frames[kind];
    const gxRecording flat = gxFlatRecording(road.recording);
    plGXReset();
    plGXSetRasterThreads(1);
    gxSetSingleStages(!general);
    // Each replay's time is the least of its iterations': what others on a
    // shared machine add to some of them does not count.
    double frameSeconds = 1e30, flatSeconds = 1e30;
    uint64_t pixels = 0;
    plGXCounters kinds{};   // of the last replay of the frame
    for (auto _ : state) {
        const plGXCounters before = plGXGetCounters();
        const double seconds = Replay(road.recording, pixels);
        state.SetIterationTime(seconds);
        frameSeconds = std::min(frameSeconds, seconds);
        const plGXCounters& after = plGXGetCounters();
        kinds.flatPixels = after.flatPixels - before.flatPixels;
        kinds.singleStagePixels = after.singleStagePixels - before.singleStagePixels;
        kinds.stagePixels = after.stagePixels - before.stagePixels;
        uint64_t flatPixels;
        flatSeconds = std::min(flatSeconds, Replay(flat, flatPixels));
    }
    gxSetSingleStages(true);
    state.counters["Mpixels/s"] = double(pixels) / frameSeconds / 1e6;
    state.counters["flat_Mpixels/s"] = double(pixels) / flatSeconds / 1e6;
    state.counters["of_flat"] = flatSeconds / frameSeconds;
    state.counters["target"] = kFrameInfo[kind].target;
    state.counters["of_target"] = bOfTargetAtLeast(flatSeconds / frameSeconds, kFrameInfo[kind].target);
    state.counters["ms_frame"] = frameSeconds * 1e3;
    state.counters["ms_flat"] = flatSeconds * 1e3;
    state.counters["Mpixels_frame"] = double(pixels) / 1e6;
    state.counters["frame"] = road.frame;
    // The shares of the frame's pixels by the way their colour was worked out.
    const double all = double(std::max<uint64_t>(pixels, 1));
    state.counters["flat_share"] = double(kinds.flatPixels) / all;
    state.counters["single_share"] = double(kinds.singleStagePixels) / all;
    state.counters["stages_share"] = double(kinds.stagePixels) / all;
    state.SetLabel(kFrameInfo[kind].shows);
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
void ProgramShares(benchmark::State& state, RoadFrameKind kind)
{
    const RoadFrames& frames = Frames();
    if (!frames.error.empty()) {
        state.SkipWithError(frames.error.c_str());
        return;
    }
    const gxRecording& recording = frames.frames[kind].recording;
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
    state.SetLabel(kFrameInfo[kind].shows);
    plGXReset();
}

void BM_ReplayFrame(benchmark::State& state) { ReplayAgainstFlat(state, RoadFrameKind(state.range(0)), false); }
BENCHMARK(BM_ReplayFrame)
    ->ArgName("frame")
    ->DenseRange(0, kRoadFrameKinds - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The hud frame's states through the general colour stages.
void BM_ReplayHudFrameGeneralStages(benchmark::State& state) { ReplayAgainstFlat(state, kHud, true); }
BENCHMARK(BM_ReplayHudFrameGeneralStages)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReplayFramePrograms(benchmark::State& state) { ProgramShares(state, RoadFrameKind(state.range(0))); }
BENCHMARK(BM_ReplayFramePrograms)
    ->ArgName("frame")
    ->DenseRange(0, kRoadFrameKinds - 1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Each frame's wall and processor time, and pixels, as the road plays.
struct FrameTimes {
    std::vector<double> wall, processor;
    std::vector<uint64_t> pixels;
    double lastWall = 0, lastProcessor = 0;
    uint64_t lastPixels = 0;
    int stopAt = 0;
};

FrameTimes PlayTimed(int threads, int frames, std::string& error)
{
    FrameTimes times;
    times.stopAt = frames;
    const auto hook = [](uint32_t next, void* context) {
        FrameTimes& t = *static_cast<FrameTimes*>(context);
        const double wall = BenchWallSeconds(), processor = BenchProcessSeconds();
        const uint64_t pixels = plGXGetCounters().pixelsTested;
        if (t.lastWall > 0) {
            t.wall.push_back(wall - t.lastWall);
            t.processor.push_back(processor - t.lastProcessor);
            t.pixels.push_back(pixels - t.lastPixels);
        }
        t.lastWall = wall, t.lastProcessor = processor, t.lastPixels = pixels;
        if (int(next) >= t.stopAt)
            plRequestQuit(true);
    };
    BenchPlayRoad(frames + 1, threads, hook, &times, error);
    return times;
}

void BM_RoadFrameTimes(benchmark::State& state)
{
    const RoadFrames& frames = Frames();
    if (!frames.error.empty()) {
        state.SkipWithError(frames.error.c_str());
        return;
    }
    const int last = frames.frames[kQuiet].frame;
    for (auto _ : state) {
        std::string error;
        const FrameTimes one = PlayTimed(1, last, error), four = PlayTimed(4, last, error);
        if (!error.empty() || one.wall.size() != four.wall.size() || one.wall.empty()) {
            state.SkipWithError(error.empty() ? "the runs differ" : error.c_str());
            return;
        }
        // Frames by pixels tested, the busiest first.
        std::vector<size_t> order(one.wall.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return one.pixels[a] > one.pixels[b]; });
        const size_t busy = std::min<size_t>(10, order.size());
        double oneBusy = 0, fourBusy = 0;
        for (size_t k = 0; k < busy; ++k) {
            oneBusy += one.wall[order[k]];
            fourBusy += four.wall[order[k]];
        }
        // The median frame's wall time of each run.
        const auto median = [](std::vector<double> values) {
            std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
            return values[values.size() / 2];
        };
        double oneCpu = 0, fourCpu = 0;
        for (size_t i = 0; i < one.processor.size(); ++i) {
            oneCpu += one.processor[i];
            fourCpu += four.processor[i];
        }
        state.counters["busiest_frame"] = double(order[0] + 1);
        state.counters["busiest_ms_cpu"] = one.processor[order[0]] * 1e3;
        state.counters["busiest_of_half_frame"] = one.processor[order[0]] * 1e3 / (kFrameBudgetMs / 2);
        state.counters["busy_x_wall"] = oneBusy / fourBusy;
        state.counters["typical_x_wall"] = median(one.wall) / median(four.wall);
        state.counters["cpu_x"] = fourCpu / oneCpu;
        state.counters["busy_of_target"] = bOfTargetAtLeast(oneBusy / fourBusy, 1.5);
        state.counters["typical_of_target"] = bOfTargetAtLeast(median(one.wall) / median(four.wall), 1);
        state.counters["cpu_of_target"] = bOfTargetAtMost(fourCpu / oneCpu, 1.2);
        state.counters["frames"] = double(one.wall.size());
    }
    state.SetLabel("targets: busiest_of_half_frame <= 1, busy_x_wall >= 1.5, typical_x_wall >= 1, cpu_x <= 1.2");
}
BENCHMARK(BM_RoadFrameTimes)->Iterations(1)->Unit(benchmark::kSecond);

}   // namespace
