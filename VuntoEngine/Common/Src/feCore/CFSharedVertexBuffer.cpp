// The shared vertex buffers of the system and of world modes.
#include "feCore/CFSharedVertexBuffer.h"

#include <cstddef>

#include "bDisplay/bPrimitive.h"
#include "bDisplay/bVertexBuffer.h"

// Draws start this many bytes apart at least.
constexpr int32_t FSHAREDVB_ALIGNMENT = 64;

CFSharedVertexBuffer::CFSharedVertexBuffer()
    : fCapacity(0), fUsed(0), fVertexType(0), fVertexSize(0), fVertexBuffer(nullptr)
{
}

CFSharedVertexBuffer::~CFSharedVertexBuffer() { Destroy(); }

int CFSharedVertexBuffer::Create(int vertexType, int count)
{
    fVertexType = vertexType;
    fVertexSize = bGetVertexSize(vertexType);
    fCapacity = count;
    fUsed = 0;
    if (!count)
        return 0;
    const int made = bdVertexBufferCreate(&fVertexBuffer, count, unsigned(vertexType), 0, 1);
    if (!made) {
        fVertexBuffer = nullptr;
        fCapacity = 0;
    }
    return made;
}

void CFSharedVertexBuffer::Destroy()
{
    if (!fCapacity)
        return;
    fCapacity = 0;
    fUsed = 0;
    if (fVertexBuffer)
        bdVertexBufferDestroy(fVertexBuffer);
    fVertexBuffer = nullptr;
}

void* CFSharedVertexBuffer::Lock(int* room, int count)
{
    const int32_t left = fCapacity - fUsed;
    if (count && left < count)
        return nullptr;
    if (room)
        *room = left;
    if (!fVertexBuffer)
        return nullptr;
    auto* data = static_cast<uint8_t*>(bdVertexBufferLock(fVertexBuffer, 0));
    return data ? data + size_t(fUsed) * size_t(fVertexSize) : nullptr;
}

void CFSharedVertexBuffer::UnlockAndDraw(int count, int primitive, const char*)
{
    if (!fVertexBuffer)
        return;
    bdVertexBufferUnlock(fVertexBuffer);
    fDraw(count, primitive, 1);
}

void CFSharedVertexBuffer::DrawFromCursor(int count, int primitive, int advance)
{
    if (fVertexBuffer)
        fDraw(count, primitive, advance);
}

void CFSharedVertexBuffer::fDraw(int count, int primitive, int advance)
{
    if (count <= 0)
        return;
    // Only what lies in the buffer is drawn.
    count = count < fCapacity - fUsed ? count : fCapacity - fUsed;
    bdDrawPrimitiveVB(unsigned(primitive), fVertexBuffer, fUsed, count);
    if (advance)
        fUsed += count;
    // Rounded up to the next boundary, but never past the end: room left must not go below 0.
    while (fUsed < fCapacity && (fUsed * fVertexSize) % FSHAREDVB_ALIGNMENT)
        fUsed++;
}

void CFSharedVertexBuffer::Flip() { fUsed = 0; }
