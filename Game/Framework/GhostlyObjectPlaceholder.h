// Placeholder until the ghostly object is built: its shared data and the
// permission to draw its effect next frame.
#pragma once

inline void GlobalInitGhostlyObject() {}
inline void GlobalShutdownGhostlyObject() {}
inline void AllowGhostlyEffectsNextFrame() {}
