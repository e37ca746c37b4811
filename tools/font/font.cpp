// The font builder.
#include "font/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <set>

#include "common/bigEndianWriter.h"
#include "texture/texture.h"

namespace {

// Added to every set, which also means the set is never empty when its first and last codes are
// checked.
constexpr uint32_t MISSING_CODE = 0xA0;
constexpr int ATLAS_LIMIT = 1024;

// Frees whatever was opened on every return path, the face before the library that owns it. It
// must not be copied, or the handles would be freed twice.
struct FontFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FontFace()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// Holds its own copy of the bitmap, because FreeType reuses the glyph slot for the next character.
struct RenderedGlyph {
    uint32_t code;
    int advance;
    int left, top;   // of the ink from the pen at the baseline
    int inkWidth, inkHeight;
    std::vector<uint8_t> coverage;
};

bool renderGlyph(FT_Face face, uint32_t code, RenderedGlyph* out)
{
    // A character the face lacks is no error here: FreeType loads the face's missing-glyph shape
    // instead.
    if (FT_Load_Char(face, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL))
        return false;
    const FT_GlyphSlot slot = face->glyph;
    out->code = code;
    // Advances come in 64ths of a pixel and are rounded to the nearest: 600 (9.375) gives 9.
    out->advance = int((slot->advance.x + 32) >> 6);
    out->left = slot->bitmap_left;
    out->top = slot->bitmap_top;
    out->inkWidth = int(slot->bitmap.width);
    out->inkHeight = int(slot->bitmap.rows);
    out->coverage.resize(size_t(out->inkWidth) * out->inkHeight);
    // Copied texel by texel, since a bitmap row's pitch can differ from its width.
    for (int y = 0; y < out->inkHeight; ++y)
        for (int x = 0; x < out->inkWidth; ++x)
            out->coverage[size_t(y) * out->inkWidth + x] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
    return true;
}

// Places the cells in rows of an atlas `width` wide, one texel apart; the
// atlas height (a power of two), or 0 beyond the limit.
int placeCells(const std::vector<RenderedGlyph>& rendered, int width, int lineHeight, std::vector<FontGlyph>* glyphs)
{
    int x = 1, y = 1;
    glyphs->clear();
    for (const RenderedGlyph& g : rendered) {
        // The extra 1 keeps a gap at the right edge. With width 128 and advances of 10, cells
        // start at 1, 12 and so on to 111; the twelfth would start at 122 and goes to the next
        // row.
        if (x + g.advance + 1 > width) {
            x = 1;
            y += lineHeight + 1;
        }
        // One cell per rendered glyph in the same order, which lets the caller pair the two lists
        // by index.
        glyphs->push_back({g.code, x, y, g.advance, lineHeight});
        x += g.advance + 1;
    }
    const int used = y + lineHeight + 1;
    int height = 8;
    while (height < used)
        height *= 2;
    return height <= ATLAS_LIMIT ? height : 0;
}

}   // namespace

// Settles the set of codes, renders each one, lays the cells out, copies the ink into the atlas
// and has the texture builder encode it, then writes the header, glyph table and texture page. The
// outputs are set only on success.
bool fontBuild(const FontSource& source, std::vector<uint8_t>* file, std::string* error,
               std::vector<FontGlyph>* glyphsOut, float* lineHeightOut)
{
    if (source.pixelSize < 4 || source.pixelSize > 200) {
        *error = "the pixel size must be from 4 to 200";
        return false;
    }
    // The set drops duplicates and sorts, so the range checks need only its ends and the glyph
    // table comes out in ascending code order.
    std::set<uint32_t> codes(source.codes.begin(), source.codes.end());
    if (codes.empty())
        for (uint32_t c = 0x20; c <= 0xFF; ++c)
            codes.insert(c);
    codes.insert(MISSING_CODE);
    if (!source.unicode && (*codes.begin() < 32 || *codes.rbegin() > 255)) {
        *error = "an 8-bit font holds codes 32 to 255 only";
        return false;
    }
    if (source.unicode && *codes.rbegin() > 0xFFFF) {
        *error = "a Unicode font holds codes up to U+FFFF";
        return false;
    }
    FontFace ft;
    if (FT_Init_FreeType(&ft.library) || FT_New_Face(ft.library, source.facePath.c_str(), 0, &ft.face) ||
        FT_Set_Pixel_Sizes(ft.face, 0, FT_UInt(source.pixelSize))) {
        *error = "cannot read the face '" + source.facePath + "'";
        return false;
    }
    // Both are rounded up to whole texels, and FreeType's descender is negative below the
    // baseline. 950 and -250 give 15 and 4, a line of 19.
    const int ascender = int((ft.face->size->metrics.ascender + 63) >> 6);
    const int descender = int((-ft.face->size->metrics.descender + 63) >> 6);
    // A Unicode glyph record stores its height in one byte, hence the cap; the width is held to
    // 255 below for the same reason.
    const int lineHeight = std::min(255, ascender + descender);
    std::vector<RenderedGlyph> rendered;
    for (uint32_t code : codes) {
        RenderedGlyph g;
        if (!renderGlyph(ft.face, code, &g)) {
            *error = "the face cannot render U+" + std::to_string(code);
            return false;
        }
        // The lower bound gives a character without advance a cell one texel wide.
        g.advance = std::clamp(g.advance, 1, 255);
        rendered.push_back(std::move(g));
    }
    // The narrowest atlas of 128 to 1024 texels that is no taller than wide.
    std::vector<FontGlyph> glyphs;
    int width = 128, height = 0;
    for (; width <= ATLAS_LIMIT; width *= 2) {
        // Each try refills the glyph list, so after the break it holds the layout for the chosen
        // width. If 128 needs a height of 256, the next try is 256 wide.
        height = placeCells(rendered, width, lineHeight, &glyphs);
        if (height && height <= width)
            break;
    }
    if (width > ATLAS_LIMIT) {
        *error = "the characters do not fit an atlas of 1024 by 1024 texels";
        return false;
    }

    // Every texel starts white with zero alpha and only alpha is written later, so blending
    // neighbouring texels doesn't alter the colour.
    TexImage atlas{width, height, std::vector<uint8_t>(size_t(width) * height * 4, 0)};
    for (size_t i = 0; i < atlas.rgba.size(); i += 4)
        atlas.rgba[i] = atlas.rgba[i + 1] = atlas.rgba[i + 2] = 255;
    for (size_t k = 0; k < rendered.size(); ++k) {
        const RenderedGlyph& g = rendered[k];
        const FontGlyph& cell = glyphs[k];
        for (int y = 0; y < g.inkHeight; ++y)
            for (int x = 0; x < g.inkWidth; ++x) {
                // Moves the ink from pen coordinates into the cell: with an ascender of 15 and a
                // top of 11, its first row is cell row 4. A left of -1 puts the first column
                // outside, where it is dropped.
                const int cx = g.left + x, cy = ascender - g.top + y;
                if (cx < 0 || cx >= cell.width || cy < 0 || cy >= cell.height)
                    continue;
                atlas.rgba[(size_t(cell.y + cy) * width + cell.x + cx) * 4 + 3] = g.coverage[size_t(y) * g.inkWidth + x];
            }
    }
    TexSource texture;
    texture.format = source.format;
    texture.frames.push_back(std::move(atlas));
    texture.group = source.group;
    std::vector<uint8_t> page;
    if (!texBuild(texture, &page, error))
        return false;

    BigEndianWriter out;
    // Reserves the 32-byte resource record as zeros. The font's four header words follow, so the
    // glyph table starts at byte 48.
    out.bytes.resize(32);
    // Group 5 gives the bytes 00 05 03 00.
    out.patchU32(4, uint32_t(source.group) << 16 | 3 << 8);
    out.u32(source.unicode ? 1 : 0);
    out.u32(0);   // the texture's offset, below
    out.f32(float(lineHeight));
    out.u32(source.unicode ? uint32_t(glyphs.size()) : 0);
    if (source.unicode) {
        for (const FontGlyph& g : glyphs) {
            out.u16(uint16_t(g.code));
            out.u16(uint16_t(g.x));
            out.u16(uint16_t(g.y));
            out.u8(uint8_t(g.width));
            out.u8(uint8_t(g.height));
        }
    } else {
        // All 224 codes get an 8-byte entry, zero for those not built, so an entry's place gives
        // its code: 65 is entry 33, at byte 312.
        for (uint32_t code = 32; code <= 255; ++code) {
            const auto at = std::find_if(glyphs.begin(), glyphs.end(), [&](const FontGlyph& g) { return g.code == code; });
            const FontGlyph g = at != glyphs.end() ? *at : FontGlyph{code, 0, 0, 0, 0};
            for (int value : {g.x, g.y, g.width, g.height})
                out.u16(uint16_t(value));
        }
    }
    // The offset can be filled in only once the table's length is known. An 8-bit table ends at
    // byte 1840, so the page starts at 1856.
    out.align(32);
    out.patchU32(36, out.position());
    out.raw(page.data(), page.size());
    *file = std::move(out.bytes);
    if (glyphsOut)
        *glyphsOut = glyphs;
    if (lineHeightOut)
        *lineHeightOut = float(lineHeight);
    return true;
}
