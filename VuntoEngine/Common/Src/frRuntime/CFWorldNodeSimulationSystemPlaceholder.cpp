// Placeholder until the simulation-object systems are built: no system is
// made from its data, so there is none to follow or to take down.
#include "frRuntime/CFWorldNodeSimulation.h"

int CFWorldNodeSimulationObject::LoadSystem(_TBPackageIndex*) { return 1; }

void CFWorldNodeSimulationObject::fPostSimulationSystem() {}

void CFWorldNodeSimulationObject::fUnloadSystem() {}
