// 32-bit lanes through the compiler's vector extension, for the platform's
// whole-line pixel work, in blocks as wide as the vector unit holds: sixteen
// lanes on AVX-512, eight on AVX2, four on any x86-64. A line function is
// written once as a template over the lane count, instantiated in a function
// of each width compiled for its unit (PL_AVX512, PL_AVX2, or plain), and a
// plain function calls the one plLaneCount() names (plCallOnLanes). Helpers that take or
// return lanes are always inlined, so how lanes would be passed between
// functions never matters.
#pragma once
#include <cstdint>

#pragma GCC diagnostic ignored "-Wpsabi"

template <int N> struct plLaneTypes {
    typedef int32_t Lanes __attribute__((vector_size(N * 4)));
    typedef uint32_t Words __attribute__((vector_size(N * 4)));
};
template <int N> using plLanes = typename plLaneTypes<N>::Lanes;
template <int N> using plWords = typename plLaneTypes<N>::Words;

#define PL_AVX512 __attribute__((target("avx512f")))
#define PL_AVX2 __attribute__((target("avx2")))

// The lanes a block has on the widest vector unit the processor runs and the
// platform was built for: 16, 8 or 4. The rasteriser's span functions take
// the same unit.
int plLaneCount();

// Calls whichever of a function's builds for 16, 8 and 4 lanes takes the
// lanes plLaneCount() names.
template <typename Function, typename... Args>
inline void plCallOnLanes(Function* on16, Function* on8, Function* on4, Args... args)
{
    const int lanes = plLaneCount();
    (lanes == 16 ? on16 : lanes == 8 ? on8 : on4)(args...);
}

// The name of that vector unit: "AVX-512", "AVX2" or "x86-64".
const char* plVectorUnitName();

// Each lane held to 0..255.
template <int N> [[gnu::always_inline]] inline plLanes<N> plClampByte(plLanes<N> v)
{
    const plLanes<N> zero{}, top = zero + 255;
    v = v < zero ? zero : v;
    return v > top ? top : v;
}
