// The package handler's frame: the end of a read, unload countdowns, group
// work, and the choice of the next read.
#include <cstring>

#include "bKernel/bBkgLoad.h"
#include "bKernel/bDebug.h"
#include "bKernel/bFile.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFEnvironmentVars.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFPackageHandler.h"

// What a failed background read's status says, for the log.
static const char* fLoadFailure(int32_t status)
{
    switch (status) {
    case BKGLOAD_NOTFOUND:
        return "its file could not be opened";
    case BKGLOAD_TOOSMALL:
        return "it is larger than the room it was given";
    case BKGLOAD_READERROR:
        return "its read could not be started";
    case BKGLOAD_EMPTYPACKAGE:
        return "it is empty or damaged";
    default:
        return "its read failed";
    }
}

void CFPackageHandler::fLoadCallback(char*, char*, void* data, void* context)
{
    auto* handler = static_cast<CFPackageHandler*>(context);
    CFPackage* package = handler->fCurrentLoad;
    // Scripts can raise any event: only the end of the current read counts.
    if (!data || !package)
        return;
    int32_t words[2];
    std::memcpy(words, data, sizeof words);
    char path[BFILE_MAX_PATH];
    if (!package->fPath(path, sizeof path) || uint32_t(words[1]) != bkStringCRC(path, 0))
        return;
    const bool lock = !(feInitFlags & FINITFLAG_NOARGUMENTS);
    if (lock)
        handler->fLock();
    const int32_t status = words[0];
    handler->fFlags &= ~FPACKAGEHANDLER_READING;
    if (status == BKGLOAD_OK) {
        handler->fAwaitingFixup = package;
    } else {
        if (status != BKGLOAD_CANCELLED)
            bkPrintf("CFPackageHandler: package '%s' could not be loaded: %s\n", path, fLoadFailure(status));
        if (status == BKGLOAD_EMPTYPACKAGE) {
            handler->fMovePackageToQueue(package, FPACKAGEPRIORITY_NONE, 0);
            package->fFlags |= FPACKAGE_LOADERROR;
        } else if (status != BKGLOAD_CANCELLED) {
            // Not found, too small, a disc failure: nothing came. Missing
            // until a flush, so that waits for it end and it can be retried.
            handler->fMovePackageToQueue(package, FPACKAGEPRIORITY_NONE, 0);
            package->fFlags |= FPACKAGE_MISSING;
        }
        package->fForgetRead();
        handler->fCurrentLoad = nullptr;
        if (feModeStack)
            feModeStack->fPackageCallback(FPACKAGEREASON_LOADFAILED, package);
    }
    if (lock)
        handler->fUnlock();
}

void CFPackageHandler::fUpdate()
{
    fLock();
    fUpdateLocked();
    fUnlock();
}

void CFPackageHandler::fUpdateLocked()
{
    if (CFPackage* package = fAwaitingFixup) {
        fAwaitingFixup = nullptr;
        package->fFixup(1);
    }
    fFlags = (fFlags & ~FPACKAGEHANDLER_WASREADING) | ((fFlags & FPACKAGEHANDLER_READING) >> 1);
    if (fFlags & FPACKAGEHANDLER_UNLOADS) {
        for (int queue = FPACKAGEPRIORITY_TOP; queue >= 0; queue--) {
            CFPackage& head = fQueues[queue];
            for (CFPackage* package = head.fNext; package != &head;) {
                CFPackage* next = package->fNext;
                if (package->fState == FPACKAGESTATE_UNLOADING && package->fUnloadCountdown-- <= 0)
                    package->fFinishUnload();
                package = next;
            }
        }
    }
    // Nothing else happens while unloads or group work are under way.
    if (fFlags & FPACKAGEHANDLER_UNLOADS)
        return;
    if ((fPendingReleases || fPendingSetups) && !fUpdateGroups())
        return;
    if (!(fFlags & FPACKAGEHANDLER_READING) && (fFlags & FPACKAGEHANDLER_SCHEDULE) && !fSchedule())
        return;
    if (fFlags & FPACKAGEHANDLER_TEMPORARIES)
        fFreeTemporaries();
}

bool CFPackageHandler::fUpdateGroups()
{
    for (int i = 0; i < fGroupCount; i++) {
        CFReservedBlocks& group = fGroups[i];
        if (group.fFlags & FRESERVEDGROUP_RELEASEPENDING)
            group.fClearReservedBlocksNow();
        else if ((group.fFlags & FRESERVEDGROUP_SETUPPENDING) && !fPendingReleases)
            group.fSetupReservedBlocksNow();
    }
    return !fPendingReleases && !fPendingSetups;
}

// The first package of the queue that may be read now: idle, or unloading
// but still wanted, and not missing. One whose unload only began in this
// update is left to make the room it was begun for.
static CFPackage* fCandidate(CFPackage& head)
{
    for (CFPackage* package = head.fNext; package != &head; package = package->fNext) {
        if (package->fFlags & FPACKAGE_MISSING)
            continue;
        if (package->fState == FPACKAGESTATE_IDLE ||
            (package->fState == FPACKAGESTATE_UNLOADING && !(package->fFlags & FPACKAGE_UNWANTED) &&
             !package->fUnloadJustBegun()))
            return package;
    }
    return nullptr;
}

bool CFPackageHandler::fSchedule()
{
    for (int queue = FPACKAGEPRIORITY_TOP; queue >= FPACKAGEPRIORITY_LOW; queue--) {
        if (CFPackage* candidate = fCandidate(fQueues[queue])) {
            int started = 0;
            if (bkHeapFreeSpace(nullptr) >= fMemoryMargin)
                started = candidate->fLoad();
            else
                candidate->fFlags |= FPACKAGE_SHORTOFMEMORY;
            if (!started && !fCannotLoad(candidate, EFPackagePriority(queue)))
                return false;
        }
        // A read that ended inside fLoad awaits its fix-up: a second one would
        // take its place.
        if ((fFlags & FPACKAGEHANDLER_READING) || fAwaitingFixup)
            break;
    }
    if (bkHeapFreeSpace(nullptr) < fMemoryMargin && !(fFlags & FPACKAGEHANDLER_UNLOADS))
        UnloadLowPriorityPackage(FPACKAGEPRIORITY_TOP, 0);
    return true;
}

bool CFPackageHandler::fCannotLoad(CFPackage* candidate, EFPackagePriority queue)
{
    if (candidate->fFlags & FPACKAGE_MISSING) {
        fMovePackageToQueue(candidate, FPACKAGEPRIORITY_NONE, 0);
        return false;
    }
    if (fFlags & FPACKAGEHANDLER_UNLOADS)
        return false;
    if (UnloadLowPriorityPackage(queue, candidate->fGroupInUse))
        return true;
    if (candidate->fFileLength || (candidate->fFlags & FPACKAGE_SHORTOFMEMORY)) {
        if (candidate->fHighestPriority == FPACKAGEPRIORITY_TOP && !candidate->fReservedGroupId) {
            // Everything that is neither persistent nor reserved makes way;
            // the candidate is the first one considered after.
            fPushToListHead(candidate);
            Flush(0, 0);
        } else {
            fFlags &= ~FPACKAGEHANDLER_SCHEDULE;
        }
        candidate->fFlags &= ~FPACKAGE_SHORTOFMEMORY;
        return false;
    }
    candidate->fFlags |= FPACKAGE_MISSING;
    fMovePackageToQueue(candidate, FPACKAGEPRIORITY_NONE, 0);
    return false;
}

void CFPackageHandler::fFreeTemporaries()
{
    int waiting = 0;
    CFPackage& head = fQueues[FPACKAGEPRIORITY_NONE];
    for (CFPackage* package = head.fNext; package != &head;) {
        CFPackage* next = package->fNext;
        if (package->fFlags & FPACKAGE_TEMPORARY) {
            if (package->fState == FPACKAGESTATE_IDLE)
                package->fDestroy();
            else
                waiting++;
        }
        package = next;
    }
    if (!waiting)
        fFlags &= ~FPACKAGEHANDLER_TEMPORARIES;
}
