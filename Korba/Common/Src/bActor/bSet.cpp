// The "SET " resource: loading a set image into its native record, the
// registration-cell fix-up and deletion (see bSet.h).
#include "bActor/bSet.h"

#include <new>

#include "bActor/bActorLoaders.h"
#include "bDisplay/bPrimitive.h"
#include "bDisplay/bVertexBuffer.h"
#include "bKernel/bDataReader.h"
#include "bKernel/bDebug.h"
#include "bKernel/bPackage.h"
#include "bKernel/heap/bHeap.h"

// Builds a native record on the heap from a set image and takes it apart again. bLoadSetByCRC
// fetches the image and hands it to bBuildSet, which checks the header and then runs the type's
// entry of fixupSet to fill in cells, entries, vertices and corner block. The record keeps
// pointing at the image, so the image has to outlive it. Deletion takes two steps, the type's
// entry of deleteSet and then bFreeSetRecord, and a fix-up that fails is cleaned up by the same
// two.
_TBSet* lastSetDrawn;
int lastSetFrame;

// Both tables are indexed by the set's type, so the type must be range-checked first. A deleter
// also receives records whose fix-up stopped halfway and has to cope with null members.
const TBSetFixUp fixupSet[BSETTYPES] = {bRegCellsFixUp};
const TBSetDelete deleteSet[BSETTYPES] = {bRegCellsDelete};

namespace {

// Each call makes its own reader, so words can be fetched in any order. The offset must lie in the
// header, whose presence bBuildSet has checked; the highest one used, 0xAC, ends exactly at 0xB0.
uint32_t bSetWord(const _TBSet* set, uint32_t offset)
{
    TBDataReader reader = bDataReader(set->image, set->imageSize);
    bDataSeek(&reader, offset);
    return bDataReadU32(&reader);
}

// An offset word of the header: 0, or inside the image.
bool bSetOffset(const _TBSet* set, uint32_t at, uint32_t* offset)
{
    *offset = bSetWord(set, at);
    return *offset <= set->imageSize;
}

void* bSetAlloc(uint64_t bytes)
{
    // Zero bytes count as a failure, so a caller whose array may be empty has to skip the call, as
    // the fix-up does for entries.
    if (bytes == 0 || bytes > 0x7FFFFFFF)
        return nullptr;
    return bkHeapAlloc(uint32_t(bytes), "File", __LINE__, 0x2002);
}

// The image's vertex data as native vertices; false when it overruns the image.
bool bReadSetVertices(_TBSet* set, uint32_t at)
{
    // A set without vertices is valid and keeps a null vertex pointer; a negative count is damage.
    if (set->vertexCount <= 0)
        return set->vertexCount == 0;
    if (!bDataRangeInside(set->imageSize, at, uint64_t(set->vertexCount), BSET_VERTEX))
        return false;
    auto* vertices = static_cast<_TBPrimVertex*>(bSetAlloc(uint64_t(set->vertexCount) * sizeof(_TBPrimVertex)));
    if (!vertices)
        return false;
    TBDataReader reader = bDataReader(set->image, set->imageSize);
    bDataSeek(&reader, at);
    // A vertex takes 36 bytes in the file: 12 of position, 12 of normal, 4 of colour and 8 of
    // texture coordinates. Each read goes on where the last one ended, so their order is the
    // file's layout.
    for (int32_t i = 0; i < set->vertexCount; i++) {
        _TBPrimVertex& v = vertices[i];
        for (float& p : v.position)
            p = bDataReadF32(&reader);
        for (float& n : v.normal)
            n = bDataReadF32(&reader);
        bDataReadBytes(&reader, v.colour, 4);
        v.u = bDataReadF32(&reader);
        v.v = bDataReadF32(&reader);
    }
    set->vertices = vertices;
    return true;
}

}   // namespace

int bInitSet()
{
    lastSetDrawn = nullptr;
    lastSetFrame = 0;
    return 1;
}

void bShutdownSet() {}

// For 2 by 1 by 1 cells, the cells lie at 0xB0 and 0xF0 and the entries start at 0x130; with three
// entries the vertices start at 0x178. On failure it returns 0 and leaves what it has allocated in
// the record, for bBuildSet to free.
int bRegCellsFixUp(_TBSet* set)
{
    const uint64_t cellCount = uint64_t(set->cells[0]) * uint64_t(set->cells[1]) * uint64_t(set->cells[2]);
    if (!bDataRangeInside(set->imageSize, BSET_HEADER, cellCount, BSET_CELL))
        return 0;
    set->cellArray = static_cast<_TBSetCell*>(bSetAlloc(cellCount * sizeof(_TBSetCell)));
    if (!set->cellArray)
        return 0;
    // The entries follow the last cell, packed in cell order.
    TBDataReader reader = bDataReader(set->image, set->imageSize);
    // The first pass only counts: one array holds the entries of all cells, and its size must be
    // known before cells can point into it. The sum is kept in 64 bits so that large counts do not
    // wrap before the range check.
    uint64_t entryCount = 0;
    for (uint64_t c = 0; c < cellCount; c++) {
        _TBSetCell& cell = set->cellArray[c];
        cell.imageOffset = uint32_t(BSET_HEADER + c * BSET_CELL);
        bDataSeek(&reader, cell.imageOffset);
        cell.entryCount = int32_t(bDataReadU32(&reader));
        cell.entries = nullptr;
        if (cell.entryCount < 0)
            return 0;
        entryCount += uint64_t(cell.entryCount);
    }
    const uint64_t firstEntry = BSET_HEADER + cellCount * BSET_CELL;
    if (!bDataRangeInside(set->imageSize, firstEntry, entryCount, BSET_ENTRY))
        return 0;
    if (entryCount) {
        set->entryArray = static_cast<_TBSetEntry*>(bSetAlloc(entryCount * sizeof(_TBSetEntry)));
        if (!set->entryArray)
            return 0;
    }
    uint64_t next = 0;
    for (uint64_t c = 0; c < cellCount; c++) {
        _TBSetCell& cell = set->cellArray[c];
        // Counts of 2, 0 and 1 make the cells start at entry 0, at null and at entry 2 of the
        // shared array.
        cell.entries = cell.entryCount ? &set->entryArray[next] : nullptr;
        for (int32_t e = 0; e < cell.entryCount; e++, next++) {
            _TBSetEntry& entry = set->entryArray[next];
            const uint64_t at = firstEntry + next * BSET_ENTRY;
            for (int k = 0; k < 2; k++) {
                bDataSeek(&reader, at + (k ? 0x10 : 0x04));
                entry.textureCrc[k] = bDataReadU32(&reader);
                entry.texture[k] =
                    bkFindTextureByCRC(entry.textureCrc[k], set->info.packageId, set->info.group, 0);
            }
        }
    }
    if (!bSetOffset(set, 0x94, &set->offset94) || !bSetOffset(set, 0x90, &set->offset90) ||
        !bSetOffset(set, 0xA0, &set->offsetA0))
        return 0;
    for (int k = 0; k < 3; k++)
        if (!bSetOffset(set, 0xA4 + 4 * uint32_t(k), &set->offsetsA4[k]))
            return 0;
    // Without a word at 0x94 the set's own vertices follow the last entry.
    set->vertexBuffer = nullptr;
    if (set->offset94 == 0) {
        if (!bReadSetVertices(set, uint32_t(firstEntry + entryCount * BSET_ENTRY)))
            return 0;
        // Failing to make the vertex buffer does not fail the set: the native vertices stay and
        // the buffer pointer is null.
        if (set->vertices && !bVertexBufferCreateCopy(&set->vertexBuffer, set->vertexCount, BVERTTYPE_SINGLE, 16,
                                                      set->vertices, 1))
            set->vertexBuffer = nullptr;
    }
    // Adding 1ll widens each count before the sum, so the largest int32_t does not overflow. Cells
    // of 2 by 1 by 1 give 3 * 2 * 2 = 12 corners, a block of 48 bytes that is not filled here.
    const uint64_t corners =
        uint64_t(set->cells[0] + 1ll) * uint64_t(set->cells[1] + 1ll) * uint64_t(set->cells[2] + 1ll);
    set->corners = static_cast<uint32_t*>(bSetAlloc(corners * sizeof(uint32_t)));
    return set->corners != nullptr;
}

void bRegCellsDelete(_TBSet* set)
{
    if (set->vertexBuffer)
        bdVertexBufferDestroy(set->vertexBuffer);
    bkHeapFree(set->corners);
    set->vertexBuffer = nullptr;
    set->corners = nullptr;
}

// Everything of the record but the image.
static void bFreeSetRecord(_TBSet* set)
{
    bkHeapFree(set->vertices);
    bkHeapFree(set->entryArray);
    bkHeapFree(set->cellArray);
    bkHeapFree(set);
}

_TBSet* bBuildSet(const uint8_t* image, uint32_t size, uint8_t* owned, uint32_t packageWord)
{
    if (!image || size < BSET_HEADER)
        return nullptr;
    auto* set = static_cast<_TBSet*>(bSetAlloc(sizeof(_TBSet)));
    if (!set)
        return nullptr;
    // The value-initialised record starts with null pointers, so the failure path below can tell
    // which members were never reached.
    new (set) _TBSet{};
    set->image = image;
    set->imageSize = size;
    set->owned = owned;
    set->info.packageId = packageWord;
    TBDataReader reader = bDataReader(image, size);
    bDataSeek(&reader, 0x04);
    set->info.group = bDataReadU16(&reader);
    set->type = int32_t(bSetWord(set, 0x20));
    bool sound = set->type >= 0 && set->type < BSETTYPES;
    for (int k = 0; k < 4; k++)
        sound = sound && bSetOffset(set, 0x40 + 4 * uint32_t(k), &set->offsets40[k]);
    for (int k = 0; k < 3; k++) {
        set->cells[k] = int32_t(bSetWord(set, 0x50 + 4 * uint32_t(k)));
        sound = sound && set->cells[k] > 0;
    }
    set->vertexCount = int32_t(bSetWord(set, 0x88));
    // Soundness is tested first, which keeps an out-of-range type from indexing the tables. The
    // image is not freed on failure and stays the caller's.
    if (!sound || !fixupSet[set->type](set)) {
        if (sound)
            deleteSet[set->type](set);
        bFreeSetRecord(set);
        return nullptr;
    }
    return set;
}

_TBResourceInfo* bLoadSetByCRC(_TBPackageIndex* package, uint32_t crc)
{
    int size = 0;
    auto* image = static_cast<uint8_t*>(bkLoadFileByCRC(package, crc, nullptr, &size, nullptr, 0));
    if (!image)
        return nullptr;
    const bool inPackage = package->packageId & BPACKAGEID_MEMORY;
    _TBSet* set = bBuildSet(image, uint32_t(size), inPackage ? nullptr : image, package->packageId);
    if (!set) {
        bRefuseEntry(BDVERBOSEMODULE_ACTOR, "bLoadSetByCRC", package, crc, "%s", "the set is damaged");
        if (!inPackage)
            bkHeapFree(image);
        return nullptr;
    }
    // The info member comes first in the record, which is what lets bDeleteSet cast this pointer
    // back to the set.
    return &set->info;
}

void bDeleteSet(_TBResourceInfo* resource)
{
    auto* set = reinterpret_cast<_TBSet*>(resource);
    if (!set)
        return;
    // Otherwise the global would go on pointing at a freed record.
    if (lastSetDrawn == set)
        lastSetDrawn = nullptr;
    if (set->type >= 0 && set->type < BSETTYPES)
        deleteSet[set->type](set);
    // An image inside a package held in memory is the package's.
    uint8_t* owned = (set->info.packageId & BPACKAGEID_MEMORY) ? nullptr : set->owned;
    // The owned pointer had to be copied out beforehand, because this frees the record that holds
    // it.
    bFreeSetRecord(set);
    bkHeapFree(owned);
}
