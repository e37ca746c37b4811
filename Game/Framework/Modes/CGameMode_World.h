// The level world: the game's world mode for a level (and, with the static
// flag, for the static world and the ghosts' worlds).
//
// On top of the game's world it makes the game's default nodes for what a
// world file places without naming a factory, keeps the level's one
// specular light, owns the per-level managers (characters, explosions,
// enemies, dot fountains, turrets, electrified pick-ups), the hint camera
// and the level's one-light rig, and borrows the camera manager's camera
// context. A static world is only a game world: no managers, no contexts.
//
// Its life: made by the root game mode (the managers, the contexts and the
// animation events start), its script parsed (PostScriptParse: the level's
// string table, speech and level packages and the lighting rig from the
// global sector's WorldSector class), fixed up in passes 0 and 1
// (PostLoadFixup: the simulation's material rows, the flip colour, the dots'
// render callback, the managers' ids on the last pass), loaded, played,
// popped (PrePop and PostPop let the level's sound, speech and packages go)
// and deleted (everything it made, in a fixed order).
//
// Level flags: bit 31 while the sector packages are given up for a movie,
// bit 30 once the global package is in, bit 29 until the last fix-up pass.
#pragma once
#include <cstdint>

#include "Framework/Worlds/CBaseWorld.h"

class CElectrifiedTimedCollectibleManager;
class CEnemyManager;
class CExplosionManager;
class CFCameraContext;
class CFRenderParms;
class CMundotFountainManager;
class CTurretManager;
class CWorldNodeLight;
class FP_CCameraManager;
class FP_CCollisionSystem;
class FP_CHintCamera;
class FP_CCameraLookAtInfo;
struct TFLightingRig;

constexpr uint32_t LEVELFLAG_SECTORSGIVENUP = 0x80000000;
constexpr uint32_t LEVELFLAG_GLOBALLOADED = 0x40000000;
constexpr uint32_t LEVELFLAG_MAZEDONE = 0x20000000;   // a level maze was left; cleared at the last fix-up

class CGameMode_World : public CBaseWorld {
public:
    // The game world; unless static, the camera manager's context, lighting
    // and display contexts, the animation events, fix-up passes 0 and 1 and
    // the per-level managers (no dot fountains on a no-fade row).
    CGameMode_World(CBaseWorld* staticWorld, unsigned int flags, const char* name);
    // Gives the camera context back and deletes what the world made, in order.
    ~CGameMode_World() override;

    // The game's node for a record that names no factory (see the table in the source).
    CFWorldNode* ReturnParseNode(char type, char subType, const char* name, CFEntityClass* entityClass) override;
    // The game world's; sector packages then go into the "worldpackages"
    // blocks and, from another world, a level takes the game's contexts.
    void SetWorld(const char* worldName, const char* rootPath, CFMode_World* from) override;
    // The game world's, then the level's string table, speech and level
    // packages and lighting rig from its WorldSector class.
    void PostScriptParse() override;
    // The game world's, then the animation events and the per-level managers.
    void Update() override;
    // The game world's; the full-screen effects over the current world.
    void Render() override;
    // Reports what keeps the world script away, then the engine's step.
    void Update_WaitingForScript() override;
    // The material rows, the game world's fix-up, the flip colour and dots on
    // pass 0, the managers' ids on the last pass.
    void PostLoadFixup(int pass) override;
    // Sets level flag bit 30.
    void GlobalPackageLoaded() override;
    // Stops the full-screen wibble, then the engine's.
    void PreShutdown(int pass) override;
    // Lets the specular light, the level's speech, the reverb and the sound patches go.
    void PrePop(void* parameter) override;
    // Lets the level package go, then the game world's; the world stops being current.
    void PostPop(void* parameter) override;
    // The character manager; null in a static world.
    CCharacterManager* GetCharacterManager() override;

    // The root game mode's current world when it is a level world, else null.
    static CGameMode_World* Current();

    // Makes the hint camera looking at the target, once per world.
    void CreateHintCamera(FP_CCameraLookAtInfo* lookAt);
    // Sets the sub-step of every sector's first simulation, keeping its other settings.
    void SetSubStepForAllSimulations(float step);
    // Makes the ghostly objects real (1) or ghostly (0) for a playable ghost.
    void ActivateGhostlyObjects(int activate);
    // Puts the world's one-light rig into force.
    void SetDefaultLightingRig() override;
    // Takes the blue out of the ambient light and the rig's lights, keeping the ambient.
    void SetLightsToYellow();
    // Puts back the ambient light and the rig's lights' colours.
    void RestoreLights();
    // Puts a prop's own rig in force (yellowed if asked) for its draw, or the world's rig back after it.
    void LightPropWithItsRig(TFLightingRig* rig, bool yellow, bool on);

    // Gives the sector packages up for a movie (once): the world waits for its global package again.
    void UnloadAllSectors();
    // Whether every package given up has gone idle.
    bool SectorsUnloaded() const;
    // After UnloadAllSectors, the needed sectors' packages are requested again; nothing otherwise.
    void LoadAllNeededSectors();

    // What keeps the world script from being parsed, or null when nothing
    // does; the message goes into the buffer when it names the package.
    const char* ScriptResourceFault(char* buffer, int size) const;

    CWorldNodeLight* m_pSpecularLight = nullptr;
    CCharacterManager* m_pCharacterManager = nullptr;
    CExplosionManager* m_pExplosionManager = nullptr;
    CEnemyManager* m_pEnemyManager = nullptr;
    FP_CHintCamera* m_pHintCamera = nullptr;
    FP_CCollisionSystem* m_pCollisionSystem = nullptr;
    FP_CCameraManager* m_pHintCameraManager = nullptr;
    CMundotFountainManager* m_pMundotFountainManager = nullptr;
    CTurretManager* m_pTurretManager = nullptr;
    CElectrifiedTimedCollectibleManager* m_pElectrifiedCollectibleManager = nullptr;
    uint32_t m_levelFlags = 0;
    TFLightingRig* m_pLightingRig = nullptr;
    CFRenderParms* m_pRenderParms = nullptr;
    int32_t m_savedAmbient[3] = {};

    // The world's one specular light, of whichever world made it last.
    static CWorldNodeLight* s_pSpecularLight;
    // The hint camera of the last level world that made one.
    static FP_CHintCamera* s_pHintCam;

private:
    // A level's contexts: the camera manager's camera context in place of
    // one of its own, and the lighting and display contexts it lacks.
    void TakeGameContexts();
    // The level's string table, speech and level packages and lighting rig.
    void UseWorldSectorClass(class CECWorldSector* sectorClass);

    CFCameraContext* m_pBorrowedCameraContext = nullptr;   // the camera manager's, never deleted here
};

// The world's render callback (order 62): the flying dots, then the dots of every room.
void RenderCallback_DrawMunDots(CFMode_World* world, void* data);

// Restores the heap headers in front of the sector-package blocks after the
// first, when the "sectorpackages" group is one carved allocation of
// several blocks, before sector packages are read into them again.
void WriteFakeDeadBeefMarkers();

// A game world with no static world, flags 0 and the name "CFModeStackEntry_World".
CFFactoryClass* ClassFactory_CGameMode_World();
