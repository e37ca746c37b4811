// The texture and light-matrix builders' limits: a picture larger than
// allowed is refused from its header, and light-matrix sizes whose product
// wraps cannot pass for a few cells.
#include <gtest/gtest.h>

#include <algorithm>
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
         std::vector<std::vector<std::string>>{{"card"}, {"timeline", "3", "3"}, {"circle", "1"}, {}})
        EXPECT_FALSE(texDrawPicture(words, &card, &error)) << words.size();
}

// The first of 28 timeline entries, 128 by 112: a red frame (hue 0 at 0.9:
// 230, 0, 0) 3 wide round a dark red face (0.3: 77, 0, 0); the date "AGE 1"
// in white at scale 2, from x 8 (the page's outer side) and y 6 ("A": its
// top row lit from x 10 to 15, its fourth row, y 12 and 13, from 8, its
// fifth only at its sides); the picture's sky and ground from x 12 to 116,
// the first peak's rock at (44, 60) and its snow at (44, 36); the title at
// scale 1, 107 wide from x 10 and y 90 ("T": its top row from 10 to 14); the
// rail from y 103 to 105, its stop a disc of radius 3 about (64, 104). The
// second entry, in a page's right column, ends its 58-wide date 8 from its
// right edge: its "A" lit from x 64 on its face of hue 300 / 28 (77, 14, 0).
TEST(TexturePictures, ATimelineEntryShowsItsDatePictureAndTitle)
{
    TexImage tile;
    std::string error;
    ASSERT_TRUE(texDrawPicture({"timeline", "0", "28", "mountains", "Age_1", "The", "mountains", "rise"}, &tile,
                               &error))
        << error;
    ASSERT_EQ(tile.width, 128);
    ASSERT_EQ(tile.height, 112);
    const std::vector<int> frame{230, 0, 0, 255}, face{77, 0, 0, 255}, white{255, 255, 255, 255},
        rail{230, 190, 60, 255};
    const struct {
        int x, y;
        std::vector<int> rgba;
    } pixels[] = {
        {0, 0, frame},          {2, 50, frame},         {3, 50, face},          {10, 6, white},
        {15, 7, white},         {9, 6, face},           {8, 12, white},         {10, 14, face},
        {14, 28, {150, 190, 230, 255}},                 {14, 80, {90, 140, 70, 255}},
        {44, 60, {120, 120, 130, 255}},                 {44, 36, white},        {10, 90, white},
        {14, 90, white},        {15, 90, face},         {3, 103, rail},         {3, 106, face},
        {64, 101, rail},        {63, 101, face},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(At(tile, p.x, p.y), p.rgba) << p.x << ", " << p.y;
    ASSERT_TRUE(texDrawPicture({"timeline", "1", "28", "crystal", "Age_2", "The", "crystal", "falls"}, &tile, &error));
    EXPECT_EQ(At(tile, 64, 6), white);
    EXPECT_EQ(At(tile, 63, 6), (std::vector<int>{77, 14, 0, 255}));
    // The last entry's frame is magenta: hue 300 * 27 / 28.
    ASSERT_TRUE(texDrawPicture({"timeline", "27", "28", "village", "Year_540", "Peace", "again"}, &tile, &error));
    EXPECT_EQ(At(tile, 0, 0), (std::vector<int>{189, 0, 230, 255}));
}

TEST(TexturePictures, ATimelineEntryThatCannotBeDrawnIsRefused)
{
    TexImage tile;
    std::string error;
    const std::vector<std::vector<std::string>> refused = {
        {"timeline", "0", "28", "castle", "Age_1", "Title"},                      // no such picture
        {"timeline", "0", "28", "hero", "Year_1234", "Title"},                    // a date of 9 is 106 wide
        {"timeline", "0", "28", "hero", "Age_1", "Gulpino", "and", "Gulpetta"},   // a title of 20 is 119 wide
        {"timeline", "0", "28", "hero", "Age_1"},                                 // no title
        {"timeline", "28", "28", "hero", "Age_1", "Title"},                       // past the last tile
        {"band", "3", "28"},
    };
    for (size_t i = 0; i < refused.size(); i++)
        EXPECT_FALSE(texDrawPicture(refused[i], &tile, &error)) << "case " << i;
    // The widest that fit: a date of 8, a title of 19.
    EXPECT_TRUE(texDrawPicture({"timeline", "0", "28", "hero", "Year_123", "Gulpino", "and", "Gulpett"}, &tile,
                               &error))
        << error;
}

// A level's picture, 64 by 64: a grey frame 2 wide (120), the sky flat to
// row 13 (30 5a 7e: 48, 90, 126) and halfway to the horizon's (6a 7a 7e) at
// row 27 (77, 106, 126), the ground below row 40 (74, 90, 58); the peaks'
// landmark: the first peak in the accent (90, 90, 106), its snow halfway to
// texel 127 (108, 108, 116), the second peak in the accent at three fifths
// (54, 54, 63).
TEST(TexturePictures, ALevelPictureShowsItsLandmarkUnderItsSky)
{
    TexImage picture;
    std::string error;
    ASSERT_TRUE(texDrawPicture({"level", "peaks", "305a7e", "6a7a7e", "4a5a3a", "5a5a6a"}, &picture, &error))
        << error;
    ASSERT_EQ(picture.width, 64);
    ASSERT_EQ(picture.height, 64);
    const struct {
        int x, y;
        std::vector<int> rgba;
    } pixels[] = {
        {0, 0, {120, 120, 120, 255}},  {1, 30, {120, 120, 120, 255}}, {63, 63, {120, 120, 120, 255}},
        {6, 4, {48, 90, 126, 255}},    {4, 27, {77, 106, 126, 255}},  {4, 50, {74, 90, 58, 255}},
        {20, 30, {90, 90, 106, 255}},  {20, 10, {108, 108, 116, 255}}, {56, 36, {54, 54, 63, 255}},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(At(picture, p.x, p.y), p.rgba) << p.x << ", " << p.y;
    const std::vector<std::vector<std::string>> refused = {
        {"level", "ruins", "305a7e", "6a7a7e", "4a5a3a", "5a5a6a"},   // no such landmark
        {"level", "peaks", "305a7e", "6a7a7e", "4a5a3a"},             // three colours
        {"level", "peaks", "305a7e", "6a7a7e", "4a5a3a", "5a5a6g"},   // not hexadecimal
        {"level", "peaks", "305a7e", "6a7a7e", "4a5a3a", "5a5a6"},    // five digits
        {"level"},
    };
    for (size_t i = 0; i < refused.size(); i++)
        EXPECT_FALSE(texDrawPicture(refused[i], &picture, &error)) << "case " << i;
}

// A maze's picture: six by six cells of 9 pixels from (6, 6), their walls 2
// wide in the wall's colour; read back from the pixels, every maze of the
// level-select list is one path between any two cells (35 openings, every
// cell reached), each laid out differently; the hero (120, 110, 20) in the
// first cell, a dot in the others.
TEST(TexturePictures, AMazePictureIsAMazeOfItsNumber)
{
    const std::vector<int> floor{16, 16, 16, 255}, wall{112, 112, 112, 255}, dot{64, 64, 64, 255};
    // The openings of the maze in the picture, right then down of each cell.
    const auto openings = [&](const TexImage& picture) {
        std::vector<bool> open;
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < 6; x++) {
                const int left = 6 + 9 * x, top = 6 + 9 * y;
                for (const std::vector<int>& between : {At(picture, left + 7, top + 3), At(picture, left + 3, top + 7)}) {
                    EXPECT_TRUE(between == floor || between == wall) << x << ", " << y;
                    open.push_back(between == floor);
                }
            }
        return open;
    };
    std::vector<std::vector<bool>> layouts;
    for (int number : {29, 26, 32, 3, 6, 23, 9, 8, 12, 34, 13, 28, 27, 22, 16, 17, 33, 4}) {
        TexImage picture;
        std::string error;
        ASSERT_TRUE(texDrawPicture({"maze", std::to_string(number), "101010", "707070", "404040"}, &picture, &error))
            << error;
        EXPECT_EQ(At(picture, 4, 30), wall) << "the left outer wall";
        EXPECT_EQ(At(picture, 58, 30), wall) << "the right outer wall";
        EXPECT_EQ(At(picture, 9, 9), (std::vector<int>{120, 110, 20, 255})) << "the hero";
        EXPECT_EQ(At(picture, 17, 8), dot);
        const std::vector<bool> open = openings(picture);
        int count = 0;
        for (bool o : open)
            count += o;
        EXPECT_EQ(count, 35) << number;
        std::vector<bool> reached(36, false);
        std::vector<int> stack{0};
        reached[0] = true;
        while (!stack.empty()) {
            const int cell = stack.back();
            stack.pop_back();
            const int x = cell % 6, y = cell / 6;
            const struct {
                bool passable;
                int to;
            } ways[] = {{x < 5 && open[size_t(cell) * 2], cell + 1},
                        {y < 5 && open[size_t(cell) * 2 + 1], cell + 6},
                        {x > 0 && open[size_t(cell - 1) * 2], cell - 1},
                        {y > 0 && open[size_t(cell - 6) * 2 + 1], cell - 6}};
            for (const auto& way : ways)
                if (way.passable && !reached[size_t(way.to)]) {
                    reached[size_t(way.to)] = true;
                    stack.push_back(way.to);
                }
        }
        EXPECT_EQ(std::count(reached.begin(), reached.end(), true), 36) << number;
        for (const std::vector<bool>& other : layouts)
            EXPECT_NE(open, other) << number;
        layouts.push_back(open);
    }
    TexImage picture;
    std::string error;
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"maze", "-1", "101010", "707070", "404040"}, {"maze", "3", "101010", "707070"}, {"maze"}})
        EXPECT_FALSE(texDrawPicture(words, &picture, &error)) << words.size();
}
