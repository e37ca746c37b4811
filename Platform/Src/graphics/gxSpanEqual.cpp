// The span functions that test the depth with "equal" and "less or equal", for every vector
// unit (gxSpanShade-inl.h).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/Src/graphics/gxSpanEqual.cpp"
#include <hwy/foreach_target.h>   // IWYU pragma: keep

#include <hwy/highway.h>

#include "Platform/Src/graphics/gxSpanShade-inl.h"

HWY_BEFORE_NAMESPACE();
namespace gxSimd {
namespace HWY_NAMESPACE {

void FillEqualAndLequalKernels(gxSpanKernels& k)
{
    FillCompareKernels<GX_EQUAL>(k);
    FillCompareKernels<GX_LEQUAL>(k);
}

}   // namespace HWY_NAMESPACE
}   // namespace gxSimd
HWY_AFTER_NAMESPACE();
