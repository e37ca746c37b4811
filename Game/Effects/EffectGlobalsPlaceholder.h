// Placeholder until the rest of the visual effects are built: the
// once-per-session set-up and release of the effects that exist so far
// (the crystal's, the stomp's, the portal's, the shred's, the glow disc's,
// the laser's, the explosion's, the fire's, the teleport's and the counter-rotating
// sprites', in their order).
#pragma once
#include "Effects/CCounterRotatingTextureEffect.h"
#include "Effects/CCrystalEffect.h"
#include "Effects/CExplosionEffect.h"
#include "Effects/CFireEffect.h"
#include "Effects/CLaserEffect.h"
#include "Effects/CNewGlowEffect.h"
#include "Effects/CPortalEffect.h"
#include "Effects/CShredEffect.h"
#include "Effects/CStompEffect.h"
#include "Effects/CTeleportEffect.h"

inline void GlobalInitEffects()
{
    CCrystalEffect::GlobalInit();
    CStompEffect::GlobalInit();
    CPortalEffect::GlobalInit();
    CShredEffect::GlobalInit();
    CNewGlowEffect::GlobalInit();
    CLaserEffect::GlobalInit();
    CExplosionEffect::GlobalInit();
    CFireEffect::GlobalInit();
    CTeleportEffect::GlobalInit();
    CCounterRotatingTextureEffect::GlobalInit();
}
inline void GlobalShutdownEffects()
{
    CCrystalEffect::GlobalShutdown();
    CPortalEffect::GlobalShutdown();
    CExplosionEffect::GlobalShutdown();
}
