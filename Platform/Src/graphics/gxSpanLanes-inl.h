// Lane types and small helpers of the span functions, compiled once for each
// vector unit (included by gxSpan.cpp through Highway's per-target passes).
#if defined(GX_SPAN_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef GX_SPAN_LANES_INL_H_
#undef GX_SPAN_LANES_INL_H_
#else
#define GX_SPAN_LANES_INL_H_
#endif

#include <hwy/highway.h>

#include "Platform/Src/graphics/gxPipeline.h"

HWY_BEFORE_NAMESPACE();
namespace gxSimd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// One lane a pixel: integers, unsigned (packed colours and depths) and
// floats; doubles take two vectors, the lower and upper halves of the pixels
// (one lane, the same pixel, where vectors hold one lane).
using DI = hn::ScalableTag<int32_t>;
using DU = hn::RebindToUnsigned<DI>;
using DF = hn::RebindToFloat<DI>;
#if HWY_TARGET == HWY_SCALAR
using DH = DI;
#else
using DH = hn::Half<DI>;
#endif
using DD = hn::Rebind<double, DH>;
using VI = hn::Vec<DI>;
using VU = hn::Vec<DU>;
using VF = hn::Vec<DF>;
using VD = hn::Vec<DD>;
using MI = hn::Mask<DI>;

HWY_INLINE VI Row(const gxLaneTable& table, int row) { return hn::Load(DI(), table.lanes[row]); }
HWY_INLINE void SetRow(gxLaneTable& table, int row, VI v) { hn::Store(v, DI(), table.lanes[row]); }

HWY_INLINE VI Clamp(VI v, int low, int high) { return hn::Min(hn::Max(v, hn::Set(DI(), low)), hn::Set(DI(), high)); }

// The integer parts of floats known to lie within the 32-bit range: the
// processor's truncating conversion alone, without the guard against
// overflow that ConvertTo adds.
HWY_INLINE VI TruncateInRange(VF v)
{
#if HWY_TARGET <= HWY_AVX3
    return VI{_mm512_cvttps_epi32(v.raw)};
#elif HWY_TARGET == HWY_AVX2
    return VI{_mm256_cvttps_epi32(v.raw)};
#elif HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3
    return VI{_mm_cvttps_epi32(v.raw)};
#else
    return hn::ConvertTo(DI(), v);
#endif
}

// floor() of floats within the 32-bit range: one conversion rounding down
// where the vector unit names the rounding in the instruction.
HWY_INLINE VI FloorToInt(VF v)
{
#if HWY_TARGET <= HWY_AVX3
    return VI{_mm512_cvt_roundps_epi32(v.raw, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)};
#else
    return TruncateInRange(hn::Floor(v));
#endif
}

// The integer part of floats clamped to 0..255; not a number gives 0.
HWY_INLINE VI ToByte(VF v)
{
    const DF df;
    // The maximum takes the second operand where the first is not a number.
    return TruncateInRange(hn::Min(hn::Max(v, hn::Zero(df)), hn::Set(df, 255.0f)));
}

// std::clamp(v, low, high) of doubles: a value that is not a number stays so.
HWY_INLINE VD ClampD(VD v, double low, double high)
{
    const DD dd;
    v = hn::IfThenElse(hn::Lt(v, hn::Set(dd, low)), hn::Set(dd, low), v);
    return hn::IfThenElse(hn::Lt(hn::Set(dd, high), v), hn::Set(dd, high), v);
}

// The integer parts of doubles known to lie within the 32-bit range, the
// lower and upper halves of the pixels as one vector.
HWY_INLINE VI Truncate(VD low, VD high)
{
    const DH dh;
#if HWY_TARGET == HWY_SCALAR
    (void)high;
    return hn::DemoteTo(dh, low);
#else
    return hn::Combine(DI(), hn::DemoteTo(dh, high), hn::DemoteTo(dh, low));
#endif
}

// The integer parts of doubles within the 32-bit range for the lower half of
// the pixels, the upper half's lanes zero.
HWY_INLINE VI TruncateLower(VD low)
{
#if HWY_TARGET == HWY_SCALAR
    return hn::DemoteTo(DH(), low);
#else
    return hn::ZeroExtendVector(DI(), hn::DemoteTo(DH(), low));
#endif
}

// Pixel centres x + 0.5 of the lanes' pixels xi, as doubles: the lower half
// of the pixels, or the upper half.
HWY_INLINE VD CentresD(VI xi, bool upper)
{
    const DD dd;
#if HWY_TARGET == HWY_SCALAR
    (void)upper;
    return hn::Add(hn::PromoteTo(dd, xi), hn::Set(dd, 0.5));
#else
    const DH dh;
    return hn::Add(hn::PromoteTo(dd, upper ? hn::UpperHalf(dh, xi) : hn::LowerHalf(dh, xi)), hn::Set(dd, 0.5));
#endif
}

// a <op> b for one of the eight compare functions, of integers, the
// function known when the code is made.
template <GXCompare kFunction, class D, class V>
HWY_INLINE hn::Mask<D> Compare(D d, V a, V b)
{
    if constexpr (kFunction == GX_NEVER)
        return hn::FirstN(d, 0);
    else if constexpr (kFunction == GX_LESS)
        return hn::Lt(a, b);
    else if constexpr (kFunction == GX_EQUAL)
        return hn::Eq(a, b);
    else if constexpr (kFunction == GX_LEQUAL)
        return hn::Not(hn::Gt(a, b));
    else if constexpr (kFunction == GX_GREATER)
        return hn::Gt(a, b);
    else if constexpr (kFunction == GX_NEQUAL)
        return hn::Not(hn::Eq(a, b));
    else if constexpr (kFunction == GX_GEQUAL)
        return hn::Not(hn::Lt(a, b));
    else
        return hn::FirstN(d, hn::Lanes(d));
}

}   // namespace HWY_NAMESPACE
}   // namespace gxSimd
HWY_AFTER_NAMESPACE();

#endif
