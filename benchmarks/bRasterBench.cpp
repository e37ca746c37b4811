// The software rasteriser on one core: fill rate at 512x448 flat, Gouraud,
// depth-tested and blended, against memset of the same bytes; in the states
// the levels draw their props and screen fades with; the rate of small
// triangles, drawn and set up only; and fills split into bands over raster
// threads.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Platform/Src/graphics/gxPipeline.h"
#include "bFillRate.h"

namespace {

void ColourVertex(float x, float y, float z, uint32_t rgba)
{
    GXPosition3f32(x, y, z);
    GXColor1u32(rgba);
}

// Red, green, blue and white corners, alpha one half.
constexpr uint32_t kCorners[4] = {0xFF000080, 0x00FF0080, 0x0000FF80, 0xFFFFFF80};

void GouraudFill(benchmark::State& state)
{
    bFillScreen(state, [](float x, float y, int corner) { ColourVertex(x, y, 0.5f, kCorners[corner]); });
}

// The reference: memset of the bytes of the screen's colours.
void BM_FillMemset(benchmark::State& state)
{
    std::vector<uint32_t> screen(kFillWidth * kFillHeight);
    int value = 0;
    for (auto _ : state) {
        std::memset(screen.data(), ++value, screen.size() * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
    state.counters["Mpixels/s"] =
        benchmark::Counter(double(screen.size()) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillMemset)->Unit(benchmark::kMicrosecond);

void BM_RasterFillFlat(benchmark::State& state)
{
    bSetUpFill();
    bFillScreen(state, [](float x, float y, int) { ColourVertex(x, y, 0.5f, 0x2080C0FF); });
}
BENCHMARK(BM_RasterFillFlat)->Unit(benchmark::kMicrosecond);

void BM_RasterFillGouraud(benchmark::State& state)
{
    bSetUpFill();
    GouraudFill(state);
}
BENCHMARK(BM_RasterFillGouraud)->Unit(benchmark::kMicrosecond);

// Depth compared (less or equal, every pixel passes) and written.
void BM_RasterFillDepthTested(benchmark::State& state)
{
    bSetUpFill();
    GXSetZMode(true, GX_LEQUAL, true);
    GouraudFill(state);
}
BENCHMARK(BM_RasterFillDepthTested)->Unit(benchmark::kMicrosecond);

// Source alpha over the screen.
void BM_RasterFillBlended(benchmark::State& state)
{
    bSetUpFill();
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
    GouraudFill(state);
}
BENCHMARK(BM_RasterFillBlended)->Unit(benchmark::kMicrosecond);

// The depth-tested fill split into bands over 1 to 4 raster threads (wall time).
void BM_RasterFillDepthTestedBands(benchmark::State& state)
{
    bSetUpFill();
    GXSetZMode(true, GX_LEQUAL, true);
    plGXSetRasterThreads(int(state.range(0)));
    GouraudFill(state);
    plGXSetRasterThreads(1);
}
BENCHMARK(BM_RasterFillDepthTestedBands)->DenseRange(1, 4)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The stage the levels draw their props and screen fades with: the vertex
// colour passed on with its alpha doubled, and an alpha compare (not zero);
// through the single stage's span functions, or through the general colour
// stages.
void SetUpPropStage(bool general)
{
    bSetUpFill();
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, true, GX_TEVPREV);
    GXSetAlphaCompare(GX_NEQUAL, 0, GX_AOP_OR, GX_NEQUAL, 0);
    gxSetSingleStages(!general);
}

// Props: depth compared and written after the alpha compare, in perspective
// (the top corners three times as far as the bottom ones); through the single
// stage's span functions (0) or the general colour stages (1).
void BM_RasterFillPropState(benchmark::State& state)
{
    SetUpPropStage(state.range(0) == 1);
    const float persp[4][4] = {
        {2.0f / kFillWidth, 0, 1, 0}, {0, -2.0f / kFillHeight, -1, 0}, {0, 0, 0.5f, 0}, {0, 0, -1, 0}};
    GXSetProjection(persp, GX_PERSPECTIVE);
    GXSetZMode(true, GX_LEQUAL, true);
    GXSetZCompLoc(false);
    bFillScreen(state, [](float x, float y, int corner) {
        const float w = corner < 2 ? 3.0f : 1.0f;
        GXPosition3f32(x * w, y * w, -w);
        GXColor1u32(kCorners[corner]);
    });
    gxSetSingleStages(true);
}
BENCHMARK(BM_RasterFillPropState)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// A screen fade: one colour over the screen at one depth, blended, fogged,
// depth compared with a test that always passes and not written.
void BM_RasterFillFadeState(benchmark::State& state)
{
    SetUpPropStage(false);
    GXSetZMode(true, GX_ALWAYS, false);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
    GXSetFog(GX_FOG_LIN, 0.2f, 0.9f, 0.1f, 100.0f, {20, 20, 40, 255});
    bFillScreen(state, [](float x, float y, int) { ColourVertex(x, y, 0.5f, 0x00000040); });
}
BENCHMARK(BM_RasterFillFadeState)->Unit(benchmark::kMicrosecond);

// Triangles of about 8 pixels each, spread over the screen, in batches of
// 1,024: their rate in triangles a second.
void SmallTriangles(benchmark::State& state)
{
    constexpr int kPerBatch = 1024;
    const uint64_t before = plGXGetCounters().triangles;
    for (auto _ : state) {
        GXBegin(GX_TRIANGLES, GX_VTXFMT0, kPerBatch * 3);
        for (int i = 0; i < kPerBatch; ++i) {
            const float x = float((i * 37) % (kFillWidth - 8)) + 0.25f;
            const float y = float((i * 53) % (kFillHeight - 8)) + 0.25f;
            ColourVertex(x, y, 0.5f, kCorners[0]);
            ColourVertex(x + 4, y, 0.5f, kCorners[1]);
            ColourVertex(x, y + 4, 0.5f, kCorners[2]);
        }
        GXEnd();
    }
    const double triangles = double(plGXGetCounters().triangles - before);
    state.counters["triangles/s"] = benchmark::Counter(triangles, benchmark::Counter::kIsRate);
}

// Small triangles, depth tested and blended.
void BM_RasterSmallTriangles(benchmark::State& state)
{
    bSetUpFill();
    GXSetZMode(true, GX_LEQUAL, true);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
    SmallTriangles(state);
}
BENCHMARK(BM_RasterSmallTriangles)->Unit(benchmark::kMillisecond);

// The same with every row handed to a function that draws nothing: the
// vertices and the triangle set-up alone.
void BM_RasterSmallTriangleSetUp(benchmark::State& state)
{
    bSetUpFill();
    GXSetZMode(true, GX_LEQUAL, true);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP);
    gxSetSpanOverride([](const gxTriangle&, int, int, int) {});
    SmallTriangles(state);
    gxSetSpanOverride(nullptr);
}
BENCHMARK(BM_RasterSmallTriangleSetUp)->Unit(benchmark::kMillisecond);

}   // namespace
