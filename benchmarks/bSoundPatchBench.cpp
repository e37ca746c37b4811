// The sound patches' frame against the channel calls it ends in.
//
// BM_UpdateSoundPatches runs bUpdateSoundPatches for a frame of 16 ms with
// all 32 part instances playing (each part with a curve and an oscillator on
// its volume, pitch and pan) and all 32 sequence instances running (their
// next event far off). BM_SetChannelsPlainLoop sets the volume, pan and rate
// of 32 channels directly: the floor under the patches' update.
#include <benchmark/benchmark.h>

#include "Platform/plOS.h"
#include "bKernel/bKernel.h"
#include "bKernel/bResource.h"
#include "bSound/bSound.h"

namespace {

constexpr int kPatches = 32;

// A kernel with a looping sample in audio memory, and patches made in code.
struct PatchFrame {
    _TBSample sample{};
    float points[6] = {0, 0.2f, 0.5f, 1, 1, 0.4f};
    _TBSoundEnvelope envelope{3, 0.1f, points, 0, 0x1000 | 0x800 | 3, 3};
    _TBSoundPart part{};
    _TBSoundEvent event{1e9f, 0, 0, nullptr};
    _TBSoundStep step{1, &event, 0, 0};
    _TBSoundTrack track{&step, 1, 0, 256};
    _TBSoundPatch parts{}, sequence{};

    PatchFrame()
    {
        plOSReset();
        plSetDebugSink([](const char*, void*) {}, nullptr);
        bkInit(nullptr, 8 << 20, 0);
        sample.flags = BSAMPLEFLAG_LOOP;
        sample.frequency = 32000;
        sample.format = BSAMPLEFORMAT_PCM16;
        sample.length = sample.aramSize = 64000;
        sample.aram = bARAMHeapAlloc(sample.aramSize, 0);
        sample.uploaded = 1;
        part.sample = &sample;
        for (auto& e : part.envelope)
            e = &envelope;
        part.volume = 200;
        part.pitchRange = 2;
        part.length = 2000;
        part.frequency = 32000;
        parts.parts = &part;
        parts.count = 1;
        sequence.kind = 1;
        sequence.tracks = &track;
        sequence.count = 1;
        for (int i = 0; i < kPatches; i++) {
            bsPlaySoundPatch(&parts, 255, 0, 0, 0, nullptr, nullptr);
            bsPlaySoundPatch(&sequence, 255, 0, 0, 0, nullptr, nullptr);
        }
        bUpdateSoundPatches(0);
    }
    ~PatchFrame()
    {
        bsStopAllSoundPatches();
        bARAMHeapFree(sample.aram);
        bkShutdown();
        plSetDebugSink(nullptr, nullptr);
        plOSReset();
    }
};

void BM_UpdateSoundPatches(benchmark::State& state)
{
    PatchFrame frame;
    unsigned int t = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(bUpdateSoundPatches(t += 16));
    state.counters["parts"] = double(bNumPlayingParts);
    state.counters["sequences"] = double(bNumPlayingSequences);
}
BENCHMARK(BM_UpdateSoundPatches)->Unit(benchmark::kMicrosecond);

void BM_SetChannelsPlainLoop(benchmark::State& state)
{
    PatchFrame frame;
    int step = 0;
    for (auto _ : state) {
        step++;
        for (int ch = 0; ch < kPatches; ch++) {
            bsSetChannelVolume(ch, (ch + step) & 255);
            bsSetChannelFrequency(ch, 30000 + (step & 1023));
            bsSetChannelPan(ch, ((ch * 16 + step) & 511) - 255);
        }
    }
}
BENCHMARK(BM_SetChannelsPlainLoop)->Unit(benchmark::kMicrosecond);

}   // namespace
