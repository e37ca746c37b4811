// Making lighting rigs.
#include "frRuntime/frLightingRig.h"

#include <cstddef>

#include "bKernel/heap/bHeap.h"
#include "frRuntime/frRuntime.h"

TFLightingRig* CreateLightingRig(int lights, unsigned char fadeStep)
{
    if (lights < 1)
        return nullptr;
    size_t size;
    if (__builtin_mul_overflow(size_t(lights - 1), sizeof(TFRigLight), &size) ||
        __builtin_add_overflow(size, sizeof(TFLightingRig), &size) || size > UINT32_MAX)
        return nullptr;
    auto* rig = static_cast<TFLightingRig*>(bkHeapCalloc(unsigned(size), 0, "File", 0, FALLOC_RUNTIME_HEAP));
    if (!rig)
        return nullptr;
    rig->capacity = lights;
    rig->firstUse = 1;
    rig->fadeStep = fadeStep;
    return rig;
}
