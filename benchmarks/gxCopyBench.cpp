// The frame's way out at the game's 512x448: the display copy with its clear
// as the flip does it, and the video scan-out of the copied frame to bytes
// R, G, B, A, each against a plain memcpy of the frame's pixels measured in
// the same run (the "x_memcpy" counter: how many memcpys one frame costs). The
// game's copy has a target of 4 memcpys ("of_target": x_memcpy over 4, 1 or
// less meets it).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "Platform/Src/video/viXFB.h"
#include "Platform/plGraphics.h"
#include "Platform/plOS.h"
#include "Platform/plVideo.h"
#include "bTarget.h"
#include "tests/Platform/graphics/gxPixelSetup.h"

namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 448;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 4;

// Runs `frame` for the benchmark's iterations and reports the frame's time as
// a multiple of a memcpy of the frame's pixels. The memcpys run in batches
// between the frames, outside the benchmark's timing, so that both see the
// same machine: it is shared, and its speed drifts.
template <typename Frame>
void RunAgainstMemcpy(benchmark::State& state, Frame frame)
{
    using Clock = std::chrono::steady_clock;
    constexpr int kBatch = 16;
    static std::vector<uint8_t> from(kFrameBytes, 1), to(kFrameBytes);
    Clock::duration frames{}, copies{};
    int64_t frameCount = 0, copyCount = 0;
    for (auto _ : state) {
        if (frameCount++ % kBatch == 0) {
            state.PauseTiming();
            const auto start = Clock::now();
            for (int i = 0; i < kBatch; ++i) {
                std::memcpy(to.data(), from.data(), kFrameBytes);
                benchmark::DoNotOptimize(to.data());
                benchmark::ClobberMemory();
            }
            copies += Clock::now() - start;
            copyCount += kBatch;
            state.ResumeTiming();
        }
        const auto start = Clock::now();
        frame();
        frames += Clock::now() - start;
    }
    state.counters["x_memcpy"] =
        std::chrono::duration<double>(frames).count() / double(frameCount) /
        (std::chrono::duration<double>(copies).count() / double(copyCount));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFrameBytes));
}

// The game's copy settings (the standard modes keep each line as drawn) over
// an EFB of varied colours.
void SetUpCopy(const uint8_t filter[7], float gamma)
{
    plGXReset();
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    gxSetUpPixelDrawing(kWidth, kHeight);
    GXBegin(GX_TRIANGLES, GX_VTXFMT0, 3);
    GXPosition3f32(0, 0, 0.5f);
    GXColor1u32(0xFF2040FF);
    GXPosition3f32(2 * kWidth, 0, 0.5f);
    GXColor1u32(0x20FF40FF);
    GXPosition3f32(0, 2 * kHeight, 0.5f);
    GXColor1u32(0x4020FFFF);
    GXEnd();
    GXSetDispCopySrc(0, 0, kWidth, kHeight);
    GXSetDispCopyDst(kWidth, kHeight);
    GXSetDispCopyYScale(1.0f);
    GXSetCopyFilter(false, nullptr, true, filter);
    GXSetDispCopyGamma(gamma);
    GXSetCopyClear({0, 0, 0, 255}, 0xFFFFFF);
}

// The copy and clear of one frame. Clearing every time leaves a flat frame
// after the first, which costs the copy the same as any other.
void BM_CopyDisp(benchmark::State& state)
{
    static const uint8_t lineOnly[7] = {0, 0, 21, 22, 21, 0, 0};
    static const uint8_t blur[7] = {4, 8, 12, 16, 12, 8, 4};
    const bool filtered = state.range(0) != 0;
    SetUpCopy(filtered ? blur : lineOnly, filtered ? 1.2f : 1.0f);
    std::vector<uint8_t> xfb(plXFBStride(kWidth) * kHeight);
    RunAgainstMemcpy(state, [&xfb] {
        GXCopyDisp(xfb.data(), true);
        benchmark::DoNotOptimize(xfb.data());
    });
    if (!filtered) {
        constexpr double kTarget = 4;
        state.counters["target"] = kTarget;
        state.counters["of_target"] = bOfTargetAtMost(state.counters["x_memcpy"], kTarget);
    }
}
// 0: the game's copy; 1: a vertical filter and a gamma besides.
BENCHMARK(BM_CopyDisp)->ArgName("filtered")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A frame shown and read back as bytes R, G, B, A, as the window and the frame
// dumps take it.
void BM_ScanOut(benchmark::State& state)
{
    static const uint8_t lineOnly[7] = {0, 0, 21, 22, 21, 0, 0};
    SetUpCopy(lineOnly, 1.0f);
    std::vector<uint8_t> xfb(plXFBStride(kWidth) * kHeight);
    GXCopyDisp(xfb.data(), false);
    plOSReset();
    plVideoReset();
    VIInit();
    GXRenderModeObj mode = GXNtsc480IntDf;
    mode.fbWidth = kWidth;
    mode.efbHeight = mode.xfbHeight = mode.viHeight = kHeight;
    VIConfigure(&mode);
    VISetBlack(false);
    RunAgainstMemcpy(state, [&xfb] {
        VISetNextFrameBuffer(xfb.data());
        VIFlush();
        int width = 0, height = 0;
        const uint8_t* rgba = nullptr;
        plVideoLastFrame(&width, &height, &rgba);
        benchmark::DoNotOptimize(rgba);
    });
    plVideoReset();
}
BENCHMARK(BM_ScanOut)->Unit(benchmark::kMicrosecond);

}   // namespace
