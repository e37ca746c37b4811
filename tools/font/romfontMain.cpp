// romfont <face> <output.cpp>: renders the boot ROM's Latin-1 font (codes 32
// to 255) from a proportional face into a C++ source that the platform layer
// compiles in: the cell metrics, each character's own width (its advance) and
// its cell as 4-bit coverage, two texels a byte (the left one high), rows top
// to bottom. A glyph whose ink leaves its cell stops the build rather than
// lose a column. Needs FreeType only, as the platform is built before the
// data tools.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Printed at size 16 a cell maps one texel to one screen unit. At 15 pixels
// the widest glyph (@) advances 15; a few (J, T, Y, j) reach one texel left
// of the pen, so the pen stands one texel into the cell.
constexpr int PIXEL_SIZE = 15;
constexpr int CELL_WIDTH = 16;
constexpr int PEN = 1;
constexpr int FIRST = 32, COUNT = 224;

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: romfont <face> <output.cpp>\n");
        return 2;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face) ||
        FT_Set_Pixel_Sizes(face, 0, PIXEL_SIZE)) {
        std::fprintf(stderr, "romfont: cannot read the face '%s'\n", argv[1]);
        return 1;
    }
    const int ascent = int((face->size->metrics.ascender + 63) >> 6);
    const int descent = int((-face->size->metrics.descender + 63) >> 6);
    const int cellHeight = ascent + descent;
    std::vector<int> widths;
    std::vector<uint8_t> cells;
    for (int code = FIRST; code < FIRST + COUNT; ++code) {
        std::vector<uint8_t> cell(size_t(CELL_WIDTH) * cellHeight, 0);
        int width = 0;
        if (!FT_Load_Char(face, FT_ULong(code), FT_LOAD_RENDER)) {
            const FT_GlyphSlot slot = face->glyph;
            width = std::clamp(int((slot->advance.x + 32) >> 6), 1, CELL_WIDTH);
            for (int y = 0; y < int(slot->bitmap.rows); ++y)
                for (int x = 0; x < int(slot->bitmap.width); ++x) {
                    const uint8_t ink = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
                    const int cx = PEN + slot->bitmap_left + x, cy = ascent - slot->bitmap_top + y;
                    if (cx >= 0 && cx < CELL_WIDTH && cy >= 0 && cy < cellHeight)
                        cell[size_t(cy) * CELL_WIDTH + cx] = ink;
                    else if (ink && (cx < 0 || cx >= CELL_WIDTH)) {
                        std::fprintf(stderr, "romfont: the glyph of code %d does not fit a cell %d wide\n", code,
                                     CELL_WIDTH);
                        return 1;
                    }
                }
        }
        widths.push_back(width);
        for (size_t i = 0; i < cell.size(); i += 2)
            cells.push_back(uint8_t((cell[i] >> 4) << 4 | cell[i + 1] >> 4));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    FILE* out = std::fopen(argv[2], "w");
    if (!out) {
        std::fprintf(stderr, "romfont: cannot write '%s'\n", argv[2]);
        return 1;
    }
    std::fprintf(out, "// Made by romfont at build time: the boot ROM's Latin-1 font.\n#include <cstdint>\n\n");
    std::fprintf(out, "extern const int plROMFontCellWidth = %d;\n", CELL_WIDTH);
    std::fprintf(out, "extern const int plROMFontCellHeight = %d;\n", cellHeight);
    std::fprintf(out, "extern const int plROMFontAscent = %d;\n", ascent);
    std::fprintf(out, "extern const int plROMFontDescent = %d;\n", descent);
    std::fprintf(out, "extern const uint8_t plROMFontWidths[%d] = {", COUNT);
    for (size_t i = 0; i < widths.size(); ++i)
        std::fprintf(out, "%s%d,", i % 32 ? " " : "\n    ", widths[i]);
    std::fprintf(out, "\n};\nextern const uint8_t plROMFontCells[%zu] = {", cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
        std::fprintf(out, "%s0x%02X,", i % 24 ? " " : "\n    ", cells[i]);
    std::fprintf(out, "\n};\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
