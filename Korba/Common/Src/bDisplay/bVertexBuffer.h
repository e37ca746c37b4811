// Vertex buffers with the frame stamp that tells whether the graphics
// processor may still read them, and the index-buffer records.
#pragma once
#include <cstdint>

struct _TBVertexBuffer {
    void* data;
    int32_t count;
    uint32_t stride;
    uint32_t flags;   // the creator's, kept for it
    uint32_t vertexType;
    _TBVertexBuffer* next;
    _TBVertexBuffer* previous;
    // The last frame (bFlipCount) in which the graphics processor may read the
    // data; below the current count the CPU may change it at once.
    uint32_t stamp;
};

struct _TBIndexBuffer {
    void* data;   // from the standard library's allocator
    uint32_t words[3];
    _TBIndexBuffer* next;
    _TBIndexBuffer* previous;
};

// The ring heads.
extern _TBVertexBuffer bVertexBufferList;
extern _TBIndexBuffer bIndexBufferList;

// The actor layer's primitive drawers; they start as the ordinary and the
// indexed buffer draw.
using TBDrawPrimitiveVB = void (*)(unsigned int prim, _TBVertexBuffer* vb, int first, int count);
extern TBDrawPrimitiveVB bDrawPrimitiveActor;
extern TBDrawPrimitiveVB bDrawPrimitiveActorIndexed;

int bdVertexBufferCreate(_TBVertexBuffer** out, int count, unsigned int vertexType, unsigned int flags, int unused);
// A buffer over the caller's vertex memory, which must outlive it.
int bVertexBufferCreateCopy(_TBVertexBuffer** out, int count, unsigned int vertexType, unsigned int flags, void* verts,
                            int unused);
void* bdVertexBufferLock(_TBVertexBuffer* vb, unsigned int flags);
void bdVertexBufferUnlock(_TBVertexBuffer* vb);
void bdVertexBufferDestroy(_TBVertexBuffer* vb);
void bdIndexBufferDestroy(_TBIndexBuffer* ib);

// Vertices first to first + count - 1 through the ordinary, normal-vector,
// wireframe and indexed draws; nothing when the range leaves the buffer.
void bdDrawPrimitiveVB(unsigned int prim, _TBVertexBuffer* vb, int first, int count);
void bDrawPrimitiveVBNormalVector(unsigned int prim, _TBVertexBuffer* vb, int first, int count);
void bDrawPrimitiveVBLineDraw(unsigned int prim, _TBVertexBuffer* vb, int first, int count);
void bDrawPrimitiveVBIndexed(unsigned int prim, _TBVertexBuffer* vb, int first, int count);
