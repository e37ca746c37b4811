// Placeholder until systems are built: a system joins and leaves a
// simulation's ring of systems, and placing or turning it only stores its
// reference position or orientation; its position is its first body's
// origin (or its stored one without bodies); it is never deleted here; an emitted
// particle only counts as live, and the kinds' sub-steps do nothing more.
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bMaths/bMaths.h"

int bcSimulationAddSystem(_TBSimulation* sim, _TBSimulationSystem* system, _TBBody*, _TBCollisionNode*)
{
    _TBSimulationSystem* sentinel = sim->systemSentinel;
    system->prev = sentinel->prev;
    system->next = sentinel;
    sentinel->prev->next = system;
    sentinel->prev = system;
    system->simulation = sim;
    ++sim->systemCount;
    return 1;
}

void bcSimulationRemoveSystem(_TBSimulation* sim, _TBSimulationSystem* system)
{
    if (system->simulation != sim)
        return;
    system->prev->next = system->next;
    system->next->prev = system->prev;
    system->prev = system->next = nullptr;
    system->simulation = nullptr;
    --sim->systemCount;
}

void bcSystemDelete(_TBSimulationSystem*) {}

int bcSystemSetPosition(_TBSimulationSystem* system, const float* position, EBSimulationSystemPositionRefType, int,
                        int)
{
    bmVectorCopy(system->position, position);
    return 1;
}

void bcSystemGetPosition(const _TBSimulationSystem* system, float* out, EBSimulationSystemPositionRefType)
{
    if (system->bodyCount > 0 && system->bodies[0])
        bcBodyGetPosition(system->bodies[0], out, BBODYPOSREF_ORIGIN);
    else
        bmVectorCopy(out, system->position);
}

int bcSystemSetOrientation(_TBSimulationSystem* system, const float* orientation, EBSimulationSystemPositionRefType,
                           int)
{
    bmQuatCopy(system->orientation, orientation);
    return 1;
}

void bBipedUpdateJoints(_TBSimulationSystem*, float) {}
void bBipedGetUpTimeoutCheck(_TBSimulationSystem*, float) {}
void bClothUpdate(_TBSimulationSystem*) {}
void bClothApplyAirResistance(_TBSimulationSystem*) {}
void bParticleSystemEmit(_TBSimParticleSystem* system) { ++system->activeParticles; }
void bParticleStep(_TBSimParticleSystem*, float) {}
void bSoftBodyUpdate(_TBSimulationSystem*, float) {}
