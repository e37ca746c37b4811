// Packages opened on the disc: header, index and tags read from the file,
// every entry read into a buffer of its own and into one too small, every
// resource type's loader run over the entries it tags.
#include "fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    fzHeapCheck heap;
    fzWriteDiscFile("fuzz.gcp", data, size);
    if (_TBPackageIndex* package = bkOpenPackage("fuzz")) {
        fzLoadEverything(package);
        bkClosePackage(package);
    }
    return 0;
}
