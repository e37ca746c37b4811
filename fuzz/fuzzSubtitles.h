// What the harnesses that draw movie subtitles share: the demo disc's main
// font and the callback that gives each entry due its text. Include where
// the font builder is linked.
#pragma once
#include <string>
#include <vector>

#include "bDisplay/bDisplay.h"
#include "bDisplay/bDisplayLoaders.h"
#include "bDisplay/bFont.h"
#include "bDisplay/bSubtitle.h"
#include "bKernel/bString.h"
#include "font/font.h"
#include "fuzzSupport.h"

// The main font as the demo disc builds it (DejaVu Sans at 18 pixels,
// Latin-1), loaded the first time and kept for the process; a harness calls
// it before its heap check.
inline _TBFont* fzMainFont()
{
    static _TBFont* font = [] {
        FontSource source;
        source.facePath = GULPO_FONT_FACE;
        source.pixelSize = 18;
        std::vector<uint8_t> file;
        std::string error;
        if (!fontBuild(source, &file, &error))
            __builtin_trap();
        return reinterpret_cast<_TBFont*>(fzKeptResource("masterfont.fnt", "FONT", file, bLoadFontByCRC));
    }();
    return font;
}

// The subtitle callback: the entry's text is its key, each byte one
// character, followed by its second string read as 16-bit codes, so that an
// input reaches every code the layout meets.
inline int fzSubtitleDue(EBSubtitleReasonCode, _TBSubtitleParams* params, void*)
{
    static std::u16string text;
    text.clear();
    for (const char* s = params->key; s && *s; ++s)
        text += char16_t(uint8_t(*s));
    for (const char* s = params->second; s && s[0] && s[1]; s += 2)
        text += char16_t(uint8_t(s[0]) << 8 | uint8_t(s[1]));
    params->text = text.c_str();
    return 1;
}

// Starts the subtitles with the font and callback above, in the box and
// colour the game gives them over a movie; 0 when refused.
inline int fzStartSubtitles(_TBSubtitle* subtitles)
{
    if (!bdVideoInitSubtitles(subtitles, fzMainFont(), fzSubtitleDue, nullptr))
        return 0;
    int width = 0, height = 0;
    bdGetDisplayInfo(&width, &height, nullptr, nullptr);
    bdVideoSetSubtitlesColour(200, 200, 200, 127, 1);
    bdVideoSetSubtitlesRect(-0.4296875f * float(width), -0.25f * float(height), 0.859375f * float(width),
                            float(height) / 6.0f, 0, 0, 0, 32);
    return 1;
}
