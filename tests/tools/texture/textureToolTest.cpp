// The texture and light-matrix builders' limits: a picture larger than
// allowed is refused from its header, and light-matrix sizes whose product
// wraps cannot pass for a few cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/plTestFolder.h"
#include "common/bigEndianWriter.h"
#include "texture/texture.h"

namespace {

// The CRC-32 of PNG chunks (reflected, polynomial 0xEDB88320).
uint32_t PngCrc(const uint8_t* data, size_t length)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (crc & 1 ? 0xEDB88320u : 0);
    }
    return ~crc;
}

// A PNG of 65 bytes: its header says width by height, its one image chunk
// holds an empty deflate stream.
std::vector<uint8_t> PngHeaderOnly(uint32_t width, uint32_t height)
{
    BigEndianWriter w;
    w.raw("\x89PNG\r\n\x1A\n", 8);
    const auto chunk = [&w](const char* type, const std::vector<uint8_t>& body) {
        w.u32(uint32_t(body.size()));
        const uint32_t start = w.position();
        w.raw(type, 4);
        w.raw(body.data(), body.size());
        w.u32(PngCrc(w.bytes.data() + start, body.size() + 4));
    };
    BigEndianWriter ihdr;
    ihdr.u32(width);
    ihdr.u32(height);
    ihdr.raw("\x08\x06\x00\x00\x00", 5);   // 8-bit RGBA, no interlace
    chunk("IHDR", ihdr.bytes);
    chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    chunk("IEND", {});
    return w.bytes;
}

TEST(TexturePictures, APictureLargerThanAllowedIsRefusedFromItsHeader)
{
    plTestFolder folder;
    const std::vector<uint8_t> huge = PngHeaderOnly(30000, 30000);
    const std::string path = folder.write("huge.png", std::string(huge.begin(), huge.end()));
    TexImage image;
    std::string error;
    EXPECT_FALSE(texReadPNG(path, &image, &error, 1024, 1024));
    EXPECT_EQ(error, "'" + path + "' is 30000 by 30000 pixels, more than the 1024 by 1024 allowed");
    EXPECT_TRUE(image.rgba.empty());

    // Within the limits a picture is read.
    TexImage small{2, 3, std::vector<uint8_t>(24, 200)};
    ASSERT_TRUE(texWritePNG(folder.path() + "/small.png", small, &error)) << error;
    EXPECT_FALSE(texReadPNG(folder.path() + "/small.png", &image, &error, 2, 2));
    ASSERT_TRUE(texReadPNG(folder.path() + "/small.png", &image, &error, 2, 3)) << error;
    EXPECT_EQ(image.rgba, small.rgba);
}

TEST(LightMatrixBuilder, SizesWhoseProductWrapsAreRefused)
{
    // 2^22 * 2^21 * 2^21 cells wrap 64 bits to 0, the number of colours given.
    LtmxSource source;
    source.sizeX = 1 << 22;
    source.sizeY = source.sizeZ = 1 << 21;
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_FALSE(ltmxBuild(source, &file, &error));
    EXPECT_EQ(error, "a light matrix needs a colour for each of its cells");
    EXPECT_TRUE(file.empty());
}

}   // namespace

namespace {

std::vector<int> At(const TexImage& image, int x, int y)
{
    const uint8_t* p = &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}

}   // namespace

// Card 0's face, 64 by 64: a red frame 4 wide (hue 0 at 0.9: 230, 0, 0), a
// dark red face (0.35: 89, 0, 0), and "1" in white digits of scale 2: 10
// wide from x 27, 14 high from y 25, its top row's only pixels at x 31 and 32.
TEST(TexturePictures, ACardFaceShowsItsNumberOnItsHue)
{
    TexImage card;
    std::string error;
    ASSERT_TRUE(texDrawPicture({"card", "0"}, &card, &error)) << error;
    ASSERT_EQ(card.width, 64);
    ASSERT_EQ(card.height, 64);
    EXPECT_EQ(At(card, 0, 0), (std::vector<int>{230, 0, 0, 255}));
    EXPECT_EQ(At(card, 3, 40), (std::vector<int>{230, 0, 0, 255}));
    EXPECT_EQ(At(card, 4, 40), (std::vector<int>{89, 0, 0, 255}));
    EXPECT_EQ(At(card, 31, 25), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(At(card, 32, 26), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(At(card, 29, 25), (std::vector<int>{89, 0, 0, 255}));
    // Card 4's hue is 120: green.
    ASSERT_TRUE(texDrawPicture({"card", "4"}, &card, &error));
    EXPECT_EQ(At(card, 0, 0), (std::vector<int>{0, 230, 0, 255}));
    for (const std::vector<std::string>& words :
         std::vector<std::vector<std::string>>{{"card"}, {"band", "3", "3"}, {"circle", "1"}, {}})
        EXPECT_FALSE(texDrawPicture(words, &card, &error)) << words.size();
}

// Tile 5 of 28 (page 1, top right) of 128 by 112 starts 384 pixels into the
// 1792-pixel picture: a dark band (every 64 pixels, 4 wide) at its left
// edge; tile 6 (bottom left) is darker than tile 4 above it.
TEST(TexturePictures, BandTilesContinueOneLongPicture)
{
    TexImage tile, above, below;
    std::string error;
    ASSERT_TRUE(texDrawPicture({"band", "5", "28"}, &tile, &error)) << error;
    ASSERT_EQ(tile.width, 128);
    ASSERT_EQ(tile.height, 112);
    const std::vector<int> band = At(tile, 0, 50), open = At(tile, 10, 50);
    EXPECT_LT(band[0] + band[1] + band[2], 120) << "the band at x 384";
    EXPECT_GT(open[0] + open[1] + open[2], 300);
    EXPECT_EQ(At(tile, 64, 0)[0] + At(tile, 64, 0)[1] + At(tile, 64, 0)[2] < 120, true) << "the next at 448";
    ASSERT_TRUE(texDrawPicture({"band", "4", "28"}, &above, &error));
    ASSERT_TRUE(texDrawPicture({"band", "6", "28"}, &below, &error));
    const std::vector<int> a = At(above, 30, 50), b = At(below, 30, 50);
    EXPECT_GT(a[0] + a[1] + a[2], b[0] + b[1] + b[2]);
}
