// Pictures the build draws instead of reading them from PNG files: numbered
// card faces and the timeline's entries (the level-select pictures are in
// textureLevelPictures.cpp).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>

#include "texture/texture.h"
#include "texture/texturePaint.h"

namespace {

using namespace texpaint;

// The glyphs: the digits 0 to 9, "?", "!", "-", "." and the capitals A to
// Z; five columns by seven rows, a row a byte (bit 4 the left column).
constexpr char GLYPH_CHARACTERS[] = "0123456789?!-.ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Draws small pictures from a line of words. texDrawPicture picks the kind by the first word,
// checks the word count and numbers, and hands over to the card, timeline, level or maze painter.
// Cards and timeline tiles start a fresh image, lay down a frame and a darker face of the same
// hue, and write text over them from this glyph table. A timeline tile also gets a panel of sky
// and ground, on which a function found by name in TIMELINE_SCENES paints. Later shapes cover
// earlier ones, so the order of the fills matters.
constexpr uint8_t GLYPHS[][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}, {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04},
    {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C},
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}, {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C},
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}, {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}, {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11},
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}, {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}, {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}, {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},
    {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},
};
// DrawText uses a character's position in the string as its row in the table, so A at position 14
// needs the glyph at index 14. This checks that the counts agree, less the string's terminator,
// but not the order.
static_assert(sizeof GLYPHS / sizeof GLYPHS[0] == sizeof GLYPH_CHARACTERS - 1);

// The width in pixels of the text at the scale: 6 columns a character, less the last one's gap.
int TextWidth(const std::string& text, int scale)
{
    // "12" at scale 2 is 2 * 12 - 2 = 22 pixels. Empty text would come out as -scale, hence the
    // floor of 0.
    return std::max(0, int(text.size()) * 6 * scale - scale);
}

// Draws the text from (left, top), letters in either case as capitals;
// characters without a glyph are blank.
void DrawText(TexImage* image, const std::string& text, int left, int top, int scale, const uint8_t* rgb)
{
    for (char c : text) {
        // toupper is undefined for a negative char, so bytes above 127 go through unsigned char
        // first.
        const char upper = char(std::toupper(static_cast<unsigned char>(c)));
        // strchr also finds the terminator, so a zero character would index one past the glyphs;
        // the test keeps it out.
        const char* glyph = upper ? std::strchr(GLYPH_CHARACTERS, upper) : nullptr;
        if (glyph) {
            const uint8_t* rows = GLYPHS[glyph - GLYPH_CHARACTERS];
            // Bit 4 - column decides each square: a row of 0x11, binary 10001, fills columns 0 and
            // 4. A set bit becomes a square of scale pixels.
            for (int row = 0; row < 7; row++)
                for (int column = 0; column < 5; column++)
                    if (rows[row] >> (4 - column) & 1)
                        Fill(image, left + column * scale, top + row * scale, left + (column + 1) * scale,
                             top + (row + 1) * scale, rgb);
        }
        // Done for characters without a glyph too, so that the drawn text keeps the width
        // TextWidth gives.
        left += 6 * scale;
    }
}

}   // namespace

void texDrawCard(int number, int width, int height, TexImage* image)
{
    // Numbers count from 0 but cards show them from 1. The hue moves 30 degrees a card and repeats
    // after twelve: number 13 shows 14 at hue 30, the same hue as number 1.
    texDrawCardFace(std::to_string(number + 1), float(number % 12) * 30.0f, width, height, image);
}

// The text scale is the smaller of width / 24 and what fits between the borders, but at least 1.
// At width 64 the border is 4, so two characters get min(2, 56 / 12) = 2 and five get 56 / 30 = 1.
// Empty text counts as one pixel wide there to avoid dividing by 0. Text too long even at scale 1
// is clipped at the picture's edge.
void texDrawCardFace(const std::string& text, float hue, int width, int height, TexImage* image)
{
    Start(image, width, height);
    uint8_t frame[3], face[3];
    Hue(hue, 0.9f, frame);
    Hue(hue, 0.35f, face);
    const int border = std::max(2, width / 16);
    Fill(image, 0, 0, width, height, frame);
    Fill(image, border, border, width - border, height - border, face);
    // The text in white, centred.
    const int scale = std::max(1, std::min(width / 24, (width - 2 * border) / std::max<int>(1, 6 * int(text.size()))));
    const uint8_t white[3] = {255, 255, 255};
    DrawText(image, text, (width - TextWidth(text, scale)) / 2, (height - 7 * scale) / 2, scale, white);
}

namespace {

using namespace texpaint;

constexpr int TIMELINE_BORDER = 3;
// A page's title sits at the top of its middle: the dates keep to their
// page's outer side, DATE_MARGIN from the edge and a DATE_GAP clear of it.
constexpr int DATE_MARGIN = 8, DATE_GAP = 17;
// The panel the scenes paint on: sky down to GROUND_TOP, ground from there to PICTURE_BOTTOM. The
// scenes use fixed coordinates within it, so moving the panel means moving them as well.
constexpr int PICTURE_LEFT = 12, PICTURE_TOP = 26, PICTURE_RIGHT = 116, PICTURE_BOTTOM = 84, GROUND_TOP = 70;

void DrawMountains(TexImage* image)
{
    const uint8_t rock[3] = {120, 120, 130}, snow[3] = {255, 255, 255};
    FillPeak(image, 44, 34, GROUND_TOP, 30, rock);
    FillPeak(image, 80, 40, GROUND_TOP, 28, rock);
    // The snow follows the rock it covers, and its slope of 6 in 8 stays inside the rock's 30 in
    // 36.
    FillPeak(image, 44, 34, 42, 6, snow);
    FillPeak(image, 80, 40, 47, 6, snow);
}

void DrawTemple(TexImage* image)
{
    const uint8_t stone[3] = {170, 150, 110}, door[3] = {40, 30, 20};
    // Each step is 8 rows high and 6 pixels narrower on each side: the lowest spans columns 34 to
    // 93, the fourth 52 to 75.
    for (int step = 0; step < 4; step++)
        Fill(image, 34 + 6 * step, GROUND_TOP - 8 * (step + 1), 94 - 6 * step, GROUND_TOP - 8 * step, stone);
    Fill(image, 60, 60, 68, GROUND_TOP, door);
}

void DrawVillage(TexImage* image)
{
    const uint8_t wall[3] = {200, 170, 120}, roof[3] = {150, 60, 40}, door[3] = {40, 30, 20};
    for (int cx : {36, 64, 92}) {
        Fill(image, cx - 10, 56, cx + 10, GROUND_TOP, wall);
        // The roof's last row reaches 13 * 13 / 14 = 12 pixels from the centre, past the wall's
        // 10, which makes the eaves. Houses 28 apart leave 3 columns between roofs.
        FillPeak(image, cx, 42, 56, 13, roof);
        Fill(image, cx - 2, 62, cx + 2, GROUND_TOP, door);
    }
}

void DrawCrystal(TexImage* image)
{
    const uint8_t crystal[3] = {80, 220, 240}, shine[3] = {255, 255, 255};
    FillPeak(image, 64, 30, 52, 14, crystal);
    // The lower half mirrors the peak: half is 14 at row 52, the widest row, and shrinks to 14 /
    // 16 = 0 at row 67.
    for (int y = 52; y < 68; y++) {
        const int half = 14 * (68 - y) / 16;
        Fill(image, 64 - half, y, 64 + half + 1, y + 1, crystal);
    }
    Fill(image, 60, 40, 63, 50, shine);
}

void DrawHero(TexImage* image)
{
    const uint8_t body[3] = {240, 140, 30}, legs[3] = {90, 50, 20}, eye[3] = {255, 255, 255};
    Fill(image, 56, 46, 72, 62, body);
    FillDisc(image, 64, 39, 8, body);
    Fill(image, 60, 37, 62, 40, eye);
    Fill(image, 66, 37, 68, 40, eye);
    Fill(image, 57, 62, 62, GROUND_TOP, legs);
    Fill(image, 66, 62, 71, GROUND_TOP, legs);
}

void DrawPortal(TexImage* image)
{
    const uint8_t ring[3] = {170, 60, 220}, inside[3] = {30, 0, 50};
    FillDisc(image, 64, 50, 18, ring);
    // The smaller disc covers the middle of the larger, leaving a ring 6 pixels thick.
    FillDisc(image, 64, 50, 12, inside);
}

void DrawRobot(TexImage* image)
{
    const uint8_t metal[3] = {150, 150, 160}, eye[3] = {230, 30, 30};
    Fill(image, 63, 28, 65, 32, metal);
    Fill(image, 56, 32, 72, 44, metal);
    Fill(image, 60, 36, 68, 40, eye);
    Fill(image, 50, 44, 78, 64, metal);
    Fill(image, 53, 64, 59, GROUND_TOP, metal);
    Fill(image, 69, 64, 75, GROUND_TOP, metal);
}

void DrawPit(TexImage* image)
{
    const uint8_t hole[3] = {30, 20, 10};
    for (int y = -7; y <= 7; y++) {
        // The half-width of an ellipse 28 wide and 7 high to each side of its centre: 28 at y 0,
        // 25 at y 3 and 0 at y 7, where one pixel remains. y must stay within 7, or the root is of
        // a negative number.
        const int half = int(std::lround(28.0 * std::sqrt(1.0 - double(y * y) / 49.0)));
        Fill(image, 64 - half, 76 + y, 64 + half + 1, 77 + y, hole);
    }
}

struct STimelineScene {
    const char* name;
    void (*draw)(TexImage*);
};

// The names are the words texDrawTimelineTile accepts. A new scene needs a function that takes the
// image and a row here.
constexpr STimelineScene TIMELINE_SCENES[] = {
    {"mountains", DrawMountains}, {"temple", DrawTemple}, {"village", DrawVillage}, {"crystal", DrawCrystal},
    {"hero", DrawHero},           {"portal", DrawPortal}, {"robot", DrawRobot},     {"pit", DrawPit},
};

}   // namespace

bool texDrawTimelineTile(int tile, int tiles, const std::string& scene, const std::string& date,
                         const std::string& title, TexImage* image, std::string* error)
{
    const STimelineScene* found = nullptr;
    for (const STimelineScene& s : TIMELINE_SCENES)
        if (scene == s.name)
            found = &s;
    if (!found) {
        *error = "no timeline picture \"" + scene + "\"";
        return false;
    }
    const int width = TIMELINE_TILE_WIDTH, height = TIMELINE_TILE_HEIGHT;
    // Both texts are measured before Start, so a refused tile leaves the image as it was. The date
    // is measured at scale 2 and the title at 1, the scales they are drawn at below.
    if (TextWidth(date, 2) > width - DATE_MARGIN - DATE_GAP || TextWidth(title, 1) > width - 2 * TIMELINE_BORDER - 4) {
        *error = "the timeline's date \"" + date + "\" or title \"" + title + "\" is wider than its tile";
        return false;
    }
    Start(image, width, height);
    // The hue runs once across the timeline, red to magenta.
    uint8_t frame[3], face[3];
    // tiles must not be 0; texDrawPicture makes sure it is greater than tile. Tile 2 of 5 gets hue
    // 120, and the last tile stays short of 300.
    const float hue = 300.0f * float(tile) / float(tiles);
    Hue(hue, 0.9f, frame);
    Hue(hue, 0.3f, face);
    Fill(image, 0, 0, width, height, frame);
    Fill(image, TIMELINE_BORDER, TIMELINE_BORDER, width - TIMELINE_BORDER, height - TIMELINE_BORDER, face);
    const uint8_t white[3] = {255, 255, 255}, sky[3] = {150, 190, 230}, ground[3] = {90, 140, 70},
                  rail[3] = {230, 190, 60};
    // Even tiles are left pages with the date at the left edge; odd ones have it end DATE_MARGIN
    // from the right.
    const bool left = tile % 2 == 0;
    DrawText(image, date, left ? DATE_MARGIN : width - DATE_MARGIN - TextWidth(date, 2), 6, 2, white);
    Fill(image, PICTURE_LEFT, PICTURE_TOP, PICTURE_RIGHT, GROUND_TOP, sky);
    Fill(image, PICTURE_LEFT, GROUND_TOP, PICTURE_RIGHT, PICTURE_BOTTOM, ground);
    // The scene comes after sky and ground, which would otherwise cover it.
    found->draw(image);
    DrawText(image, title, (width - TextWidth(title, 1)) / 2, 90, 1, white);
    // The rail the entries hang on, a stop at each.
    Fill(image, TIMELINE_BORDER, 103, width - TIMELINE_BORDER, 106, rail);
    // Row 104 is the middle of the rail's rows 103 to 105, so the stop sticks out evenly above and
    // below.
    FillDisc(image, width / 2, 104, 3, rail);
    return true;
}

bool texDrawPicture(const std::vector<std::string>& words, TexImage* image, std::string* error)
{
    // A missing word reads as -1, which the tests for a number of at least 0 refuse.
    const auto number = [&](size_t i) { return i < words.size() ? std::atoi(words[i].c_str()) : -1; };
    if (words.size() == 2 && words[0] == "card" && number(1) >= 0) {
        texDrawCard(number(1), 64, 64, image);
        return true;
    }
    if (words.size() == 3 && words[0] == "mark") {
        texDrawCardFace(words[1], float(std::atof(words[2].c_str())), 64, 64, image);
        return true;
    }
    if (words.size() >= 6 && words[0] == "timeline" && number(1) >= 0 && number(2) > number(1)) {
        std::string date = words[4], title = words[5];
        // The date is a single word, so underscores stand for its spaces, while the title takes
        // all the words left. With A_B THE END the date is "A B" and the title "THE END".
        std::replace(date.begin(), date.end(), '_', ' ');
        for (size_t i = 6; i < words.size(); i++)
            title += " " + words[i];
        return texDrawTimelineTile(number(1), number(2), words[3], date, title, image, error);
    }
    // The two words tested for make begin() + 2 a valid position. The colours may still be too few
    // or too many, which the called function checks.
    if (words.size() >= 2 && words[0] == "level")
        return texDrawLevelPicture(words[1], {words.begin() + 2, words.end()}, image, error);
    if (words.size() >= 2 && words[0] == "maze")
        return texDrawMazePicture(number(1), {words.begin() + 2, words.end()}, image, error);
    *error = "a drawn picture is \"card NUMBER\", \"mark TEXT HUE\", \"timeline TILE TILES PICTURE DATE TITLE\", "
             "\"level LANDMARK SKY HORIZON GROUND ACCENT\" or \"maze NUMBER FLOOR WALL DOT\"";
    return false;
}
