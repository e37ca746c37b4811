// Placeholder until the level world is built: the engine's world mode under
// the game's name.
#include "Framework/Modes/CGameMode_World.h"

#include "bKernel/heap/bHeap.h"

CGameMode_World::CGameMode_World(CGameMode_World* parent, unsigned int flags, const char* name)
    : CFMode_World(flags, name), m_pParentWorld(parent)
{
}

CFFactoryClass* ClassFactory_CGameMode_World()
{
    return new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, 0, "CFModeStackEntry_World");
}
