// Placeholder until the visual effects are built: their once-per-session
// templates and render states, made and released.
#pragma once

inline void GlobalInitEffects() {}
inline void GlobalShutdownEffects() {}

// The effect manager's scripted-fog word: above 0 once a script has taken the fog over.
inline int g_effectScriptedFog = 0;
