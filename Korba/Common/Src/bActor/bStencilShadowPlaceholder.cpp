// Placeholder until stencil shadows are built: the switch and the light,
// and no volumes, so a shadow's pass draws nothing. The scripts' switches
// only record what they were given.
#include "bActor/bStencilShadow.h"

int bStencilShadowsOn;
TBStencilShadowSwitches bStencilShadowSwitches;

void baSetStencilShadowLight(_TBLightsource* light) { bStencilShadowsOn = light != nullptr; }

void bDrawStencilShadows_Mesh(_TBMesh*, _TBActorInstance*, _TBActorNodeInstance*) {}

void baSetStencilShadowLength(float length) { bStencilShadowSwitches.length = length; }

void baSetStencilShadowBias(float bias) { bStencilShadowSwitches.bias = bias; }

void baEnableStencilShadows() { bStencilShadowSwitches.enabled = 1; }

void baDisableStencilShadows() { bStencilShadowSwitches.enabled = 0; }

void baBeginStencilShadow() { bStencilShadowSwitches.begun = 1; }

void baEndStencilShadow(int intensity)
{
    bStencilShadowSwitches.begun = 0;
    bStencilShadowSwitches.intensity = intensity;
}
