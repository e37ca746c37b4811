// Allocation flags of the engine core, and the check of the objects that
// start-up cannot do without.
#pragma once
#include "bKernel/heap/bHeap.h"

// Engine objects come from new ("File", 0, BALLOC_ENGINE); direct heap calls use these flags.
constexpr unsigned short FALLOC_ENGINE_HEAP = BHEAP_KIND_MALLOC | BMODULE_FECORE;   // 0x200D

// Stops the program with "fMain: Could not allocate <what>".
[[noreturn]] void fAllocationFailed(const char* what);

// The object, or a stop when it could not be allocated.
template <class T>
T* feCheckAllocation(T* object, const char* what)
{
    if (!object)
        fAllocationFailed(what);
    return object;
}
