// The THP movie player over the input as a disc file, as the front end plays
// a boot movie: the buffers sized from its header and asked of the heap, the
// reader and the two decoder threads over its frames, the retrace timing and
// each picture drawn. The poll stops a movie that is still playing after
// 90 passes, so that every input ends; every block taken is given back.
#include "bDisplay/bVideo.h"
#include "fuzzSupport.h"

namespace {

constexpr int FZ_MOVIE_PASSES = 90;

int fzMoviePoll(EBVideoReasonCode reason, int, void*, void* context)
{
    if (reason != BVIDEOREASON_POLL)
        return 1;
    return ++*static_cast<int*>(context) < FZ_MOVIE_PASSES;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    fzHeapCheck heap;
    fzWriteDiscFile("fuzz.thp", data, size);
    char path[] = "fuzz.thp";
    int passes = 0;
    bdVideoPlayStream(path, BVIDEOPLAY_THP | BVIDEOPLAY_NOQUIT, fzMoviePoll, &passes, 255, 0, nullptr);
    return 0;
}
