// Placeholder until the world's shared vertex buffers are built: one buffer
// of the overlays' own, drawn at once.
#include "bDisplay/bPrimitive.h"
#include "frRuntime/frOverlayVertices.h"

namespace {

constexpr int FOVERLAY_VERTICES = 4096;
_TBPrimVertex fOverlayVertices[FOVERLAY_VERTICES];

}   // namespace

_TBPrimVertex* frLockOverlayVertices(CFMode_World*, int* free, int needed)
{
    *free = FOVERLAY_VERTICES;
    return needed <= FOVERLAY_VERTICES ? fOverlayVertices : nullptr;
}

void frUnlockAndDrawOverlayVertices(CFMode_World*, int count, int primitive)
{
    if (count > 0)
        bdDrawPrimitive(unsigned(primitive), fOverlayVertices, count);
}
