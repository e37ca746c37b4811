// Fonts: the loader over the file, then strings of every kind of character,
// escape and inline name laid out into vertices, measured and drawn, in
// plain and lite printing, wrapped and justified in a narrow rectangle.
#include <vector>

#include "bDisplay/bDisplayLoaders.h"
#include "bDisplay/bFont.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    fzHeapCheck heap;
    _TBPackageIndex* package = fzPackageOfOne("fuzz.fnt", "FONT", data, size);
    if (!package)
        return 0;
    if (_TBResourceInfo* loaded = bLoadFontByCRC(package, bkStringCRC("fuzz.fnt", 0))) {
        auto* font = reinterpret_cast<_TBFont*>(loaded);
        static const char16_t text[] = u"Ab @@ \\\\ \\n \u00e9\u4e00\x01\x02 @[missing.tex] @(cmd) @x\\y @[unclosed";
        std::vector<_TBPrimVertex> verts(4 * BFONT_MAX_CHARS);
        _TBFontLineInfo lines[8];
        for (int align : {BFONTHALIGN_LEFT, BFONTHALIGN_JUSTIFY}) {
            const _TBFontFormatting format{-40, 40, 30, 80, align, BFONTVALIGN_CENTRE, 1, 2.0f};
            bPrintFontVerts(verts.data(), lines, 8, font, text, -1, &format, 128, 128, 128, 128, nullptr, nullptr);
            bdPrintFont(font, text, -1, &format, 128, 128, 128, 128, nullptr, nullptr);
        }
        float width = 0, height = 0;
        bdFontExtent(font, text, -1, &width, &height, nullptr, nullptr);
        bPrintFontLiteVertsW(verts.data(), font, text, -1, 0, 0, 128, 128, 128, 128, nullptr, nullptr);
        bdPrintFontLite(font, text, -1, 0, 0, 128, 128, 128, 128, nullptr, nullptr);
        bDeleteFont(loaded);
    }
    bkClosePackage(package);
    return 0;
}
