// Allocation and free throughput of the kernel heap against the C runtime's
// malloc, on one pattern of mixed sizes with a sliding window of live blocks.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Platform/plOS.h"
#include "bKernel/heap/bHeap.h"

namespace {

constexpr unsigned int kHeapSize = 32 * 1024 * 1024;
constexpr size_t kWindow = 256;
constexpr size_t kPatternLength = 1 << 16;

// 16 bytes to 4 KB, one request in 32 of 64 KB, from a fixed LCG.
const std::vector<unsigned int>& Pattern()
{
    static const std::vector<unsigned int> sizes = [] {
        std::vector<unsigned int> pattern(kPatternLength);
        uint32_t state = 12345;
        for (unsigned int& size : pattern) {
            state = state * 1664525u + 1013904223u;
            size = (state >> 27) == 0 ? 64 * 1024 : 16 + (state >> 8) % (4096 - 16 + 1);
        }
        return pattern;
    }();
    return sizes;
}

// Each iteration frees the oldest live block and allocates the next size.
template <typename Alloc, typename Free>
void RunPattern(benchmark::State& state, Alloc alloc, Free release)
{
    const std::vector<unsigned int>& sizes = Pattern();
    std::vector<void*> live(kWindow, nullptr);
    size_t next = 0;
    for (auto _ : state) {
        void*& slot = live[next % kWindow];
        release(slot);
        slot = alloc(sizes[next % kPatternLength]);
        benchmark::DoNotOptimize(slot);
        next++;
    }
    for (void* pointer : live)
        release(pointer);
    state.SetItemsProcessed(state.iterations());
}

void BM_KernelHeap(benchmark::State& state)
{
    OSInit();
    void* arenaLo = OSGetArenaLo();
    if (!bInitHeap(nullptr, kHeapSize)) {
        state.SkipWithError("the heap did not start");
        return;
    }
    bkHeapSetLargeBlockThreshold(unsigned(state.range(0)));
    RunPattern(state, [](unsigned int size) { return bkHeapAlloc(size, "File", 0, BALLOC_KERNEL); }, bkHeapFree);
    bShutdownHeap();
    OSSetArenaLo(arenaLo);
}
// The default threshold, and the 4 the engine sets after start-up.
BENCHMARK(BM_KernelHeap)->ArgName("threshold")->Arg(BHEAP_DEFAULT_THRESHOLD)->Arg(4);

void BM_RuntimeMalloc(benchmark::State& state)
{
    RunPattern(state, [](unsigned int size) { return std::malloc(size); }, std::free);
}
BENCHMARK(BM_RuntimeMalloc);

}   // namespace
