#include "Framework/Modes/CGameMode_World.h"

#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/CSimulationBody.h"
#include "Framework/Nodes/CWorldNodeLight.h"
#include "Framework/Nodes/GameWorldNodes.h"
#include "Framework/Player/DebugMessage.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CMunDotManagerPlaceholder.h"
#include "Props/CWorldNodeSpline.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFPackage.h"
#include "frRuntime/CFWorldNodeProp.h"
#include "frRuntime/CFWorldSector.h"

CWorldNodeLight* CGameMode_World::s_pSpecularLight = nullptr;

namespace {

constexpr char kDotsRenderOrder = 62;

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
    if (IsStatic())
        return;
    fFirstFixupPassNumber = 0;
    fLastFixupPassNumber = 1;
    m_pCharacterManager = new ("File", 0, BALLOC_GAME) CCharacterManager;
}

CGameMode_World::~CGameMode_World()
{
    delete m_pCharacterManager;
    if (s_pSpecularLight == m_pSpecularLight)
        s_pSpecularLight = nullptr;
}

// Records without a factory: a simulation object is a simulation body, a
// prop the engine's prop, a spline the game's spline, a dynamic light the
// game's light (a SpecularLight one becoming the specular light), and the
// kinds of the game's default nodes those; anything else the engine's.
CFWorldNode* CGameMode_World::ReturnParseNode(char type, char subType, const char* name, CFEntityClass* entityClass)
{
    switch (type) {
    case FWORLDNODETYPE_SIMULATIONOBJECT:
        DebugMessage("** No entity class set for SIMULATIONOBJECTs node [%s]", name);
        return new ("File", 0, BALLOC_GAME) CSimulationBody;
    case FWORLDNODETYPE_PROP:
        return new ("File", 0, BALLOC_GAME) CFWorldNodeProp;
    case FWORLDNODETYPE_SPLINE:
        return new ("File", 0, BALLOC_GAME) CWorldNodeSpline;
    case FWORLDNODETYPE_DYNAMICLIGHT: {
        auto* light = new ("File", 0, BALLOC_GAME) CWorldNodeLight;
        if (light && entityClass && entityClass->fId == FENTITYCLASSID_SPECULARLIGHT) {
            if (m_pSpecularLight)
                FatalError("More than one specular light! Please check all dynamic lights' entity classes");
            m_pSpecularLight = s_pSpecularLight = light;
        }
        return light;
    }
    default:
        if (CFWorldNode* node = NewGameWorldNode(type, subType))
            return node;
        return CBaseWorld::ReturnParseNode(type, subType, name, entityClass);
    }
}

void CGameMode_World::SetWorld(const char* worldName, const char* rootPath, CFMode_World* from)
{
    CBaseWorld::SetWorld(worldName, rootPath, from);
    SetReservedPackageGroup("worldpackages");
}

void CGameMode_World::Update()
{
    CBaseWorld::Update();
    if (m_pCharacterManager)
        m_pCharacterManager->Update();
}

void CGameMode_World::PostLoadFixup(int pass)
{
    CBaseWorld::PostLoadFixup(pass);
    if (pass == 0 && !IsStatic())
        AddRenderCallback(kDotsRenderOrder, RenderCallback_DrawMunDots, nullptr, FRENDERCALLBACK_BEFORE, 0);
    if (pass != fLastFixupPassNumber)
        return;
    if (CMode_Game* game = CMode_Game::Get())
        game->m_managerList.FixupManagerList();
    m_levelFlags &= ~LEVELFLAG_NOTFIXEDUP;
}

void CGameMode_World::GlobalPackageLoaded()
{
    CBaseWorld::GlobalPackageLoaded();
    m_levelFlags |= LEVELFLAG_GLOBALLOADED;
}

void CGameMode_World::UnloadAllSectors()
{
    if (m_levelFlags & LEVELFLAG_SECTORSGIVENUP)
        return;
    ForEachPackageSector(this, [&](CFWorldSector* sector) {
        if (sector->fPackageNameCRC && fePackageHandler)
            fePackageHandler->SetPackagePriorityByCRC(sector->fPackageNameCRC, FPACKAGEPRIORITY_NONE, this, 0);
    });
    SetState(FWORLDSTATE_WAITINGFORGLOBALPACKAGE);
    m_levelFlags = (m_levelFlags | LEVELFLAG_SECTORSGIVENUP) & ~LEVELFLAG_GLOBALLOADED;
}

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
    if (!(m_levelFlags & LEVELFLAG_SECTORSGIVENUP))
        return;
    if (fStreamsSectors())
        WriteFakeDeadBeefMarkers();
    if (fePackageHandler)
        fRequestPackages();
    SetState(FWORLDSTATE_WAITINGFORGLOBALPACKAGE);
    m_levelFlags &= ~(LEVELFLAG_SECTORSGIVENUP | LEVELFLAG_GLOBALLOADED);
}

CCharacterManager* CGameMode_World::GetCharacterManager() { return m_pCharacterManager; }

void RenderCallback_DrawMunDots(CFMode_World*, void*) { CMunDotManager::RenderAllDots(); }

// The headers are the heap's to write (its carving of the group's one
// allocation, which it keeps when the group is carved already), not words
// poked in front of each block.
void WriteFakeDeadBeefMarkers()
{
    CFReservedBlocks* group =
        fePackageHandler ? fePackageHandler->fGetReservedBlockGroup(bkStringCRC("sectorpackages", 0)) : nullptr;
    if (group && (group->fFlags & FRESERVEDGROUP_CONTIGUOUS) && group->fBlockCount > 1 && group->fBlocks &&
        group->fBlocks[0])
        group->fFakeHeaders();
}

CFFactoryClass* ClassFactory_CGameMode_World()
{
    return new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, 0, "CFModeStackEntry_World");
}
