// The span functions: a row of pixels through the pixel pipeline, as many
// pixels at a time as the vector unit holds. Highway compiles this file once
// for each x86-64 vector unit (SSSE3, SSE4, AVX2, AVX-512, and a portable
// fallback) and picks the widest one the processor has when the program runs.
//
// A span goes in batches of one vector. No vector reads or writes beyond the
// span's pixels, as other threads may be drawing the next row: the last,
// partial batch loads and stores under a mask where the vector unit leaves
// the other lanes' memory alone (AVX2 and later), else it works on a copy of
// its pixels.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/Src/graphics/gxSpan.cpp"
#include <hwy/foreach_target.h>   // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <cstring>

#include "Platform/Src/graphics/gxPipeline.h"
#include "Platform/Src/graphics/gxSpanColour-inl.h"
#include "Platform/Src/graphics/gxSpanLanes-inl.h"
#include "Platform/Src/graphics/gxSpanPixel-inl.h"

HWY_BEFORE_NAMESPACE();
namespace gxSimd {
namespace HWY_NAMESPACE {

static_assert(HWY_LANES(int32_t) <= GX_LANES_MAX, "a vector fits a row of the lane table");

constexpr bool kMaskedMemory = HWY_TARGET <= HWY_AVX2;

// The depths along a row, and their fog factors, when they are the same all
// along it (a triangle whose depth does not change across the screen, as
// overlays and screen fades are drawn): worked out once for the row.
struct RowDepth {
    bool constant;
    VU z;
    VD low, high;
    VI fog;
};

// The pixels x.. of a row, n of them (at most one vector), whose colours and
// depths are at `colour` and `depth`; `lanes` holds 0, 1, 2... With `masked`,
// the memory of the lanes from n on is neither read nor written. Returns the
// number written.
template <gxDepthMode kDepth, gxColourMode kColour, bool kBlend>
HWY_INLINE size_t ShadeBatch(const gxPipeline& p, const RowPlanes& row, const RowDepth& rowDepth, gxLaneTable& table,
                             VI lanes, int x, int n, bool masked, uint32_t* colour, uint32_t* depth, bool& flatDone)
{
    const DI di;
    const DU du;
    const DF df;
    MI mask = hn::FirstN(di, size_t(n));
    const auto inSpan = hn::FirstN(du, size_t(n));
    auto load = [&](const uint32_t* at) { return masked ? hn::MaskedLoad(inSpan, du, at) : hn::LoadU(du, at); };
    auto store = [&](VU v, uint32_t* at) {
        if (masked)
            hn::BlendedStore(v, inSpan, du, at);
        else
            hn::StoreU(v, du, at);
    };
    const VI xi = hn::Add(lanes, hn::Set(di, x));

    VU z = rowDepth.z, stored = hn::Zero(du);
    VD zLow = rowDepth.low, zHigh = rowDepth.high;
    if ((kDepth != GX_DEPTH_OFF || p.fog) && !rowDepth.constant)
        z = Depth(p, row.z, row.t->zdx, xi, n > int(hn::Lanes(di)) / 2, zLow, zHigh);
    auto depthWrite = [&] {
        if (p.zWrite)
            store(hn::IfThenElse(hn::RebindMask(du, mask), z, stored), depth);
    };
    if (kDepth != GX_DEPTH_OFF) {
        stored = load(depth);
        mask = hn::And(mask, DepthPass(p, z, stored));
        if (hn::AllFalse(di, mask))
            return 0;
        if (kDepth == GX_DEPTH_EARLY)
            depthWrite();
    }
    if (!p.needColour)
        return 0;

    // The colour: of a single stage in registers, else in the PREV rows of
    // the lane table (a flat one worked out for the row's first pixels).
    const VF fx = hn::Add(hn::ConvertTo(df, xi), hn::Set(df, 0.5f));
    VI r, g, b, a;
    if (kColour == GX_COLOUR_SINGLE) {
        SingleStage(p, row, fx, PixelW(row, fx), mask, r, g, b, a);
    } else {
        if (kColour == GX_COLOUR_STAGES)
            RunStages(p, row, fx, PixelW(row, fx), mask, table);
        else if (!flatDone)
            Colour(p, row, fx, mask, table);
        flatDone = true;
        r = Row(table, GX_SLOT_REG + 0);
        g = Row(table, GX_SLOT_REG + 1);
        b = Row(table, GX_SLOT_REG + 2);
        a = Row(table, GX_SLOT_REG + 3);
    }
    if (p.alphaTest)
        mask = hn::And(mask, AlphaPass(p, a));
    if (kDepth == GX_DEPTH_LATE)
        depthWrite();
    if (!p.writesColour || hn::AllFalse(di, mask))
        return 0;

    if (p.fog)
        Fog(p, rowDepth.constant ? rowDepth.fog : FogFactor(p, zLow, zHigh), r, g, b);
    const VU dst = load(colour);
    if (kBlend)
        Blend(p, dst, r, g, b, a);
    store(hn::IfThenElse(hn::RebindMask(du, mask), Pack(p, dst, r, g, b, a), dst), colour);
    return hn::CountTrue(di, mask);
}

template <gxDepthMode kDepth, gxColourMode kColour, bool kBlend>
HWY_NOINLINE void ShadeSpan(const gxSpanJob& job, int y, int x0, int x1)
{
    const gxPipeline& p = *job.pipeline;
    RowPlanes row;
    MakeRow(*job.triangle, y, row);
    uint32_t* colourRow = p.efbColour + size_t(y) * GX_EFB_WIDTH;
    uint32_t* depthRow = p.efbDepth + size_t(y) * GX_EFB_WIDTH;
    const int lanes = int(hn::Lanes(DI()));
    const VI laneIndex = hn::Iota(DI(), 0);
    RowDepth rowDepth{job.triangle->zdx == 0.0 && (kDepth != GX_DEPTH_OFF || p.fog), hn::Zero(DU()), hn::Zero(DD()),
                      hn::Zero(DD()), hn::Zero(DI())};
    if (rowDepth.constant) {
        rowDepth.z = Depth(p, row.z, job.triangle->zdx, laneIndex, true, rowDepth.low, rowDepth.high);
        if (p.fog)
            rowDepth.fog = FogFactor(p, rowDepth.low, rowDepth.high);
    }
    bool flatDone = false;
    size_t written = 0;
    for (int x = x0; x <= x1; x += lanes) {
        const int n = std::min(lanes, x1 - x + 1);
        if (n == lanes || kMaskedMemory) {
            written += ShadeBatch<kDepth, kColour, kBlend>(p, row, rowDepth, *job.table, laneIndex, x, n, n < lanes,
                                                           colourRow + x, depthRow + x, flatDone);
            continue;
        }
        alignas(64) uint32_t colour[GX_LANES_MAX] = {}, depth[GX_LANES_MAX] = {};
        std::memcpy(colour, colourRow + x, sizeof(uint32_t) * size_t(n));
        std::memcpy(depth, depthRow + x, sizeof(uint32_t) * size_t(n));
        written += ShadeBatch<kDepth, kColour, kBlend>(p, row, rowDepth, *job.table, laneIndex, x, n, false, colour,
                                                       depth, flatDone);
        std::memcpy(colourRow + x, colour, sizeof(uint32_t) * size_t(n));
        std::memcpy(depthRow + x, depth, sizeof(uint32_t) * size_t(n));
    }
    job.counts->tested += uint64_t(x1 - x0 + 1);
    job.counts->byColour[kColour] += uint64_t(x1 - x0 + 1);
    job.counts->written += written;
}

const gxSpanKernels* GetKernels()
{
    static const gxSpanKernels kernels = {
        {
            {{ShadeSpan<GX_DEPTH_OFF, GX_COLOUR_FLAT, false>, ShadeSpan<GX_DEPTH_OFF, GX_COLOUR_FLAT, true>},
             {ShadeSpan<GX_DEPTH_OFF, GX_COLOUR_SINGLE, false>, ShadeSpan<GX_DEPTH_OFF, GX_COLOUR_SINGLE, true>},
             {ShadeSpan<GX_DEPTH_OFF, GX_COLOUR_STAGES, false>, ShadeSpan<GX_DEPTH_OFF, GX_COLOUR_STAGES, true>}},
            {{ShadeSpan<GX_DEPTH_EARLY, GX_COLOUR_FLAT, false>, ShadeSpan<GX_DEPTH_EARLY, GX_COLOUR_FLAT, true>},
             {ShadeSpan<GX_DEPTH_EARLY, GX_COLOUR_SINGLE, false>, ShadeSpan<GX_DEPTH_EARLY, GX_COLOUR_SINGLE, true>},
             {ShadeSpan<GX_DEPTH_EARLY, GX_COLOUR_STAGES, false>, ShadeSpan<GX_DEPTH_EARLY, GX_COLOUR_STAGES, true>}},
            {{ShadeSpan<GX_DEPTH_LATE, GX_COLOUR_FLAT, false>, ShadeSpan<GX_DEPTH_LATE, GX_COLOUR_FLAT, true>},
             {ShadeSpan<GX_DEPTH_LATE, GX_COLOUR_SINGLE, false>, ShadeSpan<GX_DEPTH_LATE, GX_COLOUR_SINGLE, true>},
             {ShadeSpan<GX_DEPTH_LATE, GX_COLOUR_STAGES, false>, ShadeSpan<GX_DEPTH_LATE, GX_COLOUR_STAGES, true>}},
        },
    };
    return &kernels;
}

}   // namespace HWY_NAMESPACE
}   // namespace gxSimd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace gxSimd {
HWY_EXPORT(GetKernels);
const gxSpanKernels& Kernels() { return *HWY_DYNAMIC_DISPATCH(GetKernels)(); }
}   // namespace gxSimd

const gxSpanKernels& gxSpanKernelTable() { return gxSimd::Kernels(); }
#endif
