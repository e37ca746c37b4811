// Sixteen 32-bit lanes through the compiler's vector extension, for the
// platform's whole-line pixel work. A function marked PL_LANE_CLONES is built
// for AVX-512, for AVX2 and for any x86-64, and the loader picks the one the
// processor runs; the compiler splits the lanes to fit each. Such a function
// stays inside its file (clang names its dispatcher so that other files cannot
// call it): a plain function calls it for them. Helpers that take or return
// lanes are always inlined into it, so how lanes would be passed between
// functions never matters.
#pragma once
#include <cstdint>

#pragma GCC diagnostic ignored "-Wpsabi"

using plLanes = int32_t __attribute__((vector_size(64)));
using plWords = uint32_t __attribute__((vector_size(64)));
constexpr int PL_LANES = 16;

#define PL_LANE_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))

// Each lane held to 0..255.
[[gnu::always_inline]] inline plLanes plClampByte(plLanes v)
{
    const plLanes zero{}, top = zero + 255;
    v = v < zero ? zero : v;
    return v > top ? top : v;
}
