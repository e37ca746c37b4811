// The span functions that test the depth with "greater" and "not equal", for every vector
// unit (gxSpanShade-inl.h).
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "Platform/Src/graphics/gxSpanGreater.cpp"
#include <hwy/foreach_target.h>   // IWYU pragma: keep

#include <hwy/highway.h>

#include "Platform/Src/graphics/gxSpanShade-inl.h"

HWY_BEFORE_NAMESPACE();
namespace gxSimd {
namespace HWY_NAMESPACE {

void FillGreaterAndNequalKernels(gxSpanKernels& k)
{
    FillCompareKernels<GX_GREATER>(k);
    FillCompareKernels<GX_NEQUAL>(k);
}

}   // namespace HWY_NAMESPACE
}   // namespace gxSimd
HWY_AFTER_NAMESPACE();
