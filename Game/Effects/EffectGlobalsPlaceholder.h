// Placeholder until the rest of the visual effects are built: the
// once-per-session set-up and release of the effects that exist so far
// (the explosion's and the fire's, in their order; the stomp and the shred
// come before them).
#pragma once
#include "Effects/CExplosionEffect.h"
#include "Effects/CFireEffect.h"

inline void GlobalInitEffects()
{
    CExplosionEffect::GlobalInit();
    CFireEffect::GlobalInit();
}
inline void GlobalShutdownEffects() { CExplosionEffect::GlobalShutdown(); }
