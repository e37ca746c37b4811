// Placeholder until cloth, particles and soft bodies are built: an emitted
// particle only counts as live, and these kinds' sub-steps do nothing more.
#include "bCollision/bSimulation/bSystem.h"

void bClothUpdate(_TBSimulationSystem*) {}
void bClothApplyAirResistance(_TBSimulationSystem*) {}
void bParticleSystemEmit(_TBSimParticleSystem* system) { ++system->activeParticles; }
void bParticleStep(_TBSimParticleSystem*, float) {}
void bSoftBodyUpdate(_TBSimulationSystem*, float) {}
