// The FONT loader and deleter, the glyph look-up and the text vertex buffer.
#include <cstring>

#include "bDisplay/bDisplay.h"
#include "bDisplay/bDisplayLoaders.h"
#include "bDisplay/bFont.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"
#include "bKernel/bDataReader.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"

// Turns a font file into one native record and takes it apart again. bLoadFontByCRC hands
// bBuildFont to the shared display loader; bBuildFont checks the header, copies the glyph table
// through bReadGlyphs and builds the texture page that lies in the same file. Unicode glyphs are
// later found by the binary search in bFindGlyphW, which rests on the code order checked at load.
// bInitFont and bShutdownFont make and destroy vbText, the vertex buffer shared by the text
// printers.
_TBVertexBuffer* vbText = nullptr;

namespace {

// Glyphs begin here: the four 32-bit fields read from offset 32 end at 48.
constexpr uint32_t BFONT_HEADER_SIZE = 48;
constexpr uint32_t BFONT_GLYPH_SIZE = 8;
constexpr int BFONT_8BIT_GLYPHS = 224;   // codes 32 to 255
constexpr int BFONT_TEXT_VERTICES = 4 * BFONT_MAX_CHARS;
constexpr unsigned short BALLOC_DISPLAY = BHEAP_KIND_MALLOC | BMODULE_DISPLAY;

// Reads the glyph table behind the record; a reason when it is damaged.
const char* bReadGlyphs(TBDataReader* reader, _TBFont* font)
{
    if (font->type == BFONTTYPE_UNICODE) {
        for (int i = 0; i < font->glyphCount; ++i) {
            _TBFontGlyph& g = font->glyphs[i];
            g.code = bDataReadU16(reader);
            g.x = int16_t(bDataReadU16(reader));
            g.y = int16_t(bDataReadU16(reader));
            g.width = bDataReadU8(reader);
            g.height = bDataReadU8(reader);
            // Codes must rise strictly, since bFindGlyphW halves the table by them; 65, 65 is
            // refused just like 66, 65.
            if (i > 0 && g.code <= font->glyphs[i - 1].code)
                return "glyph table not sorted by code, or a code twice";
        }
        if (reader->failed)
            return "glyph table outside the file";
        return bFindGlyphW(font, BFONT_MISSING_CODE) ? nullptr : "no glyph for U+00A0";
    }
    for (int i = 0; i < BFONT_8BIT_GLYPHS; ++i) {
        _TBFontGlyph8& g = font->glyphs8[i];
        g.x = int16_t(bDataReadU16(reader));
        g.y = int16_t(bDataReadU16(reader));
        g.width = int16_t(bDataReadU16(reader));
        g.height = int16_t(bDataReadU16(reader));
    }
    if (reader->failed)
        return "glyph table outside the file";
    // The 8-bit table starts at code 32, so U+00A0 (160) sits at index 128; a width of 0 counts as
    // absent.
    return font->glyphs8[BFONT_MISSING_CODE - 32].width != 0 ? nullptr : "no glyph for U+00A0";
}

// The native record over a font file; null with the reason when the file is damaged.
_TBResourceInfo* bBuildFont(uint8_t* data, uint32_t size, uint8_t* owned, TBRefusal* why)
{
    TBDataReader reader = bDataReader(data, size);
    bDataSeek(&reader, 32);
    const int32_t type = int32_t(bDataReadU32(&reader));
    const uint32_t textureOffset = bDataReadU32(&reader);
    const float lineHeight = bDataReadF32(&reader);
    // An 8-bit font has its fixed 224 glyphs, and the word at offset 44 is not read.
    const int32_t count = type == BFONTTYPE_UNICODE ? int32_t(bDataReadU32(&reader)) : BFONT_8BIT_GLYPHS;
    if (reader.failed || size < BFONT_HEADER_SIZE) {
        bRefuse(why, "file shorter than its header (%u bytes, %u needed)", size, BFONT_HEADER_SIZE);
        return nullptr;
    }
    // The count is tested before it sizes the allocation or the read loop; 100 glyphs need 48 +
    // 100 * 8 = 848 bytes of file.
    if (count <= 0 || !bDataRangeInside(size, BFONT_HEADER_SIZE, uint64_t(count), BFONT_GLYPH_SIZE)) {
        bRefuse(why, "glyph count outside the file (%d glyphs of %u bytes from offset %u, file %u)", count,
                BFONT_GLYPH_SIZE, BFONT_HEADER_SIZE, size);
        return nullptr;
    }
    if (textureOffset < BFONT_HEADER_SIZE || textureOffset >= size) {
        bRefuse(why, "texture outside the file (offset %u, file %u)", textureOffset, size);
        return nullptr;
    }
    const uint32_t glyphBytes = type == BFONTTYPE_UNICODE ? uint32_t(count) * sizeof(_TBFontGlyph)
                                                          : uint32_t(count) * sizeof(_TBFontGlyph8);
    // Record and glyphs share one block, the glyphs straight after the record, so a single free
    // releases both.
    auto* font = static_cast<_TBFont*>(
        bkHeapAlloc(uint32_t(sizeof(_TBFont)) + glyphBytes, "File", __LINE__, BALLOC_DISPLAY));
    if (!font) {
        bRefuse(why, "no memory for its record");
        return nullptr;
    }
    // Only the record is cleared; bReadGlyphs fills the glyphs behind it. The null texture this
    // leaves is what marks failure below.
    std::memset(font, 0, sizeof *font);
    font->info.group = bResourceFileGroup(data, size);
    font->type = type;
    font->lineHeight = lineHeight;
    font->glyphCount = count;
    if (type == BFONTTYPE_UNICODE)
        font->glyphs = reinterpret_cast<_TBFontGlyph*>(font + 1);
    else
        font->glyphs8 = reinterpret_cast<_TBFontGlyph8*>(font + 1);
    bDataSeek(&reader, BFONT_HEADER_SIZE);
    if (const char* damage = bReadGlyphs(&reader, font)) {
        bRefuse(why, "%s", damage);
    } else {
        TBRefusal page{};
        // The page lies inside the font's file, so the font alone keeps the file's block, in its
        // file field.
        font->texture =
            reinterpret_cast<_TBTexture*>(bBuildTexture(data + textureOffset, size - textureOffset, nullptr, &page));
        if (!font->texture)
            bRefuse(why, "bad texture at offset %u: %s", textureOffset, page.text);
    }
    // Reached by a bad glyph table and a bad texture alike; owned is not freed here and stays with
    // the caller.
    if (!font->texture) {
        bkHeapFree(font);
        return nullptr;
    }
    font->texture->info.packageId = 0;
    font->file = owned;
    // bDeleteFont casts this pointer back to the font, so info has to stay the first member.
    return &font->info;
}

}   // namespace

_TBResourceInfo* bLoadFontByCRC(_TBPackageIndex* package, uint32_t crc)
{
    return bLoadDisplayFile("bLoadFontByCRC", package, crc, bBuildFont);
}

void bDeleteFont(_TBResourceInfo* resource)
{
    auto* font = reinterpret_cast<_TBFont*>(resource);
    if (!font)
        return;
    // The page is unbound from every stage that holds it as it goes.
    bDeleteTexture(&font->texture->info);
    if (font->file)
        bkHeapFree(font->file);
    bkHeapFree(font);
}

const _TBFontGlyph* bFindGlyphW(const _TBFontUnicode* font, char16_t code)
{
    if (!font || !font->glyphs)
        return nullptr;
    // The range from low to high is inclusive, so an absent code ends with low above high and an
    // empty table never enters the loop.
    int low = 0, high = font->glyphCount - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const uint16_t at = font->glyphs[middle].code;
        if (at == code)
            return &font->glyphs[middle];
        if (at < code)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return nullptr;
}

void bInitFont()
{
    if (bDisplayInfo.started && !vbText)
        bdVertexBufferCreate(&vbText, BFONT_TEXT_VERTICES, BVERTTYPE_SINGLE, 4, 1);
}

void bShutdownFont()
{
    if (vbText) {
        bdVertexBufferDestroy(vbText);
        // Nulled so that the printers return early and bInitFont can create it afresh.
        vbText = nullptr;
    }
    bdFreeROMFont();
}
