// Placeholder until morph targets are built: weights reach no vertices.
#include "bActor/bMorph.h"

void baSetMorphTargetList(_TBActorInstance*, _TBActorNodeInstance*, unsigned int, unsigned char*, float*,
                          unsigned int)
{
}

int baGetNumberOfMorphTargets(_TBActorInstance*, _TBActorNodeInstance*) { return 0; }

void baSetMorphTarget(_TBActorInstance*, _TBActorNodeInstance*, unsigned int, float, unsigned int, float, unsigned int,
                      float, unsigned int)
{
}
