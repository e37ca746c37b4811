// Placeholder until the end boss's crystal pillar is built: the notice that
// its crystal was deactivated is only counted.
#pragma once

class CFWorldNode;

inline int g_crystalPillarDeactivations = 0;

// Tells the pillar that its crystal went out.
inline void CrystalPillarDeactivated(CFWorldNode*) { g_crystalPillarDeactivations++; }
