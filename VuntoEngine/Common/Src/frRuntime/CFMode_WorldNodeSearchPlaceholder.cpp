// Placeholder until world nodes are built: a world holds no nodes, so a
// search by name finds none.
#include "frRuntime/CFMode_World.h"

CFWorldNode* CFMode_World::FindNodeByCrc(unsigned int, CFWorldSector**, int) { return nullptr; }
