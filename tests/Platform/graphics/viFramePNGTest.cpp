// Frame dumps' own PNG encoder: libpng reads back from every file exactly the
// picture the scan-out makes of the same XFB lines, for random lines (few
// repeats), flat and striped ones (long repeats at one byte and one pixel
// back, across rows), lines shown twice and any width and height.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Platform/Src/video/viFramePNG.h"
#include "Platform/Src/video/viXFB.h"
#include "Platform/plWindow.h"
#include "tests/Platform/plTestFolder.h"

namespace {

// The picture libpng reads from the encoded file, as bytes R, G, B, A.
std::vector<uint8_t> Decoded(const std::vector<uint8_t>& file, int* width, int* height)
{
    plTestFolder folder;
    const std::string path = folder.path() + "/frame.png";
    std::vector<uint8_t> rgba;
    EXPECT_TRUE(plWriteFileBytes(path.c_str(), file));
    EXPECT_TRUE(plReadPNG(path.c_str(), width, height, &rgba));
    return rgba;
}

// XFB lines of one kind: random bytes, one flat colour, vertical stripes, or
// flat runs broken now and then.
std::vector<uint8_t> Lines(int kind, int width, int lineCount, std::mt19937& random)
{
    std::vector<uint8_t> lines(size_t(width) * 2 * size_t(lineCount));
    for (size_t i = 0; i < lines.size(); ++i) {
        switch (kind) {
        case 0: lines[i] = uint8_t(random()); break;
        case 1: lines[i] = uint8_t(i % 4 * 50 + 20); break;
        case 2: lines[i] = uint8_t((i / 4) % 3 * 70 + (i % 4) * 9); break;
        default: lines[i] = random() % 64 ? uint8_t(i % 4 * 30 + 60) : uint8_t(random()); break;
        }
    }
    return lines;
}

TEST(VIFramePNG, ReadsBackAsTheScanOut)
{
    std::mt19937 random(11);
    struct Size {
        int width, height, lineCount;
    };
    const Size sizes[] = {{2, 1, 1},   {2, 5, 5},   {16, 8, 8},   {40, 24, 12}, {34, 7, 3},
                          {64, 3, 9},  {512, 6, 6}, {100, 50, 25}, {6, 300, 300}};
    for (const Size& size : sizes) {
        for (int kind = 0; kind < 4; ++kind) {
            const std::vector<uint8_t> lines = Lines(kind, size.width, size.lineCount, random);
            std::vector<uint8_t> shown(size_t(size.width) * size_t(size.height) * 4);
            plXFBScanOut(shown.data(), lines.data(), size.width, size.height, size.lineCount);
            std::vector<uint8_t> png;
            ASSERT_TRUE(viEncodeFramePNG(lines.data(), size.width, size.height, size.lineCount, &png));
            int width = 0, height = 0;
            EXPECT_EQ(Decoded(png, &width, &height), shown)
                << size.width << "x" << size.height << " from " << size.lineCount << " lines, kind " << kind;
            EXPECT_EQ(width, size.width);
            EXPECT_EQ(height, size.height);
        }
    }
}

// A flat frame is stored as runs: far smaller than its bytes. The file is an
// RGB picture of 8 bits a channel.
TEST(VIFramePNG, AFlatFrameIsStoredAsRuns)
{
    std::mt19937 random(3);
    const std::vector<uint8_t> lines = Lines(1, 512, 448, random);
    std::vector<uint8_t> png;
    ASSERT_TRUE(viEncodeFramePNG(lines.data(), 512, 448, 448, &png));
    EXPECT_LT(png.size(), size_t(512 * 448 * 3 / 50));
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(png[24], 8);   // bits a channel
    EXPECT_EQ(png[25], 2);   // RGB
}

TEST(VIFramePNG, SizesThatMakeNoPictureAreRefused)
{
    const std::vector<uint8_t> lines(64, 128);
    std::vector<uint8_t> png{1, 2, 3};
    EXPECT_FALSE(viEncodeFramePNG(lines.data(), 3, 2, 2, &png));   // the XFB holds pairs of pixels
    EXPECT_TRUE(png.empty());
    EXPECT_FALSE(viEncodeFramePNG(lines.data(), 0, 2, 2, &png));
    EXPECT_FALSE(viEncodeFramePNG(lines.data(), 4, 0, 2, &png));
    EXPECT_FALSE(viEncodeFramePNG(lines.data(), 4, 2, 0, &png));
    EXPECT_FALSE(viEncodeFramePNG(nullptr, 4, 2, 2, &png));
    EXPECT_FALSE(viEncodeFramePNG(lines.data(), 1 << 29, 2, 2, &png));   // more than a chunk holds
}

}   // namespace
