// The boot ROM's font: the compiled-in Latin-1 image (made at build time)
// decoded into sheets of I4 texels, 8 by 8 tiles of 32 bytes.
#include <cstring>

#include "Platform/plGraphics.h"
#include "plInternal.h"

// Builds a font record with its glyph sheets behind it in one caller-supplied block, and finds
// glyphs in it. OSInitFont unpacks the compiled-in cells, two texels to a byte, into tiled sheets;
// OSGetFontTexture repeats the same cell arithmetic to return a sheet, a position and a width.
// Both rely on the same cells per row and per sheet, so the two must change together.
extern const int plROMFontCellWidth, plROMFontCellHeight, plROMFontAscent, plROMFontDescent;
extern const uint8_t plROMFontWidths[224];
extern const uint8_t plROMFontCells[];

namespace {

constexpr int FIRST = 32, COUNT = 224;
constexpr int SHEET_SIZE = 256;
// Rounds the record's size up to a multiple of 32, so 1000 would become 1024.
constexpr uint32_t SHEET_OFFSET = (sizeof(plROMFont) + 31) & ~31u;

int CellsPerRow() { return SHEET_SIZE / plROMFontCellWidth; }
int CellsPerSheet() { return CellsPerRow() * (SHEET_SIZE / plROMFontCellHeight); }

// Writes a 4-bit texel of a sheet in the tiled I4 layout.
void PutTexel(uint8_t* sheet, int x, int y, int value)
{
    // For x 9, y 10 the tile is 1 * 32 + 1 = 33 and the byte 33 * 32 + 8 = 1064; x is odd, so the
    // value goes into the low half. The value must be 0 to 15 to leave the neighbour intact.
    const int tile = (y / 8) * (SHEET_SIZE / 8) + x / 8;
    uint8_t& byte = sheet[tile * 32 + ((y % 8) * 8 + x % 8) / 2];
    byte = (x & 1) ? uint8_t((byte & 0xF0) | value) : uint8_t((byte & 0x0F) | value << 4);
}

}   // namespace

bool OSInitFont(plROMFont* font)
{
    if (OSGetFontEncode() != OS_FONT_ENCODE_ANSI)
        return false;
    // Rounds up, so that a partly filled last sheet is counted.
    const int sheets = (COUNT + CellsPerSheet() - 1) / CellsPerSheet();
    const uint32_t sheetBytes = SHEET_SIZE * SHEET_SIZE / 2;
    static_assert(SHEET_OFFSET < OS_FONT_SIZE_ANSI);
    if (SHEET_OFFSET + uint64_t(sheets) * sheetBytes > OS_FONT_SIZE_ANSI)
        return false;
    // Clears the full size, not just the record, so the caller's block must have OS_FONT_SIZE_ANSI
    // bytes.
    std::memset(font, 0, OS_FONT_SIZE_ANSI);
    font->encoding = OS_FONT_ENCODE_ANSI;
    font->firstCode = FIRST;
    font->lastCode = FIRST + COUNT - 1;
    font->missingCode = '?';
    font->cellWidth = uint16_t(plROMFontCellWidth);
    font->cellHeight = uint16_t(plROMFontCellHeight);
    font->ascent = uint16_t(plROMFontAscent);
    font->descent = uint16_t(plROMFontDescent);
    font->leading = uint16_t(plROMFontCellHeight);
    font->sheetWidth = font->sheetHeight = SHEET_SIZE;
    font->sheetCount = uint16_t(sheets);
    font->sheetFormat = GX_TF_I4;
    font->sheetBytes = sheetBytes;
    font->sheetOffset = SHEET_OFFSET;
    auto* base = reinterpret_cast<uint8_t*>(font) + SHEET_OFFSET;
    const int cellBytes = plROMFontCellWidth * plROMFontCellHeight / 2;
    for (int index = 0; index < COUNT; ++index) {
        // Widths are stored by character code, whereas cells are counted from FIRST.
        font->widths[FIRST + index] = plROMFontWidths[index];
        uint8_t* sheet = base + size_t(index / CellsPerSheet()) * sheetBytes;
        const int cell = index % CellsPerSheet();
        const int x0 = (cell % CellsPerRow()) * plROMFontCellWidth, y0 = (cell / CellsPerRow()) * plROMFontCellHeight;
        const uint8_t* source = plROMFontCells + size_t(index) * cellBytes;
        for (int y = 0; y < plROMFontCellHeight; ++y)
            for (int x = 0; x < plROMFontCellWidth; ++x) {
                const int i = y * plROMFontCellWidth + x;
                const int value = (i & 1) ? source[i / 2] & 15 : source[i / 2] >> 4;
                // Source rows run from the bottom up, so row 0 lands on the last line of the cell.
                PutTexel(sheet, x0 + x, y0 + plROMFontCellHeight - 1 - y, value);
            }
    }
    return true;
}

void OSGetFontTexture(const plROMFont* font, uint8_t code, void** sheet, int* x, int* y, int* width)
{
    // With the range OSInitFont sets, codes below 32 become '?', index 31. The width below is then
    // that of '?' too.
    if (code < font->firstCode || code > font->lastCode)
        code = uint8_t(font->missingCode);
    const int index = code - font->firstCode;
    const int cell = index % CellsPerSheet();
    *sheet = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(font)) + font->sheetOffset +
             size_t(index / CellsPerSheet()) * font->sheetBytes;
    *x = (cell % CellsPerRow()) * font->cellWidth;
    *y = (cell / CellsPerRow()) * font->cellHeight;
    *width = font->widths[code];
}
