// The name tables of open packages, one record per package id, kept for
// diagnostics. The background loader's completion creates them too, hence the
// mutex.
#include <cstring>

#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"
#include "bKernel/bPackage.h"
#include "bKernel/heap/bHeap.h"

// Keeps a linked list of name tables, each copied from a package's index and name data and shared
// by reference count. Loading a package that already has a table only adds a reference; deleting
// drops one and frees the table at zero. The mutex is held across the whole search and change,
// including the read of the names.
OSMutex bFilenameTableMutex;

namespace {

// Header, pairs and names share one heap block, with both pointers leading into it, so freeing the
// record frees everything.
struct TBFilenameTable {
    TBFilenameTable* next;
    uint32_t packageId;
    int32_t references;
    uint32_t entryCount;
    char fileName[256];
    uint32_t* pairs;   // name CRC and name reference of every entry
    uint8_t* names;
    uint32_t namesLength;
};

TBFilenameTable* bFilenameTables;

// Rounds up to a multiple of 64: 80 becomes 128, while 0 and 64 stay as they are.
uint64_t bRoundUp64(uint64_t bytes) { return (bytes + 63) & ~uint64_t(63); }

}   // namespace

int bkLoadFilenameTable(_TBPackageIndex* package, const char* fileName)
{
    if (!package || package->nameTableOffset == 0) {
        return 0;
    }
    bkWaitMutex(&bFilenameTableMutex);
    for (TBFilenameTable* table = bFilenameTables; table; table = table->next) {
        if (bSamePackageId(table->packageId, package->packageId)) {
            table->references++;
            bkReleaseMutex(&bFilenameTableMutex);
            return 1;
        }
    }
    // Sized in 64 bits so that a large entry count cannot wrap; a total beyond 32 bits is treated
    // like a failed allocation.
    uint64_t pairsBytes = bRoundUp64(uint64_t(package->entryCount) * 8);
    uint64_t size = sizeof(TBFilenameTable) + pairsBytes + bRoundUp64(package->nameTableLength);
    TBFilenameTable* table = nullptr;
    if (size <= UINT32_MAX) {
        table = static_cast<TBFilenameTable*>(bkHeapAllocEx(static_cast<uint32_t>(size), "File", __LINE__,
                                                            BHEAP_KIND_MALLOC | BMODULE_USER,
                                                            reinterpret_cast<uintptr_t>("Filename Table"), 0));
    }
    if (!table) {
        if (bVerbose(BDVERBOSEMODULE_KERNEL)) {
            bPrintError("bkLoadFilenameTable: Out of memory!\n");
        }
        bkReleaseMutex(&bFilenameTableMutex);
        return 0;
    }
    std::memset(table, 0, sizeof *table);
    table->packageId = package->packageId;
    table->references = 1;
    table->entryCount = package->entryCount;
    // Copies at most 255 characters; the cleared record supplies the terminator.
    std::strncpy(table->fileName, fileName, sizeof table->fileName - 1);
    table->pairs = reinterpret_cast<uint32_t*>(table + 1);
    table->names = reinterpret_cast<uint8_t*>(table->pairs) + pairsBytes;
    table->namesLength = package->nameTableLength;
    for (uint32_t i = 0; i < package->entryCount; i++) {
        table->pairs[i * 2] = package->index[i].crc;
        table->pairs[i * 2 + 1] = package->index[i].nameReference;
    }
    // The range was checked when the package was opened; a failed read
    // leaves the names empty.
    if (!bReadPackageBytes(package, uint64_t(package->nameTableOffset) * package->blockSize,
                           package->nameTableLength, table->names)) {
        table->namesLength = 0;
    }
    // Linked only once filled in.
    table->next = bFilenameTables;
    bFilenameTables = table;
    bkReleaseMutex(&bFilenameTableMutex);
    return 1;
}

int bkDeleteFilenameTable(_TBPackageID packageId)
{
    // Ids 0 and 1 free every table whatever its references and return 0. Any other id returns the
    // references left, or -1 when no table matches.
    bool all = packageId == 0 || packageId == 1;
    int result = all ? 0 : -1;
    bkWaitMutex(&bFilenameTableMutex);
    // Walking by the address of the link lets the head and later records be unlinked the same way;
    // after a removal the link already leads to the next record.
    for (TBFilenameTable** link = &bFilenameTables; *link;) {
        TBFilenameTable* table = *link;
        if (!all && !bSamePackageId(table->packageId, packageId)) {
            link = &table->next;
            continue;
        }
        result = all ? 0 : --table->references;
        if (result <= 0) {
            *link = table->next;
            bkHeapFree(table);
            result = 0;
        }
        if (!all) {
            break;
        }
    }
    bkReleaseMutex(&bFilenameTableMutex);
    return result;
}
