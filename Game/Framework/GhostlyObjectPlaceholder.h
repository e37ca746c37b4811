// Placeholder until the ghostly object is built: its shared data, the
// permission to draw its effect next frame, and the ghost-energy puzzles
// whose ghostly objects a playable ghost shows.
#pragma once

class CFWorldNode;

inline void GlobalInitGhostlyObject() {}
inline void GlobalShutdownGhostlyObject() {}
inline void AllowGhostlyEffectsNextFrame() {}
// Makes the puzzle's ghostly objects real (1) or ghostly (0).
inline void MoxaPuzzleActivateGhostlyObjects(CFWorldNode*, int) {}
