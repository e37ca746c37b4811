// Text drawn into stored pictures: a DejaVu Sans paragraph by bdPrintFont,
// hand-made blocks whose corners are worked out by hand, lite printing, and
// the boot-ROM font with its messages.
#include <cstdlib>

#include "bFontTestEnv.h"

namespace {

class FontPictures : public FontTest {
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        bdSetRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_ALWAYS, 0);
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL, 0);
        bdSetRenderState(BDRENDERSTATE_CULL, 0, 0);
        bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
        bdClear(20, 24, 40, 128, 1.0f, 0, 0x1F);
    }

    // Whether every pixel of a screen rectangle from the top left has the
    // colour (red, green and blue) within 3 per channel.
    static bool Filled(int x0, int y0, int x1, int y1, uint32_t rgb)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int shift : {24, 16, 8})
                    if (std::abs(int(Pixel(x, y) >> shift & 255) - int(rgb >> (shift - 8) & 255)) > 3)
                        return false;
        return true;
    }
};

TEST_F(FontPictures, AParagraphOfDejaVuSansWrappedAndJustified)
{
    Reload({{"sans.fnt", "FONT", DejaVu(16)}, {"hand.fnt", "FONT", HandFont(true, StandardGlyphs())}});
    _TBFont* sans = Font("sans.fnt");
    _TBFont* hand = Font("hand.fnt");
    ASSERT_NE(sans, nullptr);
    ASSERT_NE(hand, nullptr);
    bdPushProjectionMode(BDPROJECTION_ORTHO);
    bdSetIdentityObjectMatrix();
    ASSERT_TRUE(bdBeginScene());
    const _TBFontFormatting paragraph{-240, 200, 300, 200, BFONTHALIGN_JUSTIFY, BFONTVALIGN_TOP, 1, 2.0f};
    EXPECT_EQ(bdPrintFont(sans,
                          u"Gulpo runs through the maze, eating dots and fruit; the ghosts turn blue when he "
                          u"finds a power pill. Caf\u00e9 cr\u00e8me, na\u00efve \u00e0 la carte!\\n"
                          u"@@ 100% \\\\ done.",
                          -1, &paragraph, 128, 120, 60, 128, nullptr, nullptr),
              5);
    // Blocks of the hand-made font's white page: "AW" centred in a box of
    // 100 at x 100, y -120 in orange.
    const _TBFontFormatting blocks{100, -120, 100, 40, BFONTHALIGN_CENTRE, BFONTVALIGN_TOP, 0, 0.0f};
    bdPrintFont(hand, u"AW", 2, &blocks, 128, 64, 0, 128, nullptr, nullptr);
    bdPrintFontLite(hand, u"bWb", 3, -200, -150, 0, 128, 128, 128, nullptr, nullptr);
    bdEndScene();
    // "AW" is 20 wide: from x 140 to 160, y -120 to -130, so pixels 396..415
    // across and 344..353 down, the A orange and the W too.
    EXPECT_TRUE(Filled(396, 344, 416, 354, 0xFF8000));
    EXPECT_EQ(Pixel(395, 348) >> 8, Pixel(0, 447) >> 8);
    EXPECT_EQ(Pixel(416, 348) >> 8, Pixel(0, 447) >> 8);
    EXPECT_EQ(Pixel(400, 343) >> 8, Pixel(0, 447) >> 8);
    EXPECT_EQ(Pixel(400, 354) >> 8, Pixel(0, 447) >> 8);
    // Lite: 6 + 12 + 6 wide from x -200, y -150 down to -160.
    EXPECT_TRUE(Filled(56, 374, 80, 384, 0x00FFFF));
    EXPECT_EQ(Pixel(80, 378) >> 8, Pixel(0, 447) >> 8);
    CheckPicture("../font/paragraph.png");
}

TEST_F(FontPictures, TheBootROMFontPrintsALine)
{
    bdPushProjectionMode(BDPROJECTION_SPRITE);
    bdSetIdentityObjectMatrix();
    ASSERT_TRUE(bdBeginScene());
    int height = 0;
    // Cells 16 by 18 of a proportional face at 15 pixels, ascent 14: each
    // character moves the pen by its own advance less 1 screen unit. The
    // advances (the face's 2048 units per em at 15 pixels, rounded): G 12,
    // u 10, l 4, p 10, o 9, v 9, i 4, a 9, space 5, | 5, R 10, O 12, M 13,
    // digits 10, e 9 with either accent: 185 less 22.
    EXPECT_EQ(bdPrintROMFont(u"Gulpovia |ROM| 0123 \u00e9\u00e8", -1, 20, 100, 128, 128, 128, 128, 0, &height),
              163);
    EXPECT_EQ(height, 18);
    // Twice the size, in green, on two lines: the width is the last line's,
    // each advance doubled less 1 (l, i, n 10, e).
    EXPECT_EQ(bdPrintROMFont(u"Big\nline", -1, 20, 200, 0, 128, 0, 128, 32, &height), 2 * 27 - 4);
    EXPECT_EQ(height, 36);
    bdEndScene();
    // The bar '|' is the 10th character: its cell from x 20 + 63 = 83, the
    // bar's ink 3 texels in (the pen stands one texel into the cell); the
    // cell reaches from y 100 - 14 to 100 + 4.
    EXPECT_GT(Pixel(83 + 3, 95) >> 24, 0xC0u);
    EXPECT_EQ(Pixel(83 + 1, 95) >> 8, Pixel(0, 447) >> 8);
    EXPECT_EQ(Pixel(86, 85) >> 8, Pixel(0, 447) >> 8);
    CheckPicture("../font/rom.png");
}

TEST_F(FontPictures, TheBootROMFontReportsWhatItCannotDo)
{
    plSetFontEncode(OS_FONT_ENCODE_SJIS);
    EXPECT_EQ(bdPrintROMFont(u"A", 1, 0, 0, 128, 128, 128, 128, 0, nullptr), 0);
    EXPECT_TRUE(Logged("bLoadROMFont: ROM font is only available in boot ROM ver 0.8 or later."));
    plSetFontEncode(7);
    log.clear();
    EXPECT_EQ(bdPrintROMFont(u"A", 1, 0, 0, 128, 128, 128, 128, 0, nullptr), 0);
    EXPECT_TRUE(Logged("bLoadROMFont: Unable to allocate memory to load ROM font data"));
    // Once the encoding is ANSI again the font loads, and frees.
    plSetFontEncode(OS_FONT_ENCODE_ANSI);
    EXPECT_GT(bdPrintROMFont(u"A", 1, 0, 0, 128, 128, 128, 128, 0, nullptr), 0);
    bdFreeROMFont();
    bdFreeROMFont();
}

}   // namespace
