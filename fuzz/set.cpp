// Sets: the loader over the file, then every cell's entries walked.
#include "bActor/bActorLoaders.h"
#include "bActor/bSet.h"
#include "bDisplay/bPrimitive.h"
#include "bKernel/bString.h"
#include "fuzzSupport.h"

// Wraps the input as the single entry of a package, loads it by the CRC of the entry's name and
// reads through the resulting set. The set is deleted before its package is closed, and a rejected
// input skips straight to closing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    fzHeapCheck heap;
    _TBPackageIndex* package = fzPackageOfOne("fuzz.set", "SET ", data, size);
    if (!package)
        return 0;
    if (_TBResourceInfo* loaded = bLoadSetByCRC(package, bkStringCRC("fuzz.set", 0))) {
        auto* set = reinterpret_cast<_TBSet*>(loaded);
        // Casting the first factor makes both multiplications 64-bit: 2048 x 2048 x 1024 gives
        // 4294967296, too large for 32 bits.
        const int64_t cells = int64_t(set->cells[0]) * set->cells[1] * set->cells[2];
        uint32_t sum = 0;
        for (int64_t c = 0; c < cells; c++)
            for (int e = 0; e < set->cellArray[c].entryCount; e++)
                sum += set->cellArray[c].entries[e].textureCrc[0];
        // A set without vertices gets a bound of 0, whatever its vertexCount.
        for (int32_t v = 0; v < (set->vertices ? set->vertexCount : 0); v++)
            sum += set->vertices[v].colour[0];
        (void)sum;
        bDeleteSet(loaded);
    }
    bkClosePackage(package);
    return 0;
}
