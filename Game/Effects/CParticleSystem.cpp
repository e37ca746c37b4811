/*
 * Restores a particle system from its flag word alone: LoadNode leaves the cursor untouched, so
 * NodeLoaded relies on fFlags being set before it runs.
 */
#include "Effects/CParticleSystem.h"

#include "Framework/Main/GameNodeFactories.h"
#include "bKernel/heap/bHeap.h"

CFWorldNode* NodeFactory_CParticleSystem() { return new ("File", 0, BALLOC_GAME) CParticleSystem; }

void CParticleSystem::LoadNode(char**) {}

int CParticleSystem::SaveNode(char**) { return 1; }

void CParticleSystem::NodeLoaded()
{
    Reset();
    if (fFlags & FWORLDNODE_ENABLED)
        SwitchOn();
    else
        SwitchOff();
}
