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
