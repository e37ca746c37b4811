// A small seeded generator for the graphics differential tests: the same
// numbers on every machine.
#pragma once
#include <cstdint>

class gxTestRandom {
public:
    explicit gxTestRandom(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    uint32_t Next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    int Range(int low, int high) { return low + int(Next() % uint32_t(high - low + 1)); }
    float Uniform(float low, float high) { return low + (high - low) * float(Next() >> 8) / float(1 << 24); }
    bool Chance(int percent) { return Range(0, 99) < percent; }

private:
    uint32_t state_;
};
