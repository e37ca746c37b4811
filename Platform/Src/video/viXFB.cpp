// The XFB's line conversions, sixteen pairs at a time, one pair to a lane. A
// line's last pairs go through a padded block, so one piece of arithmetic
// serves every pair.
#include "Platform/Src/video/viXFB.h"

#include <bit>
#include <cstring>

#include "Platform/Src/plLanes.h"

// An XFB pair is read and written as one 32-bit word: luma 0 in its low byte.
static_assert(std::endian::native == std::endian::little);

namespace {

// Sixteen pairs from their first and second pixels.
[[gnu::always_inline]] inline plWords viEncodePairs(plWords first, plWords second)
{
    const plLanes r0 = plLanes(first >> 24), g0 = plLanes(first >> 16 & 255), b0 = plLanes(first >> 8 & 255);
    const plLanes r1 = plLanes(second >> 24), g1 = plLanes(second >> 16 & 255), b1 = plLanes(second >> 8 & 255);
    // Luma cannot leave 0..255 for bytes in, so it needs no clamp.
    const plLanes y0 = (19595 * r0 + 38470 * g0 + 7471 * b0 + 32768) >> 16;
    const plLanes y1 = (19595 * r1 + 38470 * g1 + 7471 * b1 + 32768) >> 16;
    // The colour differences: 128 << 17 joins the rounding term, and the sums
    // of two bytes keep them at 1 or above, so only the top is clamped.
    const plLanes r = r0 + r1, g = g0 + g1, b = b0 + b1;
    const plLanes top = plLanes{} + 255;
    const plLanes round = plLanes{} + (65536 + (128 << 17));
    plLanes cb = (-11058 * r - 21710 * g + 32768 * b + round) >> 17;
    plLanes cr = (32768 * r - 27439 * g - 5329 * b + round) >> 17;
    cb = cb > top ? top : cb;
    cr = cr > top ? top : cr;
    return plWords(y0 | cb << 8 | y1 << 16 | cr << 24);
}

// Sixteen pairs' words into their 32 pixels, in two vectors of sixteen.
[[gnu::always_inline]] inline void viDecodePairs(plWords pairs, plWords& low, plWords& high)
{
    const plLanes y0 = plLanes(pairs & 255), y1 = plLanes(pairs >> 16 & 255);
    const plLanes cb = plLanes(pairs >> 8 & 255) - 128, cr = plLanes(pairs >> 24) - 128;
    const plLanes dr = (91881 * cr + 32768) >> 16;
    const plLanes dg = (-22554 * cb - 46802 * cr + 32768) >> 16;
    const plLanes db = (116130 * cb + 32768) >> 16;
    const plWords alpha = plWords{} + 0xFF000000u;
    const plWords p0 = plWords(plClampByte(y0 + dr) | plClampByte(y0 + dg) << 8 | plClampByte(y0 + db) << 16) | alpha;
    const plWords p1 = plWords(plClampByte(y1 + dr) | plClampByte(y1 + dg) << 8 | plClampByte(y1 + db) << 16) | alpha;
    low = __builtin_shufflevector(p0, p1, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    high = __builtin_shufflevector(p0, p1, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
}

// Encodes one block of sixteen pairs: 32 pixels in, 64 bytes out.
[[gnu::always_inline]] inline void viEncodeBlock(uint8_t* out, const uint8_t* in)
{
    plWords a, b;
    std::memcpy(&a, in, sizeof a);
    std::memcpy(&b, in + sizeof a, sizeof b);
    const plWords first =
        __builtin_shufflevector(a, b, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const plWords second =
        __builtin_shufflevector(a, b, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
    const plWords words = viEncodePairs(first, second);
    std::memcpy(out, &words, sizeof words);
}

// Decodes one block of sixteen pairs: 64 bytes in, 32 pixels out.
[[gnu::always_inline]] inline void viDecodeBlock(uint8_t* out, const uint8_t* in)
{
    plWords words, low, high;
    std::memcpy(&words, in, sizeof words);
    viDecodePairs(words, low, high);
    std::memcpy(out, &low, sizeof low);
    std::memcpy(out + sizeof low, &high, sizeof high);
}

// Runs `block` over a line's whole blocks of sixteen pairs, then over its
// last pairs padded to a block.
template <size_t InBytes, size_t OutBytes, typename Block>
[[gnu::always_inline]] inline void viConvertLine(uint8_t* out, const uint8_t* in, int pairs, Block block)
{
    int p = 0;
    for (; p + PL_LANES <= pairs; p += PL_LANES)
        block(out + p * OutBytes, in + p * InBytes);
    if (p == pairs)
        return;
    uint8_t tail[InBytes * PL_LANES] = {}, converted[OutBytes * PL_LANES];
    std::memcpy(tail, in + p * InBytes, size_t(pairs - p) * InBytes);
    block(converted, tail);
    std::memcpy(out + p * OutBytes, converted, size_t(pairs - p) * OutBytes);
}

PL_LANE_CLONES void viEncodeLine(uint8_t* out, const uint32_t* pixels, int pairs)
{
    viConvertLine<8, 4>(out, reinterpret_cast<const uint8_t*>(pixels), pairs, viEncodeBlock);
}

PL_LANE_CLONES void viDecodeLine(uint8_t* rgba, const uint8_t* in, int pairs)
{
    viConvertLine<4, 8>(rgba, in, pairs, viDecodeBlock);
}

}   // namespace

void plXFBEncodeLine(uint8_t* out, const uint32_t* pixels, int pairs) { viEncodeLine(out, pixels, pairs); }

void plXFBDecodeLine(uint8_t* rgba, const uint8_t* in, int pairs) { viDecodeLine(rgba, in, pairs); }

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
