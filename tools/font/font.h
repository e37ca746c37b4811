// Builds font resources ("FONT") from a font face with FreeType: every
// character of the chosen set rendered at a pixel size into one atlas, written
// by the texture builder with alpha (white texels, coverage as alpha), and the
// glyph table of either kind, in the layout bDisplay/bFont.h gives.
//
// Each glyph's cell is as wide as the character's advance and as high as the
// face's line height (ascender to descender), with the baseline at the
// ascender; ink outside the cell is cut. U+00A0 is always in the set, as the
// stand-in for missing characters.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct FontSource {
    std::string facePath;             // a face FreeType can read (TrueType, OpenType)
    int pixelSize = 16;
    bool unicode = true;              // false: an 8-bit font of codes 32 to 255
    std::vector<uint32_t> codes;      // empty: Latin-1, U+0020 to U+00FF
    int format = 15;                  // EBTextureFormat of the atlas; the default keeps 8-bit alpha
    uint16_t group = 0;
};

// The glyph of a built font, as the file stores it.
struct FontGlyph {
    uint32_t code;
    int x, y, width, height;
};

// False, with the reason, for a face that cannot be read, a pixel size
// outside 4 to 200, codes that do not fit an 8-bit font, or an atlas larger
// than 1024 texels square. `glyphs`, when given, gets the table as written.
bool fontBuild(const FontSource& source, std::vector<uint8_t>* file, std::string* error,
               std::vector<FontGlyph>* glyphs = nullptr, float* lineHeight = nullptr);
