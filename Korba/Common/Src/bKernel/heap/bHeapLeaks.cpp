// The leak report written when the heap shuts down.
#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeapInternal.h"

const char* const moduleNames[15] = {"External", "User",   "bActor",     "bDisplay", "bGUI",
                                     "bInput",   "bKernel", "bMaths",    "bNetwork", "bCollision",
                                     "bSound",   "fCamera", "fEffects",  "feCore",   "frRuntime"};

namespace {

const char* bGroupName(uintptr_t group)
{
    return group == BHEAP_DEFAULT_GROUP ? "Default" : reinterpret_cast<const char*>(group);
}

const char* bKindName(uint16_t flags)
{
    if (flags & BHEAP_KIND_MALLOC)
        return "Malloc";
    return (flags & BHEAP_KIND_NEW) ? "New" : "";
}

const char* bModuleName(uint16_t flags)
{
    unsigned index = flags & 0xFF;
    return index < sizeof moduleNames / sizeof moduleNames[0] ? moduleNames[index] : "Unknown";
}

}   // namespace

// Written at every verbose level, the game's 0 included, so that a run shows
// what it failed to give back; only the kernel's bit of the mask silences it.
void bHeapWriteLeakReport()
{
    if (!(bVerboseModule & BDVERBOSEMODULE_KERNEL) || bHeap.usedList.listNext == &bHeap.usedList)
        return;
    bkPrintf("\nMemory leaks detected!\n");
    for (_TBHeapBlock* block = bHeap.usedList.listNext; block != &bHeap.usedList; block = block->listNext) {
        const uint8_t* data = reinterpret_cast<const uint8_t*>(block) + BHEAP_HEADER_SIZE;
        int dataSize = int(block->size - BHEAP_HEADER_SIZE);
        char text[32];
        bkDataToSafeString(data, dataSize, text, sizeof text);
        bkPrintf("\n%s 0x%08llx, %8d bytes [%s %s in %s] '%s'\n", "",
                 static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(data)), dataSize,
                 bGroupName(block->group), bKindName(block->flags), bModuleName(block->flags), text);
    }
}
