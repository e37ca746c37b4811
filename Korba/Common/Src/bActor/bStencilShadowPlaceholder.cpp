// Placeholder until stencil shadows are built: the switch, and no volumes.
#include "bActor/bStencilShadow.h"

int bStencilShadowsOn;

void bDrawStencilShadows_Mesh(_TBMesh*, _TBActorInstance*, _TBActorNodeInstance*) {}
