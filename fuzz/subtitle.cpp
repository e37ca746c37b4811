// Movie subtitles: the loader over the file, then every entry's strings read
// and every entry made due as the movie loop does (the callback declines to
// give a text, so nothing is drawn and no font is needed).
#include "bDisplay/bDisplayLoaders.h"
#include "bDisplay/bSubtitle.h"
#include "bKernel/bString.h"
#include "fuzzSupport.h"

namespace {

int fzSubtitleDue(EBSubtitleReasonCode, _TBSubtitleParams* params, void* context)
{
    for (const char* s : {params->key, params->second})
        for (; s && *s; ++s)
            *static_cast<uint32_t*>(context) += uint8_t(*s);
    return 0;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    fzHeapCheck heap;
    _TBPackageIndex* package = fzPackageOfOne("fuzz.sub", "SUBT", data, size);
    if (!package)
        return 0;
    if (_TBResourceInfo* loaded = bLoadSubtitleByCRC(package, bkStringCRC("fuzz.sub", 0))) {
        auto* subtitles = reinterpret_cast<_TBSubtitle*>(loaded);
        static int notAFont;
        uint32_t sum = 0;
        if (bdVideoInitSubtitles(subtitles, reinterpret_cast<_TBFont*>(&notAFont), fzSubtitleDue, &sum))
            for (int32_t i = 0; i <= subtitles->count; ++i)
                bVideoUpdateSubtitles(1.0e9f, nullptr);
        bDeleteSubtitle(loaded);
        bResetSubtitles();
    }
    bkClosePackage(package);
    return 0;
}
