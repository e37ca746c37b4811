// The game's world mode: a level, or any world the engine makes by the name
// "CFModeStackEntry_World".
#pragma once
#include "frRuntime/CFMode_World.h"

class CGameMode_World : public CFMode_World {
public:
    // parent: the static world a level world belongs to, or null.
    CGameMode_World(CGameMode_World* parent, unsigned int flags, const char* name);
    // A plain spline is the game's spline; any other node the engine's default.
    CFWorldNode* ReturnParseNode(char type, char subType, const char* name, CFEntityClass* entityClass) override;

    CGameMode_World* m_pParentWorld;
};

// A game world with no parent, flags 0 and the name "CFModeStackEntry_World".
CFFactoryClass* ClassFactory_CGameMode_World();
