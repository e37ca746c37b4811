// String tables: the "STAB" loader, its key hash and the key look-ups.
#include "bKernel/bStringTable.h"

#include <cstring>

#include "bKernel/bDataReader.h"
#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"

namespace {

// Turns a big-endian string table file into a native record whose texts and attachments point into
// a private copy of the file, and finds its entries by key CRC. bLoadStringTableByCRC fetches the
// bytes and hands them to bBuildStringTable, which checks the header's ranges, allocates one block
// and a separate hash, converts the entries, fills the hash and resolves the links last. Bad data
// or a lack of memory gives a refusal text and no table. Look-ups probe the hash and can then step
// to a neighbouring entry in file order.
constexpr uint32_t BSTAB_COUNT_OFFSET = 36;
constexpr uint32_t BSTAB_ATTACHMENTS_OFFSET = 48;
constexpr uint32_t BSTAB_ENTRIES_OFFSET = 60;
constexpr uint32_t BSTAB_ENTRY_SIZE = 24;
constexpr uint32_t BSTAB_LINK_SIZE = 8;

// The table's copy of its file. A text is taken only when a terminator
// follows it inside the data: the last 0 byte, and the last 0 unit of the
// 16-bit views at even and at odd offsets, say where texts may start.
struct TBStringTableFile {
    const uint8_t* raw;
    uint32_t size;
    const char16_t* units[2];   // host-order 16-bit views from offsets 0 and 1
    int64_t lastZeroByte;
    int64_t lastZeroUnit[2];
};

// Gives an address only if some 0 byte lies at or after the offset, so that reading the text ends
// inside the copy. Without any 0 byte lastZeroByte stays -1 and every offset fails.
const char* bText8(const TBStringTableFile& file, uint32_t offset)
{
    return offset < file.size && offset <= file.lastZeroByte ? reinterpret_cast<const char*>(file.raw + offset)
                                                             : nullptr;
}

// Offsets may be odd, so the lowest bit picks the view and the rest the unit: offset 7 is unit 3
// of the odd view, made from bytes 7 and 8.
const char16_t* bText16(const TBStringTableFile& file, uint32_t offset)
{
    uint32_t parity = offset & 1;
    uint32_t unit = offset / 2;
    return offset < file.size && unit <= file.lastZeroUnit[parity] ? file.units[parity] + unit : nullptr;
}

// Fills the copy and the two 16-bit views, and finds the last terminators.
void bFillStringTableFile(TBStringTableFile* file, uint8_t* raw, char16_t* even, char16_t* odd, const uint8_t* data,
                          uint32_t size)
{
    std::memcpy(raw, data, size);
    file->raw = raw;
    file->size = size;
    file->units[0] = even;
    file->units[1] = odd;
    file->lastZeroByte = -1;
    for (uint32_t i = 0; i < size; i++) {
        if (data[i] == 0) {
            file->lastZeroByte = i;
        }
    }
    char16_t* views[2] = {even, odd};
    for (uint32_t parity = 0; parity < 2; parity++) {
        file->lastZeroUnit[parity] = -1;
        // A unit needs both of its bytes, so 100 bytes give 50 even units and 49 odd ones, the
        // size / 2 and (size - 1) / 2 that bBuildStringTable reserves.
        for (uint32_t unit = 0; parity + unit * 2 + 1 < size; unit++) {
            const uint8_t* bytes = data + parity + unit * 2;
            views[parity][unit] = static_cast<char16_t>(bytes[0] << 8 | bytes[1]);
            if (views[parity][unit] == 0) {
                file->lastZeroUnit[parity] = unit;
            }
        }
    }
}

// Where the links lie, for entries that name their first control record.
struct TBLinkTable {
    uint32_t offset, count;
    const _TBStringTableLink* links;
};

// Converts one entry; false when any of its offsets leaves the data.
bool bReadStringEntry(TBDataReader* reader, const TBStringTableFile& file, const TBLinkTable& links,
                      uint32_t attachmentCount, const uint8_t** attachments, _TBStringTableString* entry)
{
    const uint32_t first = bDataReadU32(reader);
    // Wraps when first lies below the links, which is why atLink also compares first itself. With
    // 5 links at offset 300, a first word of 316 gives 16, so link 2 and a controlCount of 3; 318
    // is no multiple of 8 and is tried as 8-bit text.
    const uint64_t fromLinks = uint64_t(first) - links.offset;
    const bool atLink = first >= links.offset && fromLinks < uint64_t(links.count) * BSTAB_LINK_SIZE &&
                        fromLinks % BSTAB_LINK_SIZE == 0;
    entry->controls = atLink ? links.links + fromLinks / BSTAB_LINK_SIZE : nullptr;
    entry->controlCount = atLink ? links.count - uint32_t(fromLinks / BSTAB_LINK_SIZE) : 0;
    entry->text8 = atLink ? nullptr : bText8(file, first);
    entry->text = bText16(file, bDataReadU32(reader));
    entry->word = bDataReadU32(reader);
    uint32_t sideOffset = bDataReadU32(reader);
    entry->sideText = sideOffset ? bText8(file, sideOffset) : nullptr;
    entry->keyCrc = bDataReadU32(reader);
    uint32_t attachmentOffset = bDataReadU32(reader);
    // One test of the failed flag covers all six reads above. A side text may be missing only
    // through offset 0; any other offset has to lead to a text.
    if (reader->failed || (!entry->text8 && !entry->controls) || !entry->text || (sideOffset && !entry->sideText)) {
        return false;
    }
    entry->attachments = nullptr;
    if (attachmentCount) {
        // A second reader walks the offset array, so the main one stays at the start of the next
        // entry.
        TBDataReader array = bDataReader(file.raw, file.size);
        bDataSeek(&array, attachmentOffset);
        for (uint32_t i = 0; i < attachmentCount; i++) {
            uint32_t offset = bDataReadU32(&array);
            if (array.failed || offset >= file.size) {
                return false;
            }
            attachments[i] = file.raw + offset;
        }
        entry->attachments = attachments;
    }
    return true;
}

_TBStringTable* bBuildStringTable(const _TBPackageIndex* package, const uint8_t* data, uint32_t size, TBRefusal* why)
{
    TBDataReader reader = bDataReader(data, size);
    bDataSeek(&reader, BSTAB_COUNT_OFFSET);
    uint32_t count = bDataReadU32(&reader);
    bDataSeek(&reader, BSTAB_ATTACHMENTS_OFFSET);
    uint32_t attachmentCount = bDataReadU32(&reader);
    uint32_t linkOffset = bDataReadU32(&reader);
    uint32_t linkCount = bDataReadU32(&reader);
    if (reader.failed) {
        bRefuse(why, "the file is shorter than its header (%u bytes, %u needed)", size, BSTAB_ENTRIES_OFFSET);
        return nullptr;
    }
    // A count of 0 would leave the hash without slots, and the modulo by the slot count would
    // divide by zero. Ten entries need 60 + 240 = 300 bytes.
    if (count == 0 || !bDataRangeInside(size, BSTAB_ENTRIES_OFFSET, count, BSTAB_ENTRY_SIZE)) {
        bRefuse(why, "%u entries of %u bytes from offset %u do not fit the file (%u bytes)", count, BSTAB_ENTRY_SIZE,
                BSTAB_ENTRIES_OFFSET, size);
        return nullptr;
    }
    if (!bDataRangeInside(size, linkOffset, linkCount, BSTAB_LINK_SIZE)) {
        bRefuse(why, "the link table runs past the end of the file (offset %u, %u links, file %u)", linkOffset,
                linkCount, size);
        return nullptr;
    }
    // Only bounds the count here; bReadStringEntry checks where each array really lies. The bound
    // also keeps the 64-bit size sum below from wrapping.
    if (!bDataRangeInside(size, 0, attachmentCount, 4)) {
        bRefuse(why, "%u attachments an entry cannot fit the file (%u bytes)", attachmentCount, size);
        return nullptr;
    }
    // One block: the record, the entries, their attachment arrays, the links,
    // the two 16-bit views and the copy of the file.
    uint64_t attachmentSlots = uint64_t(count) * attachmentCount;
    uint64_t bytes = sizeof(_TBStringTable) + uint64_t(count) * sizeof(_TBStringTableString) +
                     attachmentSlots * sizeof(const uint8_t*) + uint64_t(linkCount) * sizeof(_TBStringTableLink) +
                     uint64_t(size / 2 + (size - 1) / 2) * sizeof(char16_t) + size;
    // Needs no limit check of its own: two pointers an entry take less than the entry's record,
    // which is already counted in bytes.
    uint64_t hashBytes = uint64_t(count) * 2 * sizeof(_TBStringTableString*);
    if (bytes > UINT32_MAX) {
        bRefuse(why, "its records would take %llu bytes", static_cast<unsigned long long>(bytes));
        return nullptr;
    }
    auto* table = static_cast<_TBStringTable*>(bkHeapAlloc(static_cast<uint32_t>(bytes), "File", __LINE__,
                                                           BALLOC_KERNEL));
    auto* hash = static_cast<_TBStringTableString**>(
        table ? bkHeapAlloc(static_cast<uint32_t>(hashBytes), "File", __LINE__, BALLOC_KERNEL) : nullptr);
    if (!hash) {
        bkHeapFree(table);
        bRefuse(why, "no memory for its records");
        return nullptr;
    }
    std::memset(table, 0, sizeof *table);
    std::memset(hash, 0, hashBytes);
    // The parts follow one another from the strictest alignment to the loosest: pointer-bearing
    // records, 16-bit units, then raw bytes. Each part therefore starts aligned without padding; a
    // new part has to keep that order and be added to the size sum.
    table->strings = reinterpret_cast<_TBStringTableString*>(table + 1);
    auto* attachments = reinterpret_cast<const uint8_t**>(table->strings + count);
    table->links = reinterpret_cast<_TBStringTableLink*>(attachments + attachmentSlots);
    auto* even = reinterpret_cast<char16_t*>(table->links + linkCount);
    char16_t* odd = even + size / 2;
    auto* raw = reinterpret_cast<uint8_t*>(odd + (size - 1) / 2);
    TBStringTableFile file;
    bFillStringTableFile(&file, raw, even, odd, data, size);

    table->info.group = bResourceFileGroup(data, size);
    table->stringCount = count;
    table->attachmentCount = attachmentCount;
    table->linkCount = linkCount;
    // Set before the entries are read, because bDeleteStringTable frees the hash through this
    // field when an entry is refused.
    table->hash = hash;
    const TBLinkTable links{linkOffset, linkCount, table->links};
    bDataSeek(&reader, BSTAB_ENTRIES_OFFSET);
    for (uint32_t i = 0; i < count; i++) {
        if (!bReadStringEntry(&reader, file, links, attachmentCount, attachments + uint64_t(i) * attachmentCount,
                              &table->strings[i])) {
            bDeleteStringTable(&table->info);
            bRefuse(why, "entry %u at offset %u has a text or an attachment outside the file (%u bytes)", i,
                    BSTAB_ENTRIES_OFFSET + i * BSTAB_ENTRY_SIZE, size);
            return nullptr;
        }
    }
    // Twice as many slots as entries keeps half of them empty, so probing always ends. With 3
    // entries there are 6 slots: a key CRC of 20 starts at slot 2 and moves to 3 if that is taken,
    // and slot 5 wraps to 0. Entries go in by table order, so of two with the same CRC the earlier
    // one is found.
    uint32_t slots = count * 2;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t slot = table->strings[i].keyCrc % slots;
        while (hash[slot]) {
            slot = (slot + 1) % slots;
        }
        hash[slot] = &table->strings[i];
    }
    bDataSeek(&reader, linkOffset);
    // Entries already hold addresses into this array, so filling it afterwards is enough. Its
    // range was checked before the allocation.
    for (uint32_t i = 0; i < linkCount; i++) {
        _TBStringTableLink* link = &table->links[i];
        link->kind = bDataReadU8(&reader);
        bDataTake(&reader, 3);
        link->value = bDataReadU32(&reader);
        // Looked up once, with the table's own group, so info.group has to be set by now and the
        // texture has to be loaded before the table.
        link->texture = link->kind == BSTRINGLINK_TEXTURE
                            ? bkFindTextureByCRC(link->value, package->packageId, table->info.group, 0)
                            : nullptr;
    }
    table->flags = BSTRINGTABLE_FIXEDUP;
    return table;
}

}   // namespace

_TBResourceInfo* bLoadStringTableByCRC(_TBPackageIndex* package, uint32_t crc)
{
    int size = 0;
    auto* data = static_cast<uint8_t*>(bkLoadFileByCRC(package, crc, nullptr, &size, nullptr, 0));
    if (!data) {
        return nullptr;
    }
    TBRefusal why{};
    _TBStringTable* table = bBuildStringTable(package, data, static_cast<uint32_t>(size), &why);
    // Bytes of a package held in memory are not this loader's to free. Other bytes are released
    // here, whether or not the build succeeded, since the table keeps its own copy.
    if (!(package->packageId & BPACKAGEID_MEMORY)) {
        bkHeapFree(data);
    }
    if (!table) {
        bRefuseEntry(BDVERBOSEMODULE_KERNEL, "bLoadStringTableByCRC", package, crc, "%s", why.text);
        return nullptr;
    }
    return &table->info;
}

// The record is always the loader's own block, also for a table from a
// package held in memory, so it is always freed.
void bDeleteStringTable(_TBResourceInfo* resource)
{
    // The cast relies on info being the first member of _TBStringTable.
    auto* table = reinterpret_cast<_TBStringTable*>(resource);
    if (table) {
        // The hash goes first, as its address is stored in the block freed next.
        bkHeapFree(table->hash);
        bkHeapFree(table);
    }
}

// Works from the CRC alone, without the name; the result depends on the language current at the
// call.
unsigned int bkFixStringTableCRC(unsigned int crc) { return bContinueCRCWithLanguage(crc, "."); }

_TBStringTableString* bkFindStringByCRC(_TBStringTable* table, unsigned int keyCrc, int step)
{
    if (!table || !table->hash || table->stringCount == 0) {
        return nullptr;
    }
    uint32_t slots = table->stringCount * 2;
    uint32_t slot = keyCrc % slots;
    // Probes in the same order as the build and stops at the key or at the first empty slot, which
    // proves the key absent.
    while (table->hash[slot] && table->hash[slot]->keyCrc != keyCrc) {
        slot = (slot + 1) % slots;
    }
    if (!table->hash[slot]) {
        return nullptr;
    }
    // The hash slot points into strings, so the difference is the entry's place in the table. The
    // signed 64-bit sum lets a negative step work: from entry 4, a step of -2 gives entry 2, while
    // -5 gives null.
    int64_t index = (table->hash[slot] - table->strings) + int64_t(step);
    return index >= 0 && index < table->stringCount ? &table->strings[index] : nullptr;
}

_TBStringTableString* bkFindString(_TBStringTable* table, const char* keyName, int step)
{
    // The seed of 0 has to match the one used for the stored keyCrc values.
    return bkFindStringByCRC(table, bkStringCRC(keyName, 0), step);
}
