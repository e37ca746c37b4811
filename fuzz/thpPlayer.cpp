// The THP movie player over the input as a disc file, as the front end plays
// a story movie: the demo disc's subtitles of the new game's movie started
// first, then the buffers sized from its header and asked of the heap, the
// reader and the two decoder threads over its frames, the retrace timing and
// each picture drawn with the subtitle due drawn over it. The poll stops a
// movie that is still playing after 90 passes, so that every input ends;
// every block taken is given back.
#include <string>
#include <vector>

#include "bDisplay/bVideo.h"
#include "common/bigEndianWriter.h"
#include "fuzzSubtitles.h"
#include "subt/subt.h"

namespace {

constexpr int FZ_MOVIE_PASSES = 90;

int fzMoviePoll(EBVideoReasonCode reason, int, void*, void* context)
{
    if (reason != BVIDEOREASON_POLL)
        return 1;
    return ++*static_cast<int*>(context) < FZ_MOVIE_PASSES;
}

// The new game's story movie's subtitles from the demo disc, loaded once and
// kept for the process.
_TBSubtitle* fzStorySubtitles()
{
    static _TBSubtitle* subtitles = [] {
        std::vector<uint8_t> text, file;
        std::string error;
        SubtTable table;
        if (!readWholeFile(GULPO_DATA_DIR "/packages/resident/SUBT/cs1_subtitles.txt", &text, &error,
                           TOOL_TEXT_LIMIT) ||
            !subtParseSource(std::string(text.begin(), text.end()), &table, &error) ||
            !subtBuild(table, &file, &error))
            __builtin_trap();
        return reinterpret_cast<_TBSubtitle*>(fzKeptResource("cs1_subtitles.sub", "SUBT", file, bLoadSubtitleByCRC));
    }();
    return subtitles;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    _TBSubtitle* subtitles = fzStorySubtitles();
    fzMainFont();
    fzHeapCheck heap;
    fzWriteDiscFile("fuzz.thp", data, size);
    char path[] = "fuzz.thp";
    int passes = 0;
    fzStartSubtitles(subtitles);
    bdVideoPlayStream(path, BVIDEOPLAY_THP | BVIDEOPLAY_NOQUIT, fzMoviePoll, &passes, 255, 0, nullptr);
    bdVideoCloseSubtitles();
    return 0;
}
