// The world mode's life: construction, its names, being pushed, shown and
// hidden, the current sector's fog, and freeing everything when popped.
#include "frRuntime/CFMode_World.h"

#include <cstdio>
#include <cstring>

#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bDataArray.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFDisplayContext.h"
#include "feCore/CFEnvironmentVars.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResource.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFTransform.h"
#include "feCore/fSystemVars.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRegistries.h"
#include "frRuntime/frRuntime.h"
#include "frRuntime/frScriptRenderCallbacks.h"

// Sets up a world mode, ties it to its contexts and script package when it is pushed, and takes
// its contents down in a fixed order. The world name and root path together make the script
// package's name, so both must be set before Pushed registers the script resource.
// GainedVisibility raises that package's priority while the script is awaited and LostVisibility
// drops it. Free is the common teardown: PostPop calls it and then waits for a script again, and
// the destructor calls it when sectors or own groups remain.
CFMode_World::CFMode_World(unsigned int flags, const char* className)
    : CFMode(className), fWorldName(), fWorldFlags(flags), fWorldGroupName(), fSectorGroupName(), fRootPath()
{
    // Parameter blocks take their world from the parser (CFFunctionActionParms::Parse), so this
    // must be set before anything is parsed.
    fParser.fOwnerWorld = this;
    SetState(FWORLDSTATE_WAITINGFORSCRIPT);
    fModeFlags |= FMODEFLAG_WORLD;

    for (EFModeStackFocusType type : {FMODEFOCUS_INPUT, FMODEFOCUS_UPDATE, EFModeStackFocusType(7)})
        fBehaviour[type] = FMODEBEHAVIOUR_NORMAL;
    fPollFlags |= fFocusBit(FMODEFOCUS_INPUT) | fFocusBit(FMODEFOCUS_UPDATE) | fFocusBit(7);
    fOpaqueFlags |= fFocusBit(FMODEFOCUS_INPUT) | fFocusBit(FMODEFOCUS_RENDER);
    // The line above gave every world the opaque render bit; an auxiliary world takes it back here
    // and is not polled for rendering either.
    if (fIsAuxiliary()) {
        fPollFlags &= ~fFocusBit(FMODEFOCUS_RENDER);
        fOpaqueFlags &= ~fFocusBit(FMODEFOCUS_RENDER);
    } else {
        fBehaviour[FMODEFOCUS_RENDER] = FMODEBEHAVIOUR_NORMAL;
        fPollFlags |= fFocusBit(FMODEFOCUS_RENDER);
    }
    fSuppressionClass = 0xC0000000;

    fRenderCallbackCapacity = fIsAuxiliary() ? 0
                                             : feEnvVarInt(FSYSVAR_RENDERCALLBACKS_STR, FSYSVAR_RENDERCALLBACKS_SHORTSTR,
                                                           FSYSVAR_RENDERCALLBACKS_VAL);
    // A negative setting would become a huge size once cast to size_t for the allocations below.
    if (fRenderCallbackCapacity < 0)
        fRenderCallbackCapacity = 0;
    if (fRenderCallbackCapacity) {
        fRenderCallbacks = static_cast<TFRenderCallback*>(bkHeapAlloc(
            unsigned(size_t(fRenderCallbackCapacity) * sizeof(TFRenderCallback)), "File", 0, FALLOC_RUNTIME_HEAP));
        fScriptedCallbacks = static_cast<CFActionListEntry**>(bkHeapAlloc(
            unsigned(size_t(fRenderCallbackCapacity) * sizeof(CFActionListEntry*)), "File", 0, FALLOC_RUNTIME_HEAP));
        // Both tables share one capacity, so if either allocation fails neither is used. The one
        // that succeeded is still freed by the destructor.
        if (!fRenderCallbacks || !fScriptedCallbacks)
            fRenderCallbackCapacity = 0;
    }
    fLightsMode = feEnvVarInt(FSYSVAR_MANAGELIGHTS_STR, FSYSVAR_MANAGELIGHTS_SHORTSTR, FSYSVAR_MANAGELIGHTS_VAL);
}

CFMode_World::~CFMode_World()
{
    frDropScriptRenderCallbacks(this);
    // A world deleted without being popped still holds its sectors, and the
    // reserved-block groups it made for itself even with no sector.
    if (fSectors || fWorldGroupKind == FWORLDGROUP_OWN || fSectorGroupKind == FWORLDGROUP_OWN)
        Free();
    // A script of no sectors leaves its sprite pool alone.
    bkHeapFree(fSpritePool);
    // Has to come before the two frees below, since it walks both tables.
    fRemoveScriptedCallbacks();
    bkHeapFree(fScriptedCallbacks);
    bkHeapFree(fRenderCallbacks);
    DeleteLightingRig(fDefaultLightingRig);
    bmDataArrayDelete(fVisibleNodes);
    bmDataArrayDelete(fVisibleSectors);
    RemoveAllResourceClients(FRESOURCECLIENT_ALL, 1);
    // The mode held the script resource only through its registration, which the line above gave
    // up, so the pointer must not be used again.
    fScriptResource = nullptr;
    if (fHeapPool) {
        bkHeapDeactivatePool(fHeapPool, 0);
        bkHeapFreePool(fHeapPool);
    }
    f2DVertexBuffer.Destroy();
    f3DVertexBuffer.Destroy();
}

CFFactoryClass* ClassFactory_CFMode_World() { return new ("File", 0, FALLOC_RUNTIME) CFMode_World(0, "CFMode_World"); }

void CFMode_World::SetWorld(const char* worldName, const char* rootPath, CFMode_World*)
{
    bkStringNPrintf(fWorldName, sizeof fWorldName, "%s", worldName ? worldName : "");
    SetRootPath(rootPath);
    // For a world named arena the sector group is arena and the world group arenaworld. This
    // overwrites a name set earlier by SetReservedPackageGroup, so that call belongs after
    // SetWorld.
    bkStringNPrintf(fSectorGroupName, sizeof fSectorGroupName, "%s", fWorldName);
    bkStringNPrintf(fWorldGroupName, sizeof fWorldGroupName, "%sworld", fWorldName);
}

void CFMode_World::SetRootPath(const char* path)
{
    bkStringNPrintf(fRootPath, sizeof fRootPath, "%s", path ? path : "");
    const size_t length = strnlen(fRootPath, sizeof fRootPath);
    if (length && fRootPath[length - 1] != '\\') {
        // A path with no room for its backslash names nothing.
        if (length + 1 < sizeof fRootPath)
            bkStringNPrintf(fRootPath + length, sizeof fRootPath - length, "\\");
        else
            fRootPath[0] = '\0';
    }
    // Sectors made before the path changed have to build their package names anew. Empty slots are
    // skipped.
    for (int i = 0; i < fSectorCount; i++)
        if (fSectors[i])
            fSectors[i]->fGeneratePackageName();
}

void CFMode_World::SetReservedPackageGroup(const char* name)
{
    bkStringNPrintf(fSectorGroupName, sizeof fSectorGroupName, "%s", name ? name : "");
}

bool CFMode_World::fScriptPackageName(char (&name)[FWORLD_NAME_SIZE]) const
{
    // The 8 spare characters hold the five of _fetm and the terminator, so the joined name is
    // tested whole, not cut short.
    char full[FWORLD_ROOTPATH_SIZE + FWORLD_NAME_SIZE + 8];
    std::snprintf(full, sizeof full, "%s%s_fetm", fRootPath, fWorldName);
    // On failure the caller's buffer is left unwritten, so each caller tests the result before it
    // reads the name.
    if (!frIsUsablePackageName(full))
        return false;
    bkStringNPrintf(name, sizeof name, "%s", full);
    return true;
}

void CFMode_World::Pushed(void* parameter)
{
    CFMode::Pushed(parameter);
    if (!fIsAuxiliary()) {
        // A context that was set before the push is kept; the mode's getters fill only the missing
        // ones. Auxiliary worlds skip this step.
        if (!fCameraContext)
            SetCameraContext(GetCameraContext());
        if (!fLightingContext)
            SetLightingContext(GetLightingContext());
        if (!fDisplayContext)
            SetDisplayContext(GetDisplayContext());
        if (!fSoundContext)
            SetSoundContext(GetSoundContext());
    }
    char package[FWORLD_NAME_SIZE];
    // The mode holds the script resource through its registration.
    if (!fScriptResource && feResourceHandler && fScriptPackageName(package)) {
        char name[FWORLD_NAME_SIZE];
        bkStringNPrintf(name, sizeof name, "%s.fetm", fWorldName);
        // The key is the lower-case CRC of the package name, root path included, while the
        // resource's own name is just the world's with .fetm added. GainedVisibility and
        // LostVisibility build the same package name to reach the package.
        fScriptResource = new ("File", 0, FALLOC_RUNTIME) CFDataResource(bkStringLwrCRC(package, 0), name);
        if (fScriptResource)
            feResourceHandler->RegisterClient(fScriptResource, this, 0);
    }
    // Starts the remembered position at the present camera. With no camera or no transform the old
    // value stays.
    if (CFCamera* camera = GetCurrentCamera())
        if (CFTransform* transform = camera->GetTransform())
            bmVectorCopy(fLastCameraPosition, transform->fPosition);
}

void CFMode_World::GainedVisibility(TFModeStackFocusFlags flags)
{
    CFMode::GainedVisibility(flags);
    char package[FWORLD_NAME_SIZE];
    // The name test stands last because it also fills the buffer that the call below reads. Once
    // the state has moved on from waiting for the script, regaining the update focus asks for
    // nothing.
    if ((flags & fFocusBit(FMODEFOCUS_UPDATE)) && GetState() == FWORLDSTATE_WAITINGFORSCRIPT && fePackageHandler &&
        fScriptPackageName(package))
        fePackageHandler->SetPackagePriority(package, FPACKAGEPRIORITY_TOP, this, 0);
}

void CFMode_World::LostVisibility(TFModeStackFocusFlags flags)
{
    char package[FWORLD_NAME_SIZE];
    // Unlike GainedVisibility this does not look at the state: the package is let go whether or
    // not the script has been read.
    if ((flags & fFocusBit(FMODEFOCUS_UPDATE)) && fePackageHandler && fScriptPackageName(package))
        if (CFPackage* record = fePackageHandler->GetPackageHandleByCRC(bkStringLwrCRC(package, 0))) {
            record->SetTemporary(1);
            fePackageHandler->SetPackagePriority(record, FPACKAGEPRIORITY_NONE, this, 0);
        }
    CFMode::LostVisibility(flags);
}

void CFMode_World::PostPop(void* parameter)
{
    bmDataArrayDelete(fVisibleNodes);
    bmDataArrayDelete(fVisibleSectors);
    // The destructor deletes both arrays as well, so pointers left here would be deleted twice.
    fVisibleNodes = fVisibleSectors = nullptr;
    Free();
    // With this state GainedVisibility will ask for the script package again.
    SetState(FWORLDSTATE_WAITINGFORSCRIPT);
    CFMode::PostPop(parameter);
}

// Takes down what the script built but keeps the world's name, root path and callback tables, so
// the same mode can read a script again. Counts go to 0, pointers to null and own groups to none,
// which is also what tells the destructor that no second call is needed.
void CFMode_World::Free()
{
    // The scripts' callbacks go before the lists they run do.
    frDropScriptRenderCallbacks(this);
    // The context's active camera may be one of this world's camera nodes
    // that never joined it (a viewport's): it lets go before the nodes shut down.
    if (fCameraContext)
        fCameraContext->SetActiveCamera(nullptr, FCHANGE_NONE, 1.0f);
    // All sectors give back their clients before the first shutdown pass runs or any sector is
    // deleted. A sector without nodes has a null fFirstNode, so the list call is skipped for it.
    for (int i = 0; i < fSectorCount; i++) {
        CFWorldSector* const sector = fSectors[i];
        if (!sector)
            continue;
        if (sector->fFirstNode)
            sector->fFirstNode->fUnregisterResourceClientsList();
        sector->UnregisterResourceClients();
    }
    UnregisterResourceClients();
    // Both ends are included, and a pass is finished everywhere before the next begins. With
    // passes 0 to 1 and two sectors the order is pass 0 on sector 0, sector 1 and the world, then
    // pass 1 on the same three.
    for (int pass = fFirstShutdownPassNumber; pass <= fLastShutdownPassNumber; pass++) {
        for (int i = 0; i < fSectorCount; i++) {
            if (!fSectors[i])
                continue;
            if (fSectors[i]->fFirstNode)
                fSectors[i]->fFirstNode->fPreShutdownList(pass);
            fSectors[i]->PreShutdown(pass);
        }
        PreShutdown(pass);
    }
    // Reads the package name out of the global sector, so it has to come before the sectors are
    // deleted.
    if (!fStreamsSectors() && fGlobalSector && fePackageHandler && fGlobalSector->fPackageName[0])
        if (CFPackage* package = fePackageHandler->GetPackageHandleByCRC(fGlobalSector->fPackageNameCRC)) {
            package->SetTemporary(1);
            fePackageHandler->SetPackagePriority(package, FPACKAGEPRIORITY_NONE, this, 0);
        }
    // Each slot is emptied before its sector goes: the nodes being deleted (a
    // simulation's, for one) walk the world's other sectors and must find
    // none that is gone or going.
    const auto deleteSector = [this](int i) {
        CFWorldSector* const sector = fSectors[i];
        fSectors[i] = nullptr;
        delete sector;
    };
    // Sector 0 last.
    for (int i = 1; i < fSectorCount; i++)
        deleteSector(i);
    if (fSectorCount > 0)
        deleteSector(0);
    bkHeapFree(fSectors);
    fSectors = nullptr;
    fSectorCount = 0;
    fSectorsParsed = 0;
    // These point at sectors that are now deleted. SetCurrentSector compares addresses, so an old
    // pointer could equal a new sector at the same place and its fog would not be applied.
    fGlobalSector = fCurrentSector = nullptr;
    fCurrentRoom = nullptr;
    fRoomViewCount = 0;
    bkHeapFree(fSpritePool);
    fSpritePool = nullptr;
    fSpriteDrawCapacity = 0;
    fNextSprite = nullptr;
    fNextBatch = nullptr;
    if (fePackageHandler) {
        // Groups are keyed by bkStringCRC, while package names use the lower-case bkStringLwrCRC;
        // for a name with capitals the two give different keys. The group's name must also still
        // be the one it was made under.
        if (fWorldGroupKind == FWORLDGROUP_OWN)
            fePackageHandler->ClearReservedBlocks(bkStringCRC(fWorldGroupName, 0));
        if (fSectorGroupKind == FWORLDGROUP_OWN)
            fePackageHandler->ClearReservedBlocks(bkStringCRC(fSectorGroupName, 0));
    }
    // Given back once: the next script names the groups again.
    if (fWorldGroupKind == FWORLDGROUP_OWN)
        fWorldGroupKind = FWORLDGROUP_NONE;
    if (fSectorGroupKind == FWORLDGROUP_OWN)
        fSectorGroupKind = FWORLDGROUP_NONE;
    f2DVertexBuffer.Destroy();
    f3DVertexBuffer.Destroy();
    for (int i = 0; i < FWORLD_VIEWPORTS; i++) {
        // A disabled viewport keeps its context too: it goes with the world.
        if (fViewports[i].displayContext) {
            fViewports[i].displayContext->Release();
            fViewports[i].displayContext = nullptr;
        }
        fViewports[i].camera = nullptr;
    }
    fViewportMask = 0;
    // The next script declares its callbacks again.
    fRemoveScriptedCallbacks();
    fClearCompoundFunctionRegistry();
}

void CFMode_World::fRemoveScriptedCallbacks()
{
    // Each scripted list is owned here and is also the data of a render callback, so the callback
    // is removed before the list is deleted. Matching both function and data leaves other
    // callbacks in place.
    for (int i = fScriptedCallbackCount - 1; i >= 0; i--) {
        CFActionListEntry* const list = fScriptedCallbacks[i];
        // Walks from the end because a removal changes the count, and the lower indices still to
        // be visited stay in range.
        for (int at = fRenderCallbackCount - 1; at >= 0; at--)
            if (fRenderCallbacks[at].function == ActionListRenderCallback && fRenderCallbacks[at].data == list)
                RemoveRenderCallback(fRenderCallbacks[at].id);
        if (list)
            list->DeleteActionList();
    }
    fScriptedCallbackCount = 0;
}

int CFMode_World::GetFogEnable() { return fDisplayContext && (fDisplayContext->fFlags & FDISPLAYFLAG_FOG) ? 1 : 0; }

void CFMode_World::fApplyFog(bool fogOn, const uint8_t* fog, float fogNear, float fogFar, const uint8_t* flip,
                             float seconds)
{
    // Fog that comes on has no fog to fade from: it would fade from the
    // values a fogless sector left (0 to 0, in black), which cover the first
    // frame in black whole, 2D and all, and the scene for a while after. It
    // takes its colour and distances at once.
    const bool comesOn = fogOn && !(fDisplayContext->fFlags & FDISPLAYFLAG_FOG);
    const EFChangeType fogChange = comesOn ? FCHANGE_ATONCE : FCHANGE_LINEAR;
    // Must follow the test above, which reads the very flag that this call sets.
    fDisplayContext->SetFlags(fogOn ? uint32_t(FDISPLAYFLAG_FOG) : 0u, FDISPLAYFLAG_FOG);
    // Durations are in sixtieths of a second: 0.5 seconds gives 30.
    const float duration = seconds * 60.0f;
    fDisplayContext->SetFogColour(fog[0], fog[1], fog[2], fogChange, duration);
    fDisplayContext->SetFogDistance(fogNear, fogFar, fogChange, duration);
    // The flip colour fades even when the fog itself is applied at once.
    fDisplayContext->SetFlipColour(flip[0], flip[1], flip[2], 255, FCHANGE_LINEAR, duration);
}

int CFMode_World::SetCurrentSector(CFWorldSector* sector)
{
    // Returns 0 when nothing changes and 1 after a change, so entering the same sector again does
    // not restart a fade.
    if (sector == fCurrentSector)
        return 0;
    if (fDisplayContext) {
        // A sector sets the fog only when it has the own-fog flag; any other sector, and a null
        // one, takes the global sector's. With no global sector to fall back on, the fog stays as
        // it was.
        const CFWorldSector* source = sector && (sector->fSectorFlags & FSECTOR_OWNFOG) ? sector : fGlobalSector;
        if (source)
            fApplyFog(source->fSectorFlags & FSECTOR_FOG, source->fFogColour, source->fFogNear, source->fFogFar,
                      source->fFlipColour, source->fFogTime);
    }
    // Recorded even without a display context, in which case only the fog is skipped.
    fCurrentSector = sector;
    return 1;
}

CFWorldSector* CFMode_World::FindSectorByCrc(unsigned int crc)
{
    // A plain search in slot order: empty slots are passed over, and of two sectors with the same
    // CRC the lower index is returned.
    for (int i = 0; i < fSectorCount; i++)
        if (fSectors[i] && fSectors[i]->fNameCRC == crc)
            return fSectors[i];
    return nullptr;
}

CFWorldNode* CFMode_World::FindNode(const char* name, CFWorldSector** sectorOut, int nodesOnly)
{
    // The CRC is taken in lower case, so the case of the name does not matter.
    return FindNodeByCrc(bkStringLwrCRC(name, 0), sectorOut, nodesOnly);
}

void CFMode_World::GlobalPackageLoaded() {}
// Free calls this after the sectors have given back their clients and before the first shutdown
// pass.
void CFMode_World::UnregisterResourceClients() {}
// Free calls this once a pass, after every sector has had that pass.
void CFMode_World::PreShutdown(int) {}
void CFMode_World::Update_ScriptParseFailed() {}
void CFMode_World::Render_ScriptParseFailed() {}
void CFMode_World::Render_WaitingForScript() {}
void CFMode_World::Render_WaitingForGlobalPackage() {}
