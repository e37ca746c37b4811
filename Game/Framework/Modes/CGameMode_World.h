// The level world: the game's world mode for a level (and, with the static
// flag, for the static world and the ghosts' worlds).
//
// On top of the game's world it makes the game's default nodes for what a
// world file places without naming a factory, keeps the level's one
// specular light, owns the per-level managers (the character manager so
// far), runs the two fix-up passes 0 and 1 and, on the last, gives the
// managers their ids. A static world is only a game world: no managers.
//
// Level flags: bit 31 while the sector packages are given up for a movie,
// bit 30 once the global package is in, bit 29 until the last fix-up pass.
#pragma once
#include <cstdint>

#include "Framework/Worlds/CBaseWorld.h"

class CWorldNodeLight;

constexpr uint32_t LEVELFLAG_SECTORSGIVENUP = 0x80000000;
constexpr uint32_t LEVELFLAG_GLOBALLOADED = 0x40000000;
constexpr uint32_t LEVELFLAG_NOTFIXEDUP = 0x20000000;

class CGameMode_World : public CBaseWorld {
public:
    // The game world; unless static, the fix-up passes 0 and 1 and the per-level managers.
    CGameMode_World(CBaseWorld* staticWorld, unsigned int flags, const char* name);
    // Deletes the per-level managers.
    ~CGameMode_World() override;

    // The game's node for a record that names no factory (see the table in the source).
    CFWorldNode* ReturnParseNode(char type, char subType, const char* name, CFEntityClass* entityClass) override;
    // The game world's; sector packages then go into the "worldpackages" blocks.
    void SetWorld(const char* worldName, const char* rootPath, CFMode_World* from) override;
    // The game world's, then the character manager's.
    void Update() override;
    // The game world's; on pass 0 a level adds the dots' render callback, on
    // the last pass the managers get their ids and bit 29 clears.
    void PostLoadFixup(int pass) override;
    // Sets level flag bit 30.
    void GlobalPackageLoaded() override;
    // The character manager; null in a static world.
    CCharacterManager* GetCharacterManager() override;

    // Gives the sector packages up for a movie (once): the world waits for its global package again.
    void UnloadAllSectors();
    // Whether every package given up has gone idle.
    bool SectorsUnloaded() const;
    // After UnloadAllSectors, the needed sectors' packages are requested again; nothing otherwise.
    void LoadAllNeededSectors();

    CWorldNodeLight* m_pSpecularLight = nullptr;
    CCharacterManager* m_pCharacterManager = nullptr;
    uint32_t m_levelFlags = 0;

    // The world's one specular light, of whichever world made it last.
    static CWorldNodeLight* s_pSpecularLight;
};

// The world's render callback (order 62): the dots of every room.
void RenderCallback_DrawMunDots(CFMode_World* world, void* data);

// Restores the heap headers in front of the sector-package blocks after the
// first, when the "sectorpackages" group is one carved allocation of
// several blocks, before sector packages are read into them again.
void WriteFakeDeadBeefMarkers();

// A game world with no static world, flags 0 and the name "CFModeStackEntry_World".
CFFactoryClass* ClassFactory_CGameMode_World();
