// Making lighting rigs.
#include "frRuntime/frLightingRig.h"

#include <cstddef>

#include "bKernel/heap/bHeap.h"
#include "frRuntime/frRuntime.h"

namespace {

// The head of the list of live rigs.
TFLightingRig* fLiveRigs;

}   // namespace

// Allocates the rig and its lights as one block and puts it at the head of the live list.
TFLightingRig* CreateLightingRig(int lights, unsigned char fadeStep)
{
    // Also keeps lights - 1 below from going negative. The struct already holds one light, so a
    // rig for 4 adds room for 3.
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
    rig->nextLive = fLiveRigs;
    // The old head is linked back before fLiveRigs is overwritten.
    if (fLiveRigs)
        fLiveRigs->prevLive = rig;
    fLiveRigs = rig;
    return rig;
}

void DeleteLightingRig(TFLightingRig* rig)
{
    if (!rig)
        return;
    // A rig with no predecessor is the head, so the head moves instead.
    if (rig->prevLive)
        rig->prevLive->nextLive = rig->nextLive;
    else
        fLiveRigs = rig->nextLive;
    if (rig->nextLive)
        rig->nextLive->prevLive = rig->prevLive;
    bkHeapFree(rig);
}

void frRemoveLightFromRigs(const CFWorldNodeLight* light)
{
    for (TFLightingRig* rig = fLiveRigs; rig; rig = rig->nextLive) {
        int kept = 0;
        // Compacts in place, keeping order and dropping duplicates too: removing A from A, B, A, C
        // leaves B, C and a count of 2.
        for (int i = 0; i < rig->count; i++)
            if (rig->lights[i].light != light)
                rig->lights[kept++] = rig->lights[i];
        rig->count = kept;
    }
}
