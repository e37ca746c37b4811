// The EFB's way out: the display copy to an external frame buffer with its
// vertical scale, vertical filter and gamma, the clear that goes with it, and
// reading pixels back.
#include <algorithm>
#include <cmath>
#include <cstring>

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
    uint32_t step = verticalScale > 0.0f ? uint32_t(256.0f / verticalScale) : 256;
    s.copyYScale = std::clamp<uint32_t>(step, 1, 256 * 8);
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

// The filtered colour of EFB pixel (x, y): two taps for the line above, three
// for the line itself, two for the line below, in 64ths.
void gxFilteredPixel(const gxState& s, int x, int y, int out[3])
{
    const uint8_t* f = s.copyFilter;
    int weights[3] = {f[0] + f[1], f[2] + f[3] + f[4], f[5] + f[6]};
    int sum[3] = {0, 0, 0};
    int top = s.copySource[1], bottom = s.copySource[1] + s.copySource[3] - 1;
    for (int i = 0; i < 3; ++i) {
        if (weights[i] == 0)
            continue;
        int row = std::clamp(y - 1 + i, top, std::min(bottom, GX_EFB_HEIGHT - 1));
        uint32_t c = s.efbColour[size_t(row) * GX_EFB_WIDTH + size_t(x)];
        sum[0] += int(c >> 24) * weights[i];
        sum[1] += int(c >> 16 & 255) * weights[i];
        sum[2] += int(c >> 8 & 255) * weights[i];
    }
    for (int k = 0; k < 3; ++k) {
        int v = std::min(255, (sum[k] + 32) >> 6);
        if (s.copyGamma != 1.0f)
            v = int(std::lround(255.0 * std::pow(v / 255.0, 1.0 / s.copyGamma)));
        out[k] = v;
    }
}

}   // namespace

void GXCopyDisp(void* destination, bool clear)
{
    gxState& s = gxGet();
    const int left = s.copySource[0], top = s.copySource[1];
    const int width = std::min(s.copySource[2], GX_EFB_WIDTH - left);
    const int height = std::min(s.copySource[3], GX_EFB_HEIGHT - top);
    if (destination && width > 0 && height > 0) {
        const uint32_t lines = std::max<uint32_t>(uint32_t(s.copySource[3]) * 256 / s.copyYScale, 1);
        const uint32_t stride = plXFBStride(s.copyWidth);
        uint8_t* xfb = static_cast<uint8_t*>(destination);
        const int pairs = std::min(width, s.copyWidth) / 2;
        for (uint32_t line = 0; line < lines; ++line) {
            int y = top + std::min(int(line * s.copyYScale / 256), height - 1);
            uint8_t* out = xfb + size_t(line) * stride;
            for (int p = 0; p < pairs; ++p) {
                int p0[3], p1[3];
                gxFilteredPixel(s, left + p * 2, y, p0);
                gxFilteredPixel(s, left + p * 2 + 1, y, p1);
                plXFBWritePair(out + p * 4, p0, p1);
            }
        }
    }
    if (!clear || width <= 0 || height <= 0)
        return;
    const uint32_t packed = gxQuantiseColour(uint32_t(s.clearColour.r) << 24 | uint32_t(s.clearColour.g) << 16 |
                                                 uint32_t(s.clearColour.b) << 8 | s.clearColour.a,
                                             s.pixelFormat);
    const uint32_t mask = (s.colourUpdate ? 0xFFFFFF00u : 0u) | (s.alphaUpdate ? 0xFFu : 0u);
    const bool depth = s.zUpdate;
    const uint32_t z = gxQuantiseDepth(s.clearDepth, s.pixelFormat);
    for (int y = top; y < top + height; ++y) {
        uint32_t* colour = s.efbColour.data() + size_t(y) * GX_EFB_WIDTH + left;
        uint32_t* zrow = s.efbDepth.data() + size_t(y) * GX_EFB_WIDTH + left;
        for (int x = 0; x < width; ++x) {
            colour[x] = (colour[x] & ~mask) | (packed & mask);
            if (depth)
                zrow[x] = z;
        }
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
