// Placeholder until the visual effects are built: their once-per-session
// templates and render states, made and released, and the explosions' level
// start, doing nothing.
#pragma once

inline void GlobalInitEffects() {}
inline void GlobalShutdownEffects() {}

struct CExplosionEffect {
    // Finds the level's explosion fire nodes.
    static void GlobalInitAtLevelStart() {}
};
