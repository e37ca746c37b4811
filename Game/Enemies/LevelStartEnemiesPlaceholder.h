// Placeholder until the spectral hunter is built: its per-level globals kept
// in the static world.
#pragma once

class CBaseWorld;

struct CAISpectralHunterBlueState {
    static void GlobalInitAtLevelStart(CBaseWorld*) {}
};
