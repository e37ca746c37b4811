// Placeholder until the level world is built: the engine's world mode under
// the game's name.
#include "Framework/Modes/CGameMode_World.h"

#include "Props/CWorldNodeSpline.h"
#include "bKernel/heap/bHeap.h"

CGameMode_World::CGameMode_World(CGameMode_World* parent, unsigned int flags, const char* name)
    : CFMode_World(flags, name), m_pParentWorld(parent)
{
}

CFWorldNode* CGameMode_World::ReturnParseNode(char type, char subType, const char* name, CFEntityClass* entityClass)
{
    if (type == FWORLDNODETYPE_SPLINE)
        return new ("File", 0, BALLOC_GAME) CWorldNodeSpline;
    return CFMode_World::ReturnParseNode(type, subType, name, entityClass);
}

CFFactoryClass* ClassFactory_CGameMode_World()
{
    return new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, 0, "CFModeStackEntry_World");
}
