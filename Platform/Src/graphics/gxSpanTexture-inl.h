// The texture sampler on a vector of pixels: the level of detail from the
// coordinates' rate of change across the screen, wrap, clamp or mirror
// addressing, nearest or bilinear filtering within a level and nearest or
// linear between levels, the texels gathered.
#if defined(GX_SPAN_TEXTURE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GX_SPAN_TEXTURE_INL_H_
#undef GX_SPAN_TEXTURE_INL_H_
#else
#define GX_SPAN_TEXTURE_INL_H_
#endif

#include <algorithm>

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
HWY_INLINE VI FloorMod(VI i, VI m)
{
    const DF df;
    const VI q = FloorToInt(hn::Div(hn::ConvertTo(df, i), hn::ConvertTo(df, m)));
    return hn::Sub(i, hn::Mul(q, m));
}

// Texel coordinates i wrapped into sizes `size` (one a lane); `pow2` when
// every size is a power of two.
HWY_INLINE VI Wrap(VI i, VI size, bool pow2, GXTexWrapMode mode)
{
    const DI di;
    switch (mode) {
    case GX_REPEAT:
        // For a power of two the mask gives what the modulo gives.
        return pow2 ? hn::And(i, hn::Sub(size, hn::Set(di, 1))) : FloorMod(i, size);
    case GX_MIRROR: {
        const VI r = FloorMod(i, hn::Add(size, size));
        return hn::IfThenElse(hn::Lt(r, size), r, hn::Sub(hn::Sub(hn::Add(size, size), hn::Set(di, 1)), r));
    }
    default: return hn::Min(hn::Max(i, hn::Zero(di)), hn::Sub(size, hn::Set(di, 1)));
    }
}

template <int kShift>
HWY_INLINE VI Channel(VU c)
{
    return hn::BitCast(DI(), hn::And(hn::ShiftRight<kShift>(c), hn::Set(DU(), 255u)));
}

// A texel's four channels, r, g, b, a.
struct Texel {
    VI c[4];
};

HWY_INLINE void Unpack(VU c, Texel& out)
{
    out.c[0] = Channel<24>(c);
    out.c[1] = Channel<16>(c);
    out.c[2] = Channel<8>(c);
    out.c[3] = Channel<0>(c);
}

// One channel of four texels weighed, rounded: the sum of each texel times
// the product of its weights across (wu, 256 - wu) and down (wv, 256 - wv),
// in 1/65536, taken as the rows' sums weighed down the column, each sum a
// texel and the weighed difference to the next. In whole numbers that is the
// same sum, with three products where the four weights took eight.
template <int kShift>
HWY_INLINE VI Bilerp(VU c00, VU c10, VU c01, VU c11, VI wu, VI wv)
{
    const DI di;
    const auto across = [&](VU left, VU right) {
        const VI l = Channel<kShift>(left);
        return hn::Add(hn::ShiftLeft<8>(l), hn::Mul(hn::Sub(Channel<kShift>(right), l), wu));
    };
    const VI top = across(c00, c10), bottom = across(c01, c11);
    const VI sum = hn::Add(hn::ShiftLeft<8>(top), hn::Mul(hn::Sub(bottom, top), wv));
    return hn::ShiftRight<16>(hn::Add(sum, hn::Set(di, 32768)));
}

// Four texels of each lane: columns x0 and x0 + 1 of two rows.
struct Texel4 {
    VU c00, c10, c01, c11;
};

// The texels at idx and at idx + 1 of each lane, two side by side read as
// one 64-bit word: half the elements the gathers of each would fetch. Every
// idx + 1 must lie within the texels.
HWY_INLINE void GatherPairs(const uint32_t* texels, VI idx, VU& left, VU& right)
{
    const DU du;
#if HWY_TARGET == HWY_SCALAR
    left = hn::GatherIndex(du, texels, idx);
    right = hn::GatherIndex(du, texels, hn::Add(idx, hn::Set(DI(), 1)));
#else
    const DH dh;
    const hn::Rebind<int64_t, DH> d64;
    const hn::RebindToUnsigned<decltype(d64)> du64;
    // Offsets in bytes from the texels, whatever the words' alignment.
    const auto* words = reinterpret_cast<const uint64_t*>(texels);
    const auto pairs = [&](hn::Vec<DH> at) {
        return hn::BitCast(du, hn::GatherOffset(du64, words, hn::ShiftLeft<2>(hn::PromoteTo(d64, at))));
    };
    const VU low = pairs(hn::LowerHalf(dh, idx)), high = pairs(hn::UpperHalf(dh, idx));
    left = hn::ConcatEven(du, high, low);
    right = hn::ConcatOdd(du, high, low);
#endif
}

// The texels of each lane's two columns x0 and x0 + 1 in two rows of a
// level that every lane reads (rows0 and rows1, their first texels), when the
// columns of all lanes lie within one vector's width and two vectors loaded
// from the rows hold them: a magnified texture's, where neighbouring pixels
// share texels. False when they do not (the gathers fetch them then).
HWY_INLINE bool WindowTexels(const gxTexMap& map, VI rows0, VI rows1, VI x0, Texel4& out)
{
    const DI di;
    const DU du;
    const int32_t row0 = hn::GetLane(rows0), row1 = hn::GetLane(rows1);
    if (!hn::AllTrue(di, hn::Eq(rows0, hn::Set(di, row0))) || !hn::AllTrue(di, hn::Eq(rows1, hn::Set(di, row1))))
        return false;
    const int32_t first = hn::GetLane(hn::MinOfLanes(di, x0)), last = hn::GetLane(hn::MaxOfLanes(di, x0));
    const int32_t lanes = int32_t(hn::Lanes(di));
    const size_t texels = map.decoded->texels.size();
    if (last - first + 1 >= lanes || size_t(std::max(row0, row1) + first + lanes) > texels)
        return false;
    const VU near0 = hn::LoadU(du, map.texels + row0 + first), near1 = hn::LoadU(du, map.texels + row1 + first);
    const VI left = hn::Sub(x0, hn::Set(di, first));
    const auto at = hn::IndicesFromVec(du, hn::BitCast(du, left));
    const auto next = hn::IndicesFromVec(du, hn::BitCast(du, hn::Add(left, hn::Set(di, 1))));
    out.c00 = hn::TableLookupLanes(near0, at);
    out.c10 = hn::TableLookupLanes(near0, next);
    out.c01 = hn::TableLookupLanes(near1, at);
    out.c11 = hn::TableLookupLanes(near1, next);
    return true;
}

// Where the lanes' levels are: their sizes and first texels.
struct Levels {
    VI width, height, offset;
};

HWY_INLINE Levels LevelZero(const gxTexMap& map)
{
    const DI di;
    const gxTexLevel& l = map.levels[0];
    return {hn::Set(di, l.width), hn::Set(di, l.height), hn::Set(di, int32_t(l.offset))};
}

HWY_INLINE Levels LevelsOf(const gxTexMap& map, VI level)
{
    static_assert(sizeof(gxTexLevel) == 3 * sizeof(int32_t), "levels are read as rows of three integers");
    const DI di;
    const auto* fields = reinterpret_cast<const int32_t*>(map.levels);
    const VI row = hn::Mul(level, hn::Set(di, 3));
    return {hn::GatherIndex(di, fields, row), hn::GatherIndex(di, fields + 1, row),
            hn::GatherIndex(di, fields + 2, row)};
}

// The texels of the levels at coordinates s, t, nearest or bilinear.
HWY_INLINE void SampleLevel(const gxTexMap& map, const Levels& l, bool linear, VF s, VF t, Texel& out)
{
    const DI di;
    const DU du;
    const DF df;
    const uint32_t* texels = map.texels;
    const GXTexWrapMode ws = map.object.wrapS, wt = map.object.wrapT;
    // Halving a power of two down to 1 keeps it one, so level 0 answers for all.
    const bool pow2S = (map.levels[0].width & (map.levels[0].width - 1)) == 0;
    const bool pow2T = (map.levels[0].height & (map.levels[0].height - 1)) == 0;
    VF u = SafeCoordinate(hn::Mul(s, hn::ConvertTo(df, l.width)));
    VF v = SafeCoordinate(hn::Mul(t, hn::ConvertTo(df, l.height)));
    if (!linear) {
        const VI x = Wrap(FloorToInt(u), l.width, pow2S, ws), y = Wrap(FloorToInt(v), l.height, pow2T, wt);
        Unpack(hn::GatherIndex(du, texels, hn::Add(l.offset, hn::Add(hn::Mul(y, l.width), x))), out);
        return;
    }
    u = hn::Sub(u, hn::Set(df, 0.5f));
    v = hn::Sub(v, hn::Set(df, 0.5f));
    const VI iu = FloorToInt(u), iv = FloorToInt(v);
    const VF scale = hn::Set(df, 256.0f);
    const VI wu = hn::ConvertTo(di, hn::Mul(hn::Sub(u, hn::ConvertTo(df, iu)), scale));
    const VI wv = hn::ConvertTo(di, hn::Mul(hn::Sub(v, hn::ConvertTo(df, iv)), scale));
    const VI one = hn::Set(di, 1);
    const VI x0 = Wrap(iu, l.width, pow2S, ws), x1 = Wrap(hn::Add(iu, one), l.width, pow2S, ws);
    const VI y0 = hn::Add(l.offset, hn::Mul(Wrap(iv, l.height, pow2T, wt), l.width));
    const VI y1 = hn::Add(l.offset, hn::Mul(Wrap(hn::Add(iv, one), l.height, pow2T, wt), l.width));
    Texel4 c;
    // Each pixel's two columns side by side in their rows (not at a level's
    // edge, where they wrap or clamp): from two rows near each other, else
    // as pairs.
    if (!hn::AllTrue(di, hn::Eq(x1, hn::Add(x0, one)))) {
        c = {hn::GatherIndex(du, texels, hn::Add(y0, x0)), hn::GatherIndex(du, texels, hn::Add(y0, x1)),
             hn::GatherIndex(du, texels, hn::Add(y1, x0)), hn::GatherIndex(du, texels, hn::Add(y1, x1))};
    } else if (!WindowTexels(map, y0, y1, x0, c)) {
        GatherPairs(texels, hn::Add(y0, x0), c.c00, c.c10);
        GatherPairs(texels, hn::Add(y1, x0), c.c01, c.c11);
    }
    out.c[0] = Bilerp<24>(c.c00, c.c10, c.c01, c.c11, wu, wv);
    out.c[1] = Bilerp<16>(c.c00, c.c10, c.c01, c.c11, wu, wv);
    out.c[2] = Bilerp<8>(c.c00, c.c10, c.c01, c.c11, wu, wv);
    out.c[3] = Bilerp<0>(c.c00, c.c10, c.c01, c.c11, wu, wv);
}

// The level of detail at the pixels in `mask` from the coordinates' slopes
// across the screen (others 0). The logarithm is the C library's, a pixel at
// a time, as the whole picture depends on its last bit.
HWY_INLINE VF LevelOfDetail(const gxStageSampler& sampler, const gxTriangle& tri, VF s, VF t, VF w, MI mask)
{
    const DF df;
    const gxTexMap& map = *sampler.map;
    const VF invW = hn::IfThenElseZero(hn::Not(hn::Eq(w, hn::Zero(df))), hn::Div(hn::Set(df, 1.0f), w));
    const VF sw = hn::Mul(s, invW), tw = hn::Mul(t, invW);
    const VF wdx = hn::Set(df, tri.wdx), wdy = hn::Set(df, tri.wdy);
    const int ps = sampler.plane, pt = sampler.plane + 1;
    const VF dsdx = hn::Mul(hn::Sub(hn::Set(df, tri.dx[ps]), hn::Mul(sw, wdx)), w);
    const VF dsdy = hn::Mul(hn::Sub(hn::Set(df, tri.dy[ps]), hn::Mul(sw, wdy)), w);
    const VF dtdx = hn::Mul(hn::Sub(hn::Set(df, tri.dx[pt]), hn::Mul(tw, wdx)), w);
    const VF dtdy = hn::Mul(hn::Sub(hn::Set(df, tri.dy[pt]), hn::Mul(tw, wdy)), w);
    const VF width = hn::Set(df, float(map.levels[0].width)), height = hn::Set(df, float(map.levels[0].height));
    alignas(64) float sx[GX_LANES_MAX], tx[GX_LANES_MAX], sy[GX_LANES_MAX], ty[GX_LANES_MAX], lod[GX_LANES_MAX];
    hn::Store(hn::Mul(dsdx, width), df, sx);
    hn::Store(hn::Mul(dtdx, height), df, tx);
    hn::Store(hn::Mul(dsdy, width), df, sy);
    hn::Store(hn::Mul(dtdy, height), df, ty);
    uint8_t bits[(GX_LANES_MAX + 7) / 8] = {};
    hn::StoreMaskBits(DI(), mask, bits);
    const int n = int(hn::Lanes(df));
    for (int i = 0; i < n; ++i)
        lod[i] = bits[i >> 3] >> (i & 7) & 1 ? gxTextureLod(map, sx[i], tx[i], sy[i], ty[i]) : 0.0f;
    return hn::Load(df, lod);
}

// Level 0 where the texture is magnified; otherwise the levels the minifying
// filter takes, blended linearly between two levels for the mip-linear ones.
inline HWY_NOINLINE void SampleMipmapped(const gxStageSampler& sampler, const gxTriangle& tri, VF s, VF t, VF w, MI mask,
                                  Texel& out)
{
    const DI di;
    const DF df;
    const gxTexMap& map = *sampler.map;
    const GXTexObj& o = map.object;
    VF lod = LevelOfDetail(sampler, tri, s, t, w, mask);
    const MI minified = hn::RebindMask(di, hn::Gt(lod, hn::Zero(df)));
    const Levels zero = LevelZero(map);
    for (VI& c : out.c)
        c = hn::Zero(di);
    if (!hn::AllTrue(di, minified))
        SampleLevel(map, zero, o.magFilter != GX_NEAR, s, t, out);
    if (hn::AllFalse(di, minified))
        return;
    Texel min;
    const bool linear = o.minFilter == GX_LINEAR || o.minFilter == GX_LIN_MIP_NEAR || o.minFilter == GX_LIN_MIP_LIN;
    if (map.levelCount == 1 || o.minFilter == GX_NEAR || o.minFilter == GX_LINEAR) {
        SampleLevel(map, zero, linear, s, t, min);
    } else {
        // The levels loaded bound the range even where the minimum lies above it.
        const float top = std::max(0.0f, std::min(o.maxLod, float(map.levelCount - 1)));
        lod = hn::IfThenElse(hn::Lt(lod, hn::Set(df, o.minLod)), hn::Set(df, o.minLod), lod);
        lod = hn::IfThenElse(hn::Lt(hn::Set(df, top), lod), hn::Set(df, top), lod);
        if (o.minFilter == GX_NEAR_MIP_NEAR || o.minFilter == GX_LIN_MIP_NEAR) {
            const VI level = hn::ConvertTo(di, hn::Add(lod, hn::Set(df, 0.5f)));
            SampleLevel(map, LevelsOf(map, level), linear, s, t, min);
        } else {
            const VI l0 = hn::ConvertTo(di, lod);
            const VI l1 = hn::Min(hn::Add(l0, hn::Set(di, 1)), hn::Set(di, map.levelCount - 1));
            const VI f = hn::ConvertTo(di, hn::Mul(hn::Sub(lod, hn::ConvertTo(df, l0)), hn::Set(df, 256.0f)));
            const VI keep = hn::Sub(hn::Set(di, 256), f);
            Texel near, far;
            SampleLevel(map, LevelsOf(map, l0), linear, s, t, near);
            SampleLevel(map, LevelsOf(map, l1), linear, s, t, far);
            for (int k = 0; k < 4; ++k)
                min.c[k] = hn::ShiftRight<8>(
                    hn::Add(hn::Add(hn::Mul(near.c[k], keep), hn::Mul(far.c[k], f)), hn::Set(di, 128)));
        }
    }
    for (int k = 0; k < 4; ++k)
        out.c[k] = hn::IfThenElse(minified, min.c[k], out.c[k]);
}

// The texels a stage reads at the pixels.
HWY_INLINE void SampleTexel(const gxStageSampler& sampler, const gxTriangle& tri, VF s, VF t, VF w, MI mask,
                            Texel& texel)
{
    if (sampler.needsLod)
        SampleMipmapped(sampler, tri, s, t, w, mask, texel);
    else
        SampleLevel(*sampler.map, LevelZero(*sampler.map), sampler.map->object.magFilter != GX_NEAR, s, t, texel);
}

}   // namespace HWY_NAMESPACE
}   // namespace gxSimd
HWY_AFTER_NAMESPACE();

#endif
