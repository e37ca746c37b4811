// The vector unit the platform's line work runs on: the target Highway has
// chosen for the span functions among those the platform was built for, so
// that both take the same one, a test's choice included.
#include "Platform/Src/plLanes.h"

#include <hwy/targets.h>

int plLaneCount()
{
    hwy::ChosenTarget& chosen = hwy::GetChosenTarget();
    if (!chosen.IsInitialized())
        chosen.Update(hwy::SupportedTargets());
    // The chosen index counts the dynamic targets from the best one Highway
    // knows, after a first entry for "not chosen yet"; past them is the
    // portable one.
    const size_t index = chosen.GetIndex();
    if (index == 0 || index > HWY_MAX_DYNAMIC_TARGETS)
        return 4;
    const int64_t target = int64_t(1) << (index - 1 + HWY_HIGHEST_TARGET_BIT + 1 - HWY_MAX_DYNAMIC_TARGETS);
    if (target <= HWY_AVX3)
        return 16;
    return target == HWY_AVX2 ? 8 : 4;
}

const char* plVectorUnitName()
{
    switch (plLaneCount()) {
    case 16:
        return "AVX-512";
    case 8:
        return "AVX2";
    default:
        return "x86-64";
    }
}
