// Packages held whole in memory: the image fixed up as the background loader
// hands it over, every entry loaded in place and copied, every resource
// type's loader run over the entries it tags.
#include "fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    fzHeapCheck heap;
    if (_TBPackageIndex* package = fzMemoryPackage(data, size)) {
        fzLoadEverything(package);
        bkClosePackage(package);
    }
    return 0;
}
