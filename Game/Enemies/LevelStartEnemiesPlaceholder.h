// Placeholder until the spectral particle body is built: its per-level
// globals kept in the static world.
#pragma once

class CBaseWorld;

struct CSpectralEffect {
    static void GlobalInitAtLevelStart(CBaseWorld*) {}
};
