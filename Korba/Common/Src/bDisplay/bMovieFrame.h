// Movie pictures converted on the CPU for texture mode: planar 4:2:0 studio-
// range YUV into the console's tiled 32-bit texture layout (4 x 4 texel
// tiles of 64 bytes, tiles in rows left to right; in each tile the 16
// alpha/red byte pairs, then the 16 green/blue pairs, texels in row order).
#pragma once
#include <cstdint>

// Offset of index 0 in clipTable, which spans every sum the conversion can
// make (-148 to 660 for any input bytes) with room to spare.
constexpr int BCLIPTABLE_ZERO = 256;
constexpr int BCLIPTABLE_SIZE = 1024;
// Entry BCLIPTABLE_ZERO + k holds k - 128 clamped to 0..255.
extern uint8_t clipTable[BCLIPTABLE_SIZE];

// Fills clipTable.
void InitYuv2Tpl();
// Converts a picture (Y, then U, then V) of width x height into the tiled
// texture at `destination`; nothing when the height is below 2. Texels of
// tiles past the picture's edge are left as they are.
void Yuv4112TplRGBA8(unsigned char* source, unsigned char* destination, int width, int height);
