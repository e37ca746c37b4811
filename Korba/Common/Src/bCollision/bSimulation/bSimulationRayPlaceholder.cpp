// Placeholder until collision checking is built: a ray hits nothing.
#include "bCollision/bSimulation/bSimulationRayPlaceholder.h"

int bcSimulationCheckRayCollisions(_TBSimulation*, float*, float*, int, TBSimRayCallback, void*, int, int, int,
                                   _TBCollision*, _TBBody**)
{
    return 0;
}
