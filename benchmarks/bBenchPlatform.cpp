#include "bBenchPlatform.h"

#include <benchmark/benchmark.h>

#include "Platform/Src/plLanes.h"
#include "Platform/plOS.h"
#include "bKernel/heap/bHeap.h"

namespace {

// Every run's context names the vector unit the platform's span and line
// functions ran on ("vector_unit"), the figures depending on it.
const bool kBenchVectorUnitNamed = [] {
    benchmark::AddCustomContext("vector_unit", plVectorUnitName());
    return true;
}();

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
