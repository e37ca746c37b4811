// Printing with the console's boot-ROM font. Positions go to the graphics
// processor in 1/16 screen units and texel coordinates in texels, which the
// stage's texture matrix scales to the sheet.
#include <cstring>

#include "Platform/plGraphics.h"
#include "Platform/plOS.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bFont.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"

namespace {

// Prints text with the font held in the console's boot ROM. The first print decodes the font into
// one heap buffer and sets up a texture record for each sheet; each print then borrows texture
// stage 0, draws one quad per character and puts the stage's state back. The font stays loaded
// between prints until bdFreeROMFont, after which the next print decodes it again.
constexpr int BROMFONT_MAX_SHEETS = 4;

// Owns the buffer that the sheet records point into. It is set only once loading has succeeded, so
// a failed load is tried again at the next print.
plROMFont* bROMFont = nullptr;
// A texture record over each sheet of the decoded font.
_TBTexture bROMSheets[BROMFONT_MAX_SHEETS];

// Decodes the font on first use; 0 when it cannot be had.
int bLoadROMFont()
{
    if (bROMFont)
        return 1;
    const uint16_t encoding = OSGetFontEncode();
    // An encoding other than these two gives size 0, which takes the same failure path as a failed
    // allocation.
    const uint32_t size = encoding == OS_FONT_ENCODE_ANSI   ? OS_FONT_SIZE_ANSI
                          : encoding == OS_FONT_ENCODE_SJIS ? OS_FONT_SIZE_SJIS
                                                            : 0;
    void* buffer = size ? bkHeapAlloc(size, "File", __LINE__, BHEAP_KIND_MALLOC | BMODULE_DISPLAY) : nullptr;
    if (!buffer) {
        bkPrintf("bLoadROMFont: Unable to allocate memory to load ROM font data\n");
        return 0;
    }
    auto* font = static_cast<plROMFont*>(buffer);
    // More sheets than there are records would overrun bROMSheets, so such a font is refused and
    // its buffer released.
    if (!OSInitFont(font) || font->sheetCount > BROMFONT_MAX_SHEETS) {
        bkPrintf("bLoadROMFont: ROM font is only available in boot ROM ver 0.8 or later.");
        bkHeapFree(buffer);
        return 0;
    }
    // The graphics processor reads main memory, not the CPU's cache, so the decoded sheets have to
    // be written back before they are drawn.
    DCStoreRange(buffer, size);
    for (int s = 0; s < font->sheetCount; ++s) {
        _TBTexture& t = bROMSheets[s];
        t = _TBTexture{};
        t.width = font->sheetWidth;
        t.height = font->sheetHeight;
        t.format = BTEXTUREFORMAT_TILE_I4;
        t.mipLevels = 1;
        t.frames = 1;
        t.texelsPerFrame = font->sheetWidth * font->sheetHeight;
        t.blendMode = 255;
        t.stamp = bFlipCount - 1;
        // bSheetOf finds a character's record by comparing this address.
        t.image = static_cast<uint8_t*>(buffer) + font->sheetOffset + size_t(s) * font->sheetBytes;
    }
    bROMFont = font;
    return 1;
}

// The record of the sheet a character lies on.
_TBTexture* bSheetOf(const void* image)
{
    for (int s = 0; s < bROMFont->sheetCount; ++s)
        if (bROMSheets[s].image == image)
            return &bROMSheets[s];
    return nullptr;
}

}   // namespace

void bDrawROMFontChar(int left, int top, int right, int bottom, int tx0, int ty0, int tx1, int ty1, int red,
                      int green, int blue, int alpha)
{
    // The count must match the vertices sent below, and each vertex sends position, colour and
    // texel in that fixed order. In 1/16 units a signed 16-bit position reaches just under 2048
    // screen units.
    GXBegin(GX_QUADS, GX_VTXFMT7, 4);
    const int corners[4][4] = {{left, top, tx0, ty1}, {right, top, tx1, ty1}, {right, bottom, tx1, ty0},
                               {left, bottom, tx0, ty0}};
    for (const auto& c : corners) {
        GXPosition3s16(int16_t(c[0]), int16_t(c[1]), 0);
        GXColor4u8(uint8_t(red), uint8_t(green), uint8_t(blue), uint8_t(alpha));
        GXTexCoord2s16(int16_t(c[2]), int16_t(c[3]));
    }
    GXEnd();
}

int bdPrintROMFont(const char16_t* string, int length, int x, int y, int red, int green, int blue, int alpha,
                   int size, int* height)
{
    bCalcTotalMatrix();
    bdSetTexture(0, nullptr);
    // On failure the width is 0 and *height is not written.
    if (!bLoadROMFont())
        return 0;
    const plROMFont& f = *bROMFont;
    x *= 16, y *= 16;
    // From here size is the cell's drawn width in 1/16 units, and the other metrics scale with it.
    // With a 24 texel cell and size 12 it is 192, so an ascent of 20 becomes 160, or 10 screen
    // units.
    size = size ? size * 16 : f.cellWidth * 16;
    const int ascent = f.ascent * size / f.cellWidth, descent = f.descent * size / f.cellWidth;
    const int leading = f.leading * size / f.cellWidth;

    const float scale[4][4] = {{1.0f / float(f.sheetWidth), 0, 0, 0},
                               {0, 1.0f / float(f.sheetHeight), 0, 0},
                               {0, 0, 1, 0},
                               {0, 0, 0, 1}};
    bdPushRenderState(BDRENDERSTATE_TEXTUREWRAP, 12, 0);
    bSetNumberOfActiveStages(1, 0);
    bEnableTextureGeneration(0, BTEXTUREMATRIX_TEXCOORD, 0);
    bdSetTextureMatrix(0, scale, nullptr);
    bSetupVtxDesc(BVERTTYPE_FONT, 0);

    int pen = x;
    const void* lastSheet = nullptr;
    // A negative length prints up to the terminating zero; otherwise whichever comes first ends
    // the text.
    for (int i = 0; (length < 0 || i < length) && string[i]; ++i) {
        // Only the low byte selects the character, so 0x0141 prints as 0x41.
        const uint8_t code = uint8_t(string[i] & 0xFF);
        if (code == 10) {
            y += leading;
            pen = x;
            continue;
        }
        void* sheet;
        int tx, ty, width;
        OSGetFontTexture(bROMFont, code, &sheet, &tx, &ty, &width);
        // Binds only when the sheet changes; lastSheet starts null, so the first character binds
        // its own.
        if (sheet != lastSheet) {
            bdSetTexture(0, bSheetOf(sheet));
            lastSheet = sheet;
        }
        bDrawROMFontChar(pen, y - ascent, pen + size, y + descent, tx, ty, tx + f.cellWidth, ty + f.cellHeight, red,
                         green, blue, alpha);
        // Advances by the character's own width less one screen unit: size 192, width 12 in a 24
        // texel cell gives 96 - 16 = 80, or 5 units.
        pen += size * width / f.cellWidth - 16;
    }

    bDisableTextureGeneration(0);
    bdSetTexture(0, nullptr);
    bdPopRenderState(BDRENDERSTATE_TEXTUREWRAP);
    bSetNumberOfActiveStages(bRenderState.textureStages, 0);
    bLastVtxFormat = -1;   // the next draw sets its own descriptor again
    if (height)
        *height = (leading + 15) / 16;
    // Rounds up to whole screen units: 80 gives 5 and 81 gives 6. The pen restarts at each
    // newline, so this measures the last line.
    return (pen - x + 15) / 16;
}

void bdFreeROMFont()
{
    if (!bROMFont)
        return;
    // Stage 0 is the one printing binds, so it is released here before its sheet's memory goes.
    for (int s = 0; s < bROMFont->sheetCount; ++s)
        if (bRenderState.textures[0] == &bROMSheets[s])
            bdSetTexture(0, nullptr);
    bkHeapFree(bROMFont);
    bROMFont = nullptr;
}
