// The locked data cache as a plain scratch buffer. Its DMA copies at once; the
// count returned is that of the transactions the hardware would queue: the
// bytes in 32-byte bursts, at most 128 bursts (4 KB) per transaction.
#include <cstring>

#include "plInternal.h"

namespace {

constexpr uint32_t BURST_BYTES = 32;
constexpr uint32_t BURSTS_PER_TRANSACTION = 128;

struct LockedCache {
    alignas(32) unsigned char memory[LC_SIZE];
};

LockedCache& TheCache()
{
    return plLasting<LockedCache>();
}

uint32_t Transfer(void* dest, const void* src, uint32_t bytes)
{
    std::memmove(dest, src, bytes);
    uint32_t bursts = (bytes + BURST_BYTES - 1) / BURST_BYTES;
    return (bursts + BURSTS_PER_TRANSACTION - 1) / BURSTS_PER_TRANSACTION;
}

}   // namespace

// The scratch buffer is always there.
void LCEnable() {}
void LCDisable() {}

void* plLCBase()
{
    return TheCache().memory;
}

uint32_t LCLoadData(void* scratchDest, const void* memSrc, uint32_t bytes)
{
    return Transfer(scratchDest, memSrc, bytes);
}

uint32_t LCStoreData(void* memDest, const void* scratchSrc, uint32_t bytes)
{
    return Transfer(memDest, scratchSrc, bytes);
}

uint32_t LCQueueLength()
{
    return 0;
}

void LCQueueWait(uint32_t) {}

// A store or flush is the program's word that the graphics may read what was
// written there.
void DCFlushRange(void* start, uint32_t bytes) { plGXMemoryWritten(start, bytes); }
void DCInvalidateRange(void*, uint32_t) {}
void DCStoreRange(void* start, uint32_t bytes) { plGXMemoryWritten(start, bytes); }

void plLCReset()
{
    std::memset(TheCache().memory, 0, LC_SIZE);
}
