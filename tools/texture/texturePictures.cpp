// Pictures the build draws instead of reading them from PNG files: numbered
// card faces and the tiles of one long banded picture.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "texture/texture.h"

namespace {

// The glyphs: the digits 0 to 9, then "?", "!", "N", "E" and "W"; five
// columns by seven rows, a row a byte (bit 4 the left column).
constexpr char GLYPH_CHARACTERS[] = "0123456789?!NEW";
constexpr uint8_t GLYPHS[15][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}, {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04},
    {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}, {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A},
};

// A fully saturated colour of the hue (degrees) at the brightness (0 to 1).
void Hue(float degrees, float brightness, uint8_t* rgb)
{
    const float h = std::fmod(degrees, 360.0f) / 60.0f;
    const float x = 1.0f - std::fabs(std::fmod(h, 2.0f) - 1.0f);
    float r = 0, g = 0, b = 0;
    switch (int(h)) {
    case 0: r = 1, g = x; break;
    case 1: r = x, g = 1; break;
    case 2: g = 1, b = x; break;
    case 3: g = x, b = 1; break;
    case 4: r = x, b = 1; break;
    default: r = 1, b = x; break;
    }
    rgb[0] = uint8_t(std::lround(r * brightness * 255.0f));
    rgb[1] = uint8_t(std::lround(g * brightness * 255.0f));
    rgb[2] = uint8_t(std::lround(b * brightness * 255.0f));
}

void Fill(TexImage* image, int x0, int y0, int x1, int y1, const uint8_t* rgb)
{
    for (int y = std::max(0, y0); y < std::min(image->height, y1); y++)
        for (int x = std::max(0, x0); x < std::min(image->width, x1); x++) {
            uint8_t* p = &image->rgba[(size_t(y) * size_t(image->width) + size_t(x)) * 4];
            p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2], p[3] = 255;
        }
}

void Start(TexImage* image, int width, int height)
{
    image->width = width;
    image->height = height;
    image->rgba.assign(size_t(width) * size_t(height) * 4, 255);
}

}   // namespace

void texDrawCard(int number, int width, int height, TexImage* image)
{
    texDrawCardFace(std::to_string(number + 1), float(number % 12) * 30.0f, width, height, image);
}

void texDrawCardFace(const std::string& text, float hue, int width, int height, TexImage* image)
{
    Start(image, width, height);
    uint8_t frame[3], face[3];
    Hue(hue, 0.9f, frame);
    Hue(hue, 0.35f, face);
    const int border = std::max(2, width / 16);
    Fill(image, 0, 0, width, height, frame);
    Fill(image, border, border, width - border, height - border, face);
    // The text in white, centred; characters without a glyph are blank.
    const int scale = std::max(1, std::min(width / 24, (width - 2 * border) / std::max<int>(1, 6 * int(text.size()))));
    const int total = int(text.size()) * 6 * scale - scale;
    const uint8_t white[3] = {255, 255, 255};
    int left = (width - total) / 2;
    const int top = (height - 7 * scale) / 2;
    for (char c : text) {
        const char* glyph = c ? std::strchr(GLYPH_CHARACTERS, c) : nullptr;
        if (!glyph) {
            left += 6 * scale;
            continue;
        }
        const uint8_t* rows = GLYPHS[glyph - GLYPH_CHARACTERS];
        for (int row = 0; row < 7; row++)
            for (int column = 0; column < 5; column++)
                if (rows[row] >> (4 - column) & 1)
                    Fill(image, left + column * scale, top + row * scale, left + (column + 1) * scale,
                         top + (row + 1) * scale, white);
        left += 6 * scale;
    }
}

// The picture is `tiles` / 4 pages of 2 by 2 tiles side by side; its hue
// runs once across its length, with a dark band every half tile and the
// lower half of each page darker.
void texDrawBandTile(int tile, int tiles, int width, int height, TexImage* image)
{
    Start(image, width, height);
    const int page = tile / 4, place = tile % 4;
    const int pictureWidth = std::max(1, tiles / 4) * 2 * width;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const int globalX = page * 2 * width + (place % 2) * width + x;
            const bool lower = place >= 2;
            const bool band = (globalX % (width / 2)) < 4;
            uint8_t rgb[3];
            Hue(300.0f * float(globalX) / float(pictureWidth), band ? 0.15f : lower ? 0.55f : 0.95f, rgb);
            Fill(image, x, y, x + 1, y + 1, rgb);
        }
}

bool texDrawPicture(const std::vector<std::string>& words, TexImage* image, std::string* error)
{
    const auto number = [&](size_t i) { return i < words.size() ? std::atoi(words[i].c_str()) : -1; };
    if (words.size() == 2 && words[0] == "card" && number(1) >= 0) {
        texDrawCard(number(1), 64, 64, image);
        return true;
    }
    if (words.size() == 3 && words[0] == "mark") {
        texDrawCardFace(words[1], float(std::atof(words[2].c_str())), 64, 64, image);
        return true;
    }
    if (words.size() == 3 && words[0] == "band" && number(1) >= 0 && number(2) > number(1)) {
        texDrawBandTile(number(1), number(2), 128, 112, image);
        return true;
    }
    *error = "a drawn picture is \"card NUMBER\", \"mark TEXT HUE\" or \"band TILE TILES\"";
    return false;
}
