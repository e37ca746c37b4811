// Placeholder until the world runtime is built: a world mode that remembers
// which world it was given, holds no sectors and takes part in nothing.
#include "frRuntime/CFMode_World.h"

#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"

CFMode_World::CFMode_World(unsigned int flags, const char* className)
    : CFMode(className), fWorldFlags(flags), fWorldName(), fWorldDirectory()
{
    fParser.fOwnerWorld = this;
    fModeFlags |= FMODEFLAG_WORLD;
}

void CFMode_World::SetWorld(const char* world, const char* directory, void*)
{
    bkStringNPrintf(fWorldName, sizeof fWorldName, "%s", world);
    bkStringNPrintf(fWorldDirectory, sizeof fWorldDirectory, "%s", directory);
}

CFFactoryClass* ClassFactory_CFMode_World() { return new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World"); }

CFWorldSector* CFMode_World::FindSectorByCrc(unsigned int) { return nullptr; }
