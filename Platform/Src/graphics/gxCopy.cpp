// The EFB's way out: the display copy to an external frame buffer with its
// vertical scale, vertical filter and gamma, the clear that goes with it, and
// reading pixels back.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/Src/graphics/gxState.h"
#include "Platform/Src/video/viXFB.h"

void GXSetCopyClear(GXColor colour, uint32_t depth)
{
    gxState& s = gxGet();
    s.clearColour = colour;
    s.clearDepth = depth & 0xFFFFFF;
}

void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height)
{
    int* r = gxGet().copySource;
    r[0] = left;
    r[1] = top;
    r[2] = width;
    r[3] = height;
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
    int weights[3];   // 64ths for the line above, the line itself, the line below
    int top, bottom;  // the source lines the taps may read
    bool gamma;       // false: the filtered values are the output
    int gammaTable[256];
};

gxCopyFilter gxMakeCopyFilter(const gxState& s)
{
    const uint8_t* f = s.copyFilter;
    gxCopyFilter filter{{f[0] + f[1], f[2] + f[3] + f[4], f[5] + f[6]},
                        s.copySource[1],
                        std::min(s.copySource[1] + s.copySource[3] - 1, GX_EFB_HEIGHT - 1),
                        s.copyGamma != 1.0f,
                        {}};
    if (filter.gamma) {
        for (int v = 0; v < 256; ++v)
            filter.gammaTable[v] = int(std::lround(255.0 * std::pow(v / 255.0, 1.0 / s.copyGamma)));
    }
    return filter;
}

// One line's filtered colours, each colour in its own array.
struct gxCopyLine {
    std::vector<int> colour[3];   // R, G, B
};

// The filtered colours of `count` EFB pixels of line y from column `left`:
// two taps for the line above, three for the line itself, two for the line
// below, in 64ths.
void gxFilterLine(const gxState& s, const gxCopyFilter& filter, int left, int y, int count, gxCopyLine& line)
{
    const uint32_t* rows[3];
    for (int i = 0; i < 3; ++i) {
        const int row = std::clamp(y - 1 + i, filter.top, filter.bottom);
        rows[i] = s.efbColour.data() + size_t(row) * GX_EFB_WIDTH + size_t(left);
    }
    const int w0 = filter.weights[0], w1 = filter.weights[1], w2 = filter.weights[2];
    // The whole weight on the line itself gives its colours as they are.
    const bool lineOnly = w0 == 0 && w1 == 64 && w2 == 0;
    for (int k = 0; k < 3; ++k) {
        const int shift = 24 - 8 * k;
        int* out = line.colour[k].data();
        if (lineOnly) {
            for (int x = 0; x < count; ++x)
                out[x] = int(rows[1][x] >> shift & 255);
        } else {
            for (int x = 0; x < count; ++x) {
                const int sum = int(rows[0][x] >> shift & 255) * w0 + int(rows[1][x] >> shift & 255) * w1 +
                                int(rows[2][x] >> shift & 255) * w2;
                out[x] = std::min(255, (sum + 32) >> 6);
            }
        }
        if (filter.gamma) {
            for (int x = 0; x < count; ++x)
                out[x] = filter.gammaTable[out[x]];
        }
    }
}

// Writes the EFB's source rectangle, filtered and scaled, to the XFB.
void gxCopyToXFB(const gxState& s, int width, int height, uint8_t* xfb)
{
    const int left = s.copySource[0], top = s.copySource[1];
    const uint32_t lines = std::max<uint32_t>(uint32_t(s.copySource[3]) * 256 / s.copyYScale, 1);
    const uint32_t stride = plXFBStride(s.copyWidth);
    const int pairs = std::min(width, s.copyWidth) / 2;
    const gxCopyFilter filter = gxMakeCopyFilter(s);
    gxCopyLine colours;
    for (std::vector<int>& c : colours.colour)
        c.resize(size_t(pairs) * 2);
    int lastY = -1;
    for (uint32_t line = 0; line < lines; ++line) {
        const int y = top + std::min(int(line * s.copyYScale / 256), height - 1);
        uint8_t* out = xfb + size_t(line) * stride;
        if (y == lastY) {   // a stretched copy repeats the line before
            std::memcpy(out, out - stride, size_t(pairs) * 4);
            continue;
        }
        gxFilterLine(s, filter, left, y, pairs * 2, colours);
        plXFBWriteLine(out, colours.colour[0].data(), colours.colour[1].data(), colours.colour[2].data(), pairs);
        lastY = y;
    }
}

}   // namespace

void GXCopyDisp(void* destination, bool clear)
{
    gxState& s = gxGet();
    const int left = s.copySource[0], top = s.copySource[1];
    const int width = std::min(s.copySource[2], GX_EFB_WIDTH - left);
    const int height = std::min(s.copySource[3], GX_EFB_HEIGHT - top);
    if (width <= 0 || height <= 0)
        return;
    if (destination)
        gxCopyToXFB(s, width, height, static_cast<uint8_t*>(destination));
    if (!clear)
        return;
    const uint32_t packed = gxQuantiseColour(uint32_t(s.clearColour.r) << 24 | uint32_t(s.clearColour.g) << 16 |
                                                 uint32_t(s.clearColour.b) << 8 | s.clearColour.a,
                                             s.pixelFormat);
    const uint32_t mask = (s.colourUpdate ? 0xFFFFFF00u : 0u) | (s.alphaUpdate ? 0xFFu : 0u);
    const uint32_t z = gxQuantiseDepth(s.clearDepth, s.pixelFormat);
    for (int y = top; y < top + height; ++y) {
        uint32_t* colour = s.efbColour.data() + size_t(y) * GX_EFB_WIDTH + left;
        for (int x = 0; x < width; ++x)
            colour[x] = (colour[x] & ~mask) | (packed & mask);
        if (s.zUpdate)
            std::fill_n(s.efbDepth.data() + size_t(y) * GX_EFB_WIDTH + left, width, z);
    }
}

void GXPeekARGB(uint16_t x, uint16_t y, uint32_t* colour)
{
    if (x >= GX_EFB_WIDTH || y >= GX_EFB_HEIGHT) {
        *colour = 0;
        return;
    }
    uint32_t c = gxGet().efbColour[size_t(y) * GX_EFB_WIDTH + x];
    *colour = (c & 255) << 24 | c >> 8;
}

void GXPeekZ(uint16_t x, uint16_t y, uint32_t* depth)
{
    *depth = (x < GX_EFB_WIDTH && y < GX_EFB_HEIGHT) ? gxGet().efbDepth[size_t(y) * GX_EFB_WIDTH + x] : 0;
}

void plGXReadEFB(int x, int y, int width, int height, uint8_t* rgba)
{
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
