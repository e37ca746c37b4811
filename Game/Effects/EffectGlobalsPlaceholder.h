// Placeholder until the rest of the visual effects are built: the
// once-per-session set-up and release of the effects that exist so far
// (the stomp's, the shred's, the explosion's, the fire's, the teleport's
// and the crystal's, in their order).
#pragma once
#include "Effects/CCrystalEffect.h"
#include "Effects/CExplosionEffect.h"
#include "Effects/CFireEffect.h"
#include "Effects/CShredEffect.h"
#include "Effects/CStompEffect.h"
#include "Effects/CTeleportEffect.h"

inline void GlobalInitEffects()
{
    CStompEffect::GlobalInit();
    CShredEffect::GlobalInit();
    CExplosionEffect::GlobalInit();
    CFireEffect::GlobalInit();
    CTeleportEffect::GlobalInit();
    CCrystalEffect::GlobalInit();
}
inline void GlobalShutdownEffects()
{
    CExplosionEffect::GlobalShutdown();
    CCrystalEffect::GlobalShutdown();
}
