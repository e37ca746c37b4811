// Placeholder until the visual effects are built: their once-per-session
// templates and render states, made and released, the per-level effect
// manager and the explosions' level start, doing nothing.
#pragma once
#include "Framework/Managers/CManagerBase.h"

inline void GlobalInitEffects() {}
inline void GlobalShutdownEffects() {}

// The effect manager's scripted-fog word: above 0 once a script has taken the fog over.
inline int g_effectScriptedFog = 0;

class CEffectManager : public CManagerBase {
public:
    CEffectManager() : CManagerBase(MANAGERTYPE_EFFECT) {}
};

struct CExplosionEffect {
    // Finds the level's explosion fire nodes.
    static void GlobalInitAtLevelStart() {}
};
