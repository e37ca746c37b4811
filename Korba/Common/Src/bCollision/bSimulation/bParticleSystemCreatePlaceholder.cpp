// Placeholder until simulated particle systems are built: none can be made,
// so a colliding particle node moves its particles itself.
#include "bCollision/bSimulation/bSystem.h"

_TBSimParticleSystem* bcParticleSystemCreate(_TBSimParticleSystem*, int, void*, int, float, int, EBBodyType, void*,
                                             int, void*)
{
    return nullptr;
}

_TBSimParticle* bParticleSystemEmitManual(_TBSimParticleSystem*, float) { return nullptr; }
