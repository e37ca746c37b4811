// Placeholder until the coupling of bodies and animated actors is built:
// actors neither drive nor follow bodies in the step.
#include "bCollision/bSimulation/bSimulation.h"

int bUpdateAnimation(_TBSimulation*) { return 1; }
int bUpdateAnimationVelocity(_TBSimulation*, _TBBody*, void*) { return 1; }
void bSimulationActorForces(_TBSimulation*, float) {}
void bSimulationActorUpdates(_TBSimulation*, float) {}
