// Splash screens: the loader over the file, then the splash drawn centred
// and at a screen pixel, full size.
#include "bDisplay/bDisplayLoaders.h"
#include "bDisplay/bTexture.h"
#include "bKernel/bString.h"
#include "fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    fzHeapCheck heap;
    _TBPackageIndex* package = fzPackageOfOne("fuzz.spl", "SPLA", data, size);
    if (!package)
        return 0;
    if (_TBResourceInfo* loaded = bLoadSplashByCRC(package, bkStringCRC("fuzz.spl", 0))) {
        auto* splash = reinterpret_cast<_TBSplash*>(loaded);
        bdDrawSplash(splash, -1, 0, 0);
        bdDrawSplash(splash, 10, 20, 0);
        bdSetTexture(0, nullptr);
        bDeleteSplash(loaded);
    }
    bkClosePackage(package);
    return 0;
}
