// Placeholder until generated meshes are built: a generated mesh is one heap
// block.
#include "bCollision/bSimulation/bRenderGeometry.h"

#include "bKernel/heap/bHeap.h"

void bRenderGeometryFreeMesh(_TBRenderGeometry* render)
{
    bkHeapFree(render->data);
    render->data = nullptr;
}
