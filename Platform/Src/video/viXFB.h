// The external frame buffer's pixel layout, shared by the display copy that
// writes it and the video output that reads it: two bytes a pixel, each pair
// of pixels stored as luma 0, blue difference, luma 1, red difference (full
// range), lines of the width rounded up to 16 pixels.
//
// Fixed point with 16 fraction bits throughout. Writing, a pixel's luma is
//   Y = (19595 R + 38470 G + 7471 B + 32768) >> 16
// and the pair's colour differences come from the sums R, G, B of its two
// pixels (twice the pair's mean), clamped to a byte:
//   Cb = 128 + ((-11058 R - 21710 G + 32768 B + 65536) >> 17)
//   Cr = 128 + ((32768 R - 27439 G - 5329 B + 65536) >> 17)
// Reading, with cb = Cb - 128 and cr = Cr - 128, each pixel of the pair is
// its luma plus the rounded differences, clamped to a byte:
//   R = Y + ((91881 cr + 32768) >> 16)
//   G = Y + ((-22554 cb - 46802 cr + 32768) >> 16)
//   B = Y + ((116130 cb + 32768) >> 16)
// Both directions work on whole lines, as many pairs at a time as the vector
// unit holds.
#pragma once
#include <cstdint>

inline uint32_t plXFBStride(int width) { return uint32_t((width + 15) & ~15) * 2; }

// Writes `pairs` pairs of a line from EFB pixels (red << 24 | green << 16 |
// blue << 8 | alpha; alpha unused).
void plXFBEncodeLine(uint8_t* out, const uint32_t* pixels, int pairs);

// Reads `pairs` pairs of a line into pixels of bytes R, G, B, A (alpha 255).
void plXFBDecodeLine(uint8_t* rgba, const uint8_t* in, int pairs);

// The video's scan-out: a picture `width` (even) by `height` pixels of bytes
// R, G, B, A from `lineCount` XFB lines of `width` pixels each, one after the
// other without padding; row y shows line y * lineCount / height.
void plXFBScanOut(uint8_t* rgba, const uint8_t* lines, int width, int height, int lineCount);
