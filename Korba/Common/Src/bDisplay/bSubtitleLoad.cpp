// The "SUBT" loader and deleter.
#include <cstring>

#include "bDisplay/bDisplayLoaders.h"
#include "bDisplay/bSubtitle.h"
#include "bKernel/bDataReader.h"
#include "bKernel/heap/bHeap.h"

namespace {

// The 32 bytes of resource header and the 4 of the count come first.
constexpr uint32_t BSUBT_ENTRIES = 36;
// Two floats, four colour bytes and two string offsets: 8 + 4 + 8.
constexpr uint32_t BSUBT_ENTRY_SIZE = 20;

// A string at `offset` that ends inside the file; null for offset 0.
bool bSubtitleString(const uint8_t* data, uint32_t size, uint32_t offset, const char** out)
{
    *out = nullptr;
    if (offset == 0)
        return true;
    // The offset is tested first, so that size - offset cannot wrap and the search for the closing
    // zero stays inside the file.
    if (offset >= size || !std::memchr(data + offset, 0, size - offset))
        return false;
    *out = reinterpret_cast<const char*>(data + offset);
    return true;
}

// Builds the native record. Its strings are pointers into `data`, so the file must outlive the
// record. On a refusal `owned` is not freed here.
_TBResourceInfo* bBuildSubtitle(uint8_t* data, uint32_t size, uint8_t* owned, TBRefusal* why)
{
    TBDataReader reader = bDataReader(data, size);
    bDataSeek(&reader, 32);
    const int32_t count = int32_t(bDataReadU32(&reader));
    if (reader.failed) {
        bRefuse(why, "the file is shorter than its header (%u bytes, %u needed)", size, BSUBT_ENTRIES);
        return nullptr;
    }
    // A negative count has to be refused before the cast, which would turn -1 into 4294967295.
    // Three entries need 36 + 3 * 20 = 96 bytes; once this holds, the reads in the loop below stay
    // inside the file.
    if (count < 0 || !bDataRangeInside(size, BSUBT_ENTRIES, uint32_t(count), BSUBT_ENTRY_SIZE)) {
        bRefuse(why, "%d entries do not fit its %u bytes", int(count), size);
        return nullptr;
    }
    // Record and entries share one block, so a single free releases both. A count of 0 is
    // accepted, and bdVideoInitSubtitles then starts with no next entry.
    auto* subtitle = static_cast<_TBSubtitle*>(bkHeapAlloc(sizeof(_TBSubtitle) + sizeof(_TBSubtitleEntry) * count,
                                                           "File", __LINE__, BHEAP_KIND_MALLOC | BMODULE_DISPLAY));
    if (!subtitle) {
        bRefuse(why, "no memory for its record");
        return nullptr;
    }
    *subtitle = _TBSubtitle{};
    subtitle->entries = reinterpret_cast<_TBSubtitleEntry*>(subtitle + 1);
    for (int32_t i = 0; i < count; ++i) {
        _TBSubtitleEntry& entry = subtitle->entries[i];
        entry.start = bDataReadF32(&reader);
        entry.duration = bDataReadF32(&reader);
        for (uint8_t& c : entry.colour)
            c = bDataReadU8(&reader);
        const uint32_t key = bDataReadU32(&reader), second = bDataReadU32(&reader);
        if (!bSubtitleString(data, size, key, &entry.key) || !bSubtitleString(data, size, second, &entry.second)) {
            bRefuse(why, "entry %d names a string at %u or %u that does not end inside its %u bytes", int(i), key,
                    second, size);
            bkHeapFree(subtitle);
            return nullptr;
        }
    }
    subtitle->count = count;
    subtitle->info.group = bResourceFileGroup(data, size);
    subtitle->file = owned;
    // The info is the first member, which lets bDeleteSubtitle cast the pointer back to the whole
    // record.
    return &subtitle->info;
}

}   // namespace

_TBResourceInfo* bLoadSubtitleByCRC(_TBPackageIndex* package, uint32_t crc)
{
    return bLoadDisplayFile("bLoadSubtitleByCRC", package, crc, bBuildSubtitle);
}

void bDeleteSubtitle(_TBResourceInfo* resource)
{
    auto* subtitle = reinterpret_cast<_TBSubtitle*>(resource);
    if (!subtitle)
        return;
    // Subtitles still running from this resource stop rather than read freed entries.
    if (bSubtitles == subtitle) {
        // Closing leaves the pointers set, so they are cleared as well, before the memory they
        // refer to is freed.
        bdVideoCloseSubtitles();
        bSubtitles = nullptr;
        bSubtitleNext = nullptr;
    }
    // Null when the loader does not own the file, whose bytes then stay with their owner.
    if (subtitle->file)
        bkHeapFree(subtitle->file);
    bkHeapFree(subtitle);
}
