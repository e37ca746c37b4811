// The world mode's frame: its contexts, the step of its state, and in the
// main state the four passes over the active sectors.
#include <cstdio>

#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "bSound/bSound.h"
#include "feCore/CFCamera.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFDisplayContext.h"
#include "feCore/CFLightingContext.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResource.h"
#include "feCore/CFSoundContext.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// One bit per sector. The division drops a remainder, so FWORLD_MAX_SECTORS must be a multiple of
// 32: a limit of 100 would give 3 words and leave sectors 96 to 99 without a bit.
constexpr int FWORLD_ACTIVEWORDS = FWORLD_MAX_SECTORS / 32;

// Bit (i mod 32) of word (i / 32): sector i is active this frame. Shared by
// every world; rebuilt at the start of each main update.
uint32_t fActiveSectors[FWORLD_ACTIVEWORDS];

// Whether the package counts as in: loaded, missing or failed. A sector
// without a usable package name has nothing to wait for.
bool fPackageCountsAsLoaded(const CFWorldSector* sector)
{
    if (!sector->fPackageName[0] || !fePackageHandler)
        return true;
    return fePackageHandler->IsPackageLoaded(sector->fPackageNameCRC, FPACKAGE_FAILED);
}

}   // namespace

// Steps the contexts, then the current state, and the lighting context last, after the state's
// step has done its work. The state is read once, so a change made by a step takes effect in the
// next call.
void CFMode_World::Update()
{
    const float dt = CFSystem::deltaT60ths;
    fModeTime += dt;
    if (fCameraContext) {
        fCameraContext->fUpdate(dt);
        if (CFCamera* camera = fCameraContext->fActiveCamera) {
            if (CFTransform* transform = camera->GetTransform()) {
                TBMatrix inverse;
                // The listener takes the inverse of the camera's transform, which leads from world
                // space into the camera's. Without an active camera it is not set this frame.
                transform->GetInverseMatrix(inverse);
                bsSetListener(inverse);
            }
        }
        fCameraContext->SetupView();
    }
    if (fSoundContext)
        fSoundContext->fUpdate(dt);
    if (fDisplayContext)
        fDisplayContext->fUpdate(dt);
    switch (GetState()) {
    case FWORLDSTATE_WAITINGFORSCRIPT:
        Update_WaitingForScript();
        break;
    case FWORLDSTATE_SCRIPTPARSEFAILED:
        Update_ScriptParseFailed();
        break;
    case FWORLDSTATE_WAITINGFORGLOBALPACKAGE:
        Update_WaitingForGlobalPackage();
        break;
    case FWORLDSTATE_MAIN:
    case FWORLDSTATE_MAINWITHERRORS:
        fUpdateMainState();
        break;
    }
    if (fLightingContext)
        fLightingContext->fUpdate(dt);
}

// Records the active sectors once, so the four passes work on the same set: a sector activated
// during a pass joins in the next frame. Each pass covers all sectors before the next begins.
void CFMode_World::fUpdateMainState()
{
    for (uint32_t& word : fActiveSectors)
        word = 0;
    for (int i = 0; i < fSectorCount && i < FWORLD_MAX_SECTORS; i++)
        if (fSectors[i]->fSectorFlags & FSECTOR_ACTIVE)
            fActiveSectors[i / 32] |= 1u << (i % 32);
    Update_Main();
    EvalConditions();
    PostUpdate_Main();
    EndUpdate_Main();
}

// Calls the operation for sectors recorded as active, in index order. Unlike the recorded bit, the
// package check is made afresh in each pass, so a sector may join partway through a frame once it
// has loaded.
template <class Operation>
void CFMode_World::fForEachActiveSector(Operation operation)
{
    for (int word = 0; word * 32 < fSectorCount && word < FWORLD_ACTIVEWORDS; word++) {
        const uint32_t bits = fActiveSectors[word];
        if (!bits)
            continue;
        for (int bit = 0; bit < 32; bit++) {
            const int index = word * 32 + bit;
            // The count is read again for each bit, so an operation that shrinks the sector table
            // cannot lead the loop past its end.
            if (!(bits >> bit & 1) || index >= fSectorCount)
                continue;
            CFWorldSector* const sector = fSectors[index];
            if ((sector->fSectorFlags & FSECTOR_UPDATENEEDSPACKAGE) && !sector->IsLoaded())
                continue;
            operation(sector);
        }
    }
}

// Rebuilds the world's flags as the union of the sectors', from zero, so that a flag no sector
// holds any longer disappears. Each pass that relies on them calls this first, as an earlier pass
// may have marked them dirty.
void CFMode_World::ValidatePollFlags()
{
    if (!fPollingDirty)
        return;
    fWorldPollFlags = 0;
    for (int i = 0; i < fSectorCount; i++) {
        fSectors[i]->ValidatePollFlags();
        fWorldPollFlags |= fSectors[i]->fPollFlags;
    }
    fPollingDirty = 0;
}

void CFMode_World::Update_Main()
{
    ValidatePollFlags();
    // The union lets a world with no updating nodes skip the walk; the test inside then spares
    // single sectors.
    if (fWorldPollFlags & FNODEPOLL_UPDATE)
        fForEachActiveSector([](CFWorldSector* sector) {
            if (sector->fPollFlags & FNODEPOLL_UPDATE)
                sector->UpdateNodes();
        });
    if (!fViewportMask)
        return;
    // The member itself is the counter, so it names the viewport during each update and has to be
    // put back to 0 afterwards.
    for (fViewportCursor = 0; fViewportCursor < FWORLD_VIEWPORTS; fViewportCursor++)
        if ((fViewportMask >> fViewportCursor & 1) && fViewports[fViewportCursor].displayContext)
            fViewports[fViewportCursor].displayContext->fUpdate(CFSystem::deltaT60ths);
    fViewportCursor = 0;
}

void CFMode_World::EvalConditions()
{
    ValidatePollFlags();
    if (!(fWorldPollFlags & FNODEPOLL_CONDITION))
        return;
    fForEachActiveSector([](CFWorldSector* sector) {
        if (!(sector->fPollFlags & FNODEPOLL_CONDITION))
            return;
        // The first call does not wait for the package, the second does. A missing or failed
        // package counts as loaded, so the second is not held back forever.
        sector->EvalConditions(1);
        if (fPackageCountsAsLoaded(sector))
            sector->EvalConditions(0);
    });
}

void CFMode_World::PostUpdate_Main()
{
    ValidatePollFlags();
    if (fWorldPollFlags & FNODEPOLL_POSTUPDATE)
        fForEachActiveSector([](CFWorldSector* sector) {
            if (sector->fPollFlags & FNODEPOLL_POSTUPDATE)
                sector->PostUpdateNodes();
        });
}

// Runs for each active sector without asking the poll flags. The camera is followed last, when all
// passes that might move it are done.
void CFMode_World::EndUpdate_Main()
{
    fForEachActiveSector([](CFWorldSector* sector) { sector->EndUpdate(); });
    fTrackCameraThroughPortals();
}

// Ends in one of three ways: the script cannot come and the state becomes failed, its data is not
// there yet and the next frame looks again, or it is parsed and the wait for packages begins.
void CFMode_World::Update_WaitingForScript()
{
    if (!fScriptResource || fScriptResource->Missing()) {
        // Why it will not come: its package has no record, is not on the disc, or came without it.
        const CFPackage* package = fScriptResource ? fScriptResource->GetPackageHandle() : nullptr;
        char name[FWORLD_NAME_SIZE] = "";
        fScriptPackageName(name);
        // Room for two names and the fixed text, which takes 31 characters in the longest message.
        char why[2 * FWORLD_NAME_SIZE + 40];
        if (!package)
            std::snprintf(why, sizeof why, "package '%s' has no record", name);
        else if (package->fFlags & FPACKAGE_MISSING)
            std::snprintf(why, sizeof why, "package '%s' is not on the disc", name);
        else
            std::snprintf(why, sizeof why, "package '%s' has no entry '%s.fetm'", name, fWorldName);
        bkPrintf("CFMode_World: world '%s%s': no script: %s\n", fRootPath, fWorldName, why);
        SetState(FWORLDSTATE_SCRIPTPARSEFAILED);
        // A world that will never be read has no controllers: the pads go on to the modes below it.
        SetOpaqueFlags(0, fFocusBit(FMODEFOCUS_INPUT));
        return;
    }
    if (!fScriptResource->fData)
        return;
    if (!ParseFETData(reinterpret_cast<const char*>(fScriptResource->fData), size_t(fScriptResource->fDataLength)))
        return;
    PostScriptParse();
    SetState(FWORLDSTATE_WAITINGFORGLOBALPACKAGE);
    char package[FWORLD_NAME_SIZE];
    if (fePackageHandler && fScriptPackageName(package))
        if (CFPackage* record = fePackageHandler->GetPackageHandleByCRC(bkStringLwrCRC(package, 0))) {
            // Only after parsing, which reads the resource's data in place, does the world lower
            // its priority for the script's package.
            record->SetTemporary(1);
            fePackageHandler->SetPackagePriority(record, FPACKAGEPRIORITY_NONE, this, 0);
        }
}

// Waits for the global sector and the sectors flagged as needing their package; others do not
// delay the start. Then the world is told first, and after it each sector followed by its nodes.
void CFMode_World::Update_WaitingForGlobalPackage()
{
    if (fGlobalSector && !fPackageCountsAsLoaded(fGlobalSector))
        return;
    for (int i = 0; i < fSectorCount; i++)
        if ((fSectors[i]->fSectorFlags & FSECTOR_PACKAGENEEDED) && !fPackageCountsAsLoaded(fSectors[i]))
            return;
    GlobalPackageLoaded();
    for (int i = 0; i < fSectorCount; i++) {
        fSectors[i]->GlobalPackageLoaded();
        if (fSectors[i]->fFirstNode)
            fSectors[i]->fFirstNode->fGlobalPackageLoadedList();
    }
    // Script errors do not stop the world: with two errors it enters FWORLDSTATE_MAINWITHERRORS,
    // which Update and Render treat like the main state.
    SetState(fParser.fErrorCount == 0 ? FWORLDSTATE_MAIN : FWORLDSTATE_MAINWITHERRORS);
}
