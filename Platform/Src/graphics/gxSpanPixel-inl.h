// The pixel engine on a vector of pixels: depth, alpha compare, fog,
// blending and the EFB formats' cuts.
#if defined(GX_SPAN_PIXEL_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GX_SPAN_PIXEL_INL_H_
#undef GX_SPAN_PIXEL_INL_H_
#else
#define GX_SPAN_PIXEL_INL_H_
#endif

#include "Platform/Src/graphics/gxSpanLanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace gxSimd {
namespace HWY_NAMESPACE {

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
    const VU z = hn::BitCast(du, upper ? Truncate(scale(low), scale(high)) : TruncateLower(scale(low)));
    if (p.zLowCopy == 0)
        return hn::And(z, hn::Set(du, p.zKeep));
    return hn::Or(hn::And(z, hn::Set(du, p.zKeep)), hn::And(hn::ShiftRight<16>(z), hn::Set(du, p.zLowCopy)));
}

HWY_INLINE MI DepthPass(const gxPipeline& p, VU z, VU stored)
{
    return hn::RebindMask(DI(), Compare(DU(), p.zFunction, z, stored));
}

HWY_INLINE MI AlphaPass(const gxPipeline& p, VI alpha)
{
    const DI di;
    const MI a0 = Compare(di, p.alphaComp[0], alpha, hn::Set(di, p.alphaRef[0]));
    const MI a1 = Compare(di, p.alphaComp[1], alpha, hn::Set(di, p.alphaRef[1]));
    switch (p.alphaOp) {
    case GX_AOP_AND: return hn::And(a0, a1);
    case GX_AOP_OR: return hn::Or(a0, a1);
    case GX_AOP_XOR: return hn::Xor(a0, a1);
    default: return hn::Not(hn::Xor(a0, a1));
    }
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

// Blends the source colour with the EFB's colours.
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
    r = BlendChannel(p, r, dr, sa, da);
    g = BlendChannel(p, g, dg, sa, da);
    b = BlendChannel(p, b, db, sa, da);
    a = BlendChannel(p, a, da, sa, da);
}

// The colour packed and cut to the EFB's format, merged into `dst` under
// the write mask; the parts of the cut a format leaves out are skipped.
HWY_INLINE VU Pack(const gxPipeline& p, VU dst, VI r, VI g, VI b, VI a)
{
    const DU du;
    const VU c = hn::Or(hn::Or(hn::ShiftLeft<24>(hn::BitCast(du, r)), hn::ShiftLeft<16>(hn::BitCast(du, g))),
                        hn::Or(hn::ShiftLeft<8>(hn::BitCast(du, b)), hn::BitCast(du, a)));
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

}   // namespace HWY_NAMESPACE
}   // namespace gxSimd
HWY_AFTER_NAMESPACE();

#endif
