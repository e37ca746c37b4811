// Fonts on an open display: hand-made fonts whose glyph rectangles give
// layouts that can be worked out by hand, and fonts the font tool makes from
// DejaVu Sans, loaded through a package held in memory.
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "bDisplay/bFont.h"
#include "bTextureTestEnv.h"
#include "common/bigEndianWriter.h"
#include "font/font.h"
#include "TestPaths.h"

struct HandGlyph {
    char16_t code;
    int x, y, width, height;
};

class FontTest : public TextureTest {
protected:
    // A, b, space, U+00A0, @, backslash and W side by side on a white page of
    // 64 by 32 texels; every glyph 10 high, the line height 10.
    static std::vector<HandGlyph> StandardGlyphs()
    {
        return {{u'A', 0, 0, 8, 10},  {u'b', 8, 0, 6, 10},  {u' ', 14, 0, 4, 10}, {0xA0, 18, 0, 5, 10},
                {u'@', 23, 0, 9, 10}, {u'\\', 32, 0, 7, 10}, {u'W', 39, 0, 12, 10}};
    }

    // A FONT file of either kind over a solid white page.
    static std::vector<uint8_t> HandFont(bool unicode, const std::vector<HandGlyph>& glyphs, float lineHeight = 10.0f)
    {
        BigEndianWriter out;
        out.bytes.resize(32);
        out.u32(unicode ? 1 : 0);
        out.u32(0);
        out.f32(lineHeight);
        out.u32(unicode ? uint32_t(glyphs.size()) : 0);
        if (unicode) {
            std::vector<HandGlyph> sorted = glyphs;
            std::sort(sorted.begin(), sorted.end(), [](const HandGlyph& a, const HandGlyph& b) { return a.code < b.code; });
            for (const HandGlyph& g : sorted) {
                out.u16(g.code);
                out.u16(uint16_t(g.x));
                out.u16(uint16_t(g.y));
                out.u8(uint8_t(g.width));
                out.u8(uint8_t(g.height));
            }
        } else {
            for (int code = 32; code <= 255; ++code) {
                HandGlyph g{char16_t(code), 0, 0, 0, 0};
                for (const HandGlyph& h : glyphs)
                    if (h.code == code)
                        g = h;
                for (int value : {g.x, g.y, g.width, g.height})
                    out.u16(uint16_t(value));
            }
        }
        out.align(32);
        out.patchU32(36, out.position());
        const std::vector<uint8_t> page = Build(Source(BTEXTUREFORMAT_TILE_8888ARGB, {Solid(64, 32, 0xFFFFFFFF)}));
        out.raw(page.data(), page.size());
        return out.bytes;
    }

    // A font of DejaVu Sans from the font tool.
    static std::vector<uint8_t> DejaVu(int pixelSize, bool unicode = true, std::vector<FontGlyph>* glyphs = nullptr)
    {
        FontSource source;
        source.facePath = GULPO_FONT_FACE;
        source.pixelSize = pixelSize;
        source.unicode = unicode;
        std::vector<uint8_t> file;
        std::string error;
        EXPECT_TRUE(fontBuild(source, &file, &error, glyphs)) << error;
        return file;
    }

    _TBFont* Font(const char* name)
    {
        return reinterpret_cast<_TBFont*>(bkFindResourceByCRC(BRESOURCETYPE_FONT, bkStringCRC(name, 0),
                                                              package ? package->packageId : 0, BRESOURCEGROUP_ANY, 0));
    }

    // Loads a package in place of the one loaded before.
    void Reload(const std::vector<Entry>& entries)
    {
        if (package)
            bkClosePackage(package);
        package = nullptr;
        LoadPackage(entries);
    }

    // Loads one hand-made font of the standard glyphs as "hand.fnt".
    _TBFont* LoadHandFont(bool unicode = true)
    {
        Reload({{"hand.fnt", "FONT", HandFont(unicode, StandardGlyphs())}});
        return Font("hand.fnt");
    }
};
