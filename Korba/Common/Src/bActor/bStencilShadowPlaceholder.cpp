// Placeholder until stencil shadows are built: the switch and the light,
// and no volumes, so a shadow's pass draws nothing.
#include "bActor/bStencilShadow.h"

int bStencilShadowsOn;

void baSetStencilShadowLight(_TBLightsource* light) { bStencilShadowsOn = light != nullptr; }

void bDrawStencilShadows_Mesh(_TBMesh*, _TBActorInstance*, _TBActorNodeInstance*) {}
