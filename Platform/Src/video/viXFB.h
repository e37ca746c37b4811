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

// Writes one pair from two pixels given as R, G, B bytes.
inline void plXFBWritePair(uint8_t* out, const int p0[3], const int p1[3])
{
    int r = p0[0] + p1[0], g = p0[1] + p1[1], b = p0[2] + p1[2];   // twice the mean
    out[0] = plXFBLuma(p0[0], p0[1], p0[2]);
    out[1] = plXFBClampByte(128 + ((-11058 * r - 21710 * g + 32768 * b + 65536) >> 17));
    out[2] = plXFBLuma(p1[0], p1[1], p1[2]);
    out[3] = plXFBClampByte(128 + ((32768 * r - 27439 * g - 5329 * b + 65536) >> 17));
}

// Reads one pair into two pixels of bytes R, G, B, A (alpha 255).
inline void plXFBReadPair(const uint8_t* in, uint8_t* rgba)
{
    int cb = in[1] - 128, cr = in[3] - 128;
    int dr = 91881 * cr, dg = -22554 * cb - 46802 * cr, db = 116130 * cb;
    for (int i = 0; i < 2; ++i) {
        int y = in[i * 2] << 16;
        rgba[i * 4 + 0] = plXFBClampByte((y + dr + 32768) >> 16);
        rgba[i * 4 + 1] = plXFBClampByte((y + dg + 32768) >> 16);
        rgba[i * 4 + 2] = plXFBClampByte((y + db + 32768) >> 16);
        rgba[i * 4 + 3] = 255;
    }
}
