// Placeholder until the rest of the visual effects are built: the
// once-per-session set-up and release of the effects that exist so far
// (the explosion's); the stomp, shred and fire join in that order.
#pragma once
#include "Effects/CExplosionEffect.h"

inline void GlobalInitEffects() { CExplosionEffect::GlobalInit(); }
inline void GlobalShutdownEffects() { CExplosionEffect::GlobalShutdown(); }
