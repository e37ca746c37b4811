// Movie subtitles: the loader over the file, then the subtitles played as a
// movie plays them: started with the game's box and colour, the clock run in
// steps of a tenth of a second (a slow movie's frames: drawing is what costs)
// through every entry's start and past its end, each entry due given a text
// (fzSubtitleDue's) and drawn, wrapped and centred, with the demo disc's main
// font.
#include "fuzzSubtitles.h"

namespace {

constexpr float FZ_SUBTITLE_FRAME = 100.0f;
// Frames after the last start: a few seconds of the last text.
constexpr int FZ_SUBTITLE_TAIL = 30;
// Frames in all: an entry starting later is not reached.
constexpr int FZ_SUBTITLE_FRAMES = 200;

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    fzMainFont();
    fzHeapCheck heap;
    _TBPackageIndex* package = fzPackageOfOne("fuzz.sub", "SUBT", data, size);
    if (!package)
        return 0;
    if (_TBResourceInfo* loaded = bLoadSubtitleByCRC(package, bkStringCRC("fuzz.sub", 0))) {
        auto* subtitles = reinterpret_cast<_TBSubtitle*>(loaded);
        if (fzStartSubtitles(subtitles)) {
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
