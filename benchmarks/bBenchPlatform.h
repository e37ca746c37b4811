// A fresh platform for each benchmark. Benchmarks share one process, and one
// that keeps a heap or the arena for its whole run would leave the next without
// memory: a benchmark that holds a BenchPlatform for its run starts from a just
// reset platform, with no heap and the main memory it asks for, and leaves
// none of it behind. The platform's debug output is discarded meanwhile.
#pragma once
#include <cstdint>

class BenchPlatform {
public:
    static constexpr uint32_t kDefaultMainMemory = 64u * 1024 * 1024;

    // Stops a heap an earlier benchmark left running, then resets the platform
    // with `mainMemoryBytes` of main memory.
    explicit BenchPlatform(uint32_t mainMemoryBytes = kDefaultMainMemory);
    // Stops the heap and resets the platform to its default main memory.
    ~BenchPlatform();

    BenchPlatform(const BenchPlatform&) = delete;
    BenchPlatform& operator=(const BenchPlatform&) = delete;
};
