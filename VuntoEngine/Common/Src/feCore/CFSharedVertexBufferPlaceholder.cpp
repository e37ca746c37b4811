// Placeholder until the shared vertex buffers are built: keeps the record's
// bookkeeping and makes no renderer buffer.
#include "feCore/CFSharedVertexBuffer.h"

CFSharedVertexBuffer::CFSharedVertexBuffer()
    : fCapacity(0), fUsed(0), fVertexType(0), fVertexSize(0), fVertexBuffer(nullptr)
{
}

CFSharedVertexBuffer::~CFSharedVertexBuffer() { Destroy(); }

int CFSharedVertexBuffer::Create(int vertexType, int count)
{
    fVertexType = vertexType;
    fCapacity = count;
    return 1;
}

void CFSharedVertexBuffer::Destroy() { fCapacity = 0; }

void CFSharedVertexBuffer::Flip() { fUsed = 0; }
