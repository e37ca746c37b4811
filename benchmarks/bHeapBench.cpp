// Allocation and free throughput of the kernel heap against the C runtime's
// malloc, with the runtime's trimming off (otherwise it measures brk calls):
// - a sliding window of 256 live blocks of mixed sizes, the oldest freed first;
// - alloc+free pairs of the same sizes that free a live block picked at random
//   among 256, 4,096 or 65,536, the pattern of a populated level.
// The kernel heap runs at the default large-block threshold and at the 4 the
// engine sets after start-up (every block from the top).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bBenchPlatform.h"
#include "bKernel/heap/bHeap.h"

namespace {

constexpr size_t kWindow = 256;
constexpr size_t kPatternLength = 1 << 16;
constexpr uint32_t kWindowHeapSize = 32u * 1024 * 1024;
// 65,536 live blocks of 4 KB on average, with the holes between them.
constexpr uint32_t kRandomOrderHeapSize = 640u * 1024 * 1024;

uint32_t Lcg(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return state;
}

// 16 bytes to 4 KB, one request in 32 of 64 KB, and the random numbers that
// pick the block each random-order pair frees.
struct Pattern {
    std::vector<unsigned int> sizes;
    std::vector<uint32_t> picks;
};

const Pattern& Requests()
{
    static const Pattern pattern = [] {
        Pattern made{std::vector<unsigned int>(kPatternLength), std::vector<uint32_t>(kPatternLength)};
        uint32_t state = 12345;
        for (unsigned int& size : made.sizes) {
            uint32_t value = Lcg(state);
            size = (value >> 27) == 0 ? 64 * 1024 : 16 + (value >> 8) % (4096 - 16 + 1);
        }
        for (uint32_t& pick : made.picks)
            pick = Lcg(state);
        return made;
    }();
    return pattern;
}

// Each iteration frees the oldest live block and allocates the next size.
template <typename Alloc, typename Free>
void RunWindow(benchmark::State& state, Alloc alloc, Free release)
{
    const std::vector<unsigned int>& sizes = Requests().sizes;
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

// Fills state.range(0) live blocks, churns them twice over into a steady,
// fragmented state, then times pairs: free a block picked at random, allocate
// the next size in its place.
template <typename Alloc, typename Free>
void RunRandomOrder(benchmark::State& state, Alloc alloc, Free release)
{
    const Pattern& pattern = Requests();
    const uint64_t count = uint64_t(state.range(0));
    std::vector<void*> live(count);
    size_t next = 0;
    for (void*& slot : live)
        slot = alloc(pattern.sizes[next++ % kPatternLength]);
    auto pair = [&] {
        size_t at = next % kPatternLength;
        void*& slot = live[(pattern.picks[at] * count) >> 32];
        release(slot);
        slot = alloc(pattern.sizes[at]);
        next++;
        return slot;
    };
    for (uint64_t i = 0; i < 2 * count; i++)
        pair();
    for (auto _ : state)
        benchmark::DoNotOptimize(pair());
    for (void* pointer : live)
        release(pointer);
    state.SetItemsProcessed(state.iterations());
}

void* KernelAlloc(unsigned int size) { return bkHeapAlloc(size, "File", 0, BALLOC_KERNEL); }

// A fresh platform and heap for one kernel-heap benchmark at the threshold of state.range(threshold).
template <typename Run>
void WithKernelHeap(benchmark::State& state, uint32_t heapSize, int thresholdArg, Run run)
{
    BenchPlatform platform(heapSize + 32u * 1024 * 1024);
    if (!bInitHeap(nullptr, heapSize)) {
        state.SkipWithError("the heap did not start");
        return;
    }
    bkHeapSetLargeBlockThreshold(unsigned(state.range(thresholdArg)));
    run();
}

void WithoutTrimming() { mallopt(M_TRIM_THRESHOLD, -1); }

void BM_KernelHeap(benchmark::State& state)
{
    WithKernelHeap(state, kWindowHeapSize, 0, [&] { RunWindow(state, KernelAlloc, bkHeapFree); });
}
BENCHMARK(BM_KernelHeap)->ArgName("threshold")->Arg(BHEAP_DEFAULT_THRESHOLD)->Arg(4);

void BM_RuntimeMalloc(benchmark::State& state)
{
    WithoutTrimming();
    RunWindow(state, [](unsigned int size) { return std::malloc(size); }, std::free);
}
BENCHMARK(BM_RuntimeMalloc);

void BM_KernelHeapRandomOrder(benchmark::State& state)
{
    WithKernelHeap(state, kRandomOrderHeapSize, 1, [&] { RunRandomOrder(state, KernelAlloc, bkHeapFree); });
}
BENCHMARK(BM_KernelHeapRandomOrder)
    ->ArgNames({"live", "threshold"})
    ->ArgsProduct({{256, 4096, 65536}, {BHEAP_DEFAULT_THRESHOLD, 4}});

void BM_RuntimeMallocRandomOrder(benchmark::State& state)
{
    WithoutTrimming();
    RunRandomOrder(state, [](unsigned int size) { return std::malloc(size); }, std::free);
}
BENCHMARK(BM_RuntimeMallocRandomOrder)->ArgName("live")->Arg(256)->Arg(4096)->Arg(65536);

}   // namespace
