// Movie pictures into tiled RGBA textures: colours worked out by hand, the
// ends of the table reached by legal input, and the tile layout of a picture
// whose sides are not multiples of 4.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bDisplay/bMovieFrame.h"

namespace {

struct Texel {
    int a, r, g, b;
};

Texel At(const std::vector<uint8_t>& texture, int width, int x, int y)
{
    const uint8_t* tile = texture.data() + ((y / 4) * ((width + 3) / 4) + x / 4) * 64;
    const int t = (y % 4) * 4 + x % 4;
    return {tile[2 * t], tile[2 * t + 1], tile[32 + 2 * t], tile[32 + 2 * t + 1]};
}

// A 2 x 2 picture of one Y, U and V.
std::vector<uint8_t> Convert(int y, int u, int v)
{
    std::vector<uint8_t> picture = {uint8_t(y), uint8_t(y), uint8_t(y), uint8_t(y), uint8_t(u), uint8_t(v)};
    std::vector<uint8_t> texture(64, 0);
    Yuv4112TplRGBA8(picture.data(), texture.data(), 2, 2);
    return texture;
}

}   // namespace

TEST(MovieFrame, StudioRangeColoursWorkedOutByHand)
{
    InitYuv2Tpl();
    const struct {
        int y, u, v;
        Texel expected;
    } cases[] = {
        // y' = (Y - 16) x 74; each sum + 8224, >> 6, less 128, clamped.
        {16, 128, 128, {255, 0, 0, 0}},          // 8224 >> 6 = 128
        {235, 128, 128, {255, 253, 253, 253}},   // 16206 + 8224 = 24430 >> 6 = 381
        {126, 128, 128, {255, 127, 127, 127}},   // 8140 + 8224 = 16364 >> 6 = 255
        // Red from V: 8140 + 102 x 40 + 8224 = 20444 >> 6 = 319 -> 191;
        // green 8140 - 52 x 40 + 8224 = 14284 >> 6 = 223 -> 95.
        {126, 128, 168, {255, 191, 95, 127}},
        // The table's far ends, which legal bytes reach: red 38864 >> 6 =
        // 607 and blue -9472 >> 6 = -148.
        {255, 128, 255, {255, 255, 173, 255}},
        {0, 0, 128, {255, 0, 32, 0}},
    };
    for (const auto& c : cases) {
        const Texel t = At(Convert(c.y, c.u, c.v), 2, 1, 1);
        EXPECT_EQ(t.a, c.expected.a) << c.y << " " << c.u << " " << c.v;
        EXPECT_EQ(t.r, c.expected.r) << c.y << " " << c.u << " " << c.v;
        EXPECT_EQ(t.g, c.expected.g) << c.y << " " << c.u << " " << c.v;
        EXPECT_EQ(t.b, c.expected.b) << c.y << " " << c.u << " " << c.v;
    }
}

TEST(MovieFrame, TilesCoverAPictureOfSixByTen)
{
    InitYuv2Tpl();
    const int w = 6, h = 10;
    std::vector<uint8_t> picture(w * h + 2 * (w / 2) * (h / 2), 128);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture[y * w + x] = uint8_t(16 + x * 20 + y);
    // Tiles: 2 across, 3 down; the texels past the picture keep their zeros.
    std::vector<uint8_t> texture(6 * 64, 0);
    Yuv4112TplRGBA8(picture.data(), texture.data(), w, h);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 8; ++x) {
            const Texel t = At(texture, w, x, y);
            if (x >= w || y >= h) {
                EXPECT_EQ(t.a | t.r | t.g | t.b, 0) << x << "," << y;
                continue;
            }
            // Grey: ((Y - 16) x 74 + 8224) >> 6 - 128.
            const int grey = std::min(255, ((x * 20 + y) * 74 + 8224) / 64 - 128);
            EXPECT_EQ(t.a, 255);
            EXPECT_EQ(t.r, grey) << x << "," << y;
            EXPECT_EQ(t.b, grey) << x << "," << y;
        }
    // Texel (5, 9) is tile 2 x 2 + 1 = 5, texel 1 x 4 + 1 = 5 in it.
    EXPECT_EQ(texture[5 * 64 + 2 * 5 + 1], ((5 * 20 + 9) * 74 + 8224) / 64 - 128);
    // Below two rows nothing is written.
    std::vector<uint8_t> untouched(64, 0);
    Yuv4112TplRGBA8(picture.data(), untouched.data(), 4, 1);
    EXPECT_EQ(untouched, std::vector<uint8_t>(64, 0));
}
