// The overlays' vertices go into their world's shared 3D vertex buffer (the
// engine's own for an overlay in no world).
#include "frRuntime/frOverlayVertices.h"

#include "bDisplay/bPrimitive.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFMode_World.h"

namespace {

char fOverlayVerticesTag[] = "3D Verts";

}   // namespace

_TBPrimVertex* frLockOverlayVertices(CFMode_World* world, int* free, int needed)
{
    *free = 0;
    void* vertices = world     ? world->Lock3DVertexBuffer(free, needed)
                     : feSystem ? feSystem->f3DVertexBuffer.Lock(free, needed)
                                : nullptr;
    return static_cast<_TBPrimVertex*>(vertices);
}

void frUnlockAndDrawOverlayVertices(CFMode_World* world, int count, int primitive)
{
    if (world)
        world->UnlockAndDraw3DVertexBuffer(count, primitive, fOverlayVerticesTag);
    else if (feSystem)
        feSystem->f3DVertexBuffer.UnlockAndDraw(count, primitive, fOverlayVerticesTag);
}
