// Placeholder until actors are built: light records and the active count,
// without any lighting of the drawing.
#include "bActor/bLight.h"

#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"

// Moves only in baEnableLight, and there only when a light really changes state, so enabling twice
// counts once.
int bActiveLightCount;
int32_t bAmbientLight[3];

int bInitLights() { return 1; }
void bShutdownLights() {}

// A null argument takes the record from the heap, otherwise the caller's storage is filled; either
// way the light starts inactive and white, its first two fields pointing at itself.
_TBLightsource* baCreateLight(_TBLightsource* light, unsigned int flags)
{
    if (!light) {
        light = static_cast<_TBLightsource*>(bkHeapAlloc(sizeof(_TBLightsource), "File", 0, BHEAP_KIND_MALLOC | BMODULE_ACTOR));
        if (!light)
            return nullptr;
        // Kept in the record so that baDeleteLight knows whether to free it.
        flags |= BLIGHTFLAG_ALLOCATED;
    }
    *light = {light, light, flags & ~BLIGHTFLAG_ACTIVE, {255, 255, 255}};
    return light;
}

void baDeleteLight(_TBLightsource* light)
{
    // Must come before the record is cleared: the active flag decides whether the count drops.
    baEnableLight(light, 0);
    // Read now because clearing the record wipes the flags.
    const bool allocated = light->flags & BLIGHTFLAG_ALLOCATED;
    *light = {};
    if (allocated)
        bkHeapFree(light);
}

void baEnableLight(_TBLightsource* light, int on)
{
    const bool active = light->flags & BLIGHTFLAG_ACTIVE;
    if (on && !active) {
        // At the limit the light stays inactive and the count unchanged.
        if (bActiveLightCount == bMaxActiveLights) {
            bkPrintf("baEnableLight: max of %d lights already active\n", bMaxActiveLights);
            return;
        }
        bActiveLightCount++;
        light->flags |= BLIGHTFLAG_ACTIVE;
    } else if (!on && active) {
        bActiveLightCount--;
        light->flags &= ~BLIGHTFLAG_ACTIVE;
    }
}

void baSetAmbientLight(int red, int green, int blue)
{
    bAmbientLight[0] = red;
    bAmbientLight[1] = green;
    bAmbientLight[2] = blue;
}
