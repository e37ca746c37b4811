// Movie pictures into tiled RGBA textures.
#include "bDisplay/bMovieFrame.h"

#include <cstddef>

// Converts planar YUV pictures into tiled RGBA texels with integer arithmetic and a clamping
// table. InitYuv2Tpl must run before Yuv4112TplRGBA8: until then the table is all zero and texels
// come out black. The converter walks 2 x 2 pixel blocks, each sharing one chroma pair, and
// bYuvTexel writes the texels.
uint8_t clipTable[BCLIPTABLE_SIZE];

void InitYuv2Tpl()
{
    for (int i = 0; i < BCLIPTABLE_SIZE; ++i) {
        const int k = i - BCLIPTABLE_ZERO - 128;
        clipTable[i] = uint8_t(k < 0 ? 0 : k > 255 ? 255 : k);
    }
}

namespace {

// The studio-range conversion in sixty-fourths; 8224 is 128 x 64 for the
// table's offset plus 32 for rounding.
inline void bYuvTexel(int y, int u, int v, uint8_t* tile, int texel)
{
    const uint8_t* clip = clipTable + BCLIPTABLE_ZERO;
    // Y = 16 with neutral chroma gives 8224 >> 6 = 128, which the table maps to 0; Y = 235 gives
    // 381, mapped to 253.
    const int luma = (y - 16) * 74;
    tile[2 * texel] = 255;
    tile[2 * texel + 1] = clip[(luma + 102 * v + 8224) >> 6];
    tile[32 + 2 * texel] = clip[(luma - 25 * u - 52 * v + 8224) >> 6];
    tile[32 + 2 * texel + 1] = clip[(luma + 129 * u + 8224) >> 6];
}

}   // namespace

void Yuv4112TplRGBA8(unsigned char* source, unsigned char* destination, int width, int height)
{
    if (height < 2 || width < 2)
        return;
    const uint8_t* ys = source;
    const uint8_t* us = ys + width * height;
    const uint8_t* vs = us + (width / 2) * (height / 2);
    const int tilesAcross = (width + 3) / 4;
    for (int row = 0; row + 1 < height; row += 2)
        for (int x = 0; x + 1 < width; x += 2) {
            const int c = (row / 2) * (width / 2) + x / 2;
            const int u = us[c] - 128, v = vs[c] - 128;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const int px = x + dx, py = row + dy;
                    // At width 8, pixel (5, 6) falls in tile 1 * 2 + 1 = 3, byte 192, as texel 9.
                    uint8_t* tile = destination + std::size_t((py / 4) * tilesAcross + px / 4) * 64;
                    bYuvTexel(ys[py * width + px], u, v, tile, (py % 4) * 4 + px % 4);
                }
        }
}
