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
#include <cstring>
#include <type_traits>

#include "Platform/Src/graphics/gxSpanLanes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace gxSimd {
namespace HWY_NAMESPACE {

// Keeps coordinates far from the integer limits: finite values within
// GX_COORD_SAFE, others 0.
HWY_INLINE VF SafeCoordinate(VF v)
{
    const DF df;
    return hn::IfThenElseZero(hn::IsFinite(v),
                              hn::Min(hn::Max(v, hn::Set(df, -GX_COORD_SAFE)), hn::Set(df, GX_COORD_SAFE)));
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

// Four texels of each lane: columns x0 and x1 of two rows.
struct Texel4 {
    VU c00, c10, c01, c11;
};

// The four channels of four texels weighed, rounded: the sum of each texel
// times the product of its weights across (wu, 256 - wu) and down (wv,
// 256 - wv), in 1/65536, taken as the rows' sums weighed down the column,
// each sum a texel and the weighed difference to the next. In whole numbers
// that is the same sum, with three products where the four weights took
// eight. A row's sums lie within 0..65280: where vectors hold more than one
// lane they are worked out two channels at a time in 16-bit halves, whose
// wrapping products and sums give them exactly.
HWY_INLINE void Bilerp(const Texel4& c, VI wu, VI wv, Texel& out)
{
    const DI di;
    const auto down = [&](VI top, VI bottom) {
        const VI sum = hn::Add(hn::ShiftLeft<8>(top), hn::Mul(hn::Sub(bottom, top), wv));
        return hn::ShiftRight<16>(hn::Add(sum, hn::Set(di, 32768)));
    };
#if HWY_TARGET == HWY_SCALAR
    const auto channel = [&](auto shift) {
        const auto across = [&](VU left, VU right) {
            const VI l = Channel<decltype(shift)::value>(left);
            return hn::Add(hn::ShiftLeft<8>(l), hn::Mul(hn::Sub(Channel<decltype(shift)::value>(right), l), wu));
        };
        return down(across(c.c00, c.c10), across(c.c01, c.c11));
    };
    out.c[0] = channel(std::integral_constant<int, 24>());
    out.c[1] = channel(std::integral_constant<int, 16>());
    out.c[2] = channel(std::integral_constant<int, 8>());
    out.c[3] = channel(std::integral_constant<int, 0>());
#else
    const DU du;
    const hn::Repartition<uint16_t, DU> dw;
    const VU pairs = hn::Set(du, 0x00FF00FFu), low = hn::Set(du, 0xFFFFu);
    // Green and alpha in the halves of the even bytes; red and blue, the odd.
    const auto even = [&](VU t) { return hn::BitCast(dw, hn::And(t, pairs)); };
    const auto odd = [&](VU t) { return hn::BitCast(dw, hn::And(hn::ShiftRight<8>(t), pairs)); };
    const VU u = hn::BitCast(du, wu);
    const auto wu2 = hn::BitCast(dw, hn::Or(hn::ShiftLeft<16>(u), u));
    const auto across = [&](hn::Vec<decltype(dw)> l, hn::Vec<decltype(dw)> r) {
        return hn::BitCast(di, hn::Add(hn::ShiftLeft<8>(l), hn::Mul(hn::Sub(r, l), wu2)));
    };
    const VI oddTop = across(odd(c.c00), odd(c.c10)), oddBottom = across(odd(c.c01), odd(c.c11));
    const VI evenTop = across(even(c.c00), even(c.c10)), evenBottom = across(even(c.c01), even(c.c11));
    const auto high = [](VI v) { return hn::BitCast(DI(), hn::ShiftRight<16>(hn::BitCast(DU(), v))); };
    const auto lowHalf = [&](VI v) { return hn::And(v, hn::BitCast(di, low)); };
    out.c[0] = down(high(oddTop), high(oddBottom));
    out.c[1] = down(high(evenTop), high(evenBottom));
    out.c[2] = down(lowHalf(oddTop), lowHalf(oddBottom));
    out.c[3] = down(lowHalf(evenTop), lowHalf(evenBottom));
#endif
}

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

// Along a row of pixels a texture's coordinates move one way, so where a
// texture is magnified the texels a vector of pixels reads lie within a few
// rows and a vector's width of columns, and the two ends of the vector hold
// the lowest and highest of them (where a wrap comes between, they may not:
// every lane is checked). At most this many rows are read whole.
constexpr int kWindowRows = 4;

// The texels of each lane at columns x0 and x1 of rows v0 and v1 of a level
// that every lane reads, when the columns of all lanes lie within one
// vector's width and the rows within kWindowRows: each row is loaded once and
// every lane picks its texels from the rows it reads. False when they do not
// (the gathers fetch them then).
HWY_INLINE bool WindowTexels(const gxTexMap& map, int32_t offset, int32_t width, VI x0, VI x1, VI v0, VI v1,
                             Texel4& out)
{
    const DI di;
    const DU du;
    const int32_t lanes = int32_t(hn::Lanes(di));
    const VI lowX = hn::Min(x0, x1), lowV = hn::Min(v0, v1), highV = hn::Max(v0, v1);
    const int32_t first = std::min(hn::GetLane(lowX), hn::ExtractLane(lowX, size_t(lanes - 1)));
    const int32_t top = std::min(hn::GetLane(lowV), hn::ExtractLane(lowV, size_t(lanes - 1)));
    const int32_t bottom = std::max(hn::GetLane(highV), hn::ExtractLane(highV, size_t(lanes - 1)));
    if (bottom - top >= kWindowRows)
        return false;
    // Every column within first .. first + lanes - 1 and every row within
    // top .. bottom (as unsigned differences, which a lower one fails).
    const VU column0 = hn::BitCast(du, hn::Sub(x0, hn::Set(di, first)));
    const VU column1 = hn::BitCast(du, hn::Sub(x1, hn::Set(di, first)));
    const VU row0 = hn::BitCast(du, hn::Sub(v0, hn::Set(di, top)));
    const VU row1 = hn::BitCast(du, hn::Sub(v1, hn::Set(di, top)));
    const VU columns = hn::Set(du, uint32_t(lanes)), rows = hn::Set(du, uint32_t(bottom - top + 1));
    if (!hn::AllTrue(du, hn::And(hn::And(hn::Lt(column0, columns), hn::Lt(column1, columns)),
                                 hn::And(hn::Lt(row0, rows), hn::Lt(row1, rows)))))
        return false;
    // A lane reads texel x of a row at x - first of the row's vector, within
    // the row's width and so within the texels; a row's vector may reach
    // past their end, which is left unread.
    const size_t texels = map.decoded->texels.size();
    const auto at = hn::IndicesFromVec(du, column0);
    const auto next = hn::IndicesFromVec(du, column1);
    const auto rowTexels = [&](int32_t r) {
        const size_t start = size_t(offset) + size_t(top + r) * size_t(width) + size_t(first);
        if (start + size_t(lanes) <= texels)
            return hn::LoadU(du, map.texels + start);
        alignas(64) uint32_t tail[GX_LANES_MAX] = {};
        std::memcpy(tail, map.texels + start, sizeof(uint32_t) * (texels - start));
        return hn::Load(du, tail);
    };
    const VU near = rowTexels(0);
    out.c00 = out.c01 = hn::TableLookupLanes(near, at);
    out.c10 = out.c11 = hn::TableLookupLanes(near, next);
    for (int32_t r = 1; r <= bottom - top; ++r) {
        const VU below = rowTexels(r);
        const VU left = hn::TableLookupLanes(below, at), right = hn::TableLookupLanes(below, next);
        const auto in0 = hn::Eq(row0, hn::Set(du, uint32_t(r))), in1 = hn::Eq(row1, hn::Set(du, uint32_t(r)));
        out.c00 = hn::IfThenElse(in0, left, out.c00);
        out.c10 = hn::IfThenElse(in0, right, out.c10);
        out.c01 = hn::IfThenElse(in1, left, out.c01);
        out.c11 = hn::IfThenElse(in1, right, out.c11);
    }
    return true;
}

// Where the lanes' levels are: their sizes and first texels.
struct Levels {
    VI width, height, offset;
    bool same;   // every lane reads the same level
};

HWY_INLINE Levels LevelZero(const gxTexMap& map)
{
    const DI di;
    const gxTexLevel& l = map.levels[0];
    return {hn::Set(di, l.width), hn::Set(di, l.height), hn::Set(di, int32_t(l.offset)), true};
}

HWY_INLINE Levels LevelsOf(const gxTexMap& map, VI level)
{
    static_assert(sizeof(gxTexLevel) == 3 * sizeof(int32_t), "levels are read as rows of three integers");
    const DI di;
    const auto* fields = reinterpret_cast<const int32_t*>(map.levels);
    const VI row = hn::Mul(level, hn::Set(di, 3));
    return {hn::GatherIndex(di, fields, row), hn::GatherIndex(di, fields + 1, row),
            hn::GatherIndex(di, fields + 2, row), hn::AllTrue(di, hn::Eq(level, hn::Set(di, hn::GetLane(level))))};
}

// The texels a vector of pixels reads from a level: nearest, the one at
// x0, v0 of each lane (x1 and v1 the same); bilinear, the four at columns
// x0, x1 and rows v0, v1, weighed by wu and wv.
struct Footprint {
    bool linear;
    VI x0, x1, v0, v1, wu, wv;
};

// The footprint of the levels at coordinates s, t; `inRange` where they are
// known to need no clamp (gxTriangle::coordsInRange).
HWY_INLINE void LevelFootprint(const gxTexMap& map, const Levels& l, bool linear, VF s, VF t, Footprint& f,
                               bool inRange = false)
{
    const DI di;
    const DF df;
    const GXTexWrapMode ws = map.object.wrapS, wt = map.object.wrapT;
    // Halving a power of two down to 1 keeps it one, so level 0 answers for all.
    const bool pow2S = (map.levels[0].width & (map.levels[0].width - 1)) == 0;
    const bool pow2T = (map.levels[0].height & (map.levels[0].height - 1)) == 0;
    VF u = hn::Mul(s, hn::ConvertTo(df, l.width));
    VF v = hn::Mul(t, hn::ConvertTo(df, l.height));
    if (!inRange) {
        u = SafeCoordinate(u);
        v = SafeCoordinate(v);
    }
    f.linear = linear;
    if (!linear) {
        f.x0 = f.x1 = Wrap(FloorToInt(u), l.width, pow2S, ws);
        f.v0 = f.v1 = Wrap(FloorToInt(v), l.height, pow2T, wt);
        f.wu = f.wv = hn::Zero(di);
        return;
    }
    u = hn::Sub(u, hn::Set(df, 0.5f));
    v = hn::Sub(v, hn::Set(df, 0.5f));
    const VF fu = hn::Floor(u), fv = hn::Floor(v);
    const VI iu = TruncateInRange(fu), iv = TruncateInRange(fv);
    // The weights: the fractions in 1/256, rounded down.
    const VF scale = hn::Set(df, 256.0f);
    f.wu = FloorToInt(hn::Mul(hn::Sub(u, fu), scale));
    f.wv = FloorToInt(hn::Mul(hn::Sub(v, fv), scale));
    const VI one = hn::Set(di, 1);
    f.x0 = Wrap(iu, l.width, pow2S, ws);
    f.x1 = Wrap(hn::Add(iu, one), l.width, pow2S, ws);
    f.v0 = Wrap(iv, l.height, pow2T, wt);
    f.v1 = Wrap(hn::Add(iv, one), l.height, pow2T, wt);
}

// The texels of a footprint as they are stored: nearest, each lane's one
// in all four; bilinear, its four.
HWY_INLINE void FootprintFetch(const gxTexMap& map, const Levels& l, const Footprint& f, Texel4& c)
{
    const DI di;
    const DU du;
    const uint32_t* texels = map.texels;
    if (!f.linear) {
        c.c00 = c.c10 = c.c01 = c.c11 =
            hn::GatherIndex(du, texels, hn::Add(l.offset, hn::Add(hn::Mul(f.v0, l.width), f.x0)));
        return;
    }
    // From the few rows a magnified level's texels lie in; else gathered,
    // each pixel's two columns as a pair where they lie side by side in
    // their rows (not at a level's edge, where they wrap or clamp).
    if (l.same && WindowTexels(map, hn::GetLane(l.offset), hn::GetLane(l.width), f.x0, f.x1, f.v0, f.v1, c))
        return;
    const VI y0 = hn::Add(l.offset, hn::Mul(f.v0, l.width)), y1 = hn::Add(l.offset, hn::Mul(f.v1, l.width));
    if (!hn::AllTrue(di, hn::Eq(f.x1, hn::Add(f.x0, hn::Set(di, 1))))) {
        c = {hn::GatherIndex(du, texels, hn::Add(y0, f.x0)), hn::GatherIndex(du, texels, hn::Add(y0, f.x1)),
             hn::GatherIndex(du, texels, hn::Add(y1, f.x0)), hn::GatherIndex(du, texels, hn::Add(y1, f.x1))};
    } else {
        GatherPairs(texels, hn::Add(y0, f.x0), c.c00, c.c10);
        GatherPairs(texels, hn::Add(y1, f.x0), c.c01, c.c11);
    }
}

// The texels of a footprint, fetched, filtered nearest or bilinear.
HWY_INLINE void FootprintFilter(const Footprint& f, const Texel4& c, Texel& out)
{
    if (f.linear)
        Bilerp(c, f.wu, f.wv, out);
    else
        Unpack(c.c00, out);
}

// The texels of the levels at coordinates s, t, nearest or bilinear.
HWY_INLINE void SampleLevel(const gxTexMap& map, const Levels& l, bool linear, VF s, VF t, Texel& out)
{
    Footprint f;
    LevelFootprint(map, l, linear, s, t, f);
    Texel4 c;
    FootprintFetch(map, l, f, c);
    FootprintFilter(f, c, out);
}

// True when every texel the pixels in `mask` read has an alpha below
// `seen`, so that their filtered alpha, a weighed mean of those, is below it
// too.
HWY_INLINE bool FootprintClear(const Texel4& c, MI mask, int32_t seen)
{
    const DU du;
    const VU byte = hn::Set(du, 255u);
    const auto alpha = [&](VU v) { return hn::And(v, byte); };
    const VU most = hn::Max(hn::Max(alpha(c.c00), alpha(c.c10)), hn::Max(alpha(c.c01), alpha(c.c11)));
    const auto below = hn::Lt(most, hn::Set(du, uint32_t(seen)));
    return hn::AllTrue(du, hn::Or(below, hn::Not(hn::RebindMask(du, mask))));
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
