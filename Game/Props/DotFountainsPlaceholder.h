// Placeholder until the dot fountains are built: a level has no dot-fountain
// manager yet, so no simulation node is handed to one.
#pragma once

class CFWorldNode;

// Tells the level's dot-fountain manager, if any, of the simulation node on the pass.
inline void DotFountainsAddSimulation(CFWorldNode*, int) {}
