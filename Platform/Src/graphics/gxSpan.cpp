// The span functions: a row of pixels through the pixel pipeline, as many
// pixels at a time as the vector unit holds. Highway compiles this file, and
// the four that each make the span functions of two depth compares
// (gxSpanLess.cpp, gxSpanEqual.cpp, gxSpanGreater.cpp, gxSpanAlways.cpp),
// once for each x86-64 vector unit (SSSE3, SSE4, AVX2, AVX-512, and a
// portable fallback) and picks the widest one the processor has when the
// program runs. This file puts the table of span functions together.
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

#include "Platform/Src/graphics/gxSpanShade-inl.h"

HWY_BEFORE_NAMESPACE();
namespace gxSimd {
namespace HWY_NAMESPACE {

const gxSpanKernels* GetKernels()
{
    static const gxSpanKernels kernels = [] {
        gxSpanKernels k{};
        // With the depth off the compare is not asked.
        for (auto& span : k.span[0])
            FillKernels<false, GX_ALWAYS>(span);
        FillLayerKernels<false, GX_ALWAYS>(k.layer[GX_COMPARES]);
        FillNeverAndLessKernels(k);
        FillEqualAndLequalKernels(k);
        FillGreaterAndNequalKernels(k);
        FillGequalAndAlwaysKernels(k);
        return k;
    }();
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
