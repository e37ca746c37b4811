// Audio memory and the queued copies to and from it. The memory is host
// pages mapped as zero pages: a page becomes resident only once something is
// written to it, and a reset hands the written ones back, so the memory costs
// the host what the sounds loaded into it take, not its whole size.
#include <sys/mman.h>

#include <cstring>
#include <vector>

#include "Platform/plAudio.h"
#include "Platform/Src/plInternal.h"

namespace {

// Zero pages of the whole size, never unmapped: the voices may read them up
// to the end of the process.
uint8_t* MapZeroPages()
{
    void* pages = mmap(nullptr, AR_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (pages == MAP_FAILED)
        plHalt("Out of host memory for audio memory", 1);
    madvise(pages, AR_SIZE, MADV_NOHUGEPAGE);   // only advice: a large page would make 2 MiB resident at a write
    return static_cast<uint8_t*>(pages);
}

struct AudioMemory {
    uint8_t* bytes = MapZeroPages();
    bool hold = false;
    std::vector<ARQRequest*> held;
};

AudioMemory& TheMemory()
{
    return plLasting<AudioMemory>();
}

bool Inside(uintptr_t address, uint32_t length)
{
    return address <= AR_SIZE && length <= AR_SIZE - address;
}

void Complete(ARQRequest* request)
{
    if (request->callback) {
        plInterruptScope interrupts;
        request->callback(reinterpret_cast<uintptr_t>(request));
    }
}

}   // namespace

uint32_t ARInit(uint32_t*, uint32_t)
{
    TheMemory();
    return AR_BASE_ADDRESS;
}

uint32_t ARGetBaseAddress()
{
    return AR_BASE_ADDRESS;
}

uint32_t ARGetSize()
{
    return AR_SIZE;
}

uint8_t* plARAMBytes()
{
    return TheMemory().bytes;
}

void ARQInit() {}

void ARQPostRequest(ARQRequest* request, uint32_t owner, uint32_t type, uint32_t priority, uintptr_t source,
                    uintptr_t destination, uint32_t length, ARQCallback callback)
{
    *request = {nullptr, owner, type, priority, source, destination, length, callback};
    AudioMemory& memory = TheMemory();
    const uintptr_t aram = type == ARQ_TYPE_MRAM_TO_ARAM ? destination : source;
    if (!Inside(aram, length)) {
        OSReport("ARQPostRequest: 0x%08lx + %u is outside audio memory\n", static_cast<unsigned long>(aram), length);
    } else if (type == ARQ_TYPE_MRAM_TO_ARAM) {
        std::memcpy(memory.bytes + destination, reinterpret_cast<const void*>(source), length);
    } else {
        std::memcpy(reinterpret_cast<void*>(destination), memory.bytes + source, length);
    }
    {
        plInterruptScope interrupts;
        if (memory.hold) {
            memory.held.push_back(request);
            return;
        }
    }
    Complete(request);
}

void plARQHold(bool hold)
{
    AudioMemory& memory = TheMemory();
    std::vector<ARQRequest*> release;
    {
        plInterruptScope interrupts;
        memory.hold = hold;
        if (!hold)
            release.swap(memory.held);
    }
    for (ARQRequest* request : release)
        Complete(request);
}

void plARAMReset()
{
    AudioMemory& memory = TheMemory();
    plInterruptScope interrupts;
    // The pages go back to the host and read as zeros again.
    if (madvise(memory.bytes, AR_SIZE, MADV_DONTNEED) != 0)
        std::memset(memory.bytes, 0, AR_SIZE);
    memory.hold = false;
    memory.held.clear();
}
