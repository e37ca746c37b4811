#include "bBenchPlatform.h"

#include "Platform/plOS.h"
#include "bKernel/heap/bHeap.h"

namespace {

void Discard(const char*, void*) {}

// Stops the heap quietly (its leak report included), then resets the
// platform, which also gives the debug output back to standard output.
void Reset(uint32_t mainMemoryBytes)
{
    plSetDebugSink(&Discard, nullptr);
    bShutdownHeap();
    plSetMainMemorySize(mainMemoryBytes);
    plOSReset();
    OSInit();
}

}   // namespace

BenchPlatform::BenchPlatform(uint32_t mainMemoryBytes)
{
    Reset(mainMemoryBytes);
    plSetDebugSink(&Discard, nullptr);
}

BenchPlatform::~BenchPlatform() { Reset(kDefaultMainMemory); }
