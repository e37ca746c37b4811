/*
 * Runs a level's world on top of CFMode_World and holds it back until its packages are in. The
 * constructor clears the opaque phases and ties the level to a static world. Update then calls
 * CheckLoaded until m_loaded is set, which waits for the static world and for each sector marked
 * as needed. When a saved game is loaded, PostScriptParse rewrites those marks from the checkpoint
 * header, so the restore decides what the wait covers. The remaining overrides adjust fog, room
 * marks and visibility around the base class's own work.
 */
#include "Framework/Worlds/CBaseWorld.h"

#include <cfloat>
#include <cstring>

#include "Characters/CPropDorran.h"
#include "Characters/CPropMekko.h"
#include "Effects/CEffectManager.h"
#include "Enemies/CSpectralEffect.h"
#include "Enemies/CSpectralHunterStates.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Saves/CLoadSave.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CFruitCollectible.h"
#include "Props/CHealthCollectible.h"
#include "Props/CPropKeyCollectible.h"
#include "Props/CPropPowerPellet.h"
#include "Props/CPropRedCrystal.h"
#include "Props/CardPickUps.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFLightingContext.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFPackageHandler.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// The world's phase bits.
constexpr uint32_t PHASES_LEVEL = 0x98000000;   // update, midground and foreground of a level
constexpr uint32_t PHASE_POSTUPDATE = 0x40000000;
constexpr uint32_t PHASE_OPAQUEUPDATE = 0x80000000;
constexpr uint32_t PHASE_OPAQUEMIDGROUND = 0x10000000;
// The two opaque bits the constructor clears, joined: 0x80000000 | 0x10000000. CheckLoaded sets
// them together.
constexpr uint32_t PHASES_OPAQUEWHENLOADED = 0x90000000;
// World flags that need a camera.
constexpr uint32_t CAMERA_WORLDFLAGS = FWORLDFLAG_ROOMS | FWORLDFLAG_FOLLOWPORTALS;

}   // namespace

CBaseWorld::CBaseWorld(CBaseWorld* staticWorld, unsigned int flags, const char* name)
    : CFMode_World(flags, name), m_lowestHeight(FLT_MAX)
{
    // A static world keeps its update and level phases as the base class set them; only the two
    // settings after this block apply to it too.
    if (!IsStatic()) {
        SetOpaqueFlags(0, PHASE_OPAQUEUPDATE);
        SetPollFlags(PHASES_LEVEL, PHASES_LEVEL);
    }
    SetPollFlags(PHASE_POSTUPDATE, PHASE_POSTUPDATE);
    SetOpaqueFlags(0, PHASE_OPAQUEMIDGROUND);
    CFModeStack::ForceUpdateFlags();
    fCurrentRoom = nullptr;
    fCurrentSector = nullptr;
    SetStaticWorld(staticWorld);
}

CBaseWorld::~CBaseWorld()
{
    CSpectralEffect::WorldGone(this);
    // Another world may have made itself current in the meantime, so the pointer is cleared only
    // if it still names this one.
    if (CMode_Game* game = CMode_Game::m_pModeGame; game && game->m_pCurrentWorld == this)
        game->m_pCurrentWorld = nullptr;
}

// The effect is told on the last pass, after the base class has done its part. The destructor
// tells it again, so WorldGone can run twice for one world.
void CBaseWorld::PreShutdown(int pass)
{
    CFMode_World::PreShutdown(pass);
    if (pass == fLastShutdownPassNumber)
        CSpectralEffect::WorldGone(this);
}

void CBaseWorld::SetStaticWorld(CBaseWorld* staticWorld)
{
    // A null static world is stored too, but then neither the current world nor the classes' level
    // data changes.
    m_pStaticWorld = staticWorld;
    if (!staticWorld)
        return;
    if (CMode_Game* game = CMode_Game::m_pModeGame)
        game->m_pCurrentWorld = this;
    // These classes are set up with the static world, not with this level.
    CSpectralEffect::GlobalInitAtLevelStart(staticWorld);
    CPropDorran::GlobalInitAtLevelStart(staticWorld);
    CPropMekko::GlobalInitAtLevelStart(staticWorld);
    CHealthCollectible::GlobalInitAtLevelStart(staticWorld);
    CPropBigHealthCollectible::GlobalInitAtLevelStart(staticWorld);
    CPropPowerPellet::GlobalInitAtLevelStart(staticWorld);
    CPropExtraLifeCollectible::GlobalInitAtLevelStart(staticWorld);
    CPropKeyCollectible::GlobalInitAtLevelStart(staticWorld);
    CPropRedCrystal::GlobalInitAtLevelStart(staticWorld);
    CFruitCollectible::GlobalInitAtLevelStart(staticWorld);
    CPropGulpoTrophy::GlobalInitAtLevelStart(staticWorld);
    CPropCardCollectible::GlobalInitAtLevelStart(staticWorld);
    CAISpectralHunterBlueState::GlobalInitAtLevelStart(staticWorld);
}

void CBaseWorld::SetWorld(const char* worldName, const char* rootPath, CFMode_World* from)
{
    // Taken over before the base class sets the world. If from is null or of another class, the
    // present static world stays; if the source has none, this one loses its own.
    if (auto* source = dynamic_cast<CBaseWorld*>(from))
        SetStaticWorld(source->m_pStaticWorld);
    CFMode_World::SetWorld(worldName, rootPath, from);
}

int CBaseWorld::SetCurrentSector(CFWorldSector* sector)
{
    if (sector == fCurrentSector)
        return 0;
    // The base class handles the change when the sector brings its own fog or no script holds it.
    // Otherwise, a null sector included, only the pointer moves and the result still reports a
    // change.
    const bool ownFog = sector && (sector->fSectorFlags & FSECTOR_OWNFOG);
    if (ownFog || CEffectManager::ScriptedFog() <= 0)
        return CFMode_World::SetCurrentSector(sector);
    // A script has taken the fog over: the global sector's stays out.
    fCurrentSector = sector;
    return 1;
}

// Package events are ignored; CheckLoaded asks the package handler on each update instead.
void CBaseWorld::PackageCallback(EFPackageReason, CFPackage*) {}

void CBaseWorld::PostLoadFixup(int pass)
{
    CFMode_World::PostLoadFixup(pass);
    if (pass != fLastFixupPassNumber)
        return;
    // The world-script package would be let go here by the name "<root><world>_fet", which names no package.
    for (int i = 0; i < fSectorCount; i++)
        if (fSectors[i])
            fSectors[i]->fSectorFlags |= FSECTOR_UPDATENEEDSPACKAGE | FSECTOR_VISIBILITYNEEDSPACKAGE;
}

void CBaseWorld::PostScriptParse()
{
    const CMode_Game* game = CMode_Game::m_pModeGame;
    const CLoadSave* loadSave = game ? game->m_pLoadSave : nullptr;
    const bool worldSector = fGlobalSector && fGlobalSector->fEntityClass &&
                             fGlobalSector->fEntityClass->HasClass(FENTITYCLASSID_WORLDSECTOR);
    // A header marked as end of level is passed over, so that world keeps the sectors and room its
    // own script gave it. The restore comes before the base class's step, which then sees the
    // restored state.
    if (loadSave && (game->m_gameFlags & GAMEFLAG_LOADINGSAVEDGAME) && worldSector &&
        !loadSave->GetDataHeader()[CHECKPOINT_ENDOFLEVEL])
        RestoreFromHeader(loadSave->GetDataHeader());
    CFMode_World::PostScriptParse();
}

void CBaseWorld::RestoreFromHeader(const char* header)
{
    uint32_t needed[3];
    for (int i = 0; i < 3; i++)
        needed[i] = CheckpointHeaderWord(header, CHECKPOINT_SECTORS + 4 * i);
    // A zero word is an empty slot. With all three zero the world's own marks stay; otherwise the
    // header's list replaces them completely.
    if (needed[0] || needed[1] || needed[2]) {
        for (int i = 0; i < fSectorCount; i++) {
            fSectors[i]->fSectorFlags &= ~FSECTOR_PACKAGENEEDED;
            if (fePackageHandler && fSectors[i]->fPackageName[0])
                fePackageHandler->SetPackagePriority(fSectors[i]->fPackageName, FPACKAGEPRIORITY_NONE, this, 0);
        }
        // Marking has to follow the loop above, which would clear these marks again. A CRC that
        // matches no sector is skipped.
        for (uint32_t crc : needed)
            if (CFWorldSector* sector = crc ? FindSectorByCrc(crc) : nullptr)
                sector->fSectorFlags |= FSECTOR_PACKAGENEEDED;
    }
    const uint32_t sectorCRC = CheckpointHeaderWord(header, CHECKPOINT_CURRENTSECTOR);
    CFWorldSector* sector = sectorCRC ? FindSectorByCrc(sectorCRC) : nullptr;
    if (!sector)
        return;
    // The sector goes first because the room is looked up inside it. If the CRC finds no room
    // there, the current room stays.
    SetCurrentSector(sector);
    const uint32_t roomCRC = CheckpointHeaderWord(header, CHECKPOINT_CURRENTROOM);
    CFWorldNode* node = sector->FindNodeByCrc(roomCRC);
    if (auto* room = dynamic_cast<CFWorldNodeRoom*>(node))
        SetCurrentRoom(room);
}

int CBaseWorld::SetCurrentRoom(CFWorldNodeRoom* room)
{
    // Without the walk nothing clears a room's mark: the camera's room alone carries it.
    if (!(fWorldFlags & FWORLDFLAG_ROOMS)) {
        // Rooms in all sectors are cleared, since the room marked before may lie in another
        // sector. A null room then leaves none marked.
        for (int i = 0; i < fSectorCount; i++)
            if (CFWorldSector* sector = fSectors[i])
                sector->fWalkType(FWORLDNODETYPE_ROOM, [](CFWorldNode* node) {
                    if (auto* other = dynamic_cast<CFWorldNodeRoom*>(node))
                        other->fRoomFlags &= ~FROOM_REACHED;
                });
        if (room)
            room->fRoomFlags |= FROOM_REACHED;
    }
    return CFMode_World::SetCurrentRoom(room);
}

void CBaseWorld::TestVisibility()
{
    if (GetCurrentCamera()) {
        CFMode_World::TestVisibility();
        return;
    }
    // Remembers only the bits that were set, so putting them back can't switch on a flag the world
    // didn't have.
    const uint32_t kept = fWorldFlags & CAMERA_WORLDFLAGS;
    fWorldFlags &= ~CAMERA_WORLDFLAGS;
    CFMode_World::TestVisibility();
    fWorldFlags |= kept;
}

void CBaseWorld::Update()
{
    if (fLightingContext)
        fLightingContext->SetAmbientColour(40, 40, 40, FCHANGE_ATONCE, 60.0f);
    const EFWorldState state = GetState();
    const bool running = state == FWORLDSTATE_MAINWITHERRORS || state == FWORLDSTATE_MAIN;
    // While loading, the base update must run to carry the world through its states. Once it
    // reaches a running state it pauses until m_loaded is set, so play doesn't start with packages
    // still missing.
    if (!running || m_loaded)
        CFMode_World::Update();
    if (!m_loaded)
        CheckLoaded();
}

void CBaseWorld::CheckLoaded()
{
    // A failed parse ends the wait, but without opaque phases and without WorldLoaded.
    if (GetState() == FWORLDSTATE_SCRIPTPARSEFAILED) {
        m_loaded = 1;
        return;
    }
    // The level waits for its static world, unless that one failed to parse and so would hold it
    // up for good.
    if (m_pStaticWorld && m_pStaticWorld->GetState() != FWORLDSTATE_SCRIPTPARSEFAILED && !m_pStaticWorld->m_loaded)
        return;
    int needed = 0, loaded = 0;
    for (int i = 0; i < fSectorCount; i++) {
        const CFWorldSector* sector = fSectors[i];
        if (!sector || !(sector->fSectorFlags & FSECTOR_PACKAGENEEDED))
            continue;
        needed++;
        // Without sector streaming, every needed sector is judged by the global sector's package.
        const CFWorldSector* owner = fStreamsSectors() ? sector : fGlobalSector;
        // A package that is missing counts as done, as a damaged one does:
        // otherwise the world would wait for it for ever.
        if (!owner || !owner->fPackageName[0] || !fePackageHandler ||
            fePackageHandler->IsPackageLoaded(owner->fPackageNameCRC, FPACKAGE_FAILED))
            loaded++;
    }
    // Three needed and two loaded means another try on the next update. With no sector marked the
    // world stays unloaded, so at least one mark is required.
    if (needed == 0 || loaded != needed)
        return;
    // Set before WorldLoaded, so code called from there already sees a loaded world.
    m_loaded = 1;
    if (!IsStatic())
        SetOpaqueFlags(PHASES_OPAQUEWHENLOADED, PHASES_OPAQUEWHENLOADED);
    WorldLoaded();
}

void CBaseWorld::Render()
{
    // Refreshed before the base class renders, so utilRotateVectorToView works with the current
    // view during the frame.
    if (CMode_Game::m_pModeGame)
        bmMatTranspose(CMode_Game::m_pModeGame->m_viewMatrixTransposed, bViewInfo.viewMatrix);
    CFMode_World::Render();
}

void CBaseWorld::ReleasePackage(const char* name)
{
    if (!fePackageHandler)
        return;
    // Looked up by a CRC of the lower-cased name, so the caller's capitals don't matter. An
    // unknown package is simply left alone.
    CFPackage* package = fePackageHandler->GetPackageHandleByCRC(bkStringLwrCRC(name, 0));
    if (!package)
        return;
    package->fSetFlag(FPACKAGE_TEMPORARY, 1);
    fePackageHandler->SetPackagePriority(package, FPACKAGEPRIORITY_NONE, this, 0);
}

void CBaseWorld::PostPop(void* parameter)
{
    CFMode_World::PostPop(parameter);
    // The 8 spare characters cover "_fetm" and the closing zero. Root "Levels/" and world "Jungle"
    // give "Levels/Jungle_fetm".
    char name[FWORLD_ROOTPATH_SIZE + FWORLD_NAME_SIZE + 8];
    bkStringNPrintf(name, sizeof name, "%s%s_fetm", fRootPath, fWorldName);
    ReleasePackage(name);
}

// Does nothing here; CheckLoaded calls it after all needed packages are in.
void CBaseWorld::WorldLoaded() {}

// Makes the next Update go through CheckLoaded again, with the base update paused meanwhile if the
// world is in a running state.
void CBaseWorld::Reset(int, int) { m_loaded = 0; }

// This class has no character manager, so callers must be ready for null.
CCharacterManager* CBaseWorld::GetCharacterManager() { return nullptr; }
