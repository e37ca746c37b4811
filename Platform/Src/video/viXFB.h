// The external frame buffer's pixel layout, shared by the display copy that
// writes it and the video output that reads it: two bytes a pixel, each pair
// of pixels stored as luma 0, blue difference, luma 1, red difference (full
// range), lines of the width rounded up to 16 pixels.
#pragma once
#include <cstdint>

inline uint32_t plXFBStride(int width) { return uint32_t((width + 15) & ~15) * 2; }

inline uint8_t plXFBClampByte(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Fixed point with 16 fraction bits throughout.
inline uint8_t plXFBLuma(int r, int g, int b) { return plXFBClampByte((19595 * r + 38470 * g + 7471 * b + 32768) >> 16); }

// Writes a line of `pairs` pairs from its pixels' R, G, B values, each colour
// in its own array.
inline void plXFBWriteLine(uint8_t* out, const int* red, const int* green, const int* blue, int pairs)
{
    for (int p = 0; p < pairs; ++p) {
        const int i = p * 2;
        // twice the pair's mean
        const int r = red[i] + red[i + 1], g = green[i] + green[i + 1], b = blue[i] + blue[i + 1];
        out[p * 4 + 0] = plXFBLuma(red[i], green[i], blue[i]);
        out[p * 4 + 1] = plXFBClampByte(128 + ((-11058 * r - 21710 * g + 32768 * b + 65536) >> 17));
        out[p * 4 + 2] = plXFBLuma(red[i + 1], green[i + 1], blue[i + 1]);
        out[p * 4 + 3] = plXFBClampByte(128 + ((32768 * r - 27439 * g - 5329 * b + 65536) >> 17));
    }
}

// Reads one pair into two pixels of bytes R, G, B, A (alpha 255). Luma is a
// whole number, so adding it to the rounded colour differences gives the same
// bytes as rounding the sums.
inline void plXFBReadPair(const uint8_t* in, uint8_t* rgba)
{
    int cb = in[1] - 128, cr = in[3] - 128;
    int dr = (91881 * cr + 32768) >> 16;
    int dg = (-22554 * cb - 46802 * cr + 32768) >> 16;
    int db = (116130 * cb + 32768) >> 16;
    for (int i = 0; i < 2; ++i) {
        int y = in[i * 2];
        rgba[i * 4 + 0] = plXFBClampByte(y + dr);
        rgba[i * 4 + 1] = plXFBClampByte(y + dg);
        rgba[i * 4 + 2] = plXFBClampByte(y + db);
        rgba[i * 4 + 3] = 255;
    }
}
