// Creating, clearing and filling data arrays.
#include "bMaths/bDataArray.h"

#include <new>

#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"

// One block: the header, then the elements from the first multiple of
// alignment after it, then as many scratch elements.
template <typename Array, typename Element> static Array* bCreateArray(int capacity, int flags, uintptr_t alignment)
{
    // A capacity of 0 is allowed and gives an array that refuses every add.
    if (capacity < 0)
        return nullptr;
    // Reserves the worst-case alignment padding, and room for the scratch half even with
    // BDATAARRAY_NOSCRATCH. The 64-bit sum keeps a large capacity from wrapping before the check
    // below.
    const uint64_t size = sizeof(Array) + (alignment - 1) + 2 * static_cast<uint64_t>(capacity) * sizeof(Element);
    if (size > UINT32_MAX)
        return nullptr;
    void* block = bkHeapAlloc(static_cast<uint32_t>(size), "File", __LINE__, BHEAP_KIND_MALLOC | BMODULE_MATHS);
    if (!block)
        return nullptr;
    auto* array = new (block) Array{};
    // Rounds up to the alignment, which must be a power of two: with a 32-byte header and
    // alignment 64, a block at 4112 gives 4112 + 32 + 63 = 4207, masked down to 4160.
    const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + sizeof(Array) + alignment - 1) & ~(alignment - 1);
    array->elements = reinterpret_cast<Element*>(first);
    array->scratch = (flags & BDATAARRAY_NOSCRATCH) ? nullptr : array->elements + capacity;
    array->capacity = capacity;
    array->count = 0;
    array->flags = static_cast<uint32_t>(flags);
    return array;
}

TBDataArray* bmDataArrayCreate(int capacity, int flags)
{
    return bCreateArray<TBDataArray, TBDataElement>(capacity, flags, alignof(TBDataElement));
}

TBDataArrayWide* bmDataArrayCreateWide(int capacity, int flags)
{
    return bCreateArray<TBDataArrayWide, TBDataElementWide>(capacity, flags, 64);
}

// The array pointer is the start of its heap block, so one free releases header, elements and
// scratch; what the data pointers refer to is left alone.
void bmDataArrayDelete(TBDataArray* array) { bkHeapFree(array); }
void bmDataArrayDelete(TBDataArrayWide* array) { bkHeapFree(array); }

// Old elements stay in memory until later adds overwrite them.
void bmDataArrayClear(TBDataArray* array) { array->count = 0; }
void bmDataArrayClear(TBDataArrayWide* array) { array->count = 0; }

// Whether the array has room for one more element; says so when it has not.
template <typename Array> static bool bHasRoom(const Array* array)
{
    if (array->count < array->capacity)
        return true;
    if (bVerbose(BDVERBOSEMODULE_KERNEL))
        bPrintError("bmDataArrayAddElement: array full (%d elements)\n", static_cast<int>(array->capacity));
    return false;
}

int bmDataArrayAddElement(TBDataArray* array, float key, void* data)
{
    if (!bHasRoom(array))
        return 0;
    // Appends in call order; nothing is sorted here.
    array->elements[array->count++] = {key, data};
    return 1;
}

int bmDataArrayAddElement(TBDataArrayWide* array, float key, void* data, int group, void* data2)
{
    if (!bHasRoom(array))
        return 0;
    // The initializer follows the field order of TBDataElementWide, where group precedes data,
    // unlike the parameters.
    array->elements[array->count++] = {key, group, data, data2};
    return 1;
}
