// The table of live instances. Animation-event text names an instance by a
// handle from here: the slot number + 1 in the low half, a serial number in
// the high half, so that a handle kept past its instance's end finds nothing
// even when the slot has been taken again. The table grows by doubling and is
// freed when the last instance goes.
#include <cstdio>

#include "bActor/bActorInstance.h"
#include "bActor/bActorInternal.h"
#include "bKernel/bDebug.h"

namespace {

constexpr uint32_t BACTOR_HANDLE_SLOTS = 0xFFFF;   // what the low half can number

struct TBLiveInstance {
    _TBActorInstance* instance;   // null: a free slot
    uint32_t handle;
};

TBLiveInstance* bLiveInstances;
uint32_t bLiveInstanceSlots;
uint32_t bLiveInstanceCount;
uint32_t bLiveInstanceSerial;

bool bGrowLiveInstances()
{
    const uint32_t slots = bLiveInstanceSlots ? bLiveInstanceSlots * 2 : 64;
    if (bLiveInstanceSlots >= BACTOR_HANDLE_SLOTS)
        return false;
    const uint32_t kept = slots < BACTOR_HANDLE_SLOTS ? slots : BACTOR_HANDLE_SLOTS;
    auto* grown = static_cast<TBLiveInstance*>(
        bkHeapCalloc(kept * uint32_t(sizeof(TBLiveInstance)), 0, "File", __LINE__, BALLOC_ACTOR));
    if (!grown)
        return false;
    for (uint32_t i = 0; i < bLiveInstanceSlots; i++)
        grown[i] = bLiveInstances[i];
    bkHeapFree(bLiveInstances);
    bLiveInstances = grown;
    bLiveInstanceSlots = kept;
    return true;
}

}   // namespace

bool bAddLiveActorInstance(_TBActorInstance* instance)
{
    if (bLiveInstanceCount == bLiveInstanceSlots && !bGrowLiveInstances()) {
        bkPrintf("bInitActorInstance: no handle left for another instance (%u live)\n", bLiveInstanceCount);
        return false;
    }
    uint32_t slot = 0;
    while (bLiveInstances[slot].instance)
        slot++;
    bLiveInstanceSerial = (bLiveInstanceSerial + 1) & 0xFFFF;
    bLiveInstances[slot] = {instance, bLiveInstanceSerial << 16 | (slot + 1)};
    instance->handle = bLiveInstances[slot].handle;
    bLiveInstanceCount++;
    return true;
}

void bRemoveLiveActorInstance(_TBActorInstance* instance)
{
    const uint32_t slot = (instance->handle & 0xFFFF) - 1;
    if (slot >= bLiveInstanceSlots || bLiveInstances[slot].instance != instance)
        return;
    bLiveInstances[slot] = {};
    instance->handle = 0;
    if (--bLiveInstanceCount == 0) {
        bkHeapFree(bLiveInstances);
        bLiveInstances = nullptr;
        bLiveInstanceSlots = 0;
    }
}

_TBActorInstance* baFindActorInstanceByHandle(uint32_t handle)
{
    const uint32_t slot = (handle & 0xFFFF) - 1;
    if (slot >= bLiveInstanceSlots || bLiveInstances[slot].handle != handle)
        return nullptr;
    return bLiveInstances[slot].instance;
}

_TBActorNodeInstance* baFindNodeInstanceByNumber(_TBActorInstance* instance, uint32_t number)
{
    if (!instance || number == 0 || number > instance->actor->nodeCount)
        return nullptr;
    return &instance->nodes[number - 1];
}

void baFormatEventText(char* out, size_t size, const _TBActorInstance* instance, const _TBActorNodeInstance* node,
                       const char* text)
{
    std::snprintf(out, size, "%08x %08x %s", instance->handle, uint32_t(node->index) + 1, text);
}
