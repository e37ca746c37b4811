// Visiting a world's simulation nodes, sector by sector, along each sector's
// ring of simulation nodes.
#pragma once
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"

// Calls visit for every simulation node of the world.
template <class Visit>
void ForEachSimulation(CFMode_World* world, Visit visit)
{
    for (int s = 0; world && s < world->fSectorCount; s++) {
        CFWorldNode* first = world->fSectors[s] ? world->fSectors[s]->fTypeRings[FWORLDNODETYPE_SIMULATION] : nullptr;
        CFWorldNode* node = first;
        while (node) {
            visit(static_cast<CFWorldNodeSimulation*>(node));
            node = node->fNextOfType;
            if (node == first)
                break;
        }
    }
}
