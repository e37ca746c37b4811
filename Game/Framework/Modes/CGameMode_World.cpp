/*
 * Runs one level as a world on top of CBaseWorld. The constructor builds the level's managers and
 * borrows the root mode's camera context; parsing turns records into game nodes and connects
 * texts, speech and lighting; the last fix-up pass settles manager ids. Each frame the base world
 * runs first, then queued events, then the managers. Sectors can be given up and taken back
 * through UnloadAllSectors, SectorsUnloaded and LoadAllNeededSectors, with m_levelFlags holding
 * the progress. PrePop and PostPop detach the world from the root mode's shared objects.
 */
#include "Framework/Modes/CGameMode_World.h"

#include "Audio/CAudioManager.h"
#include "Cameras/CCameraManager.h"
#include "Cameras/FP_CCollisionSystem.h"
#include "Cameras/FP_CCameraManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Dialogue/CConversationManager.h"
#include "Dialogue/CSpeechManager.h"
#include "Effects/CExplosionManager.h"
#include "Effects/FP_CWibbleEffect.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CEnemyManager.h"
#include "Framework/Events/CEventSystem.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/LevelTable.h"
#include "Framework/Nodes/CSimulationBody.h"
#include "Framework/Nodes/CWorldNodeLight.h"
#include "Framework/Nodes/GameWorldNodes.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Props/CPropObjectBase.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "GameSchema/fEntityClasses.h"
#include "MiniGames/CMazeManager.h"
#include "Props/CMunDotManager.h"
#include "Props/CWorldNodeSpline.h"
#include "Props/CMundotFountainManager.h"
#include "Props/CElectrifiedTimedCollectibleManager.h"
#include "Props/CPropGunTurret.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bSound/bSound.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFDisplayContext.h"
#include "feCore/CFLightingContext.h"
#include "feCore/CFPackage.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFResource.h"
#include "frRuntime/CFWorldNodeProp.h"
#include "frRuntime/CFWorldSector.h"

// Both statics mirror a member of one world. A world clears them only when they still equal its
// own member, so an old world going away cannot wipe the pointer of a newer one.
CWorldNodeLight* CGameMode_World::s_pSpecularLight = nullptr;
FP_CHintCamera* CGameMode_World::s_pHintCam = nullptr;

namespace {

constexpr char kDotsRenderOrder = 62;
constexpr float kFlipColourTime = 60.0f;
constexpr float kParticleBoundsScale = 0.5f;

// The rows of the simulation's default materials that a level sets.
struct SLevelMaterial {
    // Index into bSimDefaultMaterialTable, which PostLoadFixup overwrites at that row.
    int row;
    _TBMaterialPair values;
};
constexpr SLevelMaterial kLevelMaterials[] = {
    {4, {0.4f, 0.8f, 0.3f, 1.0f, 1.0f, 0.0f}},
    {13, {1.1f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f}},
    {14, {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}},
};

// Whether the row the root game mode is loading enters play without a fade (the maze rows).
bool LoadingANoFadeRow()
{
    const CMode_Game* game = CMode_Game::Get();
    // Without a root mode the row is -1, and the range test below stops it before g_levelInfo is
    // indexed.
    const int row = game ? game->m_pendingLevel : -1;
    return row >= 0 && row < LEVEL_TABLE_ROWS && g_levelInfo[row].m_noFadeUp;
}

bool IsCurrentWorld(const CFMode_World* world)
{
    const CMode_Game* game = CMode_Game::Get();
    return game && game->m_pCurrentWorld == world;
}

// The global sector's WorldSector class, or null.
CECWorldSector* WorldSectorClass(const CFMode_World* world)
{
    CFEntityClass* entityClass = world->fGlobalSector ? world->fGlobalSector->fEntityClass : nullptr;
    if (!entityClass || !entityClass->HasClass(FENTITYCLASSID_WORLDSECTOR))
        return nullptr;
    // The cast can still give null after the class test, so callers check the result.
    return dynamic_cast<CECWorldSector*>(entityClass);
}

// Calls the operation on each sector whose package is the world's to give
// up or take back: every sector with a package of its own, else the global one.
template <class Operation>
void ForEachPackageSector(CFMode_World* world, Operation operation)
{
    if (!world->fStreamsSectors()) {
        if (world->fGlobalSector)
            operation(world->fGlobalSector);
        return;
    }
    for (int i = 0; i < world->fSectorCount; i++)
        operation(world->fSectors[i]);
}

}   // namespace

CGameMode_World::CGameMode_World(CBaseWorld* staticWorld, unsigned int flags, const char* name)
    : CBaseWorld(staticWorld, flags, name)
{
    // A static world gets none of the managers below. The destructor deletes those members without
    // asking which kind of world it is, so they must be null here.
    if (IsStatic())
        return;
    if (CMode_Game* game = CMode_Game::Get(); game && game->m_pCameraManager)
        game->m_pCameraManager->Reset();
    TakeGameContexts();
    eventSystem.InitEvents();
    // Two fix-up passes, 0 and 1. PostLoadFixup sets the simulation materials in the first and the
    // manager ids in the last, so a change of these numbers moves that work.
    fFirstFixupPassNumber = 0;
    fLastFixupPassNumber = 1;
    m_pCharacterManager = new ("File", 0, BALLOC_GAME) CCharacterManager;
    m_pExplosionManager = new ("File", 0, BALLOC_GAME) CExplosionManager;
    // These are class-wide values that outlive a level, so they are zeroed before this level's
    // nodes can add to them.
    CAIBase::ms_enemiesInLevelMask = 0;
    CMunDotManager::ms_MunDotIndex = 0;
    CMunDotManager::ms_TotalMunDotsInLevel = 0;
    CMunDotManager::ms_ManagerIndex = 0;
    CMunDotManager::ms_TotalMunDotsInMaze = 0;
    m_pEnemyManager = new ("File", 0, BALLOC_GAME) CEnemyManager;
    // Levels entered without a fade have no fountain manager, which is why Update and
    // RenderCallback_DrawMunDots test the pointer.
    if (!LoadingANoFadeRow())
        m_pMundotFountainManager = new ("File", 0, BALLOC_GAME) CMundotFountainManager;
    m_pTurretManager = new ("File", 0, BALLOC_GAME) CTurretManager;
    m_pElectrifiedCollectibleManager = new ("File", 0, BALLOC_GAME) CElectrifiedTimedCollectibleManager;
    m_pRenderParms = new ("File", 0, BALLOC_GAME) CFRenderParms;
}

CGameMode_World::~CGameMode_World()
{
    // The camera manager's context is not the world's to delete.
    if (fCameraContext && fCameraContext == m_pBorrowedCameraContext)
        fCameraContext = nullptr;
    // Given up by reference count, unlike the managers below, which the world deletes outright.
    if (m_pRenderParms)
        m_pRenderParms->Release();
    DeleteLightingRig(m_pLightingRig);
    // Matches InitEvents, which the constructor reaches only for a world that is not static.
    if (!IsStatic())
        eventSystem.DeInitEvents();
    delete m_pCharacterManager;
    delete m_pExplosionManager;
    delete m_pEnemyManager;
    // No one may reach the hint camera through the static pointer once it is gone.
    if (s_pHintCam && s_pHintCam == m_pHintCamera)
        s_pHintCam = nullptr;
    // The camera manager's list and stack and its context's ring hold the
    // hint camera too: it leaves them, and the world gives up its own reference.
    if (m_pHintCamera) {
        if (CMode_Game* game = CMode_Game::Get(); game && game->m_pCameraManager)
            game->m_pCameraManager->RemoveCamera(m_pHintCamera);
        m_pHintCamera->Release();
    }
    delete m_pHintCameraManager;
    delete m_pCollisionSystem;
    delete m_pMundotFountainManager;
    m_pMundotFountainManager = nullptr;   // the simulation nodes, deleted after, look for it
    delete m_pTurretManager;
    delete m_pElectrifiedCollectibleManager;
    if (s_pSpecularLight && s_pSpecularLight == m_pSpecularLight)
        s_pSpecularLight = nullptr;
}

// Can be called repeatedly. The camera context is replaced whenever it differs from the camera
// manager's, while the lighting and display contexts are filled in only when there is none.
void CGameMode_World::TakeGameContexts()
{
    const CMode_Game* game = CMode_Game::Get();
    CFCameraContext* shared = game && game->m_pCameraManager ? game->m_pCameraManager->m_pCameraContext : nullptr;
    if (shared && fCameraContext != shared) {
        // A context borrowed earlier belongs to the camera manager and is just let go; any other
        // one is the world's own and is deleted before it is replaced.
        if (fCameraContext != m_pBorrowedCameraContext)
            delete fCameraContext;
        SetCameraContext(shared);
        // Remembered so that the destructor can tell this context from one the world owns.
        m_pBorrowedCameraContext = shared;
    }
    if (!fLightingContext)
        SetLightingContext(GetLightingContext());
    if (!fDisplayContext)
        SetDisplayContext(GetDisplayContext());
}

// Records without a factory: a simulation object is a simulated prop, a
// prop the engine's prop, a spline the game's spline, a dynamic light the
// game's light (a SpecularLight one becoming the specular light), and the
// kinds of the game's default nodes those; anything else the engine's.
CFWorldNode* CGameMode_World::ReturnParseNode(char type, char subType, const char* name, CFEntityClass* entityClass)
{
    switch (type) {
    case FWORLDNODETYPE_SIMULATIONOBJECT:
        DebugMessage("** No entity class set for SIMULATIONOBJECTs node [%s]", name);
        return new ("File", 0, BALLOC_GAME) CPropObjectBase;
    case FWORLDNODETYPE_PROP:
        return new ("File", 0, BALLOC_GAME) CFWorldNodeProp;
    case FWORLDNODETYPE_SPLINE:
        return new ("File", 0, BALLOC_GAME) CWorldNodeSpline;
    case FWORLDNODETYPE_DYNAMICLIGHT: {
        auto* light = new ("File", 0, BALLOC_GAME) CWorldNodeLight;
        // The entity class id alone makes a light the specular one. The member and the static are
        // set together, since the later clean-up compares the two.
        if (light && entityClass && entityClass->fId == FENTITYCLASSID_SPECULARLIGHT) {
            if (m_pSpecularLight)
                FatalError("More than one specular light! Please check all dynamic lights' entity classes");
            m_pSpecularLight = s_pSpecularLight = light;
        }
        return light;
    }
    default:
        // The game's own node kinds are tried first, and the engine's parser gets only what
        // NewGameWorldNode turns down.
        if (CFWorldNode* node = NewGameWorldNode(type, subType))
            return node;
        return CBaseWorld::ReturnParseNode(type, subType, name, entityClass);
    }
}

void CGameMode_World::SetWorld(const char* worldName, const char* rootPath, CFMode_World* from)
{
    CBaseWorld::SetWorld(worldName, rootPath, from);
    SetReservedPackageGroup("worldpackages");
    // Runs after the base call, so a camera context which that call left different from the shared
    // one is swapped back here.
    if (from && !IsStatic())
        TakeGameContexts();
}

// The base call comes first because parsing is what creates the specular light and the sectors
// used below. A missing World Sector class is an error only for the root mode's current world;
// another world goes on without one.
void CGameMode_World::PostScriptParse()
{
    CBaseWorld::PostScriptParse();
    // The specular light is no light of the rigs: its own fix-up lights it.
    if (m_pSpecularLight)
        m_pSpecularLight->ReleaseLightSource();
    if (CECWorldSector* sectorClass = WorldSectorClass(this))
        UseWorldSectorClass(sectorClass);
    else if (IsCurrentWorld(this))
        FatalError("World sector must have the entity class \"World Sector\"");
    for (int i = 0; i < fSectorCount; i++)
        fSectors[i]->fWalkType(FWORLDNODETYPE_EFFECT, [](CFWorldNode* node) {
            if (!node->fEntityClass || node->fEntityClass->fId != FENTITYCLASSID_DEFAULTPARTICLESYSTEM)
                return;
            // Scales both corners towards the origin of the bounds' coordinates, not towards the
            // box's centre: -4 to 4 becomes -2 to 2, but 2 to 6 becomes 1 to 3. Running this twice
            // on a node would quarter its bounds.
            for (float* corner : {node->fBounds.min, node->fBounds.max})
                for (int axis = 0; axis < 3; axis++)
                    corner[axis] *= kParticleBoundsScale;
        });
}

// The class names the level's package in its first text, its speech
// package in its second and the light of its rig in its node.
void CGameMode_World::UseWorldSectorClass(CECWorldSector* sectorClass)
{
    if (CMode_Game* game = CMode_Game::Get()) {
        // Null when the client is no string table, and the managers below are handed that null as
        // well.
        auto* strings = dynamic_cast<CFStringTableResource*>(sectorClass->fStringTable.client);
        if (game->m_pConversationManager)
            game->m_pConversationManager->SetStringTable(strings);
        if (game->m_pFrontEndManager)
            game->m_pFrontEndManager->SetStringTable(strings);
        if (game->m_pSpeechManager)
            game->m_pSpeechManager->OpenSpeechPakAndLoadResources(sectorClass->fSectorText2);
    }
    const char* levelPackage = sectorClass->fSectorText1;
    // The request is made in this world's name, and PostPop releases the same package by the same
    // text.
    if (fePackageHandler && levelPackage[0] && frIsUsablePackageName(levelPackage))
        fePackageHandler->SetPackagePriority(levelPackage, FPACKAGEPRIORITY_TOP, this, 0);
    if (!IsCurrentWorld(this))
        return;
    // Any earlier rig goes first, so parsing again does not leak one.
    DeleteLightingRig(m_pLightingRig);
    m_pLightingRig = CreateLightingRig(1, FLIGHTINGRIG_FADESTEP);
    if (!m_pLightingRig)
        return;
    // If the sector's node is missing or is no light, slot 0 holds null and the count of 0 keeps
    // it out of use.
    auto* light = dynamic_cast<CFWorldNodeLight*>(sectorClass->fSectorNode.node);
    m_pLightingRig->lights[0] = {light, FLIGHTINGRIG_FULLWEIGHT};
    m_pLightingRig->count = light ? 1 : 0;
}

void CGameMode_World::Update()
{
    CBaseWorld::Update();
    // Queued events are handled ahead of the managers, so what the handlers change is seen by the
    // manager updates of the same frame.
    eventSystem.CheckForQueuedEvents();
    if (m_pCharacterManager)
        m_pCharacterManager->Update();
    if (m_pExplosionManager)
        m_pExplosionManager->Update();
    if (m_pEnemyManager)
        m_pEnemyManager->Update();
    // Read after the base update, so the fountains follow the state this frame has just reached.
    // They run in the two main states only and stand still while the world loads or has given up
    // its sectors.
    const EFWorldState state = GetState();
    if (m_pMundotFountainManager && (state == FWORLDSTATE_MAINWITHERRORS || state == FWORLDSTATE_MAIN))
        m_pMundotFountainManager->Update();
}

void CGameMode_World::Render()
{
    CBaseWorld::Render();
    // Limited to the current world, so the effects are not applied again for each further world
    // that renders.
    if (IsCurrentWorld(this))
        RenderFullScreenEffects();
}

// Returns null when nothing is wrong. Otherwise the text is either a literal or the caller's
// buffer, which must therefore outlive the use of the result. The package is checked before the
// resource, so a missing package is named instead of the resource it should have brought.
const char* CGameMode_World::ScriptResourceFault(char* buffer, int size) const
{
    if (!fScriptResource)
        return "Fet resource NULL";
    // A CRC of 0 skips the package checks. A package in any state but idle passes, so one that is
    // still loading is no fault.
    if (const uint32_t crc = fScriptResource->GetPackageCRC()) {
        const CFPackage* package = fePackageHandler ? fePackageHandler->GetPackageHandleByCRC(crc) : nullptr;
        if (!package)
            return "Fet resource package NULL";
        const char* format = nullptr;
        if (package->fFlags & FPACKAGE_MISSING)
            format = "Fet resource package \"%s\" not found";
        else if (package->fState == FPACKAGESTATE_IDLE)
            format = "Fet resource package \"%s\" not loaded";
        if (format) {
            bkStringNPrintf(buffer, size, format, package->fName);
            return buffer;
        }
    }
    if (fScriptResource->Missing())
        return "Fet resource missing";
    return nullptr;
}

void CGameMode_World::Update_WaitingForScript()
{
    // The longer format adds 34 characters around the name, so 48 leaves room for the terminator
    // too.
    char message[FPACKAGE_NAME_SIZE + 48];
    // Passed through "%s" so that a percent sign in a package name is not taken for a format.
    if (const char* fault = ScriptResourceFault(message, sizeof message))
        FatalError("%s", fault);
    CBaseWorld::Update_WaitingForScript();
}

void CGameMode_World::PostLoadFixup(int pass)
{
    fCurrentSector = nullptr;
    // The materials are set before the base fix-up, so whatever it builds from the table in this
    // pass gets the level's values.
    if (pass == fFirstFixupPassNumber)
        for (const SLevelMaterial& material : kLevelMaterials)
            bSimDefaultMaterialTable[material.row] = material.values;
    CBaseWorld::PostLoadFixup(pass);
    // Tied to a single pass, otherwise the dots' callback would be added once per pass and draw
    // them twice.
    if (pass == 0) {
        if (fDisplayContext)
            fDisplayContext->SetFlipColour(255, 0, 0, 0, FCHANGE_ATONCE, kFlipColourTime);
        if (!IsStatic())
            AddRenderCallback(kDotsRenderOrder, RenderCallback_DrawMunDots, nullptr, FRENDERCALLBACK_BEFORE, 0);
    }
    if (pass != fLastFixupPassNumber)
        return;
    // The light source was released from the rigs in PostScriptParse, so it has to be enabled by
    // hand here.
    if (m_pSpecularLight && m_pSpecularLight->fLightSource && fLightingContext)
        fLightingContext->Enable(m_pSpecularLight->fLightSource, 0);
    if (CMode_Game* game = CMode_Game::Get()) {
        game->m_managerList.FixupManagerList();
        // The maze manager hangs on the root mode and not on this world, so a finished or running
        // maze from before has to be cleared.
        if (game->m_pMazeManager)
            game->m_pMazeManager->m_won = game->m_pMazeManager->m_running = 0;
    }
    m_levelFlags &= ~LEVELFLAG_MAZEDONE;
}

void CGameMode_World::GlobalPackageLoaded()
{
    CBaseWorld::GlobalPackageLoaded();
    // Both UnloadAllSectors and LoadAllNeededSectors clear this flag, so when set it means the
    // global package has arrived since the last of them.
    m_levelFlags |= LEVELFLAG_GLOBALLOADED;
}

void CGameMode_World::PreShutdown(int pass)
{
    if (CMode_Game* game = CMode_Game::Get(); game && game->m_pWibble)
        game->m_pWibble->StopWibble(-1, 0.0f);
    CBaseWorld::PreShutdown(pass);
}

void CGameMode_World::PrePop(void* parameter)
{
    CBaseWorld::PrePop(parameter);
    if (m_pSpecularLight && m_pSpecularLight == s_pSpecularLight)
        m_pSpecularLight = s_pSpecularLight = nullptr;
    CMode_Game* game = CMode_Game::Get();
    // Has to happen before PostPop, which clears m_pCurrentWorld and would make this test fail.
    if (game && IsCurrentWorld(this)) {
        if (game->m_pConversationManager)
            game->m_pConversationManager->Reset();
        if (game->m_pSpeechManager)
            game->m_pSpeechManager->CloseSpeechPakAndDeleteResources();
    }
    if (CAudioManager* audio = CAudioManager::m_audioManager) {
        audio->SetGlobalReverb(BREVERB_NONE, 127, 127, 127, false);
        // The ramps' sounds and emitters go with the level world.
        if (IsCurrentWorld(this))
            audio->DropRamps();
    }
    bsStopAllSoundPatches();
}

void CGameMode_World::PostPop(void* parameter)
{
    // The package name is stored in the sector's class, so it is read and released before the base
    // call takes the world down further.
    if (const CECWorldSector* sectorClass = WorldSectorClass(this); sectorClass && sectorClass->fSectorText1[0])
        ReleasePackage(sectorClass->fSectorText1);
    CBaseWorld::PostPop(parameter);
    // Cleared only when it still names this world, since the root mode may have moved on to the
    // next one.
    if (CMode_Game* game = CMode_Game::Get(); game && game->m_pCurrentWorld == this)
        game->m_pCurrentWorld = nullptr;
    CPropObjectBase::GlobalShutdownAtLevelEnd();
}

void CGameMode_World::UnloadAllSectors()
{
    // A second call would only repeat the request. The flag stays set until LoadAllNeededSectors
    // takes the sectors back.
    if (m_levelFlags & LEVELFLAG_SECTORSGIVENUP)
        return;
    // Unloaded at once: a package nobody wants otherwise stays in until memory
    // runs short, and the movie waits for the memory to be free.
    ForEachPackageSector(this, [&](CFWorldSector* sector) {
        if (sector->fPackageNameCRC && fePackageHandler)
            fePackageHandler->SetPackagePriorityByCRC(sector->fPackageNameCRC, FPACKAGEPRIORITY_NONE, this, 1);
    });
    // Takes the world out of its main state, so it waits for the global package again instead of
    // playing on without its sectors.
    SetState(FWORLDSTATE_WAITINGFORGLOBALPACKAGE);
    m_levelFlags = (m_levelFlags | LEVELFLAG_SECTORSGIVENUP) & ~LEVELFLAG_GLOBALLOADED;
}

// Meant for polling after UnloadAllSectors. A sector without a package, or with one the handler
// does not know, counts as unloaded, and so does a world with no sectors. The const_cast only
// satisfies ForEachPackageSector; the operation changes nothing in the world.
bool CGameMode_World::SectorsUnloaded() const
{
    bool unloaded = true;
    ForEachPackageSector(const_cast<CGameMode_World*>(this), [&](CFWorldSector* sector) {
        CFPackage* package =
            sector->fPackageNameCRC && fePackageHandler ? fePackageHandler->GetPackageHandleByCRC(sector->fPackageNameCRC)
                                                        : nullptr;
        if (package && package->fState != FPACKAGESTATE_IDLE)
            unloaded = false;
    });
    return unloaded;
}

void CGameMode_World::LoadAllNeededSectors()
{
    // Does nothing unless the sectors were given up before.
    if (!(m_levelFlags & LEVELFLAG_SECTORSGIVENUP))
        return;
    // The block headers are put in place before the packages are requested, so nothing is loaded
    // into blocks that are not carved yet.
    if (fStreamsSectors())
        WriteFakeDeadBeefMarkers();
    if (fePackageHandler)
        fRequestPackages();
    SetState(FWORLDSTATE_WAITINGFORGLOBALPACKAGE);
    m_levelFlags &= ~(LEVELFLAG_SECTORSGIVENUP | LEVELFLAG_GLOBALLOADED);
}

CCharacterManager* CGameMode_World::GetCharacterManager() { return m_pCharacterManager; }

// Also null when the root mode's current world is of another class, so callers need a single
// check.
CGameMode_World* CGameMode_World::Current()
{
    const CMode_Game* game = CMode_Game::Get();
    return game ? dynamic_cast<CGameMode_World*>(game->m_pCurrentWorld) : nullptr;
}

// Registered by PostLoadFixup. The fountain's dots depend on this world having a fountain manager,
// while RenderAllDots is static and runs regardless.
void RenderCallback_DrawMunDots(CFMode_World* world, void*)
{
    auto* level = dynamic_cast<CGameMode_World*>(world);
    if (level && level->m_pMundotFountainManager)
        level->m_pMundotFountainManager->RenderMunDots();
    CMunDotManager::RenderAllDots();
}

// The headers are the heap's to write (its carving of the group's one
// allocation, which it keeps when the group is carved already), not words
// poked in front of each block.
void WriteFakeDeadBeefMarkers()
{
    // Every condition has to hold before the carving: a handler, a known group, one contiguous
    // allocation, more than one block and a first block that exists. Otherwise the call does
    // nothing.
    CFReservedBlocks* group =
        fePackageHandler ? fePackageHandler->fGetReservedBlockGroup(bkStringCRC("sectorpackages", 0)) : nullptr;
    if (group && (group->fFlags & FRESERVEDGROUP_CONTIGUOUS) && group->fBlockCount > 1 && group->fBlocks &&
        group->fBlocks[0])
        group->fFakeHeaders();
}

// Makes a world with no static world behind it and no flags; the caller receives the new object.
CFFactoryClass* ClassFactory_CGameMode_World()
{
    return new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, 0, "CFModeStackEntry_World");
}
