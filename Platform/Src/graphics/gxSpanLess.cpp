// The span functions that test the depth with "never" and "less", for every vector
// unit (gxSpanShade-inl.h).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/Src/graphics/gxSpanLess.cpp"
#include <hwy/foreach_target.h>   // IWYU pragma: keep

#include <hwy/highway.h>

#include "Platform/Src/graphics/gxSpanShade-inl.h"

HWY_BEFORE_NAMESPACE();
namespace gxSimd {
namespace HWY_NAMESPACE {

void FillNeverAndLessKernels(gxSpanKernels& k)
{
    FillCompareKernels<GX_NEVER>(k);
    FillCompareKernels<GX_LESS>(k);
}

}   // namespace HWY_NAMESPACE
}   // namespace gxSimd
HWY_AFTER_NAMESPACE();
