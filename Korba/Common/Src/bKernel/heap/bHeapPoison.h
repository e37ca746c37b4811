// What the address sanitizer may see of the heap. A block's data is cut from
// memory the sanitizer knows nothing about, so on its own it would let a read
// past a block's end run into the next header unnoticed. In the sanitizer build
// (BHEAP_POISON, set with -fsanitize=address) the heap therefore poisons
// everything but the bytes handed out: every header, the padding after the
// bytes asked for, every free block and the unused part of each pool. The
// heap's own files are built without the sanitizer's checks, since they are
// what reads and writes that memory; they copy and fill only handed-out bytes.
#pragma once
#include <cstdint>

#if defined(BHEAP_POISON)
#include <sanitizer/asan_interface.h>
#endif

// Marks [start, start + bytes) as out of bounds for everyone but the heap.
inline void bHeapPoison([[maybe_unused]] const void* start, [[maybe_unused]] uint64_t bytes)
{
#if defined(BHEAP_POISON)
    __asan_poison_memory_region(start, bytes);
#endif
}

// Marks [start, start + bytes) as usable.
inline void bHeapUnpoison([[maybe_unused]] const void* start, [[maybe_unused]] uint64_t bytes)
{
#if defined(BHEAP_POISON)
    __asan_unpoison_memory_region(start, bytes);
#endif
}

// A block's usable bytes change from `from` to `to` (counted from `data`):
// what it gains becomes usable, what it loses is poisoned; the rest keeps its
// marks (a pool's block keeps its pool's).
inline void bHeapRemark(uint8_t* data, uint64_t from, uint64_t to)
{
    if (to > from)
        bHeapUnpoison(data + from, to - from);
    else
        bHeapPoison(data + to, from - to);
}
