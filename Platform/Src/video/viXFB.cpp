// The XFB's line conversions, a block of pairs at a time, one pair to a lane,
// as many lanes as the vector unit holds. A line's last pairs go through a
// padded block, so one piece of arithmetic serves every pair.
#include "Platform/Src/video/viXFB.h"

#include <bit>
#include <cstring>
#include <utility>

#include "Platform/Src/plLanes.h"

// An XFB pair is read and written as one 32-bit word: luma 0 in its low byte.
static_assert(std::endian::native == std::endian::little);

namespace {

// N pairs from their first and second pixels.
template <int N> [[gnu::always_inline]] inline plWords<N> viEncodePairs(plWords<N> first, plWords<N> second)
{
    using Lanes = plLanes<N>;
    const Lanes r0 = Lanes(first >> 24), g0 = Lanes(first >> 16 & 255), b0 = Lanes(first >> 8 & 255);
    const Lanes r1 = Lanes(second >> 24), g1 = Lanes(second >> 16 & 255), b1 = Lanes(second >> 8 & 255);
    // Luma cannot leave 0..255 for bytes in, so it needs no clamp.
    const Lanes y0 = (19595 * r0 + 38470 * g0 + 7471 * b0 + 32768) >> 16;
    const Lanes y1 = (19595 * r1 + 38470 * g1 + 7471 * b1 + 32768) >> 16;
    // The colour differences: 128 << 17 joins the rounding term, and the sums
    // of two bytes keep them at 1 or above, so only the top is clamped.
    const Lanes r = r0 + r1, g = g0 + g1, b = b0 + b1;
    const Lanes top = Lanes{} + 255;
    const Lanes round = Lanes{} + (65536 + (128 << 17));
    Lanes cb = (-11058 * r - 21710 * g + 32768 * b + round) >> 17;
    Lanes cr = (32768 * r - 27439 * g - 5329 * b + round) >> 17;
    cb = cb > top ? top : cb;
    cr = cr > top ? top : cr;
    return plWords<N>(y0 | cb << 8 | y1 << 16 | cr << 24);
}

// The even and the odd lanes of a and b, a's first.
template <int N, size_t... I>
[[gnu::always_inline]] inline void viDeinterleave(plWords<N> a, plWords<N> b, plWords<N>& even, plWords<N>& odd,
                                                  std::index_sequence<I...>)
{
    even = __builtin_shufflevector(a, b, (2 * I)...);
    odd = __builtin_shufflevector(a, b, (2 * I + 1)...);
}

// Lanes a0 b0 a1 b1 ... of a and b: the first half of them into low, the
// second into high.
template <int N, size_t... I>
[[gnu::always_inline]] inline void viInterleave(plWords<N> a, plWords<N> b, plWords<N>& low, plWords<N>& high,
                                                std::index_sequence<I...>)
{
    low = __builtin_shufflevector(a, b, (I / 2 + I % 2 * N)...);
    high = __builtin_shufflevector(a, b, (N / 2 + I / 2 + I % 2 * N)...);
}

// N pairs' words into their 2N pixels, in two vectors of N.
template <int N> [[gnu::always_inline]] inline void viDecodePairs(plWords<N> pairs, plWords<N>& low, plWords<N>& high)
{
    using Lanes = plLanes<N>;
    const Lanes y0 = Lanes(pairs & 255), y1 = Lanes(pairs >> 16 & 255);
    const Lanes cb = Lanes(pairs >> 8 & 255) - 128, cr = Lanes(pairs >> 24) - 128;
    const Lanes dr = (91881 * cr + 32768) >> 16;
    const Lanes dg = (-22554 * cb - 46802 * cr + 32768) >> 16;
    const Lanes db = (116130 * cb + 32768) >> 16;
    const plWords<N> alpha = plWords<N>{} + 0xFF000000u;
    const plWords<N> p0 =
        plWords<N>(plClampByte<N>(y0 + dr) | plClampByte<N>(y0 + dg) << 8 | plClampByte<N>(y0 + db) << 16) | alpha;
    const plWords<N> p1 =
        plWords<N>(plClampByte<N>(y1 + dr) | plClampByte<N>(y1 + dg) << 8 | plClampByte<N>(y1 + db) << 16) | alpha;
    viInterleave<N>(p0, p1, low, high, std::make_index_sequence<N>{});
}

// Encodes one block of N pairs: 2N pixels in, 4N bytes out.
template <int N> [[gnu::always_inline]] inline void viEncodeBlock(uint8_t* out, const uint8_t* in)
{
    plWords<N> a, b, first, second;
    std::memcpy(&a, in, sizeof a);
    std::memcpy(&b, in + sizeof a, sizeof b);
    viDeinterleave<N>(a, b, first, second, std::make_index_sequence<N>{});
    const plWords<N> words = viEncodePairs<N>(first, second);
    std::memcpy(out, &words, sizeof words);
}

// Decodes one block of N pairs: 4N bytes in, 2N pixels out.
template <int N> [[gnu::always_inline]] inline void viDecodeBlock(uint8_t* out, const uint8_t* in)
{
    plWords<N> words, low, high;
    std::memcpy(&words, in, sizeof words);
    viDecodePairs<N>(words, low, high);
    std::memcpy(out, &low, sizeof low);
    std::memcpy(out + sizeof low, &high, sizeof high);
}

// Runs `block` over a line's whole blocks of N pairs, then over its last
// pairs padded to a block.
template <int N, size_t InBytes, size_t OutBytes, typename Block>
[[gnu::always_inline]] inline void viConvertLine(uint8_t* out, const uint8_t* in, int pairs, Block block)
{
    int p = 0;
    for (; p + N <= pairs; p += N)
        block(out + p * OutBytes, in + p * InBytes);
    if (p == pairs)
        return;
    uint8_t tail[InBytes * N] = {}, converted[OutBytes * N];
    std::memcpy(tail, in + p * InBytes, size_t(pairs - p) * InBytes);
    block(converted, tail);
    std::memcpy(out + p * OutBytes, converted, size_t(pairs - p) * OutBytes);
}

template <int N> [[gnu::always_inline]] inline void viEncodeLine(uint8_t* out, const uint32_t* pixels, int pairs)
{
    viConvertLine<N, 8, 4>(out, reinterpret_cast<const uint8_t*>(pixels), pairs, viEncodeBlock<N>);
}

template <int N> [[gnu::always_inline]] inline void viDecodeLine(uint8_t* rgba, const uint8_t* in, int pairs)
{
    viConvertLine<N, 4, 8>(rgba, in, pairs, viDecodeBlock<N>);
}

PL_AVX512 void viEncodeLine16(uint8_t* out, const uint32_t* pixels, int pairs) { viEncodeLine<16>(out, pixels, pairs); }
PL_AVX2 void viEncodeLine8(uint8_t* out, const uint32_t* pixels, int pairs) { viEncodeLine<8>(out, pixels, pairs); }
void viEncodeLine4(uint8_t* out, const uint32_t* pixels, int pairs) { viEncodeLine<4>(out, pixels, pairs); }

PL_AVX512 void viDecodeLine16(uint8_t* rgba, const uint8_t* in, int pairs) { viDecodeLine<16>(rgba, in, pairs); }
PL_AVX2 void viDecodeLine8(uint8_t* rgba, const uint8_t* in, int pairs) { viDecodeLine<8>(rgba, in, pairs); }
void viDecodeLine4(uint8_t* rgba, const uint8_t* in, int pairs) { viDecodeLine<4>(rgba, in, pairs); }

}   // namespace

void plXFBEncodeLine(uint8_t* out, const uint32_t* pixels, int pairs)
{
    plCallOnLanes(viEncodeLine16, viEncodeLine8, viEncodeLine4, out, pixels, pairs);
}

void plXFBDecodeLine(uint8_t* rgba, const uint8_t* in, int pairs)
{
    plCallOnLanes(viDecodeLine16, viDecodeLine8, viDecodeLine4, rgba, in, pairs);
}

void plXFBScanOut(uint8_t* rgba, const uint8_t* lines, int width, int height, int lineCount)
{
    const size_t lineBytes = size_t(width) * 2, rowBytes = size_t(width) * 4;
    int lastLine = -1;
    for (int y = 0; y < height; ++y) {
        const int line = int(int64_t(y) * lineCount / height);
        uint8_t* out = rgba + size_t(y) * rowBytes;
        if (line == lastLine)   // a line shown twice
            std::memcpy(out, out - rowBytes, rowBytes);
        else
            plXFBDecodeLine(out, lines + size_t(line) * lineBytes, width / 2);
        lastLine = line;
    }
}
