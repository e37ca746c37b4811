// Package files: opening on the disc, fixing up an image held in memory,
// finding and loading entries, closing.
#include "bKernel/bPackage.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bKernel/bDataReader.h"
#include "bKernel/bDebug.h"
#include "bKernel/bFile.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"

namespace {

// bFindIndexEntry and bFindIndexFile print nothing when this CRC is missing, so a package without
// such an entry is not reported as an error.
constexpr uint32_t BPACKAGE_AUDIOSTREAMARRAY_CRC = 0x497AC746;   // "__audiostreamarray__"
constexpr uint32_t BPACKAGE_WORDS_PER_ENTRY = BPACKAGE_INDEX_ENTRY_SIZE / 4;
// bReadPackageTables reads the index as a flat run of 32-bit words straight over the entry
// structs, so the struct must be exactly as large as an entry in the file; a field added to it
// stops the build here.
static_assert(sizeof(_TBPackageIndexEntry) == BPACKAGE_INDEX_ENTRY_SIZE);

bool bIsMemoryPackage(const _TBPackageIndex* package) { return (package->packageId & BPACKAGEID_MEMORY) != 0; }

// Head of the list of packages opened from memory, newest first, chained through nextInMemory.
// bFixupPackage adds a package only once all its checks have passed, and bFreePackage takes it
// out.
_TBPackageIndex* bMemoryPackages;

}   // namespace

// Table and entry reads from both kinds of package go through here, so the range test comes before
// either source is touched. False means the range lies outside the file or the disc gave fewer
// bytes than asked; the destination may then be partly written.
bool bReadPackageBytes(_TBPackageIndex* package, uint64_t offset, uint32_t length, void* destination)
{
    if (!bDataRangeInside(package->fileLength, offset, length)) {
        return false;
    }
    if (bIsMemoryPackage(package)) {
        std::memcpy(destination, package->image + offset, length);
        return true;
    }
    bkSeekFile(package->file, static_cast<int>(offset), BHOSTSEEK_START);
    return bkReadFromFile(package->file, destination, static_cast<int>(length)) == static_cast<int>(length);
}

// Binary search that prints nothing on a miss, which lets the reporting code use it too. It relies
// on the strictly rising CRC order that bCheckPackageEntries enforces. The entry returned belongs
// to the package's index and dies with it.
_TBPackageIndexEntry* bSearchIndex(const _TBPackageIndex* package, uint32_t crc)
{
    // With no entries, high would wrap to 0xFFFFFFFF and the search would read far outside the
    // index. This test is also what makes look-ups fail quietly in the emptied record left by
    // bkFreePackageMemory.
    if (!package || !package->entryCount || !package->index) {
        return nullptr;
    }
    uint32_t low = 0;
    uint32_t high = package->entryCount - 1;
    while (low <= high) {
        uint32_t middle = low + (high - low) / 2;
        uint32_t entryCrc = package->index[middle].crc;
        if (entryCrc == crc) {
            return &package->index[middle];
        }
        if (entryCrc > crc) {
            // The bounds are unsigned, so middle - 1 would wrap at 0 and the loop would go on.
            // Looking for 0x05 among 0x10, 0x20, 0x30 tries entry 1, sets high to 0, tries entry 0
            // and leaves here.
            if (middle == 0) {
                break;
            }
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    return nullptr;
}

// Leaves a printable name in the caller's buffer in every case: the CRC in hex is written first
// and replaced only if a non-empty name can be read from the name table. The result points into
// that buffer, so a message with two names needs two buffers.
const char* bPackageEntryName(_TBPackageIndex* package, const _TBPackageIndexEntry* entry, char (&name)[64])
{
    std::snprintf(name, sizeof name, "0x%08x", entry->crc);
    const uint64_t table = uint64_t(package->nameTableOffset) * package->blockSize;
    if (!package->nameTableOffset || entry->nameReference >= package->nameTableLength ||
        !bDataRangeInside(package->fileLength, table, package->nameTableLength)) {
        return name;
    }
    char text[sizeof name] = {};
    // Reads at most 63 bytes into a zeroed buffer, so the text ends in a null even if the table
    // holds none. With a table of 100 bytes and a reference of 90, only the 10 bytes left are
    // read.
    uint32_t length = std::min<uint32_t>(sizeof text - 1, package->nameTableLength - entry->nameReference);
    if (bReadPackageBytes(package, table + entry->nameReference, length, text) && text[0]) {
        std::memcpy(name, text, sizeof name);
    }
    return name;
}

void bRefuseEntry(uint32_t moduleBit, const char* caller, _TBPackageIndex* package, uint32_t crc, const char* format,
                  ...)
{
    char reason[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    char name[64];
    // bSearchIndex is used rather than bFindIndexEntry so that a missing entry adds no second
    // message. It returns null for a null package, which leads to the branch that prints an empty
    // path.
    const _TBPackageIndexEntry* entry = bSearchIndex(package, crc);
    if (entry) {
        bReportRefusal(moduleBit, "%s: Package '%s': entry '%s' (%u bytes) refused: %s\n", caller, package->path,
                       bPackageEntryName(package, entry, name), entry->size, reason);
    } else {
        bReportRefusal(moduleBit, "%s: Package '%s': entry 0x%08x refused: %s\n", caller, package ? package->path : "",
                       crc, reason);
    }
}

namespace {

// Reads big-endian words into host order, a stack-sized chunk at a time.
bool bReadPackageWords(_TBPackageIndex* package, uint64_t offset, uint32_t count, uint32_t* words)
{
    uint8_t chunk[4096];
    while (count) {
        // A chunk holds 1024 words, so 2500 words are read as 1024, 1024 and 452. If a later chunk
        // fails, the words already converted stay in the array, and the caller has to discard it.
        uint32_t n = std::min<uint32_t>(count, sizeof chunk / 4);
        if (!bReadPackageBytes(package, offset, n * 4, chunk)) {
            return false;
        }
        TBDataReader reader = bDataReader(chunk, n * 4);
        for (uint32_t i = 0; i < n; i++) {
            *words++ = bDataReadU32(&reader);
        }
        offset += n * 4;
        count -= n;
    }
    return true;
}

void bReportAvailable(const char* function, uint32_t wanted)
{
    // The second figure is the shortfall: with 5000 bytes wanted and 1200 free, the message says
    // 3800 more are required.
    int available = bkHeapFreeSpace(nullptr);
    bPrintError("%s: (only %d bytes available: %d more required) ***\n", function, available,
                static_cast<int>(wanted) - available);
}

// Allocates a kernel block for the open; null (and reported) when the heap
// has no room.
void* bPackageAlloc(uint64_t size)
{
    // Sizes come in as 64 bits so that a count times an element size cannot wrap. 0x40000001 tags
    // of 4 bytes make 0x100000004, which would shrink to 4 if cut to 32 bits; here it is treated
    // like a full heap.
    return size <= UINT32_MAX ? bkHeapAlloc(static_cast<uint32_t>(size), "File", __LINE__, BALLOC_KERNEL) : nullptr;
}

using ull = unsigned long long;

// Byte offsets of the index and the tag table, wanted until they are read.
struct TBPackageTables {
    uint64_t indexOffset;
    uint64_t tagOffset;
};

// Reads the header fields that have a meaning; the file's own values of the
// in-memory flags are not taken.
TBPackageTables bParsePackageHeader(_TBPackageIndex* package, const uint8_t* header)
{
    // Each read moves the reader on, so the order of these statements is the layout of the header
    // and must not be changed.
    TBDataReader reader = bDataReader(header, BPACKAGE_HEADER_SIZE);
    package->packageId = bDataReadU32(&reader);
    package->blockSize = bDataReadU32(&reader);
    package->flags = bDataReadU32(&reader) & BPACKAGE_SOUNDHEADERS;
    package->entryCount = bDataReadU32(&reader);
    uint32_t indexOffset = bDataReadU32(&reader);
    uint32_t tagOffset = bDataReadU32(&reader);
    // This word is not kept, but it has to be read to bring the reader to the tag count.
    bDataReadU32(&reader);
    package->tagCount = bDataReadU32(&reader);
    bDataSeek(&reader, 40);
    package->nameTableOffset = bDataReadU32(&reader);
    package->nameTableLength = bDataReadU32(&reader);
    // The header counts offsets in blocks: an index offset of 2 with blocks of 2048 bytes is byte
    // 4096. The product is made in 64 bits because two 32-bit values can exceed 32.
    return TBPackageTables{uint64_t(indexOffset) * package->blockSize, uint64_t(tagOffset) * package->blockSize};
}

// Both openers treat anything but BTABLES_OK as a failure. Whatever was allocated by then stays in
// the package record, and their call to bFreePackage gives it back.
enum EBTableResult { BTABLES_OK, BTABLES_NOMEMORY, BTABLES_DAMAGED };

// Reports what is damaged in a package, as the caller named; the result is
// always BTABLES_DAMAGED.
__attribute__((format(printf, 3, 4))) EBTableResult bPackageDamaged(const char* caller, const _TBPackageIndex* package,
                                                                    const char* format, ...)
{
    char reason[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    bReportRefusal(BDVERBOSEMODULE_KERNEL, "%s: Package '%s': %s\n", caller, package->path, reason);
    return BTABLES_DAMAGED;
}

// Checks every entry against the file, and that the index is sorted by name
// CRC without repeats, as the binary search needs; an entry without tags has
// no first tag, so its tag offset means nothing.
EBTableResult bCheckPackageEntries(const char* caller, _TBPackageIndex* package)
{
    for (uint32_t i = 0; i < package->entryCount; i++) {
        const _TBPackageIndexEntry& entry = package->index[i];
        const uint64_t offset = uint64_t(entry.dataOffset) * package->blockSize;
        char name[64];
        // Equal CRCs are refused as well as falling ones, since the search could reach only one of
        // the two: with 0x10, 0x20, 0x20, entry 2 is reported as a repeat.
        if (i > 0 && entry.crc <= package->index[i - 1].crc) {
            char before[64];
            const _TBPackageIndexEntry& previous = package->index[i - 1];
            return bPackageDamaged(caller, package, "entry %u '%s' (0x%08x) %s entry %u '%s' (0x%08x)", i,
                                   bPackageEntryName(package, &entry, name), entry.crc,
                                   entry.crc == previous.crc ? "repeats the name CRC of" : "is out of order after",
                                   i - 1, bPackageEntryName(package, &previous, before), previous.crc);
        }
        // Data offsets are in blocks but sizes in bytes. In a file of 10000 bytes with blocks of
        // 2048, an entry at block 4 with 2000 bytes would end at 10192 and is refused.
        if (!bDataRangeInside(package->fileLength, offset, entry.size)) {
            return bPackageDamaged(
                caller, package, "entry %u '%s' runs past the end of the file (offset %llu, size %u, file %u)", i,
                bPackageEntryName(package, &entry, name), ull(offset), entry.size, package->fileLength);
        }
        // The tag offset is in bytes and the count in words: offset 40 with 3 tags means words 10
        // to 12, so the table needs at least 13. bkLoadFileByCRC and bPackageEntryHasTag index the
        // table without testing again and depend on this.
        if (entry.tagCount && !bDataRangeInside(package->tagCount, entry.tagOffset / 4, entry.tagCount)) {
            return bPackageDamaged(
                caller, package, "entry %u '%s' has tags outside the tag table (first %u, count %u, table %u)", i,
                bPackageEntryName(package, &entry, name), entry.tagOffset / 4, entry.tagCount, package->tagCount);
        }
    }
    const uint64_t names = uint64_t(package->nameTableOffset) * package->blockSize;
    // A name table offset of 0 means the package has no names, which is allowed; bPackageEntryName
    // then falls back to the CRC.
    if (package->nameTableOffset && !bDataRangeInside(package->fileLength, names, package->nameTableLength)) {
        return bPackageDamaged(caller, package,
                               "the name table runs past the end of the file (offset %llu, size %u, file %u)",
                               ull(names), package->nameTableLength, package->fileLength);
    }
    return BTABLES_OK;
}

// Reads index and tag table into native arrays and checks every entry against
// the file; what is damaged is reported as the caller named. The load order
// of a disc package is the entries by data offset.
EBTableResult bReadPackageTables(_TBPackageIndex* package, const TBPackageTables& tables, const char* name,
                                 const char* caller)
{
    uint32_t count = package->entryCount;
    // The openers set or clear the memory bit themselves before calling, so the id stored in the
    // file does not decide which kind of package this is.
    bool disc = !bIsMemoryPackage(package);
    // Every offset would then be 0: the index, the tags and all data would lie over the header.
    if (package->blockSize == 0) {
        return bPackageDamaged(caller, package, "the block size is 0");
    }
    // A disc package keeps its load order in the same block, after the index.
    uint64_t wanted = uint64_t(count) * BPACKAGE_INDEX_ENTRY_SIZE;
    uint64_t indexBytes = wanted + (disc ? uint64_t(count) * 4 : 0);
    // Both tables are held against the file length before anything is allocated, so a damaged
    // count is reported as damage and not as a lack of memory.
    if (!bDataRangeInside(package->fileLength, tables.indexOffset, count, BPACKAGE_INDEX_ENTRY_SIZE)) {
        return bPackageDamaged(caller, package,
                               "the index of %u entries runs past the end of the file (offset %llu, %u bytes each, "
                               "file %u)",
                               count, ull(tables.indexOffset), BPACKAGE_INDEX_ENTRY_SIZE, package->fileLength);
    }
    if (package->tagCount && !bDataRangeInside(package->fileLength, tables.tagOffset, package->tagCount, 4)) {
        return bPackageDamaged(caller, package,
                               "the tag table of %u words runs past the end of the file (offset %llu, file %u)",
                               package->tagCount, ull(tables.tagOffset), package->fileLength);
    }
    package->index = static_cast<_TBPackageIndexEntry*>(bPackageAlloc(indexBytes));
    if (!package->index) {
        if (bVerbose(BDVERBOSEMODULE_KERNEL)) {
            bPrintError("bkOpenPackage: Out of memory for index '%s' (wanted %d bytes)\n", name,
                        static_cast<int>(wanted));
            bReportAvailable("bkOpenPackage", static_cast<uint32_t>(wanted));
        }
        return BTABLES_NOMEMORY;
    }
    if (!bReadPackageWords(package, tables.indexOffset, count * BPACKAGE_WORDS_PER_ENTRY,
                           reinterpret_cast<uint32_t*>(package->index))) {
        return bPackageDamaged(caller, package, "the index could not be read (offset %llu, %u entries)",
                               ull(tables.indexOffset), count);
    }
    if (package->tagCount) {
        package->tags = static_cast<uint32_t*>(bPackageAlloc(uint64_t(package->tagCount) * 4));
        if (!package->tags) {
            if (bVerbose(BDVERBOSEMODULE_KERNEL)) {
                bPrintError("bkOpenPackage: Out of memory for index '%s' (wanted %d bytes)\n", name,
                            static_cast<int>(package->tagCount * 4));
                bReportAvailable("bkOpenPackage", package->tagCount * 4);
            }
            return BTABLES_NOMEMORY;
        }
        if (!bReadPackageWords(package, tables.tagOffset, package->tagCount, package->tags)) {
            return bPackageDamaged(caller, package, "the tag table could not be read (offset %llu, %u words)",
                                   ull(tables.tagOffset), package->tagCount);
        }
    }
    // The entries can be checked only now, with the index in host order. Nothing may search the
    // package before this has passed, except for names in the damage reports.
    if (bCheckPackageEntries(caller, package) != BTABLES_OK) {
        return BTABLES_DAMAGED;
    }
    if (disc) {
        package->loadOrder = reinterpret_cast<uint32_t*>(package->index + count);
        for (uint32_t i = 0; i < count; i++) {
            package->loadOrder[i] = i;
        }
        const _TBPackageIndexEntry* index = package->index;
        // Entries with the same data offset are ordered by index, because std::sort does not keep
        // equal elements in place. Data offsets 30, 10, 10 give the load order 1, 2, 0.
        std::sort(package->loadOrder, package->loadOrder + count, [index](uint32_t a, uint32_t b) {
            return index[a].dataOffset != index[b].dataOffset ? index[a].dataOffset < index[b].dataOffset : a < b;
        });
    }
    package->flags |= BPACKAGE_FIXEDUP;
    return BTABLES_OK;
}

// Gives back what the package holds besides its record: the disc file or the
// image, the index and the tags.
void bReleasePackageData(_TBPackageIndex* package)
{
    // Works on a record at any stage of opening, since members not yet filled are null. The load
    // order needs no free of its own: it lies inside the index block.
    if (package->file) {
        bkCloseFile(package->file);
        package->file = nullptr;
    }
    if (package->image && !(package->flags & BPACKAGE_CALLEROWNED)) {
        bkHeapFree(package->image);
    }
    package->image = nullptr;
    if (package->index) {
        bkHeapFree(package->index);
    }
    if (package->tags) {
        bkHeapFree(package->tags);
    }
    package->index = nullptr;
    package->tags = nullptr;
    package->loadOrder = nullptr;
}

void bFreePackage(_TBPackageIndex* package)
{
    // Walking the links instead of the packages removes the first and later ones in the same way.
    // A disc package, or one that failed before it was listed, is not found and the list stays as
    // it is.
    for (_TBPackageIndex** link = &bMemoryPackages; *link; link = &(*link)->nextInMemory) {
        if (*link == package) {
            *link = package->nextInMemory;
            break;
        }
    }
    bReleasePackageData(package);
    bkHeapFree(package);
}

_TBPackageIndex* bAllocPackageRecord(const char* name)
{
    auto* package = static_cast<_TBPackageIndex*>(bPackageAlloc(sizeof(_TBPackageIndex)));
    if (!package) {
        if (bVerbose(BDVERBOSEMODULE_KERNEL)) {
            bPrintError("bkOpenPackage: Out of memory '%s' (%d bytes wanted)\n", name, BPACKAGE_HEADER_SIZE);
            bReportAvailable("bkOpenPackage", BPACKAGE_HEADER_SIZE);
        }
        return nullptr;
    }
    // The zeroes are what allow bFreePackage to be called after a failure at any later step: null
    // pointers are skipped there.
    std::memset(package, 0, sizeof *package);
    return package;
}

}   // namespace

// Takes the name without its extension and returns a record that the caller gives back with
// bkClosePackage. The path is filled in before the header is read because the damage reports print
// it.
_TBPackageIndex* bkOpenPackage(const char* name)
{
    char fileName[256];
    // snprintf returns the length it wanted to write, so a result of 256 or more means the name
    // was cut. With the four characters of the extension, the longest name that fits has 251.
    if (!name || std::snprintf(fileName, sizeof fileName, "%s%s", name, ".gcp") >= static_cast<int>(sizeof fileName)) {
        return nullptr;
    }
    _TBPackageIndex* package = bAllocPackageRecord(name);
    if (!package) {
        return nullptr;
    }
    // Each failure reports (a file that is not there, only at the kernel's
    // verbose bit and level), gives back what was taken and returns null.
    auto fail = [&](const char* format) -> _TBPackageIndex* {
        // A null format means the reason has already been reported, so only the clean-up is left
        // to do.
        if (format && bVerbose(BDVERBOSEMODULE_KERNEL)) {
            bPrintError(format, fileName);
        }
        bFreePackage(package);
        return nullptr;
    };
    char directory[256];
    if (!bkOpenFileReadOnlyWithSearch(fileName, &package->file, directory, sizeof directory,
                                      BFILEOPEN_WANTDIRECTORY)) {
        package->file = nullptr;
        // The handle is cleared before this call because bFreePackage closes any file handle that
        // is not null.
        return fail("bkOpenPackage: Could not open file '%s'\n");
    }
    if (std::snprintf(package->path, sizeof package->path, "%s%s%s", directory, directory[0] ? "\\" : "", name) >=
        static_cast<int>(sizeof package->path)) {
        return fail("bkOpenPackage: Could not open file '%s'\n");
    }
    package->fileLength = bFileLength(package->file);
    uint8_t header[BPACKAGE_HEADER_SIZE];
    int got = bkReadFromFile(package->file, header, BPACKAGE_HEADER_SIZE);
    // Nothing read at all counts as a read failure, while a short read counts as a damaged file;
    // only the second report gives the sizes.
    if (got <= 0) {
        bReportRefusal(BDVERBOSEMODULE_KERNEL, "bkOpenPackage: Could not read index from '%s'\n", fileName);
        return fail(nullptr);
    }
    if (got != static_cast<int>(BPACKAGE_HEADER_SIZE)) {
        bPackageDamaged("bkOpenPackage", package, "the file is shorter than its header (%d bytes, %u needed)", got,
                        BPACKAGE_HEADER_SIZE);
        return fail(nullptr);
    }
    TBPackageTables tables = bParsePackageHeader(package, header);
    if (package->entryCount == 0) {
        bReportRefusal(BDVERBOSEMODULE_KERNEL, "bkOpenPackage: Package is empty! '%s'\n", fileName);
        return fail(nullptr);
    }
    package->packageId &= ~BPACKAGEID_MEMORY;
    if (bReadPackageTables(package, tables, name, "bkOpenPackage") != BTABLES_OK) {
        return fail(nullptr);
    }
    // Comes last because the failure path does not delete a filename table; bkClosePackage does
    // that, by package id.
    bkLoadFilenameTable(package, fileName);
    return package;
}

// Unless callerOwned is set, this takes over the image and frees it on failure too, so the caller
// must not touch it after a null result. An image the caller owns must outlive the package, since
// entry data is served from it.
_TBPackageIndex* bFixupPackage(uint8_t* image, uint32_t imageSize, int callerOwned, const char* name)
{
    _TBPackageIndex* package = bAllocPackageRecord(name);
    if (!package) {
        // There is no record yet that could hold the image, so it has to be freed directly.
        if (!callerOwned) {
            bkHeapFree(image);
        }
        return nullptr;
    }
    package->image = image;
    package->fileLength = imageSize;
    // Only the last extension is dropped, so "music.v2.gcp" gives the path "music.v2".
    const char* dot = std::strrchr(name, '.');
    int length = dot ? static_cast<int>(dot - name) : static_cast<int>(std::strlen(name));
    std::snprintf(package->path, sizeof package->path, "%.*s", length, name);
    TBPackageTables tables{};
    bool headerThere = imageSize >= BPACKAGE_HEADER_SIZE;
    if (headerThere) {
        tables = bParsePackageHeader(package, image);
    }
    // These bits must be set after bParsePackageHeader, which overwrites flags and id, and before
    // the first bFreePackage, which would otherwise free an image the caller owns. That is why a
    // short header is only noted above and refused below.
    if (callerOwned) {
        package->flags |= BPACKAGE_CALLEROWNED;
    }
    package->packageId |= BPACKAGEID_MEMORY;
    if (!headerThere) {
        bPackageDamaged("bFixupPackage", package, "the file is shorter than its header (%u bytes, %u needed)",
                        imageSize, BPACKAGE_HEADER_SIZE);
        bFreePackage(package);
        return nullptr;
    }
    if (package->entryCount == 0) {
        bReportRefusal(BDVERBOSEMODULE_KERNEL, "bFixupPackage: Package is empty! '%s'\n", name);
        bFreePackage(package);
        return nullptr;
    }
    if (bReadPackageTables(package, tables, name, "bFixupPackage") != BTABLES_OK) {
        bFreePackage(package);
        return nullptr;
    }
    bkLoadFilenameTable(package, name);
    package->nextInMemory = bMemoryPackages;
    bMemoryPackages = package;
    return package;
}

void bkClosePackage(_TBPackageIndex* package)
{
    if (!package) {
        return;
    }
    // The filename table and the resources are found by package id, so both go before the record
    // that holds it. Pointers that bkLoadFileByCRC returned into an image the package owns are
    // dead afterwards.
    bkDeleteFilenameTable(package->packageId);
    if (bIsMemoryPackage(package)) {
        bDeletePackageResources(package->packageId, 0xFFFFFFFF);
    }
    bFreePackage(package);
}

// Swaps a package with sound headers for an emptied record and frees its tables, file and image.
// Other packages are left alone and count as success; 0 means a null pointer, transfers still
// running or no memory. The record moves, so other copies of the old pointer become invalid.
int bkFreePackageMemory(_TBPackageIndex** pointer)
{
    if (!pointer || !*pointer || (*pointer)->transfers != 0) {
        return 0;
    }
    _TBPackageIndex* old = *pointer;
    if (!(old->flags & BPACKAGE_SOUNDHEADERS)) {
        return 1;
    }
    // Allocated before the old package is touched, so that a failure leaves it fully usable.
    auto* copy = static_cast<_TBPackageIndex*>(bPackageAlloc(sizeof(_TBPackageIndex)));
    if (!copy) {
        return 0;
    }
    *copy = *old;
    // Id, block size and path stay; every look-up now finds nothing.
    copy->flags = 0;
    copy->entryCount = 0;
    // The copy shares these pointers with the old record until they are cleared; freeing the old
    // one would otherwise leave them dangling and bkClosePackage would free them again.
    copy->index = nullptr;
    copy->tags = nullptr;
    copy->tagCount = 0;
    copy->loadOrder = nullptr;
    copy->file = nullptr;
    copy->image = nullptr;
    copy->fileLength = 0;
    copy->nameTableLength = 0;
    copy->nextInMemory = nullptr;
    bFreePackage(old);
    *pointer = copy;
    return 1;
}

// Matches only the exact start address given to bFixupPackage, not an address inside the image.
_TBPackageIndex* bkFindPackageByImage(const void* image)
{
    _TBPackageIndex* package = bMemoryPackages;
    while (package && package->image != image) {
        package = package->nextInMemory;
    }
    return image ? package : nullptr;
}

_TBPackageIndexEntry* bFindIndexEntry(const _TBPackageIndex* package, uint32_t crc)
{
    _TBPackageIndexEntry* entry = bSearchIndex(package, crc);
    if (!entry && crc != BPACKAGE_AUDIOSTREAMARRAY_CRC && bVerbose(BDVERBOSEMODULE_KERNEL)) {
        bPrintError("bkLoadFile: Could not find 0x%08x in package\n", crc);
    }
    return entry;
}

_TBPackageIndexEntry* bFindIndexFile(const _TBPackageIndex* package, const char* fileName)
{
    // The look-up is by CRC alone, so the name must hash exactly as the packed one did. A miss
    // prints two messages at the verbose bit: the CRC from bFindIndexEntry, then the name.
    uint32_t crc = bkStringCRC(fileName, 0);
    _TBPackageIndexEntry* entry = bFindIndexEntry(package, crc);
    if (!entry && crc != BPACKAGE_AUDIOSTREAMARRAY_CRC && bVerbose(BDVERBOSEMODULE_KERNEL)) {
        bPrintError("Could not find '%s' in package\n", fileName);
    }
    return entry;
}

// Gives 0 for anything whose size the heap cannot tell, so an unknown buffer counts as having no
// room.
uint32_t bCallerBufferRoom(const void* buffer)
{
    if (!buffer || !bkHeapOwns(buffer))
        return 0;
    int size = bkHeapGetBlockSize(const_cast<void*>(buffer));
    return size > 0 ? uint32_t(size) : 0;
}

bool bCallerBufferHolds(const char* caller, const void* buffer, uint64_t bytes)
{
    // A request for 0 bytes passes even with a null buffer. A heap block that is too small is
    // refused without a message here; only a buffer outside the heap is reported.
    if (bCallerBufferRoom(buffer) >= bytes)
        return true;
    if (buffer && !bkHeapOwns(buffer) && bVerbose(BDVERBOSEMODULE_KERNEL))
        bPrintError("%s: Buffer 0x%llX is not a heap block: its room is not known\n", caller,
                    static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(buffer)));
    return false;
}

bool bPackageEntryHasTag(const _TBPackageIndex* package, const _TBPackageIndexEntry* entry, uint32_t tag)
{
    if (entry->tagCount == 0 || !package->tags)
        return false;
    const uint32_t* tags = package->tags + entry->tagOffset / 4;
    return std::find(tags, tags + entry->tagCount, tag) != tags + entry->tagCount;
}

uintptr_t bPackageLoadGroup()
{
    // The address of this string serves as the group value, so it must be static to stay the same
    // between calls. A group chosen by the caller takes precedence over it.
    static const char packageGroup[] = "Package";
    uintptr_t group = bGetCurrentGroup();
    return group == BHEAP_DEFAULT_GROUP ? reinterpret_cast<uintptr_t>(packageGroup) : group;
}

// The result is the caller's buffer, a pointer into the image of a memory package, or a new heap
// block; only the last is a new allocation for the caller to free. Size and tag info are filled in
// as soon as the entry is found, so they can be set even when the result is null.
void* bkLoadFileByCRC(_TBPackageIndex* package, uint32_t crc, uint8_t* buffer, int* size, _TBFileTagInfo* tagInfo,
                      int extra)
{
    const _TBPackageIndexEntry* entry = bFindIndexEntry(package, crc);
    if (!entry) {
        return nullptr;
    }
    if (size) {
        *size = static_cast<int>(entry->size);
    }
    if (tagInfo) {
        // The tags are lent, not copied: they point into the package's own table and are valid
        // only while it is open.
        tagInfo->tags = entry->tagCount && package->tags ? package->tags + entry->tagOffset / 4 : nullptr;
        tagInfo->tagCount = entry->tagCount;
    }
    uint64_t offset = uint64_t(entry->dataOffset) * package->blockSize;
    // A negative extra counts as 0. An entry of 1000 bytes with 24 extra needs room for 1024, but
    // only the 1000 are read; the rest is left unwritten.
    uint64_t room = uint64_t(entry->size) + static_cast<uint32_t>(std::max(extra, 0));
    if (buffer && !bCallerBufferHolds("bkLoadFileByCRC", buffer, room)) {
        return nullptr;
    }
    if (bIsMemoryPackage(package) && !buffer) {
        return package->image + offset;
    }
    uint8_t* destination = buffer;
    if (!destination) {
        // A size beyond 32 bits skips the allocation and ends in the same out-of-memory report.
        if (room <= UINT32_MAX) {
            destination = static_cast<uint8_t*>(bkHeapAllocEx(static_cast<uint32_t>(room), "File", __LINE__,
                                                              BHEAP_KIND_MALLOC | BMODULE_USER, bPackageLoadGroup(), 0));
        }
        if (!destination) {
            int largest = 0;
            int available = bkHeapFreeSpace(&largest);
            int need = static_cast<int>(room);
            bkPrintf("EnsureAlloc: *** Out of memory on Korba heap for file (need %d bytes) ***\n", need);
            bkPrintf("EnsureAlloc: (only %d bytes available: %d more required, max %d bytes (%d short)) ***\n",
                     available, need - available, largest, need - largest);
            return nullptr;
        }
    }
    if (!bReadPackageBytes(package, offset, entry->size, destination)) {
        char name[64];
        bReportRefusal(BDVERBOSEMODULE_KERNEL,
                       "bkLoadFileByCRC: Package '%s': entry '%s' could not be read (offset %llu, size %u)\n",
                       package->path, bPackageEntryName(package, entry, name), ull(offset), entry->size);
        // Only a block allocated here is freed; the caller's buffer stays the caller's.
        if (!buffer) {
            bkHeapFree(destination);
        }
        return nullptr;
    }
    return destination;
}

// With a package, the length comes from the entry of that name inside it; without one, from a file
// on the disc. Every failure gives 0, so the caller cannot tell a missing file from an empty one.
unsigned int bkPackageFileLength(_TBPackageIndex* package, const char* name, int flags)
{
    char fileName[256];
    if (std::snprintf(fileName, sizeof fileName, "%s%s", name, ".gcp") >= static_cast<int>(sizeof fileName)) {
        return 0;
    }
    if (package) {
        const _TBPackageIndexEntry* entry = bFindIndexFile(package, fileName);
        return entry ? entry->size : 0;
    }
    _TBFileHandleType* file = nullptr;
    int opened = (flags & 1) ? bkOpenFileReadOnlyWithSearch(fileName, &file, nullptr, 0, 0)
                             : bkOpenFileReadOnly(fileName, &file);
    if (!opened) {
        return 0;
    }
    unsigned int length = bFileLength(file);
    bkCloseFile(file);
    return length;
}
