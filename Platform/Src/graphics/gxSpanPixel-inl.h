// The pixel engine on a vector of pixels: depth, alpha compare, fog,
// blending and the EFB formats' cuts.
#if defined(GX_SPAN_PIXEL_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GX_SPAN_PIXEL_INL_H_
#undef GX_SPAN_PIXEL_INL_H_
#else
#define GX_SPAN_PIXEL_INL_H_
#endif

#include <cmath>

#include "Platform/Src/graphics/gxSpanLanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace gxSimd {
namespace HWY_NAMESPACE {

// The EFB's depths from 24-bit depths: the format's cut.
HWY_INLINE VU CutDepth(const gxPipeline& p, VU z)
{
    const DU du;
    if (p.zLowCopy == 0)
        return hn::And(z, hn::Set(du, p.zKeep));
    return hn::Or(hn::And(z, hn::Set(du, p.zKeep)), hn::And(hn::ShiftRight<16>(z), hn::Set(du, p.zLowCopy)));
}

// The depths of the pixels xi as the EFB holds them; `low` and `high` get
// the depth values (0..1) for fog. Without `upper` (no pixel to draw in the
// upper half of the lanes, as in a short span) only the lower half's are
// worked out, the doubles taking two vectors for all.
HWY_INLINE VU Depth(const gxPipeline& p, double zRow, double zdx, VI xi, bool upper, VD& low, VD& high)
{
    const DD dd;
    const DU du;
    // The planes are finite (a triangle's area is at least 1/256 of a pixel),
    // so is the depth, and a plain minimum and maximum clamp it.
    const VD zero = hn::Zero(dd), one = hn::Set(dd, 1.0);
    auto depth = [&](bool half) {
        return hn::Min(hn::Max(hn::Add(hn::Set(dd, zRow), hn::Mul(hn::Set(dd, zdx), CentresD(xi, half))), zero), one);
    };
    auto scale = [&](VD z) { return hn::Add(hn::Mul(z, hn::Set(dd, 16777215.0)), hn::Set(dd, 0.5)); };
    low = depth(false);
    high = upper ? depth(true) : low;
    return CutDepth(p, hn::BitCast(du, upper ? Truncate(scale(low), scale(high)) : TruncateLower(scale(low))));
}

// A row's depths in fixed point, as the doubles of Depth() give them. The
// 24-bit depth of pixel x is floor(E(x)) with E(x) = (zRow + zdx (x + 1/2))
// 16777215 + 1/2 clamped to 0..16777215; the doubles' rounding moves their
// value from E by far less than `nearStep`, so where E lies farther than that
// from a whole number both give the same depth. A vector of pixels holds
// E(x) of its first pixel in `shift` fraction bits, split into a whole part
// and a remainder, and each lane's remainder grows by its offset: 32-bit
// lanes, twice as many as the doubles take. A vector with a pixel near a
// step is worked out in doubles.
struct FixedDepth {
    bool on;
    int shift;
    double unit;        // 2^shift
    int32_t nearStep;   // in 1/2^shift
    double zRow, zdx;
    VI offsets;         // lane i: zdx 16777215 i in 1/2^shift, rounded
};

constexpr double kDepthScale = 16777215.0;

// Sets up the row's fixed-point depths for pixels up to column x1; off when
// its depth changes too fast along the row for 32-bit lanes to hold it, or
// its values are out of bounds. Powers of two scale by multiplying, which is
// exact for these magnitudes and spares a library call.
HWY_INLINE void MakeFixedDepth(double zRow, double zdx, int x1, FixedDepth& f)
{
    f.on = false;
    const int lanes = int(hn::Lanes(DI()));
    const double slope = std::fabs(zdx) * kDepthScale;   // depth steps a pixel
    const double reach = std::fabs(zRow) * kDepthScale + slope * double(x1 + lanes + 1);
    if (!(reach < 536870912.0))   // 2^29; also false for what is not a number
        return;
    const double spread = slope * lanes + 2;
    int shift = 20;
    while (shift > 8 && spread * double(1 << shift) >= 1073741824.0)
        --shift;
    const double unit = double(1 << shift);
    if (spread * unit >= 1073741824.0)
        return;
    // How far the doubles and the fixed point may each be from E: a few
    // roundings of 2^-53 of the magnitudes involved, and the fixed point's
    // rounding.
    const double error = 8.0 * kDepthScale * ((std::fabs(zRow) + std::fabs(zdx) * (x1 + lanes + 1) + 1) * 0x1p-53);
    const double near = std::ceil(error * unit) + 2;
    if (near >= unit / 4)
        return;
    // Lane i's offset, zdx 16777215 i 2^shift rounded to the nearest (even
    // on a tie), a whole number that the conversion keeps.
    const DD dd;
    const auto offset = [&](size_t first) {
        const VD steps = hn::Mul(hn::Set(dd, zdx * kDepthScale), hn::Iota(dd, double(first)));
        return hn::Round(hn::Mul(steps, hn::Set(dd, unit)));
    };
    f = {true, shift, unit, int32_t(near), zRow, zdx, Truncate(offset(0), offset(hn::Lanes(dd)))};
}

// The EFB's depths of the n pixels from x in fixed point; false when one of
// them lies too near a step for the fixed point to tell.
HWY_INLINE bool FixedDepthAt(const gxPipeline& p, const FixedDepth& f, int x, int n, VU& z)
{
    const DI di;
    const double e = ((f.zRow + f.zdx * (double(x) + 0.5)) * kDepthScale + 0.5) * f.unit;
    const int64_t start = int64_t(std::floor(e));
    const int64_t whole = start >> f.shift;
    const VI remainder = hn::Add(hn::Set(di, int32_t(start - (whole << f.shift))), f.offsets);
    const int32_t fraction = (int32_t(1) << f.shift) - 1;
    const MI near = hn::Lt(hn::And(hn::Add(remainder, hn::Set(di, f.nearStep)), hn::Set(di, fraction)),
                           hn::Set(di, 2 * f.nearStep));
    if (!hn::AllFalse(di, hn::And(near, hn::FirstN(di, size_t(n)))))
        return false;
    const VI depth = hn::Add(hn::Set(di, int32_t(whole)), hn::ShiftRightSame(remainder, f.shift));
    z = CutDepth(p, hn::BitCast(DU(), Clamp(depth, 0, 16777215)));
    return true;
}

template <GXCompare kFunction>
HWY_INLINE MI DepthPass(VU z, VU stored)
{
    return hn::RebindMask(DI(), Compare<kFunction>(DU(), z, stored));
}

// The pixels whose alpha (0..255) passes the alpha compare: within one of its
// two ranges, or within neither when it is inverted.
HWY_INLINE MI AlphaPass(const gxPipeline& p, VI alpha)
{
    const DU du;
    const VU a = hn::BitCast(du, alpha);
    const auto in0 = hn::Not(hn::Lt(hn::Set(du, p.alphaWidth[0]), hn::Sub(a, hn::Set(du, p.alphaLow[0]))));
    const auto in1 = hn::Not(hn::Lt(hn::Set(du, p.alphaWidth[1]), hn::Sub(a, hn::Set(du, p.alphaLow[1]))));
    const MI in = hn::RebindMask(DI(), hn::Or(in0, in1));
    return p.alphaInvert ? hn::Not(in) : in;
}

// Fog factor 0..256 from depth values, times 256 and rounded; 0 where fog
// settings that are not numbers make it none.
HWY_INLINE VD FogScaled(const gxPipeline& p, VD z)
{
    const DD dd;
    VD eye;
    if (p.fogOrtho) {
        eye = hn::Add(hn::Set(dd, p.fogNear), hn::Mul(z, hn::Set(dd, p.fogSpan)));
    } else {
        const VD denominator = hn::Sub(hn::Set(dd, p.fogFar), hn::Mul(z, hn::Set(dd, p.fogSpan)));
        eye = hn::IfThenElse(hn::Gt(denominator, hn::Zero(dd)), hn::Div(hn::Set(dd, p.fogNearFar), denominator),
                             hn::Set(dd, p.fogFar));
    }
    VD f;
    if (p.fogRange != 0.0)
        f = hn::Div(hn::Sub(eye, hn::Set(dd, p.fogStart)), hn::Set(dd, p.fogRange));
    else
        f = hn::IfThenElseZero(hn::Ge(eye, hn::Set(dd, p.fogEnd)), hn::Set(dd, 1.0));
    const VD scaled = hn::Add(hn::Mul(ClampD(f, 0.0, 1.0), hn::Set(dd, 256.0)), hn::Set(dd, 0.5));
    return hn::IfThenElseZero(hn::Not(hn::IsNaN(scaled)), scaled);
}

// The fog factors (0..256) of the depth values.
HWY_INLINE VI FogFactor(const gxPipeline& p, VD zLow, VD zHigh)
{
    return Truncate(FogScaled(p, zLow), FogScaled(p, zHigh));
}

// The fog factor (0..256) of a row's pixels x0..x1 where they all take the
// same; false where they may not. The depths along a row move one way, so
// its two ends bound the others'; with fog settings that are numbers each
// step from depth to factor moves one way too (a perspective fog's where its
// denominator is above 0 at both ends, and so between), as for a triangle of
// one factor (gxFlatFog): equal factors at the ends are every pixel's. The
// ends' factors are worked out as their pixels' own are.
HWY_INLINE bool RowFog(const gxPipeline& p, double zRow, double zdx, int x0, int x1, int& factor)
{
    const DI di;
    const DD dd;
    if (!p.fogNumbers || hn::Lanes(dd) < 2)
        return false;
    VD z, unused;
    Depth(p, zRow, zdx, hn::IfThenElse(hn::FirstN(di, 1), hn::Set(di, x0), hn::Set(di, x1)), false, z, unused);
    if (!p.fogOrtho &&
        !hn::AllTrue(dd, hn::Gt(hn::Sub(hn::Set(dd, p.fogFar), hn::Mul(z, hn::Set(dd, p.fogSpan))), hn::Zero(dd))))
        return false;
    const VI ends = TruncateLower(FogScaled(p, z));
    factor = hn::GetLane(ends);
    return factor == hn::ExtractLane(ends, 1);
}

// The colour fogged by the factors f.
HWY_INLINE void Fog(const gxPipeline& p, VI f, VI& r, VI& g, VI& b)
{
    const DI di;
    const VI keep = hn::Sub(hn::Set(di, 256), f);
    r = hn::ShiftRight<8>(hn::Add(hn::Mul(r, keep), hn::Mul(hn::Set(di, p.fogColour[0]), f)));
    g = hn::ShiftRight<8>(hn::Add(hn::Mul(g, keep), hn::Mul(hn::Set(di, p.fogColour[1]), f)));
    b = hn::ShiftRight<8>(hn::Add(hn::Mul(b, keep), hn::Mul(hn::Set(di, p.fogColour[2]), f)));
}

// The weight of a blend factor for one channel; `other` is the other side's
// colour in that channel.
HWY_INLINE VI Factor(GXBlendFactor f, VI other, VI srcAlpha, VI dstAlpha)
{
    const DI di;
    const VI full = hn::Set(di, 255);
    switch (f) {
    case GX_BL_ZERO: return hn::Zero(di);
    case GX_BL_ONE: return full;
    case GX_BL_SRCCLR: return other;
    case GX_BL_INVSRCCLR: return hn::Sub(full, other);
    case GX_BL_SRCALPHA: return srcAlpha;
    case GX_BL_INVSRCALPHA: return hn::Sub(full, srcAlpha);
    case GX_BL_DSTALPHA: return dstAlpha;
    default: return hn::Sub(full, dstAlpha);
    }
}

HWY_INLINE VI BlendChannel(const gxPipeline& p, VI src, VI dst, VI srcAlpha, VI dstAlpha)
{
    const DI di;
    switch (p.blendMode) {
    case GX_BM_BLEND: {
        VI sf = Factor(p.blendSource, dst, srcAlpha, dstAlpha);
        VI df = Factor(p.blendDestination, src, srcAlpha, dstAlpha);
        sf = hn::Add(sf, hn::ShiftRight<7>(sf));
        df = hn::Add(df, hn::ShiftRight<7>(df));
        return hn::Min(hn::Set(di, 255), hn::ShiftRight<8>(hn::Add(hn::Mul(src, sf), hn::Mul(dst, df))));
    }
    case GX_BM_SUBTRACT: return hn::Max(hn::Zero(di), hn::Sub(dst, src));
    default: {
        const VI byte = hn::Set(di, 255);
        switch (p.logicOp & 15) {
        case 0: return hn::Zero(di);
        case 1: return hn::And(src, dst);
        case 2: return hn::And(hn::AndNot(dst, src), byte);
        case 3: return src;
        case 4: return hn::And(hn::AndNot(src, dst), byte);
        case 5: return dst;
        case 6: return hn::Xor(src, dst);
        case 7: return hn::Or(src, dst);
        case 8: return hn::AndNot(hn::Or(src, dst), byte);
        case 9: return hn::AndNot(hn::Xor(src, dst), byte);
        case 10: return hn::AndNot(dst, byte);
        case 11: return hn::And(hn::Or(src, hn::Not(dst)), byte);
        case 12: return hn::AndNot(src, byte);
        case 13: return hn::And(hn::Or(hn::Not(src), dst), byte);
        case 14: return hn::AndNot(hn::And(src, dst), byte);
        default: return byte;
        }
    }
    }
}

// Blends the source colour with the EFB's colours: by the blend mode and
// factors, or by the equation the layer spans know it as (kForm), whose
// weights are worked out once for the four channels, with the same sums.
template <gxLayerBlend kForm>
HWY_INLINE void Blend(const gxPipeline& p, VU dst, VI& r, VI& g, VI& b, VI& a)
{
    const DI di;
    const DU du;
    const VU byte = hn::Set(du, 255u);
    const VI dr = hn::BitCast(di, hn::ShiftRight<24>(dst));
    const VI dg = hn::BitCast(di, hn::And(hn::ShiftRight<16>(dst), byte));
    const VI db = hn::BitCast(di, hn::And(hn::ShiftRight<8>(dst), byte));
    const VI da = p.dstAlpha ? hn::BitCast(di, hn::And(dst, byte)) : hn::Set(di, 255);
    const VI sa = a;
    if constexpr (kForm == GX_LAYER_KEEP) {
        // Over or added with a source alpha of 0: the destination weighed by
        // 256 / 256, the source by 0.
        r = dr;
        g = dg;
        b = db;
        a = da;
    } else if constexpr (kForm == GX_LAYER_ANY) {
        r = BlendChannel(p, r, dr, sa, da);
        g = BlendChannel(p, g, dg, sa, da);
        b = BlendChannel(p, b, db, sa, da);
        a = BlendChannel(p, a, da, sa, da);
    } else {
        const VI full = hn::Set(di, 255);
        const VI sf = hn::Add(sa, hn::ShiftRight<7>(sa));
        // Over: the destination weighed by 255 - alpha; added: by 255, that
        // is 256 once the factor is widened, which adds it whole.
        const VI inverse = hn::Sub(full, sa);
        const VI df = hn::Add(inverse, hn::ShiftRight<7>(inverse));
        const auto channel = [&](VI src, VI d) {
            if constexpr (kForm == GX_LAYER_OVER)
                return hn::Min(full, hn::ShiftRight<8>(hn::Add(hn::Mul(src, sf), hn::Mul(d, df))));
            else
                return hn::Min(full, hn::Add(d, hn::ShiftRight<8>(hn::Mul(src, sf))));
        };
        r = channel(r, dr);
        g = channel(g, dg);
        b = channel(b, db);
        a = channel(a, da);
    }
}

// A packed colour cut to the EFB's format, merged into `dst` under the write
// mask; the parts of the cut a format leaves out are skipped.
HWY_INLINE VU Cut(const gxPipeline& p, VU dst, VU c)
{
    const DU du;
    VU cut = hn::And(c, hn::Set(du, p.keep));
    if (p.low5 != 0)
        cut = hn::Or(cut, hn::And(hn::ShiftRight<5>(c), hn::Set(du, p.low5)));
    if (p.low6 != 0)
        cut = hn::Or(cut, hn::And(hn::ShiftRight<6>(c), hn::Set(du, p.low6)));
    if (p.set != 0)
        cut = hn::Or(cut, hn::Set(du, p.set));
    if (p.writeMask == ~0u)
        return cut;
    const VU mask = hn::Set(du, p.writeMask);
    return hn::Or(hn::AndNot(mask, dst), hn::And(cut, mask));
}

// Channels 0..255 packed as the EFB holds them.
HWY_INLINE VU Combine(VI r, VI g, VI b, VI a)
{
    const DU du;
    return hn::Or(hn::Or(hn::ShiftLeft<24>(hn::BitCast(du, r)), hn::ShiftLeft<16>(hn::BitCast(du, g))),
                  hn::Or(hn::ShiftLeft<8>(hn::BitCast(du, b)), hn::BitCast(du, a)));
}

// The colour packed and cut to the EFB's format, merged into `dst` under
// the write mask.
HWY_INLINE VU Pack(const gxPipeline& p, VU dst, VI r, VI g, VI b, VI a) { return Cut(p, dst, Combine(r, g, b, a)); }

// A layer's colour over or added to the EFB's (GX_LAYER_OVER, GX_LAYER_ADD),
// packed, not yet cut: Blend's sums, two channels at a time in the 16-bit
// halves of each lane, red with blue and green with alpha. Each sum fits a
// half: over, the two weights add up to 256, so a channel's sum is at most
// 255 x 256; added, it is the destination's channel plus at most 255.
template <gxLayerBlend kForm>
HWY_INLINE VU BlendLayer(const gxPipeline& p, VU dst, VI r, VI g, VI b, VI a)
{
#if HWY_TARGET == HWY_SCALAR
    Blend<kForm>(p, dst, r, g, b, a);
    return Combine(r, g, b, a);
#else
    const DU du;
    const hn::Repartition<uint16_t, DU> dw;
    using VW = hn::Vec<decltype(dw)>;
    const VU pairs = hn::Set(du, 0x00FF00FFu);
    const VU dRB = hn::And(hn::ShiftRight<8>(dst), pairs);
    const VU dGA = p.dstAlpha ? hn::And(dst, pairs) : hn::Or(hn::And(dst, hn::Set(du, 0x00FF0000u)), hn::Set(du, 255u));
    const auto pair = [&](VI high, VI low) {
        return hn::BitCast(dw, hn::Or(hn::ShiftLeft<16>(hn::BitCast(du, high)), hn::BitCast(du, low)));
    };
    // A weight in both halves.
    const auto both = [&](VU w) { return hn::BitCast(dw, hn::Or(hn::ShiftLeft<16>(w), w)); };
    const VU sa = hn::BitCast(du, a);
    const VW sf = both(hn::Add(sa, hn::ShiftRight<7>(sa)));
    const auto channels = [&](VW src, VU d) {
        if constexpr (kForm == GX_LAYER_OVER) {
            const VU inverse = hn::Sub(hn::Set(du, 255u), sa);
            const VW df = both(hn::Add(inverse, hn::ShiftRight<7>(inverse)));
            return hn::ShiftRight<8>(hn::Add(hn::Mul(src, sf), hn::Mul(hn::BitCast(dw, d), df)));
        } else {
            return hn::Min(hn::Add(hn::BitCast(dw, d), hn::ShiftRight<8>(hn::Mul(src, sf))), hn::Set(dw, 255));
        }
    };
    const VU rb = hn::BitCast(du, channels(pair(r, b), dRB)), ga = hn::BitCast(du, channels(pair(g, a), dGA));
    return hn::Or(hn::ShiftLeft<8>(rb), ga);
#endif
}

}   // namespace HWY_NAMESPACE
}   // namespace gxSimd
HWY_AFTER_NAMESPACE();

#endif
