// The texture sampler on a vector of pixels: level 0 of a map, nearest or
// bilinear, with wrap, clamp or mirror addressing, the texels gathered. Maps
// whose level of detail matters are sampled a pixel at a time by the
// sampler of gxTextureSample.cpp.
#if defined(GX_SPAN_TEXTURE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GX_SPAN_TEXTURE_INL_H_
#undef GX_SPAN_TEXTURE_INL_H_
#else
#define GX_SPAN_TEXTURE_INL_H_
#endif

#include "Platform/Src/graphics/gxSpanLanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace gxSimd {
namespace HWY_NAMESPACE {

// Keeps coordinates far from the integer limits: finite values within a
// million, others 0.
HWY_INLINE VF SafeCoordinate(VF v)
{
    const DF df;
    constexpr float limit = 1.0e6f;
    return hn::IfThenElseZero(hn::IsFinite(v), hn::Min(hn::Max(v, hn::Set(df, -limit)), hn::Set(df, limit)));
}

// i modulo m, from 0 to m - 1, for |i| up to a little over a million and m
// up to 2048: the float quotient is then off by less than 0.06 / m, while a
// quotient that is not a whole number lies at least 1 / m from one, so its
// floor is exact.
HWY_INLINE VI FloorMod(VI i, int m)
{
    const VI q = FloorToInt(hn::Div(hn::ConvertTo(DF(), i), hn::Set(DF(), float(m))));
    return hn::Sub(i, hn::Mul(q, hn::Set(DI(), m)));
}

HWY_INLINE VI Wrap(VI i, int size, GXTexWrapMode mode)
{
    const DI di;
    switch (mode) {
    case GX_REPEAT:
        if ((size & (size - 1)) == 0)
            return hn::And(i, hn::Set(di, size - 1));
        return FloorMod(i, size);
    case GX_MIRROR: {
        const VI r = FloorMod(i, 2 * size);
        return hn::IfThenElse(hn::Lt(r, hn::Set(di, size)), r, hn::Sub(hn::Set(di, 2 * size - 1), r));
    }
    default: return hn::Min(hn::Max(i, hn::Zero(di)), hn::Set(di, size - 1));
    }
}

template <int kShift>
HWY_INLINE VI Channel(VU c)
{
    return hn::BitCast(DI(), hn::And(hn::ShiftRight<kShift>(c), hn::Set(DU(), 255u)));
}

HWY_INLINE void StoreTexel(VU c, gxLaneTable& table)
{
    SetRow(table, GX_SLOT_TEX + 0, Channel<24>(c));
    SetRow(table, GX_SLOT_TEX + 1, Channel<16>(c));
    SetRow(table, GX_SLOT_TEX + 2, Channel<8>(c));
    SetRow(table, GX_SLOT_TEX + 3, Channel<0>(c));
}

// One channel of four texels weighed (weights in 1/65536), rounded.
template <int kShift>
HWY_INLINE VI Bilerp(VU c00, VU c10, VU c01, VU c11, VI w00, VI w10, VI w01, VI w11)
{
    const DI di;
    VI sum = hn::Add(hn::Mul(Channel<kShift>(c00), w00), hn::Mul(Channel<kShift>(c10), w10));
    sum = hn::Add(sum, hn::Add(hn::Mul(Channel<kShift>(c01), w01), hn::Mul(Channel<kShift>(c11), w11)));
    return hn::ShiftRight<16>(hn::Add(sum, hn::Set(di, 32768)));
}

// The texels of level 0 at coordinates s, t into the texel rows.
HWY_INLINE void SampleLevel0(const gxTexMap& map, VF s, VF t, gxLaneTable& table)
{
    const DI di;
    const DU du;
    const DF df;
    const gxTexLevel& l = map.levels[0];
    const auto* texels = reinterpret_cast<const uint32_t*>(map.texels.data() + l.offset);
    const GXTexWrapMode ws = map.object.wrapS, wt = map.object.wrapT;
    VF u = SafeCoordinate(hn::Mul(s, hn::Set(df, float(l.width))));
    VF v = SafeCoordinate(hn::Mul(t, hn::Set(df, float(l.height))));
    const VI width = hn::Set(di, l.width);
    if (map.object.magFilter == GX_NEAR) {
        const VI x = Wrap(FloorToInt(u), l.width, ws), y = Wrap(FloorToInt(v), l.height, wt);
        StoreTexel(hn::GatherIndex(du, texels, hn::Add(hn::Mul(y, width), x)), table);
        return;
    }
    u = hn::Sub(u, hn::Set(df, 0.5f));
    v = hn::Sub(v, hn::Set(df, 0.5f));
    const VI iu = FloorToInt(u), iv = FloorToInt(v);
    const VF scale = hn::Set(df, 256.0f);
    const VI wu = hn::ConvertTo(di, hn::Mul(hn::Sub(u, hn::ConvertTo(df, iu)), scale));
    const VI wv = hn::ConvertTo(di, hn::Mul(hn::Sub(v, hn::ConvertTo(df, iv)), scale));
    const VI one = hn::Set(di, 1);
    const VI x0 = Wrap(iu, l.width, ws), x1 = Wrap(hn::Add(iu, one), l.width, ws);
    const VI y0 = hn::Mul(Wrap(iv, l.height, wt), width), y1 = hn::Mul(Wrap(hn::Add(iv, one), l.height, wt), width);
    const VU c00 = hn::GatherIndex(du, texels, hn::Add(y0, x0)), c10 = hn::GatherIndex(du, texels, hn::Add(y0, x1));
    const VU c01 = hn::GatherIndex(du, texels, hn::Add(y1, x0)), c11 = hn::GatherIndex(du, texels, hn::Add(y1, x1));
    const VI full = hn::Set(di, 256);
    const VI iwu = hn::Sub(full, wu), iwv = hn::Sub(full, wv);
    const VI w00 = hn::Mul(iwu, iwv), w10 = hn::Mul(wu, iwv), w01 = hn::Mul(iwu, wv), w11 = hn::Mul(wu, wv);
    SetRow(table, GX_SLOT_TEX + 0, Bilerp<24>(c00, c10, c01, c11, w00, w10, w01, w11));
    SetRow(table, GX_SLOT_TEX + 1, Bilerp<16>(c00, c10, c01, c11, w00, w10, w01, w11));
    SetRow(table, GX_SLOT_TEX + 2, Bilerp<8>(c00, c10, c01, c11, w00, w10, w01, w11));
    SetRow(table, GX_SLOT_TEX + 3, Bilerp<0>(c00, c10, c01, c11, w00, w10, w01, w11));
}

// The pixels in `mask` one at a time through the full sampler (level of
// detail from the coordinates' slopes); the other lanes keep what they held.
HWY_NOINLINE void SamplePixels(const gxStageSampler& sampler, const gxTriangle& tri, VF s, VF t, VF w, MI mask,
                               gxLaneTable& table)
{
    const DF df;
    alignas(64) float ss[GX_LANES_MAX], ts[GX_LANES_MAX], ws[GX_LANES_MAX];
    hn::Store(s, df, ss);
    hn::Store(t, df, ts);
    hn::Store(w, df, ws);
    uint8_t bits[(GX_LANES_MAX + 7) / 8] = {};
    hn::StoreMaskBits(DI(), mask, bits);
    float values[GX_RASTER_ATTRS] = {};
    const int n = int(hn::Lanes(DI()));
    for (int i = 0; i < n; ++i) {
        if (!(bits[i >> 3] >> (i & 7) & 1))
            continue;
        values[tri.index[sampler.plane]] = ss[i];
        values[tri.index[sampler.plane + 1]] = ts[i];
        int out[4];
        gxSampleStage(sampler, tri, values, ws[i], out);
        for (int k = 0; k < 4; ++k)
            table.lanes[GX_SLOT_TEX + k][i] = out[k];
    }
}

HWY_INLINE void SampleStage(const gxStageSampler& sampler, const gxTriangle& tri, VF s, VF t, VF w, MI mask,
                            gxLaneTable& table)
{
    if (sampler.needsLod)
        SamplePixels(sampler, tri, s, t, w, mask, table);
    else
        SampleLevel0(*sampler.map, s, t, table);
}

}   // namespace HWY_NAMESPACE
}   // namespace gxSimd
HWY_AFTER_NAMESPACE();

#endif
