// Main memory and the arena, the SDK heap records laid over it, and the
// start and reset of the whole layer.
#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>
#include <new>

#include "Platform/plAudio.h"
#include "Platform/plCard.h"
#include "Platform/plVideo.h"
#include "plInternal.h"

namespace {

constexpr uint32_t DEFAULT_MAIN_MEMORY = 64u * 1024 * 1024;
constexpr int MAX_HEAPS = 8;

struct Heap {
    bool used = false;
    void* start = nullptr;
    void* end = nullptr;
};

struct Arena {
    uint32_t wantedSize = DEFAULT_MAIN_MEMORY;
    uint32_t size = 0;
    unsigned char* memory = nullptr;
    void* lo = nullptr;
    void* hi = nullptr;
    Heap heaps[MAX_HEAPS];
    int currentHeap = -1;
};

// Main memory on whole host pages, kept in the host's small pages: only what
// the system touches becomes resident. In large pages every touch made its
// 2 MiB resident (the game's sector blocks, untouched but for the headers
// carved every 1.8 MB, took three of them) and each first touch waited for the
// host to find a free large page.
unsigned char* AllocMainMemory(uint32_t bytes)
{
    constexpr size_t PAGE = 4096;
    const size_t rounded = (size_t(bytes) + PAGE - 1) & ~(PAGE - 1);
    void* memory = std::aligned_alloc(PAGE, rounded);
    if (memory != nullptr) {
        madvise(memory, rounded, MADV_NOHUGEPAGE);   // only advice: refused, the memory is as good
    }
    return static_cast<unsigned char*>(memory);
}

Arena& TheArena()
{
    return plLasting<Arena>();
}

void LayOut(Arena& arena)
{
    if (arena.memory == nullptr || arena.size != arena.wantedSize) {
        std::free(arena.memory);
        arena.size = arena.wantedSize;
        arena.memory = AllocMainMemory(arena.size);
        if (arena.memory == nullptr) {
            plHalt("Out of host memory for main memory", 1);
        }
    }
    arena.lo = arena.memory;
    arena.hi = arena.memory + arena.size;
    for (Heap& heap : arena.heaps) {
        heap = Heap();
    }
    arena.currentHeap = -1;
}

Arena& ReadyArena()
{
    Arena& arena = TheArena();
    if (arena.memory == nullptr) {
        LayOut(arena);
    }
    return arena;
}

bool IsHeap(const Arena& arena, int heap)
{
    return heap >= 0 && heap < MAX_HEAPS && arena.heaps[heap].used;
}

}   // namespace

// Large pages spare the host's address translation the misses that scattered
// reads over a big table would cost.
void* plAllocTable(size_t bytes)
{
    constexpr size_t LINE = 64;
    constexpr size_t LARGE_PAGE = size_t{2} << 20;
    size_t alignment = bytes >= LARGE_PAGE ? LARGE_PAGE : LINE;
    bytes = (bytes + alignment - 1) & ~(alignment - 1);
    void* memory = std::aligned_alloc(alignment, bytes);
    if (memory != nullptr && alignment == LARGE_PAGE) {
        madvise(memory, bytes, MADV_HUGEPAGE);   // only advice: refused, the memory is as good
    }
    return memory;
}

void plArenaReset()
{
    LayOut(TheArena());
}

void OSInit()
{
    // The host's large blocks (decoded textures and their bytes, buffers of
    // a frame's size) each on pages of their own, which go back to the host
    // when freed. Left to itself the allocator raises that threshold to the
    // largest block freed, and the blocks after it stay resident in its heap
    // once freed: 2 MB of the demo road's peak, a level's textures after the
    // front end's pictures.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    ReadyArena();
}

void plOSReset()
{
    plArenaReset();
    plClockReset();
    plCalendarReset();
    plLCReset();
    plResetButtonReset();
    plDiscErrorScriptReset();
    plSettingsReset();
    plOutputReset();
    plCardReset();
    plAudioReset();
    // The frames shown so far and the dump folder go too: a later run's dumps are numbered from its first frame.
    plVideoReset();
}

void* OSGetArenaLo()
{
    return ReadyArena().lo;
}

void* OSGetArenaHi()
{
    return ReadyArena().hi;
}

void OSSetArenaLo(void* lo)
{
    ReadyArena().lo = lo;
}

void OSSetArenaHi(void* hi)
{
    ReadyArena().hi = hi;
}

void plSetMainMemorySize(uint32_t bytes)
{
    TheArena().wantedSize = bytes;
}

int plOSCreateHeap(void* start, void* end)
{
    Arena& arena = ReadyArena();
    if (start == nullptr || end == nullptr || start >= end) {
        return -1;
    }
    for (int i = 0; i < MAX_HEAPS; i++) {
        if (!arena.heaps[i].used) {
            arena.heaps[i] = {true, start, end};
            return i;
        }
    }
    return -1;
}

void plOSSetCurrentHeap(int heap)
{
    Arena& arena = ReadyArena();
    arena.currentHeap = IsHeap(arena, heap) ? heap : -1;
}

void plOSDestroyHeap(int heap)
{
    Arena& arena = ReadyArena();
    if (!IsHeap(arena, heap)) {
        return;
    }
    arena.heaps[heap] = Heap();
    if (arena.currentHeap == heap) {
        arena.currentHeap = -1;
    }
}

int plOSCurrentHeap()
{
    return ReadyArena().currentHeap;
}
