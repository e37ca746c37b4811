// Vertex buffers: one heap block for record and data (or the record alone
// over the caller's memory), kept in a ring, stamped with the frame in which
// the graphics processor may still read them.
#include "bDisplay/bVertexBuffer.h"

#include <cstdlib>

#include "Platform/plOS.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bFont.h"
#include "bDisplay/bPrimitive.h"
#include "bKernel/heap/bHeap.h"

// Creates, locks, draws and destroys vertex buffers, which hang in a ring whose head points to
// itself when empty. Each buffer carries a frame stamp: indexed draws set it to the current
// bFlipCount, while draws that send the vertices themselves set it one behind. Locking and
// destroying compare the stamp with the count and wait for the graphics processor when they match.
// The CPU writes between lock and unlock, and the unlock makes those writes visible to the
// hardware.
_TBVertexBuffer bVertexBufferList = {nullptr, 0, 0, 0, 0, &bVertexBufferList, &bVertexBufferList, 0};
_TBIndexBuffer bIndexBufferList = {nullptr, {0, 0, 0}, &bIndexBufferList, &bIndexBufferList};
TBDrawPrimitiveVB bDrawPrimitiveActor = bdDrawPrimitiveVB;
TBDrawPrimitiveVB bDrawPrimitiveActorIndexed = bDrawPrimitiveVBIndexed;

namespace {

_TBVertexBuffer* bNewVertexBuffer(int count, unsigned int vertexType, unsigned int flags, bool ownsData)
{
    if (!bDisplayInfo.started)
        return nullptr;
    // An empty request still gets room for one vertex, and the stored count is then 1.
    if (count == 0)
        count = 1;
    const uint32_t stride = uint32_t(bGetVertexSize(int(vertexType)));
    // Done in 64 bits so that a large count cannot wrap to a small block; 100 vertices of 36 bytes
    // add 3600 to the record's size. Over the caller's memory the record alone is counted.
    const uint64_t bytes = sizeof(_TBVertexBuffer) + (ownsData ? uint64_t(uint32_t(count)) * stride : 0);
    // The sign needs its own test: with a stride of 0 a negative count would still give a small
    // size.
    if (count < 0 || bytes > 0xFFFFFFFFu)
        return nullptr;
    auto* vb =
        static_cast<_TBVertexBuffer*>(bkHeapAlloc(unsigned(bytes), "File", 0, BHEAP_KIND_MALLOC | BMODULE_DISPLAY));
    if (!vb)
        return nullptr;
    vb->data = ownsData ? static_cast<void*>(vb + 1) : nullptr;
    vb->count = count;
    vb->stride = stride;
    vb->flags = flags;
    vb->vertexType = vertexType;
    vb->stamp = bFlipCount - 1;
    // Linked in at the tail, between the last buffer and the head. In an empty ring both
    // neighbours are the head itself, so no special case is needed.
    vb->previous = bVertexBufferList.previous;
    vb->next = &bVertexBufferList;
    bVertexBufferList.previous->next = vb;
    bVertexBufferList.previous = vb;
    return vb;
}

void bWaitIfInUse(const _TBVertexBuffer* vb)
{
    if (vb->stamp == bFlipCount)
        bBlockUntilIdle();
}

bool bInRange(const _TBVertexBuffer* vb, int first, int count)
{
    // The sum is taken in 64 bits, as a large first plus count would overflow an int. In a buffer
    // of 15 vertices, first 10 with count 5 just fits and count 6 does not.
    return first >= 0 && count >= 0 && int64_t(first) + count <= vb->count;
}

void* bFirstVertex(const _TBVertexBuffer* vb, int first)
{
    return static_cast<uint8_t*>(vb->data) + size_t(first) * vb->stride;
}

// The three draws that send the vertices themselves; the buffer is free again
// once they return.
template <void (*Draw)(unsigned int, void*, int, unsigned int)>
void bDrawRange(unsigned int prim, _TBVertexBuffer* vb, int first, int count)
{
    if (!bInRange(vb, first, count))
        return;
    Draw(prim, bFirstVertex(vb, first), count, vb->vertexType);
    vb->stamp = bFlipCount - 1;
}

}   // namespace

void bBlockUntilIdle() { GXDrawDone(); }

int bdVertexBufferCreate(_TBVertexBuffer** out, int count, unsigned int vertexType, unsigned int flags, int)
{
    _TBVertexBuffer* vb = bNewVertexBuffer(count, vertexType, flags, true);
    if (!vb)
        return 0;
    *out = vb;
    return 1;
}

int bVertexBufferCreateCopy(_TBVertexBuffer** out, int count, unsigned int vertexType, unsigned int flags, void* verts,
                            int)
{
    _TBVertexBuffer* vb = bNewVertexBuffer(count, vertexType, flags, false);
    if (!vb)
        return 0;
    // The memory stays the caller's: destroying the buffer frees the record and leaves the
    // vertices alone.
    vb->data = verts;
    *out = vb;
    return 1;
}

void* bdVertexBufferLock(_TBVertexBuffer* vb, unsigned int)
{
    // Without the wait, the CPU could overwrite vertices that an indexed draw of this frame has
    // yet to fetch.
    bWaitIfInUse(vb);
    return vb->data;
}

// Writes the data cache back to memory, where the graphics processor reads. The whole buffer is
// stored, however little of it was changed.
void bdVertexBufferUnlock(_TBVertexBuffer* vb) { DCStoreRange(vb->data, uint32_t(vb->count) * vb->stride); }

void bdVertexBufferDestroy(_TBVertexBuffer* vb)
{
    // Must come before the free, because an owned buffer's vertices lie in the same block as the
    // record.
    bWaitIfInUse(vb);
    // The shared text buffer must not be used (or freed again) once gone.
    if (vb == vbText)
        vbText = nullptr;
    vb->previous->next = vb->next;
    vb->next->previous = vb->previous;
    bkHeapFree(vb);
}

void bdIndexBufferDestroy(_TBIndexBuffer* ib)
{
    ib->previous->next = ib->next;
    ib->next->previous = ib->previous;
    // Two allocators are involved: the data goes back to the standard library and the record to
    // the kernel heap.
    std::free(ib->data);
    bkHeapFree(ib);
}

void bDestroyAllVertexBuffers()
{
    // Each destroy unlinks the first entry, so the loop ends when the head points to itself again.
    while (bVertexBufferList.next != &bVertexBufferList)
        bdVertexBufferDestroy(bVertexBufferList.next);
    while (bIndexBufferList.next != &bIndexBufferList)
        bdIndexBufferDestroy(bIndexBufferList.next);
}

void bdDrawPrimitiveVB(unsigned int prim, _TBVertexBuffer* vb, int first, int count)
{
    bDrawRange<bdDrawPrimitive>(prim, vb, first, count);
}

void bDrawPrimitiveVBNormalVector(unsigned int prim, _TBVertexBuffer* vb, int first, int count)
{
    bDrawRange<bDrawPrimitiveNormalVector>(prim, vb, first, count);
}

void bDrawPrimitiveVBLineDraw(unsigned int prim, _TBVertexBuffer* vb, int first, int count)
{
    bDrawRange<bDrawPrimitiveLineMode>(prim, vb, first, count);
}

void bDrawPrimitiveVBIndexed(unsigned int prim, _TBVertexBuffer* vb, int first, int count)
{
    if (!bInRange(vb, first, count))
        return;
    bdDrawPrimitiveIndex(prim, bFirstVertex(vb, first), count, vb->vertexType);
    // The graphics processor reads the vertices later in the frame.
    vb->stamp = bFlipCount;
}
