// The level-select screen's pictures of the levels and mazes, painted by the
// build: a small scene of each level (its sky, ground and landmark in its
// colours) and a view from above of each maze, laid out from its number.
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "texture/texture.h"
#include "texture/texturePaint.h"

namespace {

using namespace texpaint;

using Rgb = std::array<uint8_t, 3>;

// Paints two kinds of 64 by 64 picture from a name or number and a list of colour words.
// texDrawLevelPicture looks the landmark up in LANDMARKS, fills an SScenePalette from the words,
// paints sky and ground, then calls the landmark's function through its pointer.
// texDrawMazePicture carves a grid with a seeded walk and paints the walls left standing. Painting
// runs from back to front, since a later box replaces the pixels under it, and Frame comes last to
// cover what reached the edge. Bad input is refused before the image is touched.
constexpr int LEVEL_SIZE = 64;
constexpr int LEVEL_FRAME = 2;
// The sky is flat above SKY_FLAT and blends to the horizon colour down to HORIZON, where the ground starts.
constexpr int SKY_FLAT = 14, HORIZON = 40;
constexpr uint8_t FRAME_GREY = 120;

// Gives a at num 0 and b at num equal to den, in integers that round down. num must lie in 0 to
// den and den above 0, or a channel can leave the byte range. 200 towards 0 by 2 of 5 gives 200 *
// 3 / 5 = 120.
Rgb Mix(const Rgb& a, const Rgb& b, int num, int den)
{
    Rgb out;
    for (int k = 0; k < 3; k++)
        out[k] = uint8_t((int(a[k]) * (den - num) + int(b[k]) * num) / den);
    return out;
}

// A colour "RRGGBB" in hexadecimal.
bool ParseColour(const std::string& text, Rgb* colour)
{
    // strtoul would also take leading spaces, a sign or 0x, so length and digits are checked
    // first. *colour is left alone on failure.
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 16);
    *colour = {uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return true;
}

struct SScenePalette {
    Rgb sky, horizon, ground, accent;
    Rgb shade, light;   // the accent darkened, and lightened halfway to the brightest texel the icons show
};

void Box(TexImage* image, int x0, int y0, int x1, int y1, const Rgb& c) { Fill(image, x0, y0, x1, y1, c.data()); }
void Disc(TexImage* image, int cx, int cy, int r, const Rgb& c) { FillDisc(image, cx, cy, r, c.data()); }
void Peak(TexImage* image, int x, int apex, int base, int half, const Rgb& c) { FillPeak(image, x, apex, base, half, c.data()); }

// A mound: the top half of a disc standing on the row.
void Mound(TexImage* image, int cx, int row, int r, const Rgb& c)
{
    for (int y = -r; y <= 0; y++)
        for (int x = -r; x <= r; x++)
            if (x * x + y * y <= r * r)
                Box(image, cx + x, row + y, cx + x + 1, row + y + 1, c);
}

// A flat-topped hill from `top` down to the horizon, widening a pixel each `step` rows.
void Mesa(TexImage* image, int x0, int x1, int top, int step, const Rgb& c)
{
    // The integer division makes the slope: a hill over columns 8 to 23 at row 20 with step 3 has
    // gained 19 / 3 = 6 pixels a side by row 39. step must not be 0.
    for (int y = top; y < HORIZON; y++)
        Box(image, x0 - (y - top) / step, y, x1 + (y - top) / step, y + 1, c);
}

void Scrap(TexImage* image, const SScenePalette& p)
{
    Mound(image, 16, 50, 14, p.shade);
    Mound(image, 46, 52, 17, p.accent);
    Box(image, 38, 22, 52, 35, p.light);   // a robot's head on the heap
    Box(image, 41, 26, 44, 29, p.shade);
    Box(image, 47, 26, 50, 29, p.shade);
    Box(image, 44, 18, 46, 22, p.light);
    Disc(image, 16, 30, 6, p.accent);      // a cog
    // The hole is not cut but painted over the cog in the flat upper sky colour, so it has to
    // follow the disc.
    Disc(image, 16, 30, 2, p.sky);
}

void Mesas(TexImage* image, const SScenePalette& p)
{
    Mesa(image, 8, 24, 20, 3, p.accent);
    Mesa(image, 40, 58, 28, 2, p.shade);
    Box(image, 31, 42, 34, 56, p.light);   // a cactus
    Box(image, 27, 45, 31, 47, p.light);
    Box(image, 27, 41, 29, 45, p.light);
    Box(image, 34, 47, 38, 49, p.light);
    Box(image, 36, 43, 38, 47, p.light);
}

// The dome reaches down to row 26 and would hide part of the upper window, which starts at row 24,
// so the windows are painted after it.
void Lab(TexImage* image, const SScenePalette& p)
{
    Box(image, 24, 18, 40, HORIZON + 4, p.accent);
    Disc(image, 32, 18, 8, p.light);
    for (int y : {24, 32})
        Box(image, 29, y, 35, y + 4, p.shade);
    for (int i = 0; i < 6; i++)   // a bolt down from the sky
        Box(image, 50 - (i % 2) * 3, 3 + 3 * i, 53 - (i % 2) * 3, 6 + 3 * i, p.light);
    Peak(image, 12, 40, 54, 7, p.light);   // a flask
    Box(image, 10, 34, 15, 41, p.light);
}

void Cliffs(TexImage* image, const SScenePalette& p)
{
    // The outline has teeth: y % 6 gives offsets 0, 1, 2, 3, 2, 1, added to a lean of one pixel
    // each five rows. Row 8 ends at 18 + 2 + 1 = 21.
    for (int y = 8; y < HORIZON + 14; y++)
        Box(image, LEVEL_FRAME, y, 18 + (y % 6 < 3 ? y % 6 : 6 - y % 6) + y / 5, y + 1, p.accent);
    for (int y = 8; y < HORIZON + 14; y++)
        Box(image, LEVEL_FRAME, y, 8 + y / 8, y + 1, p.shade);
    for (const auto& [x, y] : {std::array<int, 2>{38, 20}, {48, 28}, {55, 16}}) {
        Disc(image, x, y, 3, p.light);
        Box(image, x - 1, y + 3, x + 2, y + 7, p.light);
    }
}

void City(TexImage* image, const SScenePalette& p)
{
    const int tops[5] = {18, 10, 22, 8, 16};
    for (int i = 0; i < 5; i++) {
        // Ten pixels of building and two of gap; the fifth building ends at 62, where the frame
        // begins.
        const int x0 = 4 + 12 * i;
        Box(image, x0, tops[i], x0 + 10, HORIZON + 2, i % 2 ? p.shade : p.accent);
        for (int y = tops[i] + 3; y < HORIZON - 2; y += 5)
            for (int x = x0 + 2; x < x0 + 9; x += 4)
                Box(image, x, y, x + 2, y + 2, p.light);
    }
}

void Vale(TexImage* image, const SScenePalette& p)
{
    Mound(image, 6, HORIZON + 10, 28, p.shade);
    Mound(image, 60, HORIZON + 10, 30, p.accent);
    for (int i = 0; i < 4; i++)
        Disc(image, 26 + 5 * i, 30 + (i % 2) * 6, 2, p.light);
}

// Each cap shares its mountain's apex and widens no faster than the slope. Six rows down, the
// first cap reaches 4 * 6 / 7 = 3 pixels to a side and the rock 22 * 6 / 34 = 3, so a wider cap
// would stick out into the sky.
void Peaks(TexImage* image, const SScenePalette& p)
{
    Peak(image, 20, 8, HORIZON + 2, 22, p.accent);
    Peak(image, 46, 14, HORIZON + 2, 22, p.shade);
    Peak(image, 20, 8, 15, 4, p.light);
    Peak(image, 46, 14, 21, 4, p.light);
    Disc(image, 50, 6, 3, p.light);   // a cloud
    Disc(image, 55, 7, 3, p.light);
    Box(image, 47, 7, 58, 10, p.light);
}

void Arches(TexImage* image, const SScenePalette& p)
{
    Box(image, LEVEL_FRAME, 16, LEVEL_SIZE - LEVEL_FRAME, HORIZON + 4, p.accent);
    for (int x = 4; x < 60; x += 8)
        Box(image, x, 12, x + 4, 16, p.accent);
    for (int cx : {14, 32, 50}) {
        // The doorway is 11 columns wide, cx - 5 to cx + 5, to match the disc of radius 5 that
        // rounds its top.
        Box(image, cx - 5, 28, cx + 6, HORIZON + 4, p.shade);
        Disc(image, cx, 28, 5, p.shade);
    }
}

void Towers(TexImage* image, const SScenePalette& p)
{
    const int xs[3] = {10, 29, 48}, tops[3] = {8, 16, 4};
    for (int i = 0; i < 3; i++) {
        Box(image, xs[i], tops[i], xs[i] + 6, HORIZON + 2, i == 1 ? p.shade : p.accent);
        Box(image, xs[i] - 3, tops[i] + 8, xs[i] + 9, tops[i] + 11, p.light);
        Peak(image, xs[i] + 3, tops[i] - 5, tops[i], 3, p.light);
    }
}

void Canyon(TexImage* image, const SScenePalette& p)
{
    for (int y = 6; y < LEVEL_SIZE - LEVEL_FRAME; y++) {
        // The walls close in down to row 40 and then stay: row 6 leaves columns 10 to 53 open,
        // rows from 40 on leave 21 to 42.
        const int in = std::min(y, HORIZON) / 3;
        Box(image, LEVEL_FRAME, y, 8 + in, y + 1, p.accent);
        Box(image, 56 - in, y, LEVEL_SIZE - LEVEL_FRAME, y + 1, p.shade);
    }
    for (int y = HORIZON; y < LEVEL_SIZE - LEVEL_FRAME; y++)   // the river
        Box(image, 30 - (y - HORIZON) / 3, y, 34 + (y - HORIZON) / 3, y + 1, p.light);
}

void Mech(TexImage* image, const SScenePalette& p)
{
    Box(image, 26, 10, 38, 20, p.accent);   // head
    Box(image, 29, 13, 35, 16, p.light);
    Box(image, 31, 5, 33, 10, p.shade);
    Box(image, 20, 20, 44, 38, p.accent);   // body
    Box(image, 13, 21, 20, 34, p.shade);    // arms
    Box(image, 44, 21, 51, 34, p.shade);
    Box(image, 23, 38, 29, HORIZON + 12, p.shade);
    Box(image, 35, 38, 41, HORIZON + 12, p.shade);
    Disc(image, 32, 28, 3, p.light);
}

void Bridge(TexImage* image, const SScenePalette& p)
{
    Box(image, 18, HORIZON, 46, LEVEL_SIZE - LEVEL_FRAME, p.shade);   // the chasm
    Box(image, LEVEL_FRAME, 32, LEVEL_SIZE - LEVEL_FRAME, 37, p.accent);
    for (int x = 18; x < 46; x++) {   // the arch under the deck
        // Each column hangs 14 - d * d / 14 rows below the deck: 14 at column 32, 2 at column 45
        // and 0 at column 18, where the empty box paints nothing.
        const int d = x - 32;
        Box(image, x, 37, x + 1, 37 + 14 - d * d / 14, p.accent);
    }
    // Opens four rows between deck and arch, so it must come after the loop.
    Box(image, 22, 37, 42, 41, p.sky);
    for (int x = 4; x < 62; x += 6)
        Box(image, x, 28, x + 2, 32, p.light);
}

void Fortress(TexImage* image, const SScenePalette& p)
{
    Box(image, 4, 24, 60, HORIZON + 2, p.accent);
    for (int x = 4; x < 60; x += 8)
        Box(image, x, 20, x + 4, 24, p.accent);
    Box(image, 4, 12, 14, HORIZON + 2, p.shade);
    Box(image, 50, 12, 60, HORIZON + 2, p.shade);
    Box(image, 27, 30, 37, HORIZON + 2, p.shade);   // the gate
    Box(image, 31, 4, 33, 20, p.shade);             // the flag
    Box(image, 33, 4, 43, 10, p.light);
}

// The arched opening is made by overpainting: the larger disc lays a rim over the doorway and the
// smaller one darkens its inside again. With the discs swapped, the larger would cover the
// smaller. The bars go over both.
void Dungeon(TexImage* image, const SScenePalette& p)
{
    Box(image, 10, 10, 54, HORIZON + 8, p.shade);
    const Rgb dark = Mix(p.ground, Rgb{0, 0, 0}, 3, 4);
    Box(image, 18, 18, 46, HORIZON + 8, dark);
    Disc(image, 32, 18, 14, p.shade);
    Disc(image, 32, 20, 10, dark);
    for (int x = 19; x < 46; x += 6)
        Box(image, x, 14, x + 2, HORIZON + 8, p.accent);
    Box(image, 18, 30, 46, 32, p.accent);
}

void Zenith(TexImage* image, const SScenePalette& p)
{
    Disc(image, 46, 14, 10, p.light);
    for (const auto& [cx, cy, r] : {std::array<int, 3>{16, 26, 10}, {40, 36, 8}, {54, 24, 5}}) {
        for (int y = 0; y <= r; y++)   // an island: the lower half of a disc, a peak on it
            for (int x = -r; x <= r; x++)
                if (x * x + y * y <= r * r)
                    Box(image, cx + x, cy + y, cx + x + 1, cy + y + 1, p.accent);
        // The peak ends on the row above the island's flat top: radius 10 at row 26 gives a peak
        // over rows 19 to 25.
        Peak(image, cx, cy - r / 2 - 2, cy, r / 2, p.shade);
    }
}

void Temple(TexImage* image, const SScenePalette& p)
{
    // Steps are six rows high and lose five pixels a side, from columns 8 to 55 at the bottom to
    // 28 to 35 at the top. The box after the loop continues the top step upwards.
    for (int step = 0; step < 5; step++)
        Box(image, 8 + 5 * step, HORIZON + 4 - 6 * (step + 1), 56 - 5 * step, HORIZON + 4 - 6 * step,
            step % 2 ? p.shade : p.accent);
    Box(image, 28, 8, 36, 14, p.light);
    Box(image, 29, 32, 35, HORIZON + 4, Mix(p.shade, Rgb{0, 0, 0}, 1, 2));
}

struct SLandmark {
    const char* name;
    void (*draw)(TexImage*, const SScenePalette&);
};

// A new scene needs a function of the draw signature and a row here. Names must differ, as the
// lookup does not stop at the first match.
constexpr SLandmark LANDMARKS[] = {
    {"scrap", Scrap},   {"mesas", Mesas},   {"lab", Lab},       {"cliffs", Cliffs},   {"city", City},
    {"vale", Vale},     {"peaks", Peaks},   {"arches", Arches}, {"towers", Towers},   {"canyon", Canyon},
    {"mech", Mech},     {"bridge", Bridge}, {"fortress", Fortress}, {"dungeon", Dungeon}, {"zenith", Zenith},
    {"temple", Temple},
};

// Goes over the finished picture because some scenes run into the outer two pixels. It works from
// LEVEL_SIZE, not the image's own size, so the picture must have been started at that size.
void Frame(TexImage* image)
{
    const uint8_t grey[3] = {FRAME_GREY, FRAME_GREY, FRAME_GREY};
    Fill(image, 0, 0, LEVEL_SIZE, LEVEL_FRAME, grey);
    Fill(image, 0, LEVEL_SIZE - LEVEL_FRAME, LEVEL_SIZE, LEVEL_SIZE, grey);
    Fill(image, 0, 0, LEVEL_FRAME, LEVEL_SIZE, grey);
    Fill(image, LEVEL_SIZE - LEVEL_FRAME, 0, LEVEL_SIZE, LEVEL_SIZE, grey);
}

// A seeded step of a linear congruential generator.
uint32_t NextRandom(uint32_t* state)
{
    *state = *state * 1103515245u + 12345u;
    // The high half is returned because the low bits of such a generator repeat after a short
    // cycle; the lowest merely alternates.
    return *state >> 16;
}

constexpr int MAZE_CELLS = 6;
// The pitch includes one wall, leaving 7 pixels of floor. Six cells and the extra outer wall take
// 6 * 9 + 2 = 56 of the 64 pixels.
constexpr int MAZE_CELL = 9, MAZE_WALL = 2;   // a cell's pitch and its walls' thickness

}   // namespace

bool texDrawLevelPicture(const std::string& landmark, const std::vector<std::string>& colours, TexImage* image,
                         std::string* error)
{
    const SLandmark* found = nullptr;
    for (const SLandmark& l : LANDMARKS)
        if (landmark == l.name)
            found = &l;
    if (!found) {
        *error = "no level landmark \"" + landmark + "\"";
        return false;
    }
    SScenePalette p;
    if (colours.size() != 4 || !ParseColour(colours[0], &p.sky) || !ParseColour(colours[1], &p.horizon) ||
        !ParseColour(colours[2], &p.ground) || !ParseColour(colours[3], &p.accent)) {
        *error = "a level picture's colours are SKY HORIZON GROUND ACCENT, each RRGGBB";
        return false;
    }
    // shade keeps three fifths of the accent. light is halfway to 127, so a channel of 255 becomes
    // 191 and one of 0 becomes 63.
    p.shade = Mix(p.accent, Rgb{0, 0, 0}, 2, 5);
    p.light = Mix(p.accent, Rgb{127, 127, 127}, 1, 2);
    Start(image, LEVEL_SIZE, LEVEL_SIZE);
    // The blend runs from 0 of 26 at row 14 to 25 of 26 at row 39, which keeps num in the range
    // Mix needs.
    for (int y = 0; y < HORIZON; y++)
        Box(image, 0, y, LEVEL_SIZE, y + 1, y < SKY_FLAT ? p.sky : Mix(p.sky, p.horizon, y - SKY_FLAT, HORIZON - SKY_FLAT));
    Box(image, 0, HORIZON, LEVEL_SIZE, LEVEL_SIZE, p.ground);
    Box(image, 0, HORIZON, LEVEL_SIZE, HORIZON + 2, Mix(p.ground, Rgb{0, 0, 0}, 1, 4));
    found->draw(image, p);
    Frame(image);
    return true;
}

bool texDrawMazePicture(int number, const std::vector<std::string>& colours, TexImage* image, std::string* error)
{
    Rgb floor, wall, dot;
    if (number < 0 || colours.size() != 3 || !ParseColour(colours[0], &floor) || !ParseColour(colours[1], &wall) ||
        !ParseColour(colours[2], &dot)) {
        *error = "a maze picture is NUMBER FLOOR WALL DOT, the colours each RRGGBB";
        return false;
    }
    // A maze without loops carved from the top-left cell by a walk the number seeds.
    bool right[MAZE_CELLS][MAZE_CELLS], down[MAZE_CELLS][MAZE_CELLS], seen[MAZE_CELLS][MAZE_CELLS] = {};
    // right[y][x] is the wall between a cell and its right neighbour, down[y][x] the wall below
    // it.
    for (int y = 0; y < MAZE_CELLS; y++)
        for (int x = 0; x < MAZE_CELLS; x++)
            right[y][x] = down[y][x] = true;
    uint32_t state = uint32_t(number) * 2654435761u + 1u;
    std::vector<std::array<int, 2>> path{{0, 0}};
    seen[0][0] = true;
    // path is the trail back to the start. The walk steps to an unseen neighbour or, when there is
    // none, back a cell, and ends once the start itself is popped. Each of the 36 cells is entered
    // once, so 35 walls open and one route joins two cells.
    while (!path.empty()) {
        const auto [x, y] = path.back();
        std::array<int, 2> next[4];
        int count = 0;
        // The order of the directions is part of the result: changing it changes the maze a number
        // gives.
        for (const auto& [dx, dy] : {std::array<int, 2>{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
            if (x + dx >= 0 && x + dx < MAZE_CELLS && y + dy >= 0 && y + dy < MAZE_CELLS && !seen[y + dy][x + dx])
                next[count++] = {x + dx, y + dy};
        if (count == 0) {
            path.pop_back();
            continue;
        }
        const auto [nx, ny] = next[NextRandom(&state) % uint32_t(count)];
        // A wall is stored with the lower of its two cells: stepping from x 3 to x 2 clears
        // right[y][2].
        if (nx != x)
            right[y][std::min(x, nx)] = false;
        else
            down[std::min(y, ny)][x] = false;
        seen[ny][nx] = true;
        path.push_back({nx, ny});
    }
    Start(image, LEVEL_SIZE, LEVEL_SIZE);
    Box(image, 0, 0, LEVEL_SIZE, LEVEL_SIZE, floor);
    // The first cell's corner, the maze with its outer walls in the middle of the picture.
    const int origin = (LEVEL_SIZE - MAZE_CELLS * MAZE_CELL - MAZE_WALL) / 2 + MAZE_WALL;
    const int end = origin + MAZE_CELLS * MAZE_CELL;
    // These are the top and left outer walls. The right and bottom ones come from the last column
    // and row, whose flags the walk never clears because it stays inside the grid.
    Box(image, origin - MAZE_WALL, origin - MAZE_WALL, end, origin, wall);
    Box(image, origin - MAZE_WALL, origin - MAZE_WALL, origin, end, wall);
    for (int y = 0; y < MAZE_CELLS; y++)
        for (int x = 0; x < MAZE_CELLS; x++) {
            const int left = origin + x * MAZE_CELL, top = origin + y * MAZE_CELL;
            // Starting MAZE_WALL before the cell fills the corners where walls meet. For the first
            // cell this wall covers columns 13 to 14 and rows 4 to 14.
            if (right[y][x])
                Box(image, left + MAZE_CELL - MAZE_WALL, top - MAZE_WALL, left + MAZE_CELL, top + MAZE_CELL, wall);
            if (down[y][x])
                Box(image, left - MAZE_WALL, top + MAZE_CELL - MAZE_WALL, left + MAZE_CELL, top + MAZE_CELL, wall);
            // The middle of the 7 pixels of floor: 6 + 7 / 2 = 9 in the first cell, where the disc
            // of radius 3 just fits, columns 6 to 12.
            const int cx = left + (MAZE_CELL - MAZE_WALL) / 2;
            const int cy = top + (MAZE_CELL - MAZE_WALL) / 2;
            if (x == 0 && y == 0)
                Disc(image, cx, cy, 3, Rgb{120, 110, 20});   // the hero
            else
                Box(image, cx - 1, cy - 1, cx + 1, cy + 1, dot);
        }
    Frame(image);
    return true;
}
