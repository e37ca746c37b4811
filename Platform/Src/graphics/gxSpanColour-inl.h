// The colour of a vector of pixels: the triangle's planes at the pixel
// centres, perspective-corrected raster colours, and the colour-combining
// stages over the lane table.
#if defined(GX_SPAN_COLOUR_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GX_SPAN_COLOUR_INL_H_
#undef GX_SPAN_COLOUR_INL_H_
#else
#define GX_SPAN_COLOUR_INL_H_
#endif

#include "Platform/Src/graphics/gxSpanLanes-inl.h"
#include "Platform/Src/graphics/gxSpanTexture-inl.h"

HWY_BEFORE_NAMESPACE();
namespace gxSimd {
namespace HWY_NAMESPACE {

// A triangle's planes along one row: their values at x = 0 of the row's
// centre line, 1/w there, w when it is the same everywhere, and the depth.
struct RowPlanes {
    const gxTriangle* t;
    float base[GX_RASTER_ATTRS];
    float wBase, affineW;
    double z;
};

inline void MakeRow(const gxTriangle& t, int y, RowPlanes& row)
{
    const double cy = y + 0.5;
    row.t = &t;
    for (int k = 0; k < t.count; ++k)
        row.base[k] = t.c[k] + t.dy[k] * float(cy);
    row.wBase = t.wc + t.wdy * float(cy);
    row.affineW = t.wc != 0.0f ? 1.0f / t.wc : 0.0f;
    row.z = t.zc + t.zdy * cy;
}

// Plane k (an attribute divided by w) at the pixel centres fx.
HWY_INLINE VF Attribute(const RowPlanes& row, int k, VF fx)
{
    const DF df;
    return hn::Add(hn::Set(df, row.base[k]), hn::Mul(hn::Set(df, row.t->dx[k]), fx));
}

// w at the pixel centres: 1 / (1/w), or 0 where 1/w is 0.
HWY_INLINE VF PixelW(const RowPlanes& row, VF fx)
{
    const DF df;
    if (!row.t->perspective)
        return hn::Set(df, row.affineW);
    const VF invW = hn::Add(hn::Set(df, row.wBase), hn::Mul(hn::Set(df, row.t->wdx), fx));
    return hn::IfThenElseZero(hn::Not(hn::Eq(invW, hn::Zero(df))), hn::Div(hn::Set(df, 1.0f), invW));
}

// Component k of the raster colour of a channel in use; without the clamp
// where the triangle's colours need none (`inRange`, a layer's
// gxTriangle::rasterInRange).
HWY_INLINE VI RasterComponent(const RowPlanes& row, int channel, int k, VF fx, VF w, bool inRange = false)
{
    const int plane = channel * 4 + k;   // the colour planes come first, in order
    const VF v = hn::Add(hn::Mul(Attribute(row, plane, fx), w), hn::Set(DF(), 0.5f));
    return inRange ? TruncateInRange(v) : ToByte(v);
}

// The raster colour of a channel in use into its rows.
HWY_INLINE void RasterColour(const RowPlanes& row, int channel, VF fx, VF w, gxLaneTable& table)
{
    for (int k = 0; k < 4; ++k)
        SetRow(table, GX_SLOT_RAS + channel * 4 + k, RasterComponent(row, channel, k, fx, w));
}

// The texels stage st reads at the pixels.
HWY_INLINE void StageTexel(const gxPipeline& p, int st, const RowPlanes& row, VF fx, VF w, MI mask, Texel& texel)
{
    const gxStageSampler& sampler = p.stages[st].sampler;
    const VF s = hn::Mul(Attribute(row, sampler.plane, fx), w);
    const VF t = hn::Mul(Attribute(row, sampler.plane + 1, fx), w);
    SampleTexel(sampler, *row.t, s, t, w, mask, texel);
}

HWY_INLINE VI Operand(const gxLaneTable& table, const gxOperand& o, int k, bool clamp)
{
    const VI v = Row(table, o.slot + k * o.step);
    return clamp && o.clamp ? Clamp(v, 0, 255) : v;
}

// Component k of one stage's colour or alpha arithmetic.
HWY_INLINE VI StageMath(const gxLaneTable& table, const gxStageMath& m, int k)
{
    const DI di;
    const VI d = Operand(table, m.in[3], k, false);
    // Rows other than the registers' hold 0..255, within every clamp's range.
    if (m.pass)
        return m.in[3].clamp ? Clamp(d, m.low, m.high) : d;
    if (m.compare != GX_COMPARE_NONE) {
        const bool red = m.compare == GX_COMPARE_RED_GT || m.compare == GX_COMPARE_RED_EQ;
        const int at = red ? 0 : k;
        const VI a = Operand(table, m.in[0], at, true), b = Operand(table, m.in[1], at, true);
        const MI taken = m.compare == GX_COMPARE_RED_GT || m.compare == GX_COMPARE_GT ? hn::Gt(a, b) : hn::Eq(a, b);
        return Clamp(hn::Add(d, hn::IfThenElseZero(taken, Operand(table, m.in[2], k, true))), m.low, m.high);
    }
    VI v = d;
    if (m.lerp) {
        VI c = Operand(table, m.in[2], k, true);
        c = hn::Add(c, hn::ShiftRight<7>(c));
        // a * (256 - c) + b * c, leaving out the products of a zero input.
        VI sum = hn::Zero(di);
        if (m.in[0].slot != GX_SLOT_ZERO)
            sum = hn::Mul(Operand(table, m.in[0], k, true), hn::Sub(hn::Set(di, 256), c));
        if (m.in[1].slot != GX_SLOT_ZERO)
            sum = hn::Add(sum, hn::Mul(Operand(table, m.in[1], k, true), c));
        const VI lerp = hn::ShiftRight<8>(sum);
        v = m.subtract ? hn::Sub(d, lerp) : hn::Add(d, lerp);
    }
    // Steps that would add or shift by nothing are left out.
    if (m.bias != 0)
        v = hn::Add(v, hn::Set(di, m.bias));
    if (m.scaleShift != 0)
        v = hn::ShiftLeftSame(v, m.scaleShift);
    if (m.divideShift != 0)
        v = hn::ShiftRightSame(v, m.divideShift);
    return Clamp(v, m.low, m.high);
}

// Runs the stages; their result is left in the PREV rows. `mask` holds the
// pixels still being drawn. In line: a call would have the span's vectors
// saved and restored around it for every batch of pixels.
HWY_INLINE void RunStages(const gxPipeline& p, const RowPlanes& row, VF fx, VF w, MI mask, gxLaneTable& table)
{
    const DI di;
    for (uint32_t read = p.registersRead; read != 0; read &= read - 1) {
        const int r = __builtin_ctz(read);
        SetRow(table, GX_SLOT_REG + r, hn::Set(di, p.registers[r >> 2][r & 3]));
    }
    for (int channel = 0; channel < 2; ++channel)
        if (p.channelUsed[channel])
            RasterColour(row, channel, fx, w, table);
    for (int st = 0; st < p.stageCount; ++st) {
        const gxPipeStage& ps = p.stages[st];
        if (ps.sampler.map) {
            Texel texel;
            StageTexel(p, st, row, fx, w, mask, texel);
            for (int k = 0; k < 4; ++k)
                SetRow(table, GX_SLOT_TEX + k, texel.c[k]);
        }
        const VI r = StageMath(table, ps.colour, 0), g = StageMath(table, ps.colour, 1);
        const VI b = StageMath(table, ps.colour, 2), a = StageMath(table, ps.alpha, 0);
        SetRow(table, GX_SLOT_REG + 4 * ps.colour.out + 0, r);
        SetRow(table, GX_SLOT_REG + 4 * ps.colour.out + 1, g);
        SetRow(table, GX_SLOT_REG + 4 * ps.colour.out + 2, b);
        SetRow(table, GX_SLOT_REG + 4 * ps.alpha.out + 3, a);
    }
    for (uint32_t unclamped = p.prevUnclamped; unclamped != 0; unclamped &= unclamped - 1) {
        const int k = __builtin_ctz(unclamped);
        SetRow(table, GX_SLOT_REG + k, Clamp(Row(table, GX_SLOT_REG + k), 0, 255));
    }
}

// One term of a single stage (gxSingleStage) from a component of the
// raster colour and of the texel. Each form is within 0..255 before it is
// scaled, so only a scale up needs the clamp.
HWY_INLINE VI SingleTerm(const gxSingleMath& m, VI ras, VI tex)
{
    VI v = m.term == GX_TERM_RASTER ? ras : tex;
    if (m.term == GX_TERM_TEXEL_BY_RASTER)
        v = hn::ShiftRight<8>(hn::Mul(tex, hn::Add(ras, hn::ShiftRight<7>(ras))));
    if (m.scaleShift != 0)
        v = hn::Min(hn::ShiftLeftSame(v, m.scaleShift), hn::Set(DI(), 255));
    if (m.divideShift != 0)
        v = hn::ShiftRightSame(v, m.divideShift);
    return v;
}

// The texels of a single stage's texture at the pixels (out of line: most
// single stages read none).
inline HWY_NOINLINE void SingleTexel(const gxPipeline& p, const RowPlanes& row, VF fx, VF w, MI mask, Texel& texel)
{
    StageTexel(p, 0, row, fx, w, mask, texel);
}

// A single stage's colour from the texel at the pixels (`inRange`: see
// RasterComponent).
HWY_INLINE void SingleTerms(const gxSingleStage& one, const RowPlanes& row, VF fx, VF w, const Texel& texel,
                            bool inRange, VI& r, VI& g, VI& b, VI& a)
{
    const VI zero = hn::Zero(DI());
    auto ras = [&](int k) { return one.raster ? RasterComponent(row, one.channel, k, fx, w, inRange) : zero; };
    r = SingleTerm(one.colour, ras(0), texel.c[0]);
    g = SingleTerm(one.colour, ras(1), texel.c[1]);
    b = SingleTerm(one.colour, ras(2), texel.c[2]);
    a = SingleTerm(one.alpha, ras(3), texel.c[3]);
}

// The colour of a single stage at the pixels. `mask` holds the pixels still
// being drawn; `inRange`: see RasterComponent.
HWY_INLINE void SingleStage(const gxPipeline& p, const RowPlanes& row, VF fx, VF w, MI mask, bool inRange, VI& r, VI& g,
                            VI& b, VI& a)
{
    const gxSingleStage& one = p.single;
    if (!one.texel) {
        const VI zero = hn::Zero(DI());
        auto ras = [&](int k) { return one.raster ? RasterComponent(row, one.channel, k, fx, w, inRange) : zero; };
        r = SingleTerm(one.colour, ras(0), zero);
        g = SingleTerm(one.colour, ras(1), zero);
        b = SingleTerm(one.colour, ras(2), zero);
        a = SingleTerm(one.alpha, ras(3), zero);
        return;
    }
    Texel texel;
    SingleTexel(p, row, fx, w, mask, texel);
    SingleTerms(one, row, fx, w, texel, inRange, r, g, b, a);
}

// The texels of a layer's stage at the pixels in `mask`; false, with none
// filtered, where they all read texels of an alpha below the triangle's
// alphaSeen (gxPipeline::layerClear), so that the stage's alpha is 0 at each
// of them. In line: the layer spans do little else.
HWY_INLINE bool LayerTexel(const gxPipeline& p, const RowPlanes& row, VF fx, VF w, MI mask, Texel& texel)
{
    const gxStageSampler& sampler = p.stages[0].sampler;
    const gxTexMap& map = *sampler.map;
    const VF s = hn::Mul(Attribute(row, sampler.plane, fx), w);
    const VF t = hn::Mul(Attribute(row, sampler.plane + 1, fx), w);
    const Levels zero = LevelZero(map);
    Footprint f;
    LevelFootprint(map, zero, map.object.magFilter != GX_NEAR, s, t, f, row.t->coordsInRange);
    Texel4 c;
    FootprintFetch(map, zero, f, c);
    if (FootprintClear(c, mask, row.t->alphaSeen))
        return false;
    FootprintFilter(f, c, texel);
    return true;
}

// The colour of a layer's single stage at the pixels; false, with the colour
// not worked out, where its alpha is 0 at every pixel in `mask`.
HWY_INLINE bool LayerStage(const gxPipeline& p, const RowPlanes& row, VF fx, VF w, MI mask, VI& r, VI& g, VI& b,
                           VI& a)
{
    if (row.t->alphaSeen == 0) {
        SingleStage(p, row, fx, w, mask, row.t->rasterInRange, r, g, b, a);
        return true;
    }
    Texel texel;
    if (!LayerTexel(p, row, fx, w, mask, texel))
        return false;
    SingleTerms(p.single, row, fx, w, texel, row.t->rasterInRange, r, g, b, a);
    return true;
}

// The colour of the pixels into the PREV rows.
HWY_INLINE void Colour(const gxPipeline& p, const RowPlanes& row, VF fx, MI mask, gxLaneTable& table)
{
    const VF w = PixelW(row, fx);
    if (!p.single.active) {
        RunStages(p, row, fx, w, mask, table);
        return;
    }
    VI r, g, b, a;
    SingleStage(p, row, fx, w, mask, false, r, g, b, a);
    SetRow(table, GX_SLOT_REG + 0, r);
    SetRow(table, GX_SLOT_REG + 1, g);
    SetRow(table, GX_SLOT_REG + 2, b);
    SetRow(table, GX_SLOT_REG + 3, a);
}

}   // namespace HWY_NAMESPACE
}   // namespace gxSimd
HWY_AFTER_NAMESPACE();

#endif
