// Audio memory (ARAM) for the sound layer. Audio memory is split once at
// start-up: the virtual-memory area (when asked for), 256 bytes of silence
// that finished voices loop on, and the sound heap. The heap's blocks are
// described in main memory: every block sits on a circular list in address
// order, and on the free or the used list (each in address order, with a
// sentinel of its own); no two free blocks are neighbours. Copies into audio
// memory are posted as transfer requests; their completion (interrupt
// context) only marks them, and the once-a-frame update finishes them on the
// main thread: the package's pending-transfer count goes down, a read
// buffer is freed and the request's event is raised.
#pragma once
#include <cstdint>

#include "Platform/plAudio.h"

struct _TBARAMHeap;
struct _TBPackageIndex;

struct _TARAMBlock {
    uint32_t address;   // in audio memory
    uint32_t size;      // bytes, a multiple of 8
    uint16_t used;      // 1 allocated, 0 free
    uint16_t tag;
    _TBARAMHeap* heap;
    _TARAMBlock* next;  // in the free or the used list
    _TARAMBlock* prev;
    _TARAMBlock* nextAddress;   // in address order, circular
    _TARAMBlock* prevAddress;
};
using TARAMBlock = _TARAMBlock;

struct _TBARAMHeap {
    uint32_t base, size;
    uint32_t used, peak;        // bytes in use, and the most ever
    _TARAMBlock* first;         // the lowest block
    _TARAMBlock usedList;       // sentinels
    _TARAMBlock freeList;
};
using TBARAMHeap = _TBARAMHeap;

enum : uint32_t {
    BARAMREQUEST_COMPLETE = 1,
    BARAMREQUEST_TOMAIN = 2,
};

// A transfer in flight; the list is newest first.
struct _TBARAMRequest {
    ARQRequest arq;
    uint32_t flags;
    const char* event;          // raised on completion, or null
    void* context;              // the event's data (for a sample, the sample)
    _TBPackageIndex* package;   // whose pending-transfer count this holds, or null
    void* readBuffer;           // freed on completion, or null
    _TBARAMRequest* next;
};
using TBARAMRequest = _TBARAMRequest;

extern uint32_t aramVMSize;       // 8 MiB with virtual memory, else 0
extern uint32_t aramVMSwapSize;   // 2 MiB with virtual memory, else 0
extern uint32_t aramAddrSilence;
extern _TBARAMHeap aramHeap;
extern _TBARAMRequest* bARAMRequestList;

constexpr uint32_t BARAM_SILENCE_SIZE = 256;
constexpr uint32_t BARAM_VIRTUAL_BASE = 0x7E000000;

// Splits audio memory: flag 0x80 gives 8 MiB to virtual memory. 1.
int bInitVirtualMemory(unsigned int flags);
// Clears the silence area and makes the heap of the rest. 1.
int bARAMInitHeap();
// Reports leaks and the peak and frees the heap's descriptors (null: the main heap). 1.
int bARAMShutdownHeap(_TBARAMHeap* heap);
// A block of at least `size` bytes (rounded up to 8), or null with two messages.
_TARAMBlock* bARAMHeapAlloc(unsigned int size, unsigned short tag);
// Frees the block, merging it with free neighbours; null does nothing, a
// block that is not in use is refused with a message.
void bARAMHeapFree(_TARAMBlock* block);
// The heap allocation works on; null selects the main heap.
void bkARAMSetActiveHeap(_TBARAMHeap* heap);
// Finishes completed transfers; the number still in flight.
int bARAMFreeCompletedRequests();
// The same, once a frame from the kernel.
int bUpdateARAM();
// A transfer's completion, in interrupt context: marks it complete.
void bARAMUploadCompleteCallback(uintptr_t request);
// Posts a copy of `length` bytes from main memory into audio memory; the
// request is finished by bARAMFreeCompletedRequests. The read buffer, if
// any, is freed then. The request, or null when memory ran out.
_TBARAMRequest* bARAMPostUpload(const void* source, uint32_t address, uint32_t length, const char* event,
                                void* context, _TBPackageIndex* package, void* readBuffer);
// Whether a request with this context is still in the list.
bool bARAMContextPending(const void* context);
