// Fonts: loading both kinds and refusing damaged files, the glyph look-up,
// the formatter's records, escapes, lines, wrap, alignments and callbacks,
// measuring, and the lite printers.
#include <cstring>

#include "bDisplay/bVertexBuffer.h"
#include "bKernel/bDebug.h"

#include "bFontTestEnv.h"

namespace {

class Fonts : public FontTest {
protected:
    struct Layout {
        int lines = 0;
        std::vector<_TBPrimVertex> verts = std::vector<_TBPrimVertex>(4 * BFONT_MAX_CHARS);
        _TBFontLineInfo info[BFONT_DRAW_LINES];
        // Left, bottom, right, top of quad k.
        float Left(int k) const { return verts[size_t(k) * 4].position[0]; }
        float Bottom(int k) const { return verts[size_t(k) * 4].position[1]; }
        float Right(int k) const { return verts[size_t(k) * 4 + 3].position[0]; }
        float Top(int k) const { return verts[size_t(k) * 4 + 3].position[1]; }
    };

    Layout Lay(const std::u16string& text, _TBFontFormatting format, TBFontCallback callback = nullptr,
               void* context = nullptr, int lineLimit = BFONT_DRAW_LINES)
    {
        Layout out;
        out.lines = bPrintFontVerts(out.verts.data(), out.info, lineLimit, font, text.c_str(), int(text.size()),
                                    &format, 128, 64, 32, 100, callback, context);
        return out;
    }

    static _TBFontFormatting Box(float width, int horz = BFONTHALIGN_LEFT, int wrap = 0, float height = 100.0f,
                                 int vert = BFONTVALIGN_TOP, float spacing = 0.0f)
    {
        return _TBFontFormatting{10.0f, 50.0f, width, height, horz, vert, wrap, spacing};
    }

    // The codes of a line's records.
    static std::u16string Codes(const _TBFontLineInfo& line)
    {
        std::u16string codes;
        for (int k = 0; k < line.count; ++k)
            codes.push_back(char16_t(line.first[k].code));
        return codes;
    }

    void SetUp() override
    {
        FontTest::SetUp();
        font = LoadHandFont();
        ASSERT_NE(font, nullptr);
    }

    _TBFont* font = nullptr;
};

TEST_F(Fonts, BothKindsFromTheToolLoadWithTheirPages)
{
    std::vector<FontGlyph> glyphs;
    const std::vector<uint8_t> unicode = DejaVu(16, true, &glyphs);
    Reload({{"sans.fnt", "FONT", unicode}, {"sans8.fnt", "FONT", DejaVu(16, false)}});
    _TBFont* sans = Font("sans.fnt");
    _TBFont* sans8 = Font("sans8.fnt");
    ASSERT_NE(sans, nullptr);
    ASSERT_NE(sans8, nullptr);
    EXPECT_EQ(sans->type, BFONTTYPE_UNICODE);
    EXPECT_NE(sans8->type, BFONTTYPE_UNICODE);
    EXPECT_EQ(sans->glyphCount, 224);   // Latin-1, U+00A0 among them
    ASSERT_NE(sans->texture, nullptr);
    EXPECT_EQ(sans->texture->format, BTEXTUREFORMAT_TILE_8888ARGB);
    // Every glyph is found where the tool put it; codes it lacks are not.
    for (const FontGlyph& g : glyphs) {
        const _TBFontGlyph* found = bFindGlyphW(sans, char16_t(g.code));
        ASSERT_NE(found, nullptr) << g.code;
        EXPECT_EQ(found->x, g.x);
        EXPECT_EQ(found->width, g.width);
        EXPECT_EQ(found->height, uint8_t(sans->lineHeight));
    }
    EXPECT_EQ(bFindGlyphW(sans, 0x4E00), nullptr);
    EXPECT_EQ(bFindGlyphW(sans, 0x1F), nullptr);
    // The 8-bit kind indexes the same characters by code.
    EXPECT_EQ(sans8->glyphs8['A' - 32].width, bFindGlyphW(sans, u'A')->width);
    EXPECT_EQ(sans8->lineHeight, sans->lineHeight);
}

TEST_F(Fonts, DamagedFontsAreRefused)
{
    const std::vector<uint8_t> good = HandFont(true, StandardGlyphs());
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* reason;
    };
    auto patched = [&](uint32_t at, uint32_t value) {
        std::vector<uint8_t> f = good;
        for (int i = 0; i < 4; ++i)
            f[at + i] = uint8_t(value >> (24 - 8 * i));
        return f;
    };
    auto glyphCode = [&](int glyph, uint16_t code) {
        std::vector<uint8_t> f = good;
        f[48 + glyph * 8] = uint8_t(code >> 8);
        f[48 + glyph * 8 + 1] = uint8_t(code);
        return f;
    };
    std::vector<HandGlyph> noMissing = StandardGlyphs();
    noMissing.erase(noMissing.begin() + 3);
    std::vector<uint8_t> badPage = good;
    const uint32_t page = uint32_t(good[36]) << 24 | good[37] << 16 | good[38] << 8 | good[39];
    badPage[page + 32] = 0x7F;   // the page's width
    const Case cases[] = {
        {"glyph count past the file", patched(44, 100000), "glyph count outside the file"},
        {"no glyphs", patched(44, 0), "glyph count outside the file"},
        {"texture offset 0", patched(36, 0), "texture outside the file"},
        {"texture past the end", patched(36, uint32_t(good.size())), "texture outside the file"},
        {"unsorted", glyphCode(1, 200), "not sorted"},
        {"a code twice", glyphCode(1, 'A'), "not sorted"},
        {"no U+00A0", HandFont(true, noMissing), "no glyph for U+00A0"},
        {"no U+00A0, 8-bit", HandFont(false, noMissing), "no glyph for U+00A0"},
        {"a damaged page", badPage, "bad texture"},
        {"shorter than its header", std::vector<uint8_t>(good.begin(), good.begin() + 40), "shorter"},
    };
    bVerboseModule |= BDVERBOSEMODULE_DISPLAY;
    bVerboseLevel = 1;
    for (const Case& c : cases) {
        log.clear();
        Reload({{"bad.fnt", "FONT", c.file}});
        EXPECT_EQ(Font("bad.fnt"), nullptr) << c.name;
        EXPECT_TRUE(Logged(c.reason)) << c.name << ": " << log;
    }
}

TEST_F(Fonts, CharactersBecomeQuadsWithHalfTexelInsets)
{
    const Layout l = Lay(u"Ab", Box(100));
    ASSERT_EQ(l.lines, 1);
    // A: texels 0..8 of 64 across, 0..10 of 32 down, inset by half a texel.
    const _TBPrimVertex* a = &l.verts[0];
    EXPECT_FLOAT_EQ(a[1].u, 0.5f / 64);           // top-left
    EXPECT_FLOAT_EQ(a[1].v, 0.5f / 32);
    EXPECT_FLOAT_EQ(a[2].u, 8.5f / 64);           // bottom-right
    EXPECT_FLOAT_EQ(a[2].v, 10.5f / 32);
    // Strip order: bottom-left, top-left, bottom-right, top-right; pen from x.
    EXPECT_FLOAT_EQ(a[0].position[0], 10.0f);
    EXPECT_FLOAT_EQ(a[0].position[1], 40.0f);
    EXPECT_FLOAT_EQ(a[1].position[1], 50.0f);
    EXPECT_FLOAT_EQ(a[2].position[0], 18.0f);
    EXPECT_FLOAT_EQ(l.Left(1), 18.0f);
    EXPECT_FLOAT_EQ(l.Right(1), 24.0f);
    EXPECT_EQ(a[0].position[2], 0.0f);
    EXPECT_EQ(std::memcmp(a[3].colour, "\x80\x40\x20\x64", 4), 0);
}

TEST_F(Fonts, EscapesPrintTheirCharactersOrNothing)
{
    struct Case {
        std::u16string text;
        std::u16string codes;   // of the one line
        const char* logged;
    };
    const Case cases[] = {
        {u"A@@b", u"A@b", nullptr},
        {u"A\\\\b", u"A\\b", nullptr},
        {u"A\x01" u"b\x02", u"A@b\\", nullptr},
        {u"A@xb", u"Ab", "Unknown escape sequence 'x'"},
        {u"A\\qb", u"Ab", nullptr},
        {u"Ab@", u"Ab", nullptr},         // a lone trailing escape is dropped
        {u"Ab\\", u"Ab", nullptr},
        {u"A\u4e00", u"A\u4e00", nullptr},   // missing: the code, with U+00A0's glyph
    };
    for (const Case& c : cases) {
        log.clear();
        const Layout l = Lay(c.text, Box(100));
        ASSERT_EQ(l.lines, 1) << int(c.text.size());
        EXPECT_EQ(Codes(l.info[0]), c.codes);
        if (c.logged) {
            EXPECT_TRUE(Logged(c.logged)) << log;
        }
    }
    // The missing character takes U+00A0's width: 5.
    EXPECT_FLOAT_EQ(Lay(u"A\u4e00", Box(100)).info[0].width, 13.0f);
}

TEST_F(Fonts, LineBreaksStartLinesAndAddNoWidth)
{
    const Layout l = Lay(u"AA\\nWb", Box(100, BFONTHALIGN_LEFT, 0, 100, BFONTVALIGN_TOP, 3.0f));
    ASSERT_EQ(l.lines, 2);
    EXPECT_EQ(Codes(l.info[0]), u"AA");
    EXPECT_FLOAT_EQ(l.info[0].width, 16.0f);
    EXPECT_EQ(Codes(l.info[1]), u"Wb");
    // The second line's top: 50 - (10 + 3 spacing).
    EXPECT_FLOAT_EQ(l.Top(2), 37.0f);
    EXPECT_FLOAT_EQ(l.Left(2), 10.0f);
}

TEST_F(Fonts, WrapBreaksAtTheLastSpaceOrAfterTheCharacterThatPassed)
{
    // "Ab Ab Ab" is 14 + 4 + 14 + 4 + 14; at width 20 each word gets its line
    // and the spaces print on neither.
    Layout l = Lay(u"Ab Ab Ab", Box(20, BFONTHALIGN_LEFT, 1));
    ASSERT_EQ(l.lines, 3);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(Codes(l.info[k]), u"Ab") << k;
    EXPECT_FLOAT_EQ(l.Top(2), 40.0f);
    // A word longer than the width keeps the character that crossed it.
    l = Lay(u"WWWA", Box(20, BFONTHALIGN_LEFT, 1));
    ASSERT_EQ(l.lines, 2);
    EXPECT_EQ(Codes(l.info[0]), u"WW");
    EXPECT_EQ(Codes(l.info[1]), u"WA");
    // Without wrap the line only breaks at line breaks.
    EXPECT_EQ(Lay(u"Ab Ab Ab", Box(20)).lines, 1);
}

TEST_F(Fonts, AlignmentsOffsetLinesInTheRectangle)
{
    struct Case {
        int horz, vert;
        float left, top;
    };
    // "Ab" is 14 wide and 10 high in a rectangle of 100 by 40 at (10, 50).
    const Case cases[] = {
        {BFONTHALIGN_LEFT, BFONTVALIGN_TOP, 10, 50},     {BFONTHALIGN_CENTRE, BFONTVALIGN_CENTRE, 53, 35},
        {BFONTHALIGN_RIGHT, BFONTVALIGN_BOTTOM, 96, 20}, {7, 9, 10, 50},   // unknown values: left, top
    };
    for (const Case& c : cases) {
        const Layout l = Lay(u"Ab", Box(100, c.horz, 0, 40, c.vert));
        EXPECT_FLOAT_EQ(l.Left(0), c.left) << c.horz;
        EXPECT_FLOAT_EQ(l.Top(0), c.top) << c.vert;
    }
}

TEST_F(Fonts, JustifyingSpreadsTheGapOverTwoOrMoreSpaces)
{
    // One space: laid out as left.
    Layout l = Lay(u"A b", Box(100, BFONTHALIGN_JUSTIFY));
    EXPECT_FLOAT_EQ(l.Left(2), 22.0f);
    // Two spaces share 100 - 30 = 70, 35 each, so the last A ends at the
    // right edge.
    l = Lay(u"A b A", Box(100, BFONTHALIGN_JUSTIFY));
    EXPECT_FLOAT_EQ(l.Left(2), 10.0f + 8 + 39);
    EXPECT_FLOAT_EQ(l.Right(4), 110.0f);
}

TEST_F(Fonts, TooManyLinesStopAtTheLimitWithAMessage)
{
    bVerboseModule |= BDVERBOSEMODULE_DISPLAY;
    bVerboseLevel = 1;
    const Layout l = Lay(u"A\\nA\\nA\\nA", Box(100), nullptr, nullptr, 2);
    EXPECT_EQ(l.lines, 2);
    EXPECT_TRUE(Logged("bPrintFontVerts: too many lines (>2)"));
}

TEST_F(Fonts, OverLongStringsAreCutTo1024WithOneWarning)
{
    const std::u16string text(1025, u'A');
    const Layout l = Lay(text, Box(100000));
    ASSERT_EQ(l.lines, 1);
    EXPECT_EQ(l.info[0].count, 1024);
    const std::string warning = "String length truncated to 1024 chars";
    EXPECT_EQ(log.find(warning), log.rfind(warning));
    EXPECT_TRUE(Logged(warning));
}

struct CallbackLog {
    std::vector<std::pair<int, std::string>> calls;
    int answer = 1;
    bool placeholder = false;
};

int Record(EBFontCallbackReason reason, _TBFontCallbackInfo* info)
{
    auto* log = static_cast<CallbackLog*>(info->context);
    log->calls.push_back({reason, info->name ? info->name : ""});
    if (reason == BFONTCALLBACK_COMMAND && log->placeholder) {
        info->record->code = BFONTCODE_PLACEHOLDER;
        info->record->advance = 20.0f;
    }
    return reason == BFONTCALLBACK_COMMAND || reason == BFONTCALLBACK_IMAGE ? log->answer : 0;
}

TEST_F(Fonts, InlineImagesAndCommandsGoThroughTheCallback)
{
    CallbackLog calls;
    // A missing image takes U+00A0's width; the callback sees its name.
    Layout l = Lay(u"A@[nothing.tex]b", Box(100), Record, &calls);
    EXPECT_EQ(l.info[0].count, 3);
    EXPECT_FLOAT_EQ(l.info[0].width, 8 + 5 + 6.0f);
    EXPECT_EQ(calls.calls.front(), std::make_pair(int(BFONTCALLBACK_IMAGE), std::string("nothing.tex")));
    EXPECT_EQ(calls.calls.back().first, BFONTCALLBACK_FINISHED);
    // Dropped by the callback it takes no width.
    calls = CallbackLog{{}, 0};
    l = Lay(u"A@[nothing.tex]b", Box(100), Record, &calls);
    EXPECT_FLOAT_EQ(l.info[0].width, 14.0f);
    // A command without a callback is dropped; with one it may become a
    // placeholder that the callback draws (reason 3).
    EXPECT_EQ(Lay(u"A@(go)b", Box(100)).info[0].count, 2);
    calls = CallbackLog{{}, 1, true};
    l = Lay(u"A@(go)b", Box(100), Record, &calls);
    ASSERT_EQ(l.info[0].count, 3);
    EXPECT_FLOAT_EQ(l.Left(2), 38.0f);
    std::vector<int> reasons;
    for (const auto& c : calls.calls)
        reasons.push_back(c.first);
    EXPECT_EQ(reasons, (std::vector<int>{1, 0, 3, 0, 4}));
    EXPECT_FLOAT_EQ(l.verts[4].position[0], 18.0f);   // the placeholder's vertices at the pen and the top
    EXPECT_FLOAT_EQ(l.verts[4].position[1], 50.0f);
}

TEST_F(Fonts, InlineNamesKeepSixtyThreeCharacters)
{
    CallbackLog calls;
    const std::u16string name(80, u'n');
    Lay(u"@(" + name + u")A", Box(100), Record, &calls);
    ASSERT_FALSE(calls.calls.empty());
    EXPECT_EQ(calls.calls[0].second, std::string(63, 'n'));
    EXPECT_TRUE(Logged("inline name cut to 63 characters"));
}

TEST_F(Fonts, TheExtentOfTwoLinesIsTheWiderLineAndTwoLineHeights)
{
    float width = -1, height = -1;
    ASSERT_EQ(bdFontExtent(font, u"Ab\\nWWA", -1, &width, &height, nullptr, nullptr), 1);
    EXPECT_FLOAT_EQ(width, 32.0f);
    EXPECT_FLOAT_EQ(height, 20.0f);
    EXPECT_EQ(bdFontExtent(font, u"", -1, &width, &height, nullptr, nullptr), 0);
    EXPECT_FLOAT_EQ(width, 32.0f);   // untouched
    float rect[4] = {1, 2, 3, 4};
    const _TBFontFormatting format = Box(100, BFONTHALIGN_RIGHT);
    ASSERT_EQ(bdFontFormattedRect(rect, font, u"Ab", 2, &format, nullptr, nullptr), 1);
    EXPECT_EQ(std::vector<float>(rect, rect + 4), (std::vector<float>{96, 40, 110, 50}));
}

TEST_F(Fonts, EightBitFontsIndexTheirGlyphsAndShowOthersAsU00A0)
{
    Reload({{"hand8.fnt", "FONT", HandFont(false, StandardGlyphs())}});
    font = Font("hand8.fnt");
    ASSERT_NE(font, nullptr);
    const Layout l = Lay(u"A b\u0100\x1F\\nA", Box(100));
    ASSERT_EQ(l.lines, 2);
    // Codes are the character - 32; outside 32..255 (and where the glyph is
    // missing) U+00A0's glyph, index 128.
    EXPECT_EQ(l.info[0].first[0].code, 'A' - 32);
    EXPECT_EQ(l.info[0].first[1].code, 0);
    EXPECT_EQ(l.info[0].first[3].code, 0xA0 - 32);
    EXPECT_EQ(l.info[0].first[4].code, 0xA0 - 32);
    EXPECT_FLOAT_EQ(l.info[0].width, 8 + 4 + 6 + 5 + 5.0f);
}

TEST_F(Fonts, LitePrintingWritesOneLineWithoutInsetsOrEscapes)
{
    std::vector<_TBPrimVertex> verts(16);
    ASSERT_EQ(bPrintFontLiteVertsW(verts.data(), font, u"A@b", 3, 5, 20, 1, 2, 3, 4, nullptr, nullptr), 3);
    EXPECT_FLOAT_EQ(verts[0].position[1], 10.0f);    // y - line height
    EXPECT_FLOAT_EQ(verts[1].position[1], 20.0f);
    EXPECT_FLOAT_EQ(verts[4].position[0], 13.0f);    // the @ printed as itself
    EXPECT_FLOAT_EQ(verts[8].position[0], 22.0f);
    EXPECT_FLOAT_EQ(verts[11].position[0], 28.0f);
    EXPECT_FLOAT_EQ(verts[1].u, 0.0f);
    EXPECT_FLOAT_EQ(verts[2].u, 8.0f / 64);
    EXPECT_FLOAT_EQ(verts[0].v, 10.0f / 32);
    // Past vbText's 1,024 characters nothing is written.
    const std::u16string text(1500, u'A');
    bdPrintFontLite(font, text.c_str(), int(text.size()), 0, 0, 128, 128, 128, 128, nullptr, nullptr);
    EXPECT_EQ(vbText->count, 4096);
}

}   // namespace
