// Placeholder until the visual effects are built: their once-per-session
// templates and render states, made and released.
#pragma once

inline void GlobalInitEffects() {}
inline void GlobalShutdownEffects() {}
