// The world's shared 3D vertex buffer as the overlays fill it: locked for at
// least `needed` vertices, then drawn as one primitive.
#pragma once

struct _TBPrimVertex;
class CFMode_World;

// Where to write, with the free vertices in `free`; null when fewer than
// `needed` are free.
_TBPrimVertex* frLockOverlayVertices(CFMode_World* world, int* free, int needed);
// Unlocks and draws `count` vertices as the primitive; 0 only unlocks.
void frUnlockAndDrawOverlayVertices(CFMode_World* world, int count, int primitive);
