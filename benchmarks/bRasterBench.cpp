// The software rasteriser on one core: fill rate for large depth-tested,
// blended triangles at 640x448, and the rate of small triangles.
#include <benchmark/benchmark.h>

#include "Platform/plGraphics.h"
#include "tests/Platform/graphics/gxPixelSetup.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 448;

// RGBA6 with 24-bit depth, pixel coordinates, ordinary alpha blending.
void SetUpRasterBench()
{
    plGXReset();
    GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
    gxSetUpPixelDrawing(kWidth, kHeight);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
}

void Vertex(float x, float y, float z, uint32_t rgba)
{
    GXPosition3f32(x, y, z);
    GXColor1u32(rgba);
}

// Two Gouraud triangles covering the screen: one frame's worth of pixels.
void BM_RasterFillLarge(benchmark::State& state)
{
    SetUpRasterBench();
    const uint64_t before = plGXGetCounters().pixelsTested;
    for (auto _ : state) {
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, 6);
        Vertex(0, 0, 0.5f, 0xFF000080);
        Vertex(kWidth, 0, 0.5f, 0x00FF0080);
        Vertex(0, kHeight, 0.5f, 0x0000FF80);
        Vertex(kWidth, 0, 0.5f, 0x00FF0080);
        Vertex(kWidth, kHeight, 0.5f, 0xFFFFFF80);
        Vertex(0, kHeight, 0.5f, 0x0000FF80);
        GXEnd();
    }
    const double pixels = double(plGXGetCounters().pixelsTested - before);
    state.counters["Mpixels/s"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RasterFillLarge)->Unit(benchmark::kMillisecond);

// Small triangles of about 8 pixels each, spread over the screen.
void BM_RasterSmallTriangles(benchmark::State& state)
{
    SetUpRasterBench();
    constexpr int kPerBatch = 1024;
    const uint64_t before = plGXGetCounters().triangles;
    for (auto _ : state) {
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, kPerBatch * 3);
        for (int i = 0; i < kPerBatch; ++i) {
            const float x = float((i * 37) % (kWidth - 8)) + 0.25f;
            const float y = float((i * 53) % (kHeight - 8)) + 0.25f;
            Vertex(x, y, 0.5f, 0xFF000080);
            Vertex(x + 4, y, 0.5f, 0x00FF0080);
            Vertex(x, y + 4, 0.5f, 0x0000FF80);
        }
        GXEnd();
    }
    const double triangles = double(plGXGetCounters().triangles - before);
    state.counters["triangles/s"] = benchmark::Counter(triangles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RasterSmallTriangles)->Unit(benchmark::kMillisecond);

}   // namespace
