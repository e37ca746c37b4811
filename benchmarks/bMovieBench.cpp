// The movie players' hot paths: decoding a 512 x 448 picture and drawing its
// GPU conversion against copying its three planes, and mixing 160 frames of
// movie sound into the output against a plain loop adding the same samples.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Platform/plOS.h"
#include "Platform/plVideo.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bMovieCodec.h"
#include "bDisplay/bTHPPlayer.h"
#include "bKernel/bKernel.h"
#include "movie/movieCodec.h"

namespace {

constexpr int kMovieWidth = 512, kMovieHeight = 448;

// A picture of soft gradients and a few edges, as the title cards are.
MoviePicture BenchPicture()
{
    std::vector<uint8_t> rgb(size_t(kMovieWidth) * kMovieHeight * 3);
    for (int y = 0; y < kMovieHeight; ++y)
        for (int x = 0; x < kMovieWidth; ++x) {
            uint8_t* p = &rgb[(size_t(y) * kMovieWidth + x) * 3];
            const bool inside = std::abs(x - 256) + std::abs(y - 200) < 100;
            p[0] = inside ? 250 : uint8_t(10 + y / 20);
            p[1] = inside ? 210 : uint8_t(20 + y / 12);
            p[2] = inside ? 40 : uint8_t(60 + y / 6);
        }
    return movieFromRgb(rgb.data(), kMovieWidth, kMovieHeight, MovieRange::Full);
}

struct MovieBench {
    std::vector<uint8_t> coded;
    std::vector<uint8_t> y, u, v;
    MovieBench()
    {
        plOSReset();
        plVideoReset();
        bkInit(nullptr, 16 << 20, 0);
        bdOpenDisplay(kMovieWidth, kMovieHeight, 32, 32, 0);
        coded = movieEncodePicture(BenchPicture());
        y.resize(size_t(kMovieWidth) * kMovieHeight);
        u.resize(y.size() / 4);
        v.resize(y.size() / 4);
    }
    ~MovieBench()
    {
        bdCloseDisplay();
        bkShutdown();
    }
};

void BM_MovieDecodeAndDraw(benchmark::State& state)
{
    MovieBench bench;
    for (auto _ : state) {
        bMovieDecodePicture(bench.coded.data(), uint32_t(bench.coded.size()), kMovieWidth, kMovieHeight, bench.y.data(),
                            bench.u.data(), bench.v.data());
        THPGXYuv2RgbSetup(&bDisplayInfo.renderMode);
        THPGXYuv2RgbDraw(bench.y.data(), bench.u.data(), bench.v.data(), 0, 0, kMovieWidth, kMovieHeight, kMovieWidth, kMovieHeight);
        THPGXRestore();
        THPGXReset();
        GXDrawDone();
    }
}
BENCHMARK(BM_MovieDecodeAndDraw)->Unit(benchmark::kMicrosecond);

// The reference: the three planes copied.
void BM_MoviePlanesMemcpy(benchmark::State& state)
{
    std::vector<uint8_t> from(size_t(kMovieWidth) * kMovieHeight * 3 / 2, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MoviePlanesMemcpy)->Unit(benchmark::kMicrosecond);

void BM_MovieMixAudio(benchmark::State& state)
{
    plOSReset();
    std::vector<int16_t> sound(2 * THP_MIX_FRAMES, 1000), other(2 * THP_MIX_FRAMES, -500), out(2 * THP_MIX_FRAMES);
    THPPlayer& p = ActivePlayer;
    std::memset(&p, 0, sizeof p);
    p.open = 1;
    p.internalState = THP_STATE_PLAY;
    p.audioExist = 1;
    p.curVolume = p.targetVolume = 100.0f;
    p.audioBuffer[0] = {sound.data(), sound.data(), 0};
    p.playAudioBuffer = &p.audioBuffer[0];
    for (auto _ : state) {
        // Never emptied: the buffer stays the one playing.
        p.audioBuffer[0].curPtr = sound.data();
        p.audioBuffer[0].validSample = 1u << 30;
        MixAudio(out.data(), other.data(), THP_MIX_FRAMES);
        benchmark::DoNotOptimize(out.data());
    }
    std::memset(&p, 0, sizeof p);
}
BENCHMARK(BM_MovieMixAudio);

// The reference: the same samples added in a plain loop.
void BM_MovieMixPlainLoop(benchmark::State& state)
{
    std::vector<int16_t> sound(2 * THP_MIX_FRAMES, 1000), other(2 * THP_MIX_FRAMES, -500), out(2 * THP_MIX_FRAMES);
    for (auto _ : state) {
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = int16_t(other[i] + sound[i]);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MovieMixPlainLoop);

}   // namespace
