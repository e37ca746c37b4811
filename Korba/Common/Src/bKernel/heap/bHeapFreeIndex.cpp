// The free index: for each 2 KB cell of the heap, the granules where free
// blocks start and the largest of those blocks; above the cells, levels of
// 16-way maxima up to a single root.
//
// A search goes down from the root, at each level into the first (or last)
// of 16 entries that is big enough, which reads one cache line per level:
// the lowest cell holding a block that fits holds the lowest such block. The
// cell's bits then give the headers of its free blocks in address order;
// free blocks never touch, so a cell holds at most 16.
//
// A change rewrites a cell's entry and carries it up while the maximum above
// changes with it.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "bKernel/heap/bHeapInternal.h"

namespace {

_TBFreeIndex& bIndex() { return bHeap.freeIndex; }

constexpr uint64_t BINDEX_LINE_BYTES = BINDEX_FANOUT * sizeof(uint32_t);

uint64_t bRoundUp(uint64_t count, uint64_t unit) { return (count + unit - 1) / unit * unit; }

uint64_t bGranuleOf(const _TBHeapBlock* block)
{
    return uint64_t(reinterpret_cast<const uint8_t*>(block) - bHeap.alignedBase) / BHEAP_ALIGN;
}

_TBHeapBlock* bBlockAt(uint64_t cell, int granule)
{
    return reinterpret_cast<_TBHeapBlock*>(bHeap.alignedBase +
                                           (cell * BINDEX_CELL_GRANULES + uint64_t(granule)) * BHEAP_ALIGN);
}

uint32_t bLineLargest(const uint32_t* line) { return *std::max_element(line, line + BINDEX_FANOUT); }

// The first of a line's 16 entries that is at least `need` (with `fromTop`
// the last); the line has one.
uint64_t bPick(const uint32_t* line, uint32_t need, bool fromTop)
{
    uint64_t i = fromTop ? BINDEX_FANOUT - 1 : 0;
    while (line[i] < need)
        fromTop ? i-- : i++;
    return i;
}

// The largest free block starting in a cell, read from the blocks' headers.
uint32_t bCellLargest(uint64_t cell)
{
    uint32_t largest = 0;
    for (uint64_t starts = bIndex().starts[cell]; starts; starts &= starts - 1) {
        // Copied out first: the standard helpers may be built with the sanitizer's checks.
        uint32_t size = bBlockAt(cell, std::countr_zero(starts))->size;
        largest = std::max(largest, size);
    }
    return largest;
}

// Sets a cell's largest block and carries the change up the levels.
void bSetCell(uint64_t cell, uint32_t largest)
{
    _TBFreeIndex& index = bIndex();
    uint64_t at = cell;
    for (int level = 0;; level++) {
        uint32_t& entry = index.largest[level][at];
        uint32_t old = entry;
        entry = largest;
        if (old == largest || level + 1 == index.levels)
            return;
        uint32_t above = index.largest[level + 1][at / BINDEX_FANOUT];
        // A larger entry raises its parent only past what it holds; a smaller
        // one lowers it only when it was what the parent held.
        if (largest > old ? largest <= above : old < above)
            return;
        if (largest < old)
            largest = bLineLargest(&index.largest[level][at / BINDEX_FANOUT * BINDEX_FANOUT]);
        at /= BINDEX_FANOUT;
    }
}

}   // namespace

bool bFreeIndexMake(_TBFreeIndex* index, uint64_t size)
{
    *index = {};
    uint64_t cells = std::max<uint64_t>(1, bRoundUp(size, BINDEX_CELL_BYTES) / BINDEX_CELL_BYTES);
    uint64_t bytes = bRoundUp(cells * sizeof(uint64_t), BINDEX_LINE_BYTES);
    int levels = 0;
    for (uint64_t entries = cells;; entries = bRoundUp(entries, BINDEX_FANOUT) / BINDEX_FANOUT) {
        index->entries[levels++] = entries;
        bytes += bRoundUp(entries, BINDEX_FANOUT) * sizeof(uint32_t);
        if (entries == 1)
            break;
    }
    void* memory = plAllocTable(bytes);
    if (!memory)
        return false;
    std::memset(memory, 0, bytes);
    index->memory = memory;
    index->bytes = bytes;
    index->levels = levels;
    uint32_t* next = static_cast<uint32_t*>(memory);
    for (int level = 0; level < levels; level++) {
        index->largest[level] = next;
        next += bRoundUp(index->entries[level], BINDEX_FANOUT);
    }
    index->starts = reinterpret_cast<uint64_t*>(next);
    return true;
}

void bFreeIndexDrop(_TBFreeIndex* index)
{
    std::free(index->memory);
    *index = {};
}

void bFreeIndexClear() { std::memset(bIndex().memory, 0, bIndex().bytes); }

void bFreeIndexInsert(const _TBHeapBlock* block)
{
    uint64_t granule = bGranuleOf(block);
    uint64_t cell = granule / BINDEX_CELL_GRANULES;
    bIndex().starts[cell] |= uint64_t(1) << (granule % BINDEX_CELL_GRANULES);
    if (block->size > bIndex().largest[0][cell])
        bSetCell(cell, block->size);
}

void bFreeIndexRemove(const _TBHeapBlock* block)
{
    uint64_t granule = bGranuleOf(block);
    uint64_t cell = granule / BINDEX_CELL_GRANULES;
    bIndex().starts[cell] &= ~(uint64_t(1) << (granule % BINDEX_CELL_GRANULES));
    if (block->size == bIndex().largest[0][cell])
        bSetCell(cell, bCellLargest(cell));
}

void bFreeIndexResized(const _TBHeapBlock* block, uint32_t oldSize)
{
    uint64_t cell = bGranuleOf(block) / BINDEX_CELL_GRANULES;
    uint32_t noted = bIndex().largest[0][cell];
    if (block->size > noted)
        bSetCell(cell, block->size);
    else if (oldSize == noted)
        bSetCell(cell, bCellLargest(cell));
}

_TBHeapBlock* bFreeIndexFind(uint64_t need, bool fromTop)
{
    const _TBFreeIndex& index = bIndex();
    if (bFreeIndexLargest() < need)
        return nullptr;
    uint64_t at = 0;
    for (int level = index.levels - 2; level >= 0; level--)
        at = at * BINDEX_FANOUT + bPick(&index.largest[level][at * BINDEX_FANOUT], uint32_t(need), fromTop);
    for (uint64_t starts = index.starts[at];;) {
        int granule = fromTop ? std::bit_width(starts) - 1 : std::countr_zero(starts);
        _TBHeapBlock* block = bBlockAt(at, granule);
        if (block->size >= need)
            return block;
        starts &= ~(uint64_t(1) << granule);
    }
}

uint32_t bFreeIndexLargest() { return bIndex().largest[bIndex().levels - 1][0]; }
