// Placeholder until the end boss is built: the speed its turn or walk
// animation last got, which the script's walking sound blends by. Tests
// set it; the end boss keeps its own.
#pragma once

class CFWorldNode;

inline float g_endBossTurnAnimSpeed = 0.0f;

// The end boss's turn animation speed.
inline float EndBossTurnAnimSpeed(CFWorldNode*) { return g_endBossTurnAnimSpeed; }
