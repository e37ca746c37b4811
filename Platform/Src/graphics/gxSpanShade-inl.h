// The span functions' body (gxSpan.cpp): a row of pixels through the pixel
// pipeline in batches of one vector, and the functions that fill the table
// of span functions. Each span function's kind is made by templates here;
// the files gxSpan*.cpp each make a share of the kinds, for every vector
// unit, so that no one file holds them all.
#if defined(GX_SPAN_SHADE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GX_SPAN_SHADE_INL_H_
#undef GX_SPAN_SHADE_INL_H_
#else
#define GX_SPAN_SHADE_INL_H_
#endif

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

// The depths along a row when they are the same all along it (a triangle
// whose depth does not change across the screen, as overlays and screen
// fades are drawn), worked out once for the row; the fog factors when they
// are (such a row's, or a triangle's of one factor).
struct RowDepth {
    bool constant;
    VU z;
    VD low, high;
    bool fogKnown;
    VI fog;
    FixedDepth fixed;   // the depths in fixed point, when they need no doubles for fog
};

// The pixels x.. of a row, n of them (at most one vector), whose colours and
// depths are at `colour` and `depth`; `lanes` holds 0, 1, 2... With `masked`,
// the memory of the lanes from n on is neither read nor written. Returns the
// number written.
template <bool kDepth, GXCompare kZ, gxColourMode kColour, bool kBlend, gxLayerBlend kForm>
HWY_INLINE size_t ShadeBatch(const gxPipeline& p, const RowPlanes& row, const RowDepth& rowDepth, gxLaneTable& table,
                             VI lanes, int x, int n, bool masked, uint32_t* colour, uint32_t* depth, bool& flatDone)
{
    const gxTriangle& t = *row.t;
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
    if ((kDepth || (p.fog && !rowDepth.fogKnown)) && !rowDepth.constant &&
        !(rowDepth.fixed.on && FixedDepthAt(p, rowDepth.fixed, x, n, z)))
        z = Depth(p, row.z, row.t->zdx, xi, n > int(hn::Lanes(di)) / 2, zLow, zHigh);
    auto depthWrite = [&] {
        if (p.zWrite)
            store(hn::IfThenElse(hn::RebindMask(du, mask), z, stored), depth);
    };
    if (kDepth) {
        stored = load(depth);
        mask = hn::And(mask, DepthPass<kZ>(z, stored));
        if (hn::AllFalse(di, mask))
            return 0;
        if (!t.depthLate)
            depthWrite();
    }
    if (!t.needColour)
        return 0;

    // The colour: of a single stage in registers, else in the PREV rows of
    // the lane table (a flat one worked out for the row's first pixels).
    const VF fx = hn::Add(hn::ConvertTo(df, xi), hn::Set(df, 0.5f));
    VI r, g, b, a;
    // Over or added with an alpha of 0 at every pixel, the batch keeps the
    // EFB's colours as a GX_LAYER_KEEP span does.
    bool keep = kForm == GX_LAYER_KEEP;
    if constexpr (kForm == GX_LAYER_OVER || kForm == GX_LAYER_ADD) {
        keep = !LayerStage(p, row, fx, PixelW(row, fx), mask, r, g, b, a);
    } else if constexpr (kForm != GX_LAYER_KEEP) {
        if (kColour == GX_COLOUR_SINGLE) {
            SingleStage(p, row, fx, PixelW(row, fx), mask, false, r, g, b, a);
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
    }
    if (keep)
        r = g = b = a = hn::Zero(di);   // the colour is the EFB's (Blend)
    if (t.alphaTest)
        mask = hn::And(mask, AlphaPass(p, a));
    if (kDepth && t.depthLate)
        depthWrite();
    if (!p.writesColour || hn::AllFalse(di, mask))
        return 0;

    if (p.fog)
        Fog(p, rowDepth.fogKnown ? rowDepth.fog : FogFactor(p, zLow, zHigh), r, g, b);
    const VU dst = load(colour);
    VU packed;
    if (kBlend && keep) {
        Blend<GX_LAYER_KEEP>(p, dst, r, g, b, a);
        packed = Pack(p, dst, r, g, b, a);
    } else if constexpr (kForm == GX_LAYER_OVER || kForm == GX_LAYER_ADD) {
        packed = Cut(p, dst, BlendLayer<kForm>(p, dst, r, g, b, a));
    } else {
        if (kBlend)
            Blend<kForm>(p, dst, r, g, b, a);
        packed = Pack(p, dst, r, g, b, a);
    }
    store(hn::IfThenElse(hn::RebindMask(du, mask), packed, dst), colour);
    return hn::CountTrue(di, mask);
}

template <bool kDepth, GXCompare kZ, gxColourMode kColour, bool kBlend, gxLayerBlend kForm>
HWY_NOINLINE void ShadeSpan(const gxSpanJob& job, int y, int x0, int x1)
{
    const gxPipeline& p = *job.pipeline;
    RowPlanes row;
    MakeRow(*job.triangle, y, row);
    uint32_t* colourRow = p.efbColour + size_t(y) * GX_EFB_WIDTH;
    uint32_t* depthRow = p.efbDepth + size_t(y) * GX_EFB_WIDTH;
    const int lanes = int(hn::Lanes(DI()));
    const VI laneIndex = hn::Iota(DI(), 0);
    const bool fogFlat = p.fog && job.triangle->fogFlat;
    RowDepth rowDepth{job.triangle->zdx == 0.0 && (kDepth || p.fog),
                      hn::Zero(DU()),
                      hn::Zero(DD()),
                      hn::Zero(DD()),
                      fogFlat,
                      hn::Set(DI(), job.triangle->fogFactor),
                      {}};
    // A row of more than one vector whose pixels all take one fog factor
    // gets it once, and its depths in fixed point.
    int rowFog;
    if (p.fog && !fogFlat && !rowDepth.constant && x1 - x0 >= lanes &&
        RowFog(p, row.z, job.triangle->zdx, x0, x1, rowFog)) {
        rowDepth.fogKnown = true;
        rowDepth.fog = hn::Set(DI(), rowFog);
    }
    if (kDepth && (!p.fog || rowDepth.fogKnown) && !rowDepth.constant)
        MakeFixedDepth(row.z, job.triangle->zdx, x1, rowDepth.fixed);
    if (rowDepth.constant) {
        rowDepth.z = Depth(p, row.z, job.triangle->zdx, laneIndex, true, rowDepth.low, rowDepth.high);
        if (p.fog && !fogFlat)
            rowDepth.fog = FogFactor(p, rowDepth.low, rowDepth.high);
        rowDepth.fogKnown = true;
    }
    bool flatDone = false;
    size_t written = 0;
    for (int x = x0; x <= x1; x += lanes) {
        const int n = std::min(lanes, x1 - x + 1);
        if (n == lanes || kMaskedMemory) {
            written += ShadeBatch<kDepth, kZ, kColour, kBlend, kForm>(p, row, rowDepth, *job.table, laneIndex, x, n,
                                                                      n < lanes, colourRow + x, depthRow + x, flatDone);
            continue;
        }
        alignas(64) uint32_t colour[GX_LANES_MAX] = {}, depth[GX_LANES_MAX] = {};
        std::memcpy(colour, colourRow + x, sizeof(uint32_t) * size_t(n));
        std::memcpy(depth, depthRow + x, sizeof(uint32_t) * size_t(n));
        written += ShadeBatch<kDepth, kZ, kColour, kBlend, kForm>(p, row, rowDepth, *job.table, laneIndex, x, n, false,
                                                                  colour, depth, flatDone);
        std::memcpy(colourRow + x, colour, sizeof(uint32_t) * size_t(n));
        std::memcpy(depthRow + x, depth, sizeof(uint32_t) * size_t(n));
    }
    job.counts->tested += uint64_t(x1 - x0 + 1);
    job.counts->byColour[kColour] += uint64_t(x1 - x0 + 1);
    job.counts->written += written;
}

// The span functions of one depth compare (or none), for each colour kind
// and blending.
template <bool kDepth, GXCompare kZ>
void FillKernels(gxSpanFunction (&span)[GX_COLOUR_MODES][2])
{
    span[GX_COLOUR_FLAT][0] = ShadeSpan<kDepth, kZ, GX_COLOUR_FLAT, false, GX_LAYER_ANY>;
    span[GX_COLOUR_FLAT][1] = ShadeSpan<kDepth, kZ, GX_COLOUR_FLAT, true, GX_LAYER_ANY>;
    span[GX_COLOUR_SINGLE][0] = ShadeSpan<kDepth, kZ, GX_COLOUR_SINGLE, false, GX_LAYER_ANY>;
    span[GX_COLOUR_SINGLE][1] = ShadeSpan<kDepth, kZ, GX_COLOUR_SINGLE, true, GX_LAYER_ANY>;
    span[GX_COLOUR_STAGES][0] = ShadeSpan<kDepth, kZ, GX_COLOUR_STAGES, false, GX_LAYER_ANY>;
    span[GX_COLOUR_STAGES][1] = ShadeSpan<kDepth, kZ, GX_COLOUR_STAGES, true, GX_LAYER_ANY>;
}

// The layer spans of one depth compare (or none).
template <bool kDepth, GXCompare kZ>
void FillLayerKernels(gxSpanFunction (&layer)[GX_LAYER_BLENDS])
{
    layer[GX_LAYER_OVER] = ShadeSpan<kDepth, kZ, GX_COLOUR_SINGLE, true, GX_LAYER_OVER>;
    layer[GX_LAYER_ADD] = ShadeSpan<kDepth, kZ, GX_COLOUR_SINGLE, true, GX_LAYER_ADD>;
    layer[GX_LAYER_ANY] = ShadeSpan<kDepth, kZ, GX_COLOUR_SINGLE, true, GX_LAYER_ANY>;
    layer[GX_LAYER_KEEP] = ShadeSpan<kDepth, kZ, GX_COLOUR_SINGLE, true, GX_LAYER_KEEP>;
}

// The span functions that test the depth with the compare.
template <GXCompare kZ>
void FillCompareKernels(gxSpanKernels& k)
{
    FillKernels<true, kZ>(k.span[1][kZ]);
    FillLayerKernels<true, kZ>(k.layer[kZ]);
}

// The shares of the span functions' kinds, by depth compare, each made in a
// file of its own.
void FillNeverAndLessKernels(gxSpanKernels& k);       // gxSpanLess.cpp
void FillEqualAndLequalKernels(gxSpanKernels& k);     // gxSpanEqual.cpp
void FillGreaterAndNequalKernels(gxSpanKernels& k);   // gxSpanGreater.cpp
void FillGequalAndAlwaysKernels(gxSpanKernels& k);    // gxSpanAlways.cpp

}   // namespace HWY_NAMESPACE
}   // namespace gxSimd
HWY_AFTER_NAMESPACE();

#endif
