// Placeholder until generated meshes are built: a system's sphere and
// capsule shapes get no render geometry.
#include "bCollision/bSimulation/bSystem.h"

_TBRenderGeometry* bSimulationSystemCreateRenderGeometry(int, const _TBCollisionGeometryData*) { return nullptr; }
