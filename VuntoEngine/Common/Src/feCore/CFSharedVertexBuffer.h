// One frame's worth of dynamic vertices in a single renderer vertex buffer.
//
// Drawing code locks room for some vertices, writes them and draws them
// with one call; the buffer only advances during a frame and starts again at
// the flip, so no vertex the hardware may still read is overwritten and
// nothing is allocated while drawing. Every draw starts on a 64-byte
// boundary of the buffer's data.
#pragma once
#include <cstdint>

struct _TBVertexBuffer;

class CFSharedVertexBuffer {
public:
    CFSharedVertexBuffer();
    ~CFSharedVertexBuffer();

    // Makes a buffer of `count` vertices of the type (none for 0); 1 when one was made.
    int Create(int vertexType, int count);
    void Destroy();
    // The address of the next free vertex, with the vertices left written to
    // room; null when fewer than count are left (count 0 only asks), or
    // without a buffer.
    void* Lock(int* room, int count);
    // Draws the count vertices written since the lock as the primitive and
    // moves past them to the next 64-byte boundary. A count above the
    // vertices left is cut to them.
    void UnlockAndDraw(int count, int primitive, const char* name);
    // Draws the count vertices from the cursor, the buffer staying locked;
    // moves past them when advance is set, and in any case on to the next
    // 64-byte boundary. Nothing for a count of 0 or without a buffer.
    void DrawFromCursor(int count, int primitive, int advance);
    // Starts the buffer again; once a frame.
    void Flip();

    int32_t fCapacity;   // 0: none made
    int32_t fUsed;       // never above the capacity
    int32_t fVertexType;
    int32_t fVertexSize;
    _TBVertexBuffer* fVertexBuffer;

private:
    // Draws the count vertices from the cursor (cut to the buffer), moves
    // past them when asked, then to the next boundary.
    void fDraw(int count, int primitive, int advance);
};
