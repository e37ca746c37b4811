// Scratch memory (the locked data cache) and data-cache maintenance.
#include "bKernel/bKernel.h"

// Queues copies between main memory and the locked cache; their results can be relied on once
// bkSRAMWait returns.
int bkSRAMWriteFromMemory(void* memory, void* scratch, unsigned int bytes)
{
    return int(LCLoadData(scratch, memory, bytes));
}

int bkSRAMReadToMemory(void* memory, void* scratch, unsigned int bytes)
{
    return int(LCStoreData(memory, scratch, bytes));
}

int bkSRAMWriteFromCachedMemory(void* memory, void* scratch, unsigned int bytes)
{
    // The copy reads main memory, so newer bytes still in the cache must get there first.
    DCFlushRange(memory, bytes);
    return bkSRAMWriteFromMemory(memory, scratch, bytes);
}

int bkSRAMReadToCachedMemory(void* memory, void* scratch, unsigned int bytes)
{
    // Drops cached lines that would hide the new bytes; unsaved changes in them are lost.
    DCInvalidateRange(memory, bytes);
    return bkSRAMReadToMemory(memory, scratch, bytes);
}

void bkSRAMWait() { LCQueueWait(0); }

void bkFlushDataCacheRange(void* start, unsigned int bytes) { DCFlushRange(start, bytes); }

void bkInvalidateDataCacheRange(void* start, unsigned int bytes) { DCInvalidateRange(start, bytes); }
