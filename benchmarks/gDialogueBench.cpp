// Reading a conversation line's commands and stepping cutscene subtitles.
// ReadCommands on a line of ten commands (each read into the pool), against a
// plain scan of the same string for its brackets (the floor of any reading);
// the subtitle step over a stream of 1,000 cue points, a frame's step at each
// of 1,000 positions through the stream (StepMarker, the scan ProcessSubtitles
// runs each frame), against a plain backward scan of the same array.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Dialogue/CConversationManager.h"
#include "Dialogue/CCutsceneManager.h"
#include "bBenchPlatform.h"
#include "bKernel/bStringTable.h"
#include "bKernel/heap/bHeap.h"

namespace {

const char kLine[] = "A(p wave l) E(p smile) M(happy) C(r 1 x 0) S(Cheer) T(50) D() A(n nod) E(n blink) M(sad) "
                     "C(s TalkCamHero x 0)";

struct CommandsBench {
    BenchPlatform platform;
    CConversationManager* talk = nullptr;
    const uint8_t* attachments[1] = {reinterpret_cast<const uint8_t*>(kLine)};
    _TBStringTableString entry{};

    CommandsBench()
    {
        bInitHeap(nullptr, 16 << 20);
        talk = new ("File", 0, BALLOC_GAME) CConversationManager;
        entry.attachments = attachments;
    }
    ~CommandsBench() { delete talk; }
};

void ReadTenCommands(benchmark::State& state)
{
    CommandsBench bench;
    for (auto _ : state) {
        bench.talk->ReadCommands(&bench.entry);
        benchmark::DoNotOptimize(bench.talk->m_commandList.m_count);
        bench.talk->m_commandList.Clear(0);
    }
}
BENCHMARK(ReadTenCommands);

void ScanTheBrackets(benchmark::State& state)
{
    for (auto _ : state) {
        int pairs = 0;
        const char* c = kLine;
        benchmark::DoNotOptimize(c);
        while (const char* open = std::strchr(c, '(')) {
            const char* close = std::strchr(open + 1, ')');
            if (!close)
                break;
            pairs++;
            c = close + 1;
        }
        benchmark::DoNotOptimize(pairs);
    }
}
BENCHMARK(ScanTheBrackets);

constexpr int kCues = 1000;
constexpr int kStep = 800;   // samples between cues, and between the frames' positions

std::vector<int> Cues()
{
    std::vector<int> cues(kCues);
    for (int i = 0; i < kCues; i++)
        cues[i] = (i + 1) * kStep;
    return cues;
}

void StepThroughCues(benchmark::State& state)
{
    const std::vector<int> cues = Cues();
    for (auto _ : state) {
        int stepped = 0;
        for (int now = kStep; now <= kCues * kStep; now += kStep)
            stepped += CCutsceneManager::StepMarker(cues.data(), kCues, now - kStep, now) >= 0;
        benchmark::DoNotOptimize(stepped);
    }
}
BENCHMARK(StepThroughCues);

void ScanCuesBackward(benchmark::State& state)
{
    const std::vector<int> cues = Cues();
    for (auto _ : state) {
        int stepped = 0;
        for (int now = kStep; now <= kCues * kStep; now += kStep) {
            const int* data = cues.data();
            benchmark::DoNotOptimize(data);
            int found = -1;
            for (int i = kCues - 1; i >= 0 && found < 0; i--)
                if (data[i] > now - kStep && data[i] <= now)
                    found = i;
            stepped += found >= 0;
        }
        benchmark::DoNotOptimize(stepped);
    }
}
BENCHMARK(ScanCuesBackward);

}   // namespace
