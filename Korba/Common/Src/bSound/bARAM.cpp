// The split of audio memory, the sound heap and the transfer requests.
#include "bSound/bARAM.h"

#include <cstring>

#include "Platform/plOS.h"
#include "bKernel/bDebug.h"
#include "bKernel/bEvent.h"
#include "bKernel/bKernel.h"
#include "bKernel/bPackage.h"
#include "bKernel/heap/bHeap.h"
#include "bSound/bSoundInternal.h"

// Carves up audio memory, runs a first-fit allocator over it and tracks copies into it.
// bInitVirtualMemory must come first, since bARAMInitHeap builds the silence area and the heap
// from the base and size it leaves. Allocation splits a free block and freeing merges it back,
// both working on gActiveHeap or the block's own heap with interrupts off while the lists change.
// Uploads are chained on bARAMRequestList, flagged by the completion callback, and released when
// bUpdateARAM next runs.
uint32_t aramVMSize = 0;
uint32_t aramVMSwapSize = 0;
uint32_t aramAddrSilence = 0;
_TBARAMHeap aramHeap;
_TBARAMRequest* bARAMRequestList = nullptr;

namespace {

constexpr uint32_t kVirtualMemorySize = 8u << 20;
constexpr uint32_t kVirtualMemorySwap = 2u << 20;

uint32_t gARAMBase = 0;   // what the split leaves, from here
uint32_t gARAMSize = 0;
_TBARAMHeap* gActiveHeap = &aramHeap;
ARQRequest* gSilenceRequest = nullptr;
// Volatile because the completion callback sets it while bARAMInitHeap polls it in a loop.
volatile bool gSilenceCleared = false;
uint32_t gARAMStack[2];

// Returns raw memory with no constructor run, so callers must fill in the fields they rely on. An
// explicit byte count gives an array, as for the 256 zero bytes.
template <typename T>
T* SoundAlloc(size_t bytes = sizeof(T))
{
    return static_cast<T*>(bSoundAlloc(bytes));
}

// The two lists: a block goes in before `before`.
void LinkBefore(_TARAMBlock* block, _TARAMBlock* before)
{
    // Passing a sentinel as `before` appends to its list, and this also works when the list is
    // empty because the sentinel then points to itself. before->prev has to be read before the
    // last line overwrites it.
    block->next = before;
    block->prev = before->prev;
    before->prev->next = block;
    before->prev = block;
}

// Leaves the block linked to itself, so its next no longer leads into the old list; anything that
// needs the old position must use it before this call.
void Unlink(_TARAMBlock* block)
{
    block->prev->next = block->next;
    block->next->prev = block->prev;
    block->next = block->prev = block;
}

// Stops at the first free block with a higher address, or at the sentinel, which appends. With
// free blocks at 0x100 and 0x300, a block at 0x200 goes in before 0x300.
void LinkFreeByAddress(_TBARAMHeap* heap, _TARAMBlock* block)
{
    _TARAMBlock* at = heap->freeList.next;
    while (at != &heap->freeList && at->address < block->address)
        at = at->next;
    LinkBefore(block, at);
}

void ClearSentinel(_TARAMBlock* sentinel, uint16_t used)
{
    std::memset(sentinel, 0, sizeof *sentinel);
    sentinel->used = used;
    sentinel->next = sentinel->prev = sentinel;
}

// Takes the free block `after`, which follows `block` in address order, into it.
void MergeFollowing(_TBARAMHeap* heap, _TARAMBlock* block, _TARAMBlock* after)
{
    // Both blocks must be free and adjacent, so adding the sizes covers the joined range. The
    // descriptor of `after` is given back at the end, and callers must not touch it again.
    block->size += after->size;
    Unlink(after);
    after->prevAddress->nextAddress = after->nextAddress;
    after->nextAddress->prevAddress = after->prevAddress;
    if (heap->first == after)
        heap->first = block;
    bkHeapFree(after);
}

void SilenceCleared(uintptr_t)
{
    gSilenceCleared = true;
}

}   // namespace

int bInitVirtualMemory(unsigned int flags)
{
    gARAMBase = ARInit(gARAMStack, 2);
    gARAMSize = ARGetSize() - gARAMBase;
    // The shift rounds down. If ARInit returned 0x4000 of 16 MiB, 16760832 bytes remain and print
    // as 15 MB; with virtual memory on, 8372224 remain and print as 7 MB.
    bkPrintf("ARAM Initialised for %d bytes [%d MB]\n", int(gARAMSize), int(gARAMSize >> 20));
    if (flags & 0x80) {
        // The virtual-memory library is a stub here: the area is set aside,
        // nothing is mapped at the virtual range.
        aramVMSize = kVirtualMemorySize;
        // The swap size is main memory, so it is recorded and printed but does not move the base;
        // the 8 MiB area does.
        aramVMSwapSize = kVirtualMemorySwap;
        gARAMBase += aramVMSize;
        gARAMSize -= aramVMSize;
        bkPrintf("Virtual memory uses %d bytes of ARAM [and %d bytes main RAM]\n", int(aramVMSize),
                 int(aramVMSwapSize));
        bkPrintf("ARAM left for sound %d bytes [%d MB]\n", int(gARAMSize), int(gARAMSize >> 20));
    } else {
        aramVMSize = aramVMSwapSize = 0;
        bkPrintf("Virtual memory not used\n");
    }
    return 1;
}

int bARAMInitHeap()
{
    ARQInit();
    aramAddrSilence = gARAMBase;
    _TBARAMHeap* heap = &aramHeap;
    heap->base = gARAMBase + BARAM_SILENCE_SIZE;
    heap->size = gARAMSize - BARAM_SILENCE_SIZE;
    heap->used = heap->peak = 0;
    ClearSentinel(&heap->usedList, 1);
    ClearSentinel(&heap->freeList, 0);
    // The heap starts as one free block covering everything, its address links pointing to itself
    // in both directions.
    _TARAMBlock* block = SoundAlloc<_TARAMBlock>();
    *block = {heap->base, heap->size, 0, 0, heap, nullptr, nullptr, block, block};
    heap->first = block;
    LinkBefore(block, &heap->freeList);
    bARAMRequestList = nullptr;
    gActiveHeap = heap;

    bkPrintf("Clearing first 256 bytes of ARAM to zero\n");
    auto* zeros = SoundAlloc<uint8_t>(BARAM_SILENCE_SIZE);
    std::memset(zeros, 0, BARAM_SILENCE_SIZE);
    // The transfer reads main memory, not the processor's cache, so the zeros must be written back
    // first.
    bkFlushDataCacheRange(zeros, BARAM_SILENCE_SIZE);
    gSilenceRequest = SoundAlloc<ARQRequest>();
    // Cleared before posting, because a completion arriving before a later reset would be lost and
    // the wait below would never end.
    gSilenceCleared = false;
    ARQPostRequest(gSilenceRequest, 0, ARQ_TYPE_MRAM_TO_ARAM, ARQ_PRIORITY_LOW, reinterpret_cast<uintptr_t>(zeros),
                   aramAddrSilence, BARAM_SILENCE_SIZE, SilenceCleared);
    // The zero buffer is the transfer's source, so it can be freed only once the copy has
    // finished.
    while (!gSilenceCleared)
        bkSleep(0, 1);
    bkPrintf("Cleared first 256 bytes of ARAM to zero\n");
    bkHeapFree(zeros);
    return 1;
}

int bARAMShutdownHeap(_TBARAMHeap* heap)
{
    if (!heap)
        heap = &aramHeap;
    bkHeapFree(gSilenceRequest);
    gSilenceRequest = nullptr;
    if (heap->usedList.next == &heap->usedList) {
        bkPrintf("nARAM Heap is clean (usage peaked at %d Kb).\n", int(heap->peak >> 10));
    } else {
        bkPrintf("\nARAM Memory leaks detected!\n");
        _TARAMBlock* block = heap->first;
        do {
            if (block->used)
                bkPrintf("0x%08x, %8d bytes\n", block->address, int(block->size));
            block = block->nextAddress;
        } while (block != heap->first);
        bkPrintf("nARAM Heap usage peaked at %d Kb.\n", int(heap->peak >> 10));
    }
    // Every descriptor goes, the leaked ones too, so that the kernel heap's
    // own report names only what the sound layer itself kept.
    if (_TARAMBlock* block = heap->first) {
        // Cuts the circle at the highest block, so the walk ends at null instead of coming back to
        // a descriptor already freed.
        block->prevAddress->nextAddress = nullptr;
        while (block) {
            _TARAMBlock* next = block->nextAddress;
            bkHeapFree(block);
            block = next;
        }
    }
    heap->first = nullptr;
    ClearSentinel(&heap->usedList, 1);
    ClearSentinel(&heap->freeList, 0);
    gActiveHeap = &aramHeap;
    bkPrintf("Shutting down ARAM\n");
    return 1;
}

_TARAMBlock* bARAMHeapAlloc(unsigned int size, unsigned short tag)
{
    _TBARAMHeap* heap = gActiveHeap;
    // Adding 7 to anything larger would wrap: 0xFFFFFFF9 would round to 0 and seem to fit
    // anywhere.
    if (size > 0xFFFFFFF8u) {
        bkPrintf("bARAMHeapAlloc: refused %u bytes\n", size);
        return nullptr;
    }
    // Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
    const uint32_t rounded = (size + 7) & ~7u;
    const int level = OSDisableInterrupts();
    _TARAMBlock* block = heap->freeList.next;
    while (block != &heap->freeList && block->size < rounded)
        block = block->next;
    if (block == &heap->freeList) {
        OSRestoreInterrupts(level);
        // Counts all free bytes, not the largest block. With free blocks of 64 and 32 bytes, a
        // request for 80 fails although 96 are available, and the message says 0 more required.
        const uint32_t available = heap->size - heap->used;
        bkPrintf("bARAMHeapAlloc: Out of memory (wanted %d bytes)\n", int(rounded));
        bkPrintf("bARAMHeapAlloc: (only %d bytes available: %d more required) ***\n", int(available),
                 int(rounded > available ? rounded - available : 0));
        return nullptr;
    }
    heap->used += rounded;
    if (heap->used > heap->peak)
        heap->peak = heap->used;
    if (block->size > rounded) {
        _TARAMBlock* tail = SoundAlloc<_TARAMBlock>();
        *tail = {block->address + rounded, block->size - rounded, 0, 0, heap, nullptr, nullptr, block->nextAddress,
                 block};
        block->nextAddress->prevAddress = tail;
        block->nextAddress = tail;
        block->size = rounded;
        // The tail takes the block's place in the free list, which stays in address order without
        // a search; this must happen before the block is unlinked.
        LinkBefore(tail, block->next);
        // The address list is circular, so a next block equal to heap->first is the wrap to the
        // bottom and not a neighbour.
        if (tail->nextAddress != heap->first && !tail->nextAddress->used)
            MergeFollowing(heap, tail, tail->nextAddress);
    }
    Unlink(block);
    block->used = 1;
    block->tag = tag;
    block->heap = heap;
    // Keeps the used list in address order without a search. As no two free blocks are neighbours,
    // the block below is in use, and its list successor is where this one belongs; the lowest
    // block goes to the front.
    if (block == heap->first)
        LinkBefore(block, heap->usedList.next);
    else
        LinkBefore(block, block->prevAddress->next);
    OSRestoreInterrupts(level);
    return block;
}

namespace {

// Whether the record is one of the heap's blocks in use, found by its
// pointer: a block freed and merged has given its record back, so a second
// free must not read it.
bool BlockInUse(const _TBARAMHeap* heap, const _TARAMBlock* block)
{
    for (const _TARAMBlock* at = heap->usedList.next; at != &heap->usedList; at = at->next)
        if (at == block)
            return true;
    return false;
}

}   // namespace

// Merges downwards first, then upwards. Freeing 32 bytes at 0x140 between free blocks of 64 at
// 0x100 and 128 at 0x160 leaves one free block of 224 at 0x100.
void bARAMHeapFree(_TARAMBlock* block)
{
    if (!block)
        return;
    if (!BlockInUse(&aramHeap, block)) {
        bkPrintf("bARAMHeapFree: block %p is not in use in the heap\n", static_cast<void*>(block));
        return;
    }
    _TBARAMHeap* previous = gActiveHeap;
    _TBARAMHeap* heap = block->heap;
    gActiveHeap = heap;
    const int level = OSDisableInterrupts();
    heap->used -= block->size;
    Unlink(block);
    block->used = 0;
    LinkFreeByAddress(heap, block);
    if (block != heap->first && !block->prevAddress->used) {
        _TARAMBlock* before = block->prevAddress;
        MergeFollowing(heap, before, block);
        // The merge gave back the freed block's descriptor, so the upward merge must go on from
        // the lower one.
        block = before;
    }
    if (block->nextAddress != heap->first && !block->nextAddress->used)
        MergeFollowing(heap, block, block->nextAddress);
    OSRestoreInterrupts(level);
    gActiveHeap = previous;
}

void bkARAMSetActiveHeap(_TBARAMHeap* heap)
{
    gActiveHeap = heap ? heap : &aramHeap;
}

// ARQ passes the address of its own request, which is also that of the whole record because arq is
// its first member; it must stay first.
void bARAMUploadCompleteCallback(uintptr_t request)
{
    reinterpret_cast<_TBARAMRequest*>(request)->flags |= BARAMREQUEST_COMPLETE;
}

// The source must stay valid until the transfer completes. The record is filled in and listed
// before posting, since the completion may come at once.
_TBARAMRequest* bARAMPostUpload(const void* source, uint32_t address, uint32_t length, const char* event,
                                void* context, _TBPackageIndex* package, void* readBuffer)
{
    auto* request = SoundAlloc<_TBARAMRequest>();
    if (!request)
        return nullptr;
    request->flags = 0;
    request->event = event;
    request->context = context;
    request->package = package;
    request->readBuffer = readBuffer;
    if (package)
        package->transfers = package->transfers + 1;
    const int level = OSDisableInterrupts();
    request->next = bARAMRequestList;
    bARAMRequestList = request;
    OSRestoreInterrupts(level);
    bkFlushDataCacheRange(const_cast<void*>(source), length);
    ARQPostRequest(&request->arq, 0, ARQ_TYPE_MRAM_TO_ARAM, ARQ_PRIORITY_LOW, reinterpret_cast<uintptr_t>(source),
                   address, length, bARAMUploadCompleteCallback);
    return request;
}

// A request counts as pending until it is unlinked, so a copy that has completed but has not been
// finished still gives true.
bool bARAMContextPending(const void* context)
{
    for (const _TBARAMRequest* at = bARAMRequestList; at; at = at->next)
        if (at->context == context)
            return true;
    return false;
}

int bARAMFreeCompletedRequests()
{
    int left = 0;
    // Points at the link that leads to the current request, so the head and later entries are
    // removed the same way.
    _TBARAMRequest** link = &bARAMRequestList;
    while (_TBARAMRequest* request = *link) {
        const int level = OSDisableInterrupts();
        const bool complete = request->flags & BARAMREQUEST_COMPLETE;
        OSRestoreInterrupts(level);
        if (!complete) {
            left++;
            link = &request->next;
            continue;
        }
        // After a copy into main memory, stale cache lines must be dropped before the processor
        // reads the data.
        if (request->flags & BARAMREQUEST_TOMAIN)
            bkInvalidateDataCacheRange(reinterpret_cast<void*>(request->arq.destination), request->arq.length);
        if (request->package)
            request->package->transfers = request->package->transfers - 1;
        if (request->readBuffer)
            bkHeapFree(request->readBuffer);
        *link = request->next;
        // Raised after unlinking, so this request no longer makes bARAMContextPending true for its
        // context. The record is freed last because the event name and context are read from it.
        if (request->event)
            bkGenerateEvent(request->event, nullptr, request->context, 1);
        bkHeapFree(request);
    }
    return left;
}

int bUpdateARAM()
{
    return bARAMFreeCompletedRequests();
}
