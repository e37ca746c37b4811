// The EFB's way out: the display copy to an external frame buffer with its
// vertical scale, vertical filter and gamma, the clear that goes with it, and
// reading pixels back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/Src/graphics/gxRecord.h"
#include "Platform/Src/graphics/gxState.h"
#include "Platform/Src/plLanes.h"
#include "Platform/Src/video/viXFB.h"

void GXSetCopyClear(GXColor colour, uint32_t depth)
{
    gxState& s = gxGet();
    s.clearColour = colour;
    s.clearDepth = depth & 0xFFFFFF;
}

namespace {

void gxStoreRectangle(int* r, uint16_t left, uint16_t top, uint16_t width, uint16_t height)
{
    r[0] = left;
    r[1] = top;
    r[2] = width;
    r[3] = height;
}

}   // namespace

void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height)
{
    gxStoreRectangle(gxGet().copySource, left, top, width, height);
}

void GXSetDispCopyDst(uint16_t width, uint16_t) { gxGet().copyWidth = width; }

uint32_t GXSetDispCopyYScale(float verticalScale)
{
    gxState& s = gxGet();
    const float step = verticalScale > 0.0f ? 256.0f / verticalScale : 256.0f;
    s.copyYScale = uint32_t(std::clamp(step, 1.0f, 256.0f * 8));
    uint32_t lines = uint32_t(s.copySource[3]) * 256 / s.copyYScale;
    return std::max<uint32_t>(lines, 1);
}

void GXSetCopyFilter(bool, const uint8_t[12][2], bool verticalFilter, const uint8_t filter[7])
{
    uint8_t* f = gxGet().copyFilter;
    if (verticalFilter) {
        std::memcpy(f, filter, 7);
    } else {
        std::memset(f, 0, 7);
        f[3] = 64;
    }
}

void GXSetDispCopyGamma(float gamma) { gxGet().copyGamma = gamma; }

namespace {

// One display copy's vertical filter and gamma, worked out once for the copy.
struct gxCopyFilter {
    int weights[3];     // 64ths for the line above, the line itself, the line below
    int top, bottom;    // the source lines the taps may read
    bool passThrough;   // the whole weight on the line itself and no gamma: the EFB's colours as they are
    bool gamma;
    uint8_t gammaTable[256];
};

// The filter of a copy whose source lines run from `top` for `height` lines.
gxCopyFilter gxMakeCopyFilter(const gxState& s, int top, int height, float gamma)
{
    const uint8_t* f = s.copyFilter;
    gxCopyFilter filter{{f[0] + f[1], f[2] + f[3] + f[4], f[5] + f[6]},
                        top,
                        std::min(top + height - 1, GX_EFB_HEIGHT - 1),
                        false,
                        gamma != 1.0f,
                        {}};
    filter.passThrough = !filter.gamma && filter.weights[0] == 0 && filter.weights[1] == 64 && filter.weights[2] == 0;
    if (filter.gamma) {
        for (int v = 0; v < 256; ++v)
            filter.gammaTable[v] = uint8_t(std::lround(255.0 * std::pow(v / 255.0, 1.0 / gamma)));
    }
    return filter;
}

// N pixels of a line through the filter's taps: each colour weighted over the
// lines above, itself and below, in 64ths, at most 255.
template <int N>
[[gnu::always_inline]] inline void gxFilterBlock(uint32_t* out, const uint32_t* const rows[3], int x,
                                                 const plWords<N> weights[3])
{
    plWords<N> taps[3];
    for (int i = 0; i < 3; ++i)
        std::memcpy(&taps[i], rows[i] + x, sizeof taps[i]);
    const plWords<N> top = plWords<N>{} + 255;
    plWords<N> pixel{};
    for (int shift = 24; shift >= 8; shift -= 8) {
        plWords<N> sum = (taps[0] >> shift & 255) * weights[0] + (taps[1] >> shift & 255) * weights[1] +
                         (taps[2] >> shift & 255) * weights[2];
        sum = (sum + 32) >> 6;
        pixel |= (sum > top ? top : sum) << shift;
    }
    std::memcpy(out, &pixel, sizeof pixel);
}

// The filtered colours of `count` pixels from three source lines, packed as
// EFB pixels; the last pixels go through a padded block.
template <int N>
[[gnu::always_inline]] inline void gxFilterPixels(const uint32_t* const rows[3], const int weights[3], int count,
                                                  uint32_t* out)
{
    const plWords<N> lanes[3] = {plWords<N>{} + uint32_t(weights[0]), plWords<N>{} + uint32_t(weights[1]),
                                 plWords<N>{} + uint32_t(weights[2])};
    int x = 0;
    for (; x + N <= count; x += N)
        gxFilterBlock<N>(out + x, rows, x, lanes);
    if (x == count)
        return;
    uint32_t tails[3][N] = {}, filtered[N];
    for (int i = 0; i < 3; ++i)
        std::memcpy(tails[i], rows[i] + x, size_t(count - x) * 4);
    const uint32_t* const tailRows[3] = {tails[0], tails[1], tails[2]};
    gxFilterBlock<N>(filtered, tailRows, 0, lanes);
    std::memcpy(out + x, filtered, size_t(count - x) * 4);
}

PL_AVX512 void gxFilterPixels16(const uint32_t* const rows[3], const int weights[3], int count, uint32_t* out)
{
    gxFilterPixels<16>(rows, weights, count, out);
}
PL_AVX2 void gxFilterPixels8(const uint32_t* const rows[3], const int weights[3], int count, uint32_t* out)
{
    gxFilterPixels<8>(rows, weights, count, out);
}
void gxFilterPixels4(const uint32_t* const rows[3], const int weights[3], int count, uint32_t* out)
{
    gxFilterPixels<4>(rows, weights, count, out);
}

// The filtered colours of `count` EFB pixels of line y from column `left`,
// then the gamma curve.
void gxFilterLine(const gxState& s, const gxCopyFilter& filter, int left, int y, int count, uint32_t* out)
{
    const uint32_t* rows[3];
    for (int i = 0; i < 3; ++i) {
        const int row = std::clamp(y - 1 + i, filter.top, filter.bottom);
        rows[i] = s.efbColour.data() + size_t(row) * GX_EFB_WIDTH + size_t(left);
    }
    plCallOnLanes(gxFilterPixels16, gxFilterPixels8, gxFilterPixels4, rows, filter.weights, count, out);
    if (!filter.gamma)
        return;
    for (int x = 0; x < count; ++x) {
        const uint32_t c = out[x];
        out[x] = uint32_t(filter.gammaTable[c >> 24]) << 24 | uint32_t(filter.gammaTable[c >> 16 & 255]) << 16 |
                 uint32_t(filter.gammaTable[c >> 8 & 255]) << 8;
    }
}

// The clear that comes with a display copy, done line by line behind the
// copy, while a line the copy has just read is still in the cache.
struct gxCopyClear {
    uint32_t colour, mask, depth;   // mask: the colour bits the clear writes
    bool depthUpdate;
    int left, width;
    int next, end;   // the lines still to clear
};

gxCopyClear gxMakeCopyClear(const gxState& s, int left, int top, int width, int height)
{
    const GXColor c = s.clearColour;
    return {gxQuantiseColour(uint32_t(c.r) << 24 | uint32_t(c.g) << 16 | uint32_t(c.b) << 8 | c.a, s.pixelFormat),
            (s.colourUpdate ? 0xFFFFFF00u : 0u) | (s.alphaUpdate ? 0xFFu : 0u),
            gxQuantiseDepth(s.clearDepth, s.pixelFormat),
            s.zUpdate,
            left,
            width,
            top,
            top + height};
}

// Writes `count` words of `value` from `out`, keeping the bits `keep` of the
// words there (none kept: the words are only written), N at a time.
template <int N> [[gnu::always_inline]] inline void gxFillWords(uint32_t* out, int count, uint32_t value, uint32_t keep)
{
    const plWords<N> put = plWords<N>{} + (value & ~keep), kept = plWords<N>{} + keep;
    int x = 0;
    for (; x + N <= count; x += N) {
        plWords<N> words = put;
        if (keep) {
            std::memcpy(&words, out + x, sizeof words);
            words = (words & kept) | put;
        }
        std::memcpy(out + x, &words, sizeof words);
    }
    for (; x < count; ++x)
        out[x] = (out[x] & keep) | (value & ~keep);
}

PL_AVX512 void gxFillWords16(uint32_t* out, int count, uint32_t value, uint32_t keep)
{
    gxFillWords<16>(out, count, value, keep);
}
PL_AVX2 void gxFillWords8(uint32_t* out, int count, uint32_t value, uint32_t keep)
{
    gxFillWords<8>(out, count, value, keep);
}
void gxFillWords4(uint32_t* out, int count, uint32_t value, uint32_t keep) { gxFillWords<4>(out, count, value, keep); }

void gxFillWords(uint32_t* out, int count, uint32_t value, uint32_t keep)
{
    plCallOnLanes(gxFillWords16, gxFillWords8, gxFillWords4, out, count, value, keep);
}

// Clears the lines not yet cleared above line `y`.
void gxClearLinesTo(gxState& s, gxCopyClear& clear, int y)
{
    for (; clear.next < std::min(y, clear.end); ++clear.next) {
        const size_t start = size_t(clear.next) * GX_EFB_WIDTH + size_t(clear.left);
        gxFillWords(s.efbColour.data() + start, clear.width, clear.colour, ~clear.mask);
        if (clear.depthUpdate)
            gxFillWords(s.efbDepth.data() + start, clear.width, clear.depth, 0);
    }
}

// Writes the EFB's source rectangle, filtered and scaled, to the XFB. The
// source lines only go down the EFB, so with a clear each line is cleared as
// soon as no later line reads it (the filter also reads the line above).
void gxCopyToXFB(gxState& s, int width, int height, uint8_t* xfb, gxCopyClear* clear)
{
    const int left = s.copySource[0], top = s.copySource[1];
    const uint32_t lines = std::max<uint32_t>(uint32_t(s.copySource[3]) * 256 / s.copyYScale, 1);
    const uint32_t stride = plXFBStride(s.copyWidth);
    const int pairs = std::min(width, s.copyWidth) / 2;
    const gxCopyFilter filter = gxMakeCopyFilter(s, top, s.copySource[3], s.copyGamma);
    std::vector<uint32_t> filtered(filter.passThrough ? 0 : size_t(pairs) * 2);
    const int linesAbove = filter.passThrough ? 0 : 1;
    int lastY = -1;
    for (uint32_t line = 0; line < lines; ++line) {
        const int y = top + std::min(int(line * s.copyYScale / 256), height - 1);
        uint8_t* out = xfb + size_t(line) * stride;
        if (y == lastY) {   // a stretched copy repeats the line before
            std::memcpy(out, out - stride, size_t(pairs) * 4);
            continue;
        }
        const uint32_t* pixels = s.efbColour.data() + size_t(y) * GX_EFB_WIDTH + size_t(left);
        if (!filter.passThrough) {
            gxFilterLine(s, filter, left, y, pairs * 2, filtered.data());
            pixels = filtered.data();
        }
        plXFBEncodeLine(out, pixels, pairs);
        lastY = y;
        if (clear)
            gxClearLinesTo(s, *clear, y + 1 - linesAbove);
    }
}

bool gxIsDepthCopy(uint32_t format) { return format == GX_TF_Z8 || format == GX_TF_Z16 || format == GX_TF_Z24X8; }

// Writes texel (x, y) of its tile at `tile`: `value` is an EFB colour (red in
// the top byte) or a 24-bit depth, as the format takes.
void gxEncodeTexel(uint32_t format, uint8_t* tile, int x, int y, uint32_t value)
{
    const uint32_t r = value >> 24, g = value >> 16 & 255, b = value >> 8 & 255, a = value & 255;
    auto put16 = [&](uint32_t v) {
        uint8_t* at = tile + (y * 4 + x) * 2;
        at[0] = uint8_t(v >> 8);
        at[1] = uint8_t(v);
    };
    switch (format) {
    case GX_TF_I4:
    case GX_CTF_R4: {
        uint8_t& at = tile[(y * 8 + x) / 2];
        const int shift = (x & 1) ? 0 : 4;
        at = uint8_t((at & ~(15 << shift)) | (r >> 4) << shift);
        break;
    }
    case GX_TF_I8:
    case GX_CTF_R8:
        tile[y * 8 + x] = uint8_t(r);
        break;
    case GX_CTF_A8:
        tile[y * 8 + x] = uint8_t(a);
        break;
    case GX_TF_Z8:
        tile[y * 8 + x] = uint8_t(value >> 16);
        break;
    case GX_TF_RGB565:
        put16((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
        break;
    case GX_TF_RGB5A3:
        // Opaque colours take the 5-bit form; others keep 3 bits of alpha.
        put16(a >= 0xE0 ? 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3
                        : (a >> 5) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
        break;
    case GX_TF_Z16: {
        uint8_t* at = tile + (y * 4 + x) * 2;
        at[0] = uint8_t(value >> 8);
        at[1] = uint8_t(value >> 16);
        break;
    }
    case GX_TF_RGBA8:
    case GX_TF_Z24X8: {
        // 32 bytes of alpha-red pairs, then 32 bytes of green-blue pairs
        uint8_t* ar = tile + (y * 4 + x) * 2;
        const bool depth = format == GX_TF_Z24X8;
        ar[0] = uint8_t(depth ? 255 : a);
        ar[1] = uint8_t(depth ? value >> 16 : r);
        ar[32] = uint8_t(depth ? value >> 8 : g);
        ar[33] = uint8_t(depth ? value : b);
        break;
    }
    default:
        break;
    }
}

}   // namespace

void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height)
{
    gxStoreRectangle(gxGet().texCopySource, left, top, width, height);
}

void GXSetTexCopyDst(uint16_t width, uint16_t height, uint32_t format)
{
    gxState& s = gxGet();
    s.texCopyWidth = width;
    s.texCopyHeight = height;
    s.texCopyFormat = format;
}

void GXCopyTex(void* destination, bool clear)
{
    gxRasterFinish();
    gxState& s = gxGet();
    const int left = s.texCopySource[0], top = s.texCopySource[1];
    const int width = std::min({s.texCopySource[2], s.texCopyWidth, GX_EFB_WIDTH - left});
    const int height = std::min({s.texCopySource[3], s.texCopyHeight, GX_EFB_HEIGHT - top});
    const gxTileShape tile = gxTileOf(s.texCopyFormat);
    if (width <= 0 || height <= 0 || !gxDrawsPixels())
        return;
    if (destination && tile.bits) {
        const bool depth = gxIsDepthCopy(s.texCopyFormat);
        const gxCopyFilter filter = gxMakeCopyFilter(s, top, height, 1.0f);
        const int tilesX = (s.texCopyWidth + tile.width - 1) / tile.width;
        const size_t tileBytes = size_t(tile.width * tile.height * tile.bits / 8);
        auto* out = static_cast<uint8_t*>(destination);
        std::vector<uint32_t> line(static_cast<size_t>(width));
        for (int y = 0; y < height; ++y) {
            const size_t row = size_t(top + y) * GX_EFB_WIDTH + size_t(left);
            if (depth)
                std::copy_n(s.efbDepth.data() + row, width, line.data());
            else if (filter.passThrough)
                std::copy_n(s.efbColour.data() + row, width, line.data());
            else {
                // the filter works on the colour; alpha is copied as it is
                gxFilterLine(s, filter, left, top + y, width, line.data());
                for (int x = 0; x < width; ++x)
                    line[size_t(x)] |= s.efbColour[row + size_t(x)] & 255;
            }
            for (int x = 0; x < width; ++x) {
                uint8_t* at = out + (size_t(y / tile.height) * tilesX + size_t(x / tile.width)) * tileBytes;
                gxEncodeTexel(s.texCopyFormat, at, x % tile.width, y % tile.height, line[size_t(x)]);
            }
        }
    }
    if (destination && tile.bits) {
        const int tilesY = (s.texCopyHeight + tile.height - 1) / tile.height;
        const int tilesX = (s.texCopyWidth + tile.width - 1) / tile.width;
        gxInvalidateTextureRange(s.textureCache, destination,
                                 size_t(tilesX) * size_t(tilesY) * size_t(tile.width * tile.height * tile.bits / 8));
    }
    if (clear) {
        gxCopyClear lines = gxMakeCopyClear(s, left, top, width, height);
        gxClearLinesTo(s, lines, lines.end);
    }
}

void GXCopyDisp(void* destination, bool clear)
{
    gxRasterFinish();
    gxState& s = gxGet();
    gxRecordFrameEnd(s);
    // A new frame compares its textures' bytes again.
    gxInvalidateTextureCache(s.textureCache);
    const int left = s.copySource[0], top = s.copySource[1];
    const int width = std::min(s.copySource[2], GX_EFB_WIDTH - left);
    const int height = std::min(s.copySource[3], GX_EFB_HEIGHT - top);
    if (width <= 0 || height <= 0 || !gxDrawsPixels())
        return;
    gxCopyClear lines = gxMakeCopyClear(s, left, top, width, height);
    if (destination)
        gxCopyToXFB(s, width, height, static_cast<uint8_t*>(destination), clear ? &lines : nullptr);
    if (clear)
        gxClearLinesTo(s, lines, lines.end);
}

void GXPeekARGB(uint16_t x, uint16_t y, uint32_t* colour)
{
    gxRasterFinish();
    if (x >= GX_EFB_WIDTH || y >= GX_EFB_HEIGHT) {
        *colour = 0;
        return;
    }
    uint32_t c = gxGet().efbColour[size_t(y) * GX_EFB_WIDTH + x];
    *colour = (c & 255) << 24 | c >> 8;
}

void GXPeekZ(uint16_t x, uint16_t y, uint32_t* depth)
{
    gxRasterFinish();
    *depth = (x < GX_EFB_WIDTH && y < GX_EFB_HEIGHT) ? gxGet().efbDepth[size_t(y) * GX_EFB_WIDTH + x] : 0;
}

void plGXReadEFB(int x, int y, int width, int height, uint8_t* rgba)
{
    gxRasterFinish();
    const gxState& s = gxGet();
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            int ex = x + col, ey = y + row;
            uint32_t c = 0;
            if (ex >= 0 && ey >= 0 && ex < GX_EFB_WIDTH && ey < GX_EFB_HEIGHT)
                c = s.efbColour[size_t(ey) * GX_EFB_WIDTH + size_t(ex)];
            uint8_t* out = rgba + (size_t(row) * width + col) * 4;
            out[0] = uint8_t(c >> 24);
            out[1] = uint8_t(c >> 16);
            out[2] = uint8_t(c >> 8);
            out[3] = uint8_t(c);
        }
    }
}
