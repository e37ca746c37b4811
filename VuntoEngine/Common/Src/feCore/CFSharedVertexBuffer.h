// One frame's worth of dynamic vertices in a single renderer vertex buffer,
// started again at every flip.
#pragma once
#include <cstdint>

struct _TBVertexBuffer;

class CFSharedVertexBuffer {
public:
    CFSharedVertexBuffer();
    ~CFSharedVertexBuffer();

    int Create(int vertexType, int count);
    void Destroy();
    void Flip();

    int32_t fCapacity;   // 0: none made
    int32_t fUsed;
    int32_t fVertexType;
    int32_t fVertexSize;
    _TBVertexBuffer* fVertexBuffer;
};
