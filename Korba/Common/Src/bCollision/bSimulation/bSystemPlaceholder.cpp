// Placeholder until cloth, particle stepping and collision and soft bodies
// are built: an emitted particle only counts as live and stays where it was
// emitted, the emitter drops every pair, and these kinds' sub-steps do
// nothing more.
#include "bCollision/bSimulation/bParticles.h"
#include "bCollision/bSimulation/bSystem.h"

void bClothUpdate(_TBSimulationSystem*) {}
void bClothApplyAirResistance(_TBSimulationSystem*) {}
void bParticleSystemEmit(_TBSimParticleSystem* system) { ++system->activeParticles; }
void bParticleStep(_TBSimParticleSystem*, float) {}
void bSoftBodyUpdate(_TBSimulationSystem*, float) {}
int bParticleSystemCollisionCallback(_TBSimulation*, _TBBody*, _TBBody*, _TBSimulationCollision*, int) { return 0; }
