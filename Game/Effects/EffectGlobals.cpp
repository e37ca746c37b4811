/*
 * Passes the session's set-up and release on to static functions of the effect classes; a class
 * with shared data must be listed here by hand, or its data stays unfilled.
 */
#include "Effects/EffectGlobals.h"

#include "Effects/CAuroraEffect.h"
#include "Effects/CCounterRotatingTextureEffect.h"
#include "Effects/CCrystalEffect.h"
#include "Effects/CExplosionEffect.h"
#include "Effects/CFireEffect.h"
#include "Effects/CLaserEffect.h"
#include "Effects/CLightningSkyEffect.h"
#include "Effects/CNewGlowEffect.h"
#include "Effects/CPortalEffect.h"
#include "Effects/CShredEffect.h"
#include "Effects/CStompEffect.h"
#include "Effects/CTeleportEffect.h"

void GlobalInitEffects()
{
    CCrystalEffect::GlobalInit();
    CStompEffect::GlobalInit();
    CPortalEffect::GlobalInit();
    CAuroraEffect::GlobalInit();
    CLightningSkyEffect::GlobalInit();
    CShredEffect::GlobalInit();
    CNewGlowEffect::GlobalInit();
    CLaserEffect::GlobalInit();
    CExplosionEffect::GlobalInit();
    CFireEffect::GlobalInit();
    CTeleportEffect::GlobalInit();
    CCounterRotatingTextureEffect::GlobalInit();
}

void GlobalShutdownEffects()
{
    // Released in the same order as set up, not in reverse; the other nine classes have no release
    // call here.
    CCrystalEffect::GlobalShutdown();
    CPortalEffect::GlobalShutdown();
    CExplosionEffect::GlobalShutdown();
}
