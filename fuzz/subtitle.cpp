// Movie subtitles: the loader over the file, then the subtitles played as a
// movie plays them: started with the game's box and colour, the clock run in
// steps of a tenth of a second (a slow movie's frames: drawing is what costs)
// through every entry's start and past its end, each entry due given a text and drawn, wrapped and centred, with the
// demo disc's main font. The text is the entry's key, each byte one
// character, followed by its second string read as 16-bit codes, so that the
// input reaches every code the layout meets.
#include <string>
#include <vector>

#include "bDisplay/bDisplay.h"
#include "bDisplay/bDisplayLoaders.h"
#include "bDisplay/bFont.h"
#include "bDisplay/bSubtitle.h"
#include "bKernel/bPackage.h"
#include "bKernel/bString.h"
#include "font/font.h"
#include "fuzzSupport.h"

namespace {

constexpr float FZ_SUBTITLE_FRAME = 100.0f;
// Frames after the last start: a few seconds of the last text.
constexpr int FZ_SUBTITLE_TAIL = 30;
// Frames in all: an entry starting later is not reached.
constexpr int FZ_SUBTITLE_FRAMES = 200;

// The main font as the demo disc builds it (DejaVu Sans at 18 pixels, Latin-1),
// loaded once and kept for the process.
_TBFont* fzMainFont()
{
    static _TBFont* font = [] {
        FontSource source;
        source.facePath = GULPO_FONT_FACE;
        source.pixelSize = 18;
        std::vector<uint8_t> file;
        std::string error;
        if (!fontBuild(source, &file, &error))
            return static_cast<_TBFont*>(nullptr);
        _TBPackageIndex* package = fzPackageOfOne("masterfont.fnt", "FONT", file.data(), file.size());
        return package ? reinterpret_cast<_TBFont*>(bLoadFontByCRC(package, bkStringCRC("masterfont.fnt", 0)))
                       : nullptr;
    }();
    return font;
}

std::u16string gText;

int fzSubtitleDue(EBSubtitleReasonCode, _TBSubtitleParams* params, void*)
{
    gText.clear();
    for (const char* s = params->key; s && *s; ++s)
        gText += char16_t(uint8_t(*s));
    for (const char* s = params->second; s && s[0] && s[1]; s += 2)
        gText += char16_t(uint8_t(s[0]) << 8 | uint8_t(s[1]));
    params->text = gText.c_str();
    return 1;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    _TBFont* font = fzMainFont();
    if (!font)
        __builtin_trap();
    fzHeapCheck heap;
    _TBPackageIndex* package = fzPackageOfOne("fuzz.sub", "SUBT", data, size);
    if (!package)
        return 0;
    if (_TBResourceInfo* loaded = bLoadSubtitleByCRC(package, bkStringCRC("fuzz.sub", 0))) {
        auto* subtitles = reinterpret_cast<_TBSubtitle*>(loaded);
        if (bdVideoInitSubtitles(subtitles, font, fzSubtitleDue, nullptr)) {
            int width = 0, height = 0;
            bdGetDisplayInfo(&width, &height, nullptr, nullptr);
            bdVideoSetSubtitlesColour(200, 200, 200, 127, 1);
            bdVideoSetSubtitlesRect(-0.4296875f * float(width), -0.25f * float(height), 0.859375f * float(width),
                                    float(height) / 6.0f, 0, 0, 0, 32);
            int frames = FZ_SUBTITLE_FRAMES;
            for (int f = 0; f < frames; ++f) {
                bVideoUpdateSubtitles(FZ_SUBTITLE_FRAME, nullptr);
                if (!bSubtitleNext && frames > f + FZ_SUBTITLE_TAIL)
                    frames = f + FZ_SUBTITLE_TAIL;
            }
            // The entries the clock did not reach, made due one a call.
            for (int32_t i = bSubtitleIndex; i < subtitles->count && bSubtitleNext; ++i)
                bVideoUpdateSubtitles(1.0e9f, nullptr);
        }
        bDeleteSubtitle(loaded);
        bResetSubtitles();
    }
    bkClosePackage(package);
    return 0;
}
