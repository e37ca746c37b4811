// The heap as the plain walks do it, kept as the reference for the indexed
// heap: blocks in a map by offset, first fit by walking it from the bottom,
// large blocks by walking it from the top, merging with the neighbours in the
// map, and the same resizes and pools. It hands out the addresses the real
// heap must hand out.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "bKernel/heap/bHeap.h"

// The map's blocks cover the heap without gaps, so neighbours in the map are neighbours in memory,
// and no two free blocks stay side by side. Alloc, Free and Realloc ask the pools first and turn
// to the map only when no pool is concerned. Only positions and sizes are kept: the memory behind
// the addresses is never read or written.
class ReferenceHeap {
public:
    // A pool hands out the bytes from base to end, which is exclusive, by moving the cursor up. A
    // null base marks a free slot.
    struct Pool {
        uint8_t* base = nullptr;
        uint8_t* cursor = nullptr;
        uint8_t* last = nullptr;
        uint8_t* end = nullptr;
        int liveCount = 0;
        bool supplied = false;
    };

    // Starts as a single free block over the whole size.
    ReferenceHeap(uint8_t* base, uint32_t size) : base_(base) { blocks_[0] = {size, false}; }

    uint32_t threshold = BHEAP_DEFAULT_THRESHOLD;
    uint32_t usedBytes = 0;
    bool pooling = false;
    // A fixed array, so the Pool pointers held by callers, active and saved stay valid.
    std::array<Pool, BHEAP_MAX_POOLS> pools;
    // One past the highest slot ever used. It is never lowered, and bounds the search in Holding.
    int slotsInUse = 0;
    Pool* active = nullptr;
    // Holds the active pool while pooling is off.
    Pool* saved = nullptr;

    // Tries the active pool first, then the blocks. The arithmetic is 64 bits wide, so a huge
    // request fails to fit instead of wrapping to a small one.
    uint8_t* Alloc(uint64_t size)
    {
        uint64_t r = RoundUp(size);
        uint64_t need = r + BHEAP_HEADER_SIZE;
        if (active) {
            uint64_t space = uint64_t(active->end - active->cursor);
            // The second condition turns away a request of 0 bytes at a full pool, whose address
            // would be the pool's end and so outside it.
            if (space >= r && space > 0) {
                active->last = active->cursor;
                active->cursor += r;
                active->liveCount++;
                return active->last;
            }
            // Reached only when the request did not fit. A pool with 128 bytes or more left stays
            // active for smaller requests.
            if (space <= 127)
                active = nullptr;
        }
        bool large = r >= threshold;
        auto found = blocks_.end();
        if (large) {
            for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it)
                if (!it->second.used && it->second.size >= need) {
                    // The base of a reverse iterator points one past its element, so one step back
                    // gives the forward iterator to the same block.
                    found = std::prev(it.base());
                    break;
                }
        } else {
            found = std::find_if(blocks_.begin(), blocks_.end(),
                                 [&](const auto& entry) { return !entry.second.used && entry.second.size >= need; });
        }
        if (found == blocks_.end())
            return nullptr;
        uint32_t offset = found->first;
        Block& block = found->second;
        // A remainder is split off only if it is larger than a header. With 192 needed, a block of
        // 256 is handed out whole, while one of 288 leaves 96 free.
        if (block.size > need + BHEAP_HEADER_SIZE) {
            if (large) {
                // Large requests take the top end: 192 out of 1024 leave 832 free below, and the
                // new block starts 832 further up.
                block.size -= uint32_t(need);
                offset += block.size;
                blocks_[offset] = {uint32_t(need), false};
            } else {
                // Inserting into a std::map leaves references valid, so block can still be changed
                // afterwards.
                blocks_[offset + uint32_t(need)] = {uint32_t(block.size - need), false};
                block.size = uint32_t(need);
            }
        }
        // Looked up again, because a split for a large request has moved the offset to the new
        // upper block.
        Block& taken = blocks_[offset];
        taken.used = true;
        // Counts the header and any remainder too small to split off, just as Free subtracts them.
        usedBytes += taken.size;
        return base_ + offset + BHEAP_HEADER_SIZE;
    }

    // Takes a live pointer from Alloc or Realloc. Inside a pool only the live count falls, and the
    // bytes stay taken.
    void Free(uint8_t* pointer)
    {
        if (Pool* pool = Holding(pointer, nullptr)) {
            pool->liveCount--;
            return;
        }
        auto it = blocks_.find(OffsetOf(pointer));
        it->second.used = false;
        usedBytes -= it->second.size;
        if (it != blocks_.begin() && !std::prev(it)->second.used) {
            auto lower = std::prev(it);
            lower->second.size += it->second.size;
            blocks_.erase(it);
            // From here the merged block stands for the freed one, so a free upper neighbour joins
            // it too and three blocks become one.
            it = lower;
        }
        auto upper = std::next(it);
        if (upper != blocks_.end() && !upper->second.used) {
            it->second.size += upper->second.size;
            blocks_.erase(upper);
        }
    }

    // The pool named by except is passed over in the search, which lets Deactivate resize the
    // block a pool lives in, although its address also lies inside that pool.
    uint8_t* Realloc(uint8_t* pointer, uint64_t size, const Pool* except = nullptr)
    {
        if (!pointer)
            return Alloc(size);
        if (size == 0) {
            Free(pointer);
            return nullptr;
        }
        uint64_t r = RoundUp(size);
        uint64_t need = r + BHEAP_HEADER_SIZE;
        if (Pool* pool = Holding(pointer, except)) {
            if (pointer == pool->last && uint64_t(pool->end - pool->cursor) >= r) {
                // Set from the start of the allocation, so growing and shrinking both replace the
                // old size.
                pool->cursor = pool->last + r;
                return pointer;
            }
            return nullptr;
        }
        auto it = blocks_.find(OffsetOf(pointer));
        Block& block = it->second;
        auto upper = std::next(it);
        bool upperFree = upper != blocks_.end() && !upper->second.used;
        uint64_t room = block.size + (upperFree ? upper->second.size : 0);
        // A block stays as it is when the size is the same, or when the rest would be too small to
        // split off and there is no free neighbour to take it. For 256 bytes with 192 needed, the
        // 64 over are kept only if the block above is in use.
        bool keep = need == block.size || (need < block.size && !upperFree && block.size - need <= BHEAP_HEADER_SIZE);
        if (keep)
            return pointer;
        if (need <= room) {
            // The neighbour's entry goes first, as its space now belongs to the joined block. What
            // is left over gets a new entry behind the resized block.
            if (upperFree)
                blocks_.erase(upper);
            usedBytes -= block.size;
            block.size = uint32_t(room - need > BHEAP_HEADER_SIZE ? need : room);
            if (room - need > BHEAP_HEADER_SIZE)
                blocks_[it->first + uint32_t(need)] = {uint32_t(room - need), false};
            usedBytes += block.size;
            return pointer;
        }
        // The new block is found while the old one is still in use, so it cannot overlap it. If
        // there is no room the old block remains valid and null is returned.
        uint8_t* moved = Alloc(size);
        if (moved)
            Free(pointer);
        return moved;
    }

    void EnablePooling(bool on)
    {
        if (on) {
            if (saved)
                active = std::exchange(saved, nullptr);
            pooling = true;
        } else if (pooling) {
            // Only reached while pooling is on. A second switch-off would otherwise overwrite the
            // saved pool with null.
            saved = std::exchange(active, nullptr);
            pooling = false;
        }
    }

    Pool* CreatePool(uint32_t size)
    {
        if (!pooling)
            return nullptr;
        auto slot = std::find_if(pools.begin(), pools.end(), [](const Pool& pool) { return !pool.base; });
        if (slot == pools.end())
            return nullptr;
        // Goes through Alloc, so an active pool may supply the memory and the new pool then lies
        // inside it.
        uint8_t* memory = Alloc(size);
        if (!memory)
            return nullptr;
        *slot = {memory, memory, memory, memory + size, 0, false};
        // Taking slot 2 gives at least 3, while filling a lower gap changes nothing.
        slotsInUse = std::max(slotsInUse, int(slot - pools.begin()) + 1);
        return &*slot;
    }

    void Activate(Pool* pool)
    {
        if (!pooling || pool == active)
            return;
        if (active)
            Deactivate(active, false);
        active = pool;
    }

    void Deactivate(Pool* pool, bool shrink)
    {
        if (!pooling || !active)
            return;
        if (shrink && !pool->supplied && pool->cursor < pool->end) {
            // With nothing live the used bytes need not be kept, so the pool shrinks to nothing.
            if (pool->liveCount == 0)
                pool->cursor = pool->last = pool->base;
            uint64_t used = uint64_t(pool->cursor - pool->base);
            // An empty pool asks for 8 bytes, which round up to 32, because a size of 0 would free
            // the block. The pool itself is left out of the search, so its base is resolved as the
            // block around it.
            if (Realloc(pool->base, used ? used : 8, pool))
                pool->end = pool->cursor;
        }
        active = nullptr;
    }

    void FreePool(Pool* pool)
    {
        if (!pooling)
            return;
        // Cleared before the free. Otherwise Holding would find this very pool for its own base,
        // and only its live count would fall.
        uint8_t* memory = std::exchange(pool->base, nullptr);
        if (active == pool)
            active = nullptr;
        if (!pool->supplied)
            Free(memory);
    }

    // The innermost pool holding the pointer, leaving one out.
    Pool* Holding(const uint8_t* pointer, const Pool* except)
    {
        Pool* found = nullptr;
        for (int i = 0; i < slotsInUse; i++) {
            Pool& pool = pools[size_t(i)];
            // Of nested pools the smaller range wins, as it is the inner one. A pool shrunk to
            // nothing has its end at its base and holds no address.
            if (&pool != except && pool.base && pointer >= pool.base && pointer < pool.end &&
                (!found || pool.end - pool.base < found->end - found->base))
                found = &pool;
        }
        return found;
    }

    // (offset, size) of every free block, in address order.
    std::vector<std::pair<uint32_t, uint32_t>> FreeBlocks() const
    {
        std::vector<std::pair<uint32_t, uint32_t>> free;
        for (const auto& [offset, block] : blocks_)
            if (!block.used)
                free.emplace_back(offset, block.size);
        return free;
    }

    // The largest free block, 0 when nothing is free.
    uint32_t Largest() const
    {
        uint32_t largest = 0;
        for (const auto& [offset, size] : FreeBlocks())
            largest = std::max(largest, size);
        return largest;
    }

private:
    struct Block {
        // Includes the header, so offset plus size is the offset of the next block.
        uint32_t size;
        bool used;
    };

    // 100 becomes 128, 128 stays and 0 stays 0. This works because the alignment is a power of
    // two.
    static uint64_t RoundUp(uint64_t size) { return (size + BHEAP_ALIGN - 1) & ~uint64_t(BHEAP_ALIGN - 1); }
    // Steps back over the header to the offset under which the map keeps the block.
    uint32_t OffsetOf(const uint8_t* pointer) const { return uint32_t(pointer - base_ - BHEAP_HEADER_SIZE); }

    uint8_t* base_;
    std::map<uint32_t, Block> blocks_;
};
