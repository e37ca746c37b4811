// String tables: the loader over the file, then every key looked up with
// steps before, on and past it, every text, side text and attachment read
// to its end, each entry's control records, and the links' textures.
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "fuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    fzHeapCheck heap;
    _TBPackageIndex* package = fzPackageOfOne("fuzz.stab", "STAB", data, size);
    if (!package)
        return 0;
    if (_TBResourceInfo* loaded = bLoadStringTableByCRC(package, bkStringCRC("fuzz.stab", 0))) {
        auto* table = reinterpret_cast<_TBStringTable*>(loaded);
        volatile size_t sum = 0;
        for (uint32_t i = 0; i < table->stringCount; ++i) {
            const _TBStringTableString& entry = table->strings[i];
            for (int step : {-1, 0, 1, int(table->stringCount)})
                if (const _TBStringTableString* found = bkFindStringByCRC(table, entry.keyCrc, step))
                    sum = sum + fzTouch(found->text) + fzTouch(found->text8) + fzTouch(found->sideText);
            for (uint32_t c = 0; c < entry.controlCount; ++c)
                sum = sum + entry.controls[c].kind;
            for (uint32_t a = 0; a < table->attachmentCount; ++a)
                sum = sum + entry.attachments[a][0];
        }
        for (uint32_t i = 0; i < table->linkCount; ++i)
            sum = sum + (table->links[i].texture != nullptr);
        sum = sum + (bkFindString(table, "MISSING_KEY", 0) != nullptr);
        bDeleteStringTable(loaded);
    }
    bkClosePackage(package);
    return 0;
}
