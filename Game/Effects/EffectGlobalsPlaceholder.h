// Placeholder until the rest of the visual effects are built: the
// once-per-session set-up and release of the effects that exist so far
// (the stomp's, the explosion's and the fire's, in their order; the shred
// comes between the stomp and the explosion).
#pragma once
#include "Effects/CExplosionEffect.h"
#include "Effects/CFireEffect.h"
#include "Effects/CStompEffect.h"

inline void GlobalInitEffects()
{
    CStompEffect::GlobalInit();
    CExplosionEffect::GlobalInit();
    CFireEffect::GlobalInit();
}
inline void GlobalShutdownEffects() { CExplosionEffect::GlobalShutdown(); }
