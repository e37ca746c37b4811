// The package handler's life, its master package, the records and their
// queues, requests and queries, flushing and shutdown.
#include "feCore/CFPackageHandler.h"

#include <algorithm>
#include <cstring>

#include "bDisplay/bDisplay.h"
#include "bKernel/bDebug.h"
#include "bKernel/bEvent.h"
#include "bKernel/bKernel.h"
#include "bKernel/bPackage.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFEnvironmentVars.h"
#include "feCore/fAlloc.h"
#include "feCore/fRing.h"
#include "feCore/fSystemVars.h"

// Turns requests for packages into records linked in priority queues, and leaves the loading
// itself to the per-frame update. Requests, moves and flushes change only records, queues and
// flags or begin unloads; raising the schedule flag makes fUpdate look at the queues again.
// fInitialise has to run before a look-up can make a record, because the constructor leaves the
// record arrays null. fShutdown drives fUpdate itself until the last unload is finished, and only
// then closes the master package.
CFPackageHandler* fePackageHandler;

namespace {

constexpr uint32_t FPACKAGE_HEAP_THRESHOLD = 0x4000000;   // larger than any allocation: first fit from the bottom
constexpr int FPACKAGE_SHUTDOWN_WAIT_MS = 10;

// The names the package's name table holds, each ended by a zero byte; -1
// when it has none or it cannot be read.
int64_t fNamesInTable(_TBPackageIndex* package)
{
    if (!package->nameTableOffset)
        return -1;
    // The extra byte makes this a request for one byte, not none, when the table is empty; the
    // count below stops at the table's real length and never reads it.
    auto* names = static_cast<char*>(bkHeapAlloc(package->nameTableLength + 1, "File", 0, FALLOC_ENGINE_HEAP));
    if (!names)
        return -1;
    int64_t count = -1;
    // The offset is counted in blocks and widened before the multiplication: block 0x200000 of
    // 0x800 bytes lies at 0x100000000, which would wrap to 0 in 32 bits.
    if (bReadPackageBytes(package, uint64_t(package->nameTableOffset) * package->blockSize,
                          package->nameTableLength, names))
        count = std::count(names, names + package->nameTableLength, '\0');
    bkHeapFree(names);
    return count;
}

// A black frame whose flip runs the kernel tick, where reads complete.
void fFlipBlackAndWait()
{
    bdFlip(0, 0, 0, 127, 1);
    bkSleep(FPACKAGE_SHUTDOWN_WAIT_MS, 1);
}

}   // namespace

CFPackageHandler::CFPackageHandler()
    : fPendingReleases(0), fPendingSetups(0), fAwaitingFixup(nullptr), fPackages(nullptr), fPackageCount(0),
      fFlags(0), fUnloadingCount(0), fMutex(), fGroups(nullptr), fGroupCount(0), fCurrentLoad(nullptr),
      fMasterName(), fMasterPackage(nullptr), fMemoryMargin(FPACKAGE_DEFAULT_MARGIN),
      fUnloadDelay(FPACKAGE_UNLOAD_DELAY), fSavedThresholds(), fThresholdDepth(0),
      fPackagesThreshold(FPACKAGE_HEAP_THRESHOLD), fResourcesThreshold(FPACKAGE_HEAP_THRESHOLD),
      fSlotsThreshold(FPACKAGE_HEAP_THRESHOLD), fSoundHeadersThreshold(0)
{
}

CFPackageHandler::~CFPackageHandler()
{
    delete[] fPackages;
    delete[] fGroups;
}

void CFPackageHandler::fInitialise()
{
    // A negative setting counts as 0. With no records every new name gets null from
    // GetPackageHandle.
    fPackageCount = std::max(0, feEnvVarInt(FSYSVAR_MAXPACKAGES_STR, FSYSVAR_MAXPACKAGES_SHORTSTR,
                                            FSYSVAR_MAXPACKAGES_VAL));
    fGroupCount = std::max(0, feEnvVarInt(FSYSVAR_RESERVEDGROUPS_STR, FSYSVAR_RESERVEDGROUPS_SHORTSTR,
                                          FSYSVAR_RESERVEDGROUPS_VAL));
    fPackages = feCheckAllocation(new ("File", 0, BALLOC_ENGINE) CFPackage[fPackageCount], "the package records");
    fGroups = feCheckAllocation(new ("File", 0, BALLOC_ENGINE) CFReservedBlocks[fGroupCount],
                                "the reserved-block groups");
    bkCreateEvent(FPACKAGE_LOADED_EVENT);
    // The handler is passed as the context because fLoadCallback is static and finds its object
    // only through it.
    bkTrapEventCallback(FPACKAGE_LOADED_EVENT, fLoadCallback, this);
    bkCreateMutex(&fMutex);
}

int CFPackageHandler::SetMasterPackage(const char* name)
{
    // The open master goes first, whatever becomes of the new name: after a refused name or a
    // failed open there is no master, and packages are looked for as files.
    bkClosePackage(fMasterPackage);
    fMasterPackage = nullptr;
    fMasterName[0] = 0;
    if (!name || std::strlen(name) >= FPACKAGE_MASTERNAME_SIZE) {
        bkPrintf("CFPackageHandler::SetMasterPackage: master package name too long (%d characters at most)\n",
                 FPACKAGE_MASTERNAME_SIZE - 1);
        return 0;
    }
    std::strcpy(fMasterName, name);
    fMasterPackage = bkOpenPackage(fMasterName);
    // An entry count below the names hides the last packages from every
    // look-up: they are read as not on the disc, which is said here once.
    if (fMasterPackage) {
        const int64_t names = fNamesInTable(fMasterPackage);
        if (names >= 0 && names != fMasterPackage->entryCount)
            bkPrintf("CFPackageHandler::SetMasterPackage: master package '%s' holds %u entries but its name table "
                     "names %lld: the packages it does not hold are not on the disc\n",
                     fMasterName, fMasterPackage->entryCount, static_cast<long long>(names));
    }
    if (!fMasterPackage)
        bkPrintf("CFPackageHandler::SetMasterPackage: no master package '%s': packages are read as files\n",
                 fMasterName);
    return fMasterPackage != nullptr;
}

// Each queue is a ring closed by its head, so a walk ends on meeting the head again, and an empty
// queue ends at once. Only queued records are found; a free one in the array is not.
CFPackage* CFPackageHandler::GetPackageHandleByCRC(unsigned int nameCRC)
{
    for (CFPackage& head : fQueues)
        for (CFPackage* package = head.fNext; package != &head; package = package->fNext)
            if (package->fNameCRC == nameCRC)
                return package;
    return nullptr;
}

CFPackage* CFPackageHandler::GetPackageHandle(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strlen(name) >= FPACKAGE_NAME_SIZE) {
        bkPrintf("CFPackageHandler::GetPackageHandle: package name '%.*s...' too long (%d characters at most)\n",
                 FPACKAGE_NAME_SIZE - 1, name, FPACKAGE_NAME_SIZE - 1);
        return nullptr;
    }
    // The CRC is taken of the lower-cased name, so spellings that differ only in case share one
    // record.
    if (CFPackage* package = GetPackageHandleByCRC(bkStringLwrCRC(name, 0)))
        return package;
    for (int i = 0; i < fPackageCount; i++) {
        CFPackage* package = &fPackages[i];
        if (!(package->fFlags & FPACKAGE_INUSE)) {
            package->fConstruct(name);
            // The element before a ring's head is its tail, so the new package joins the end of
            // queue 0 and is not read until a request moves it to a higher queue.
            fRingInsertAfter(package, fQueues[0].fPrev);
            return package;
        }
    }
    return nullptr;
}

CFPackage* CFPackageHandler::SetPackagePriority(CFPackage* package, EFPackagePriority priority, CFMode* mode,
                                                int unloadNow)
{
    if (package)
        package->fSetPriority(priority, mode, unloadNow);
    return package;
}

// A name seen for the first time gets a record here, while the CRC variant can only reach packages
// already known.
CFPackage* CFPackageHandler::SetPackagePriority(const char* name, EFPackagePriority priority, CFMode* mode,
                                                int unloadNow)
{
    return SetPackagePriority(GetPackageHandle(name), priority, mode, unloadNow);
}

CFPackage* CFPackageHandler::SetPackagePriorityByCRC(unsigned int nameCRC, EFPackagePriority priority,
                                                     CFMode* mode, int unloadNow)
{
    return SetPackagePriority(GetPackageHandleByCRC(nameCRC), priority, mode, unloadNow);
}

void CFPackageHandler::ClearPriorites(CFMode* mode)
{
    fForEachPackage([mode](CFPackage* package) { package->fSetPriority(FPACKAGEPRIORITY_NONE, mode, 0); });
    fFlags |= FPACKAGEHANDLER_SCHEDULE;
}

int CFPackageHandler::IsLoading() const
{
    // The update copies the first flag into the second after its fix-up step. A read outstanding
    // at that moment still counts once it has ended, until the next update has fixed its package
    // up.
    return (fFlags & (FPACKAGEHANDLER_READING | FPACKAGEHANDLER_WASREADING)) != 0;
}

// A mask of 0 asks for the loaded state alone. With FPACKAGE_MISSING in the mask, a caller waiting
// for a package also stops waiting when it cannot come.
static int fIsLoaded(const CFPackage* package, unsigned int flagMask)
{
    return package && (package->fState == FPACKAGESTATE_LOADED || (package->fFlags & flagMask));
}

int CFPackageHandler::IsPackageLoaded(const char* name, unsigned int flagMask)
{
    return fIsLoaded(GetPackageHandle(name), flagMask);
}

int CFPackageHandler::IsPackageLoaded(unsigned int nameCRC, unsigned int flagMask)
{
    return fIsLoaded(GetPackageHandleByCRC(nameCRC), flagMask);
}

// The package's fHighestPriority stays as it is: a missing package parked in queue 0 keeps the
// priority by which Flush later puts it back.
void CFPackageHandler::fMovePackageToQueue(CFPackage* package, EFPackagePriority queue, int)
{
    if (queue != FPACKAGEPRIORITY_NONE)
        package->fFlags &= ~FPACKAGE_TEMPORARY;
    // Out first: the package may be the tail already.
    fRingUnlink(package);
    fRingInsertAfter(package, fQueues[queue].fPrev);
    fFlags |= FPACKAGEHANDLER_SCHEDULE;
}

void CFPackageHandler::fPushToListHead(CFPackage* package)
{
    fRingInsertAfter(package, &fQueues[package->fHighestPriority]);
}

int CFPackageHandler::UnloadLowPriorityPackage(EFPackagePriority below, unsigned int groupId)
{
    // The least wanted packages go first, and the given priority itself is spared: with 3, queues
    // 0, 1 and 2 are searched in that order. With 0 nothing is searched.
    for (int queue = 0; queue < below; queue++) {
        CFPackage& head = fQueues[queue];
        for (CFPackage* package = head.fNext; package != &head; package = package->fNext) {
            // Packages already unloading are passed over, so a repeated call picks a further one.
            const bool busy = package->fState == FPACKAGESTATE_LOADING || package->fState == FPACKAGESTATE_LOADED;
            const bool matches = groupId ? package->fGroupInUse == groupId
                                         : !(package->fFlags & FPACKAGE_INRESERVEDGROUP);
            // The argument 0 leaves a loaded package free to be revived by fLoad before its
            // countdown ends; the 1 that Flush passes marks it unwanted, and fCandidate then skips
            // it until it is idle.
            if (busy && matches) {
                package->fBeginUnload(0);
                return 1;
            }
        }
    }
    return 0;
}

void CFPackageHandler::Flush(int all, int perLanguageOnly)
{
    fForEachPackage([this, all, perLanguageOnly](CFPackage* package) {
        if (perLanguageOnly && !(package->fFlags & FPACKAGE_PERLANGUAGE))
            return;
        // The flag has to go before the move. The walk can meet the package again in the queue it
        // joins, and two missing packages of queue 0 that kept their flags would be moved behind
        // each other without end.
        if (package->fFlags & FPACKAGE_MISSING) {
            package->fFlags &= ~FPACKAGE_MISSING;
            fMovePackageToQueue(package, EFPackagePriority(package->fHighestPriority), 0);
            return;
        }
        const bool reserved = package->fFlags & FPACKAGE_INRESERVEDBLOCK;
        const bool persistent = package->fFlags & FPACKAGE_PERSISTENT;
        const bool busy = package->fState == FPACKAGESTATE_LOADING || package->fState == FPACKAGESTATE_LOADED;
        // Flush(0, 0) spares persistent packages and those in reserved blocks, Flush(1, 0) only
        // the latter. Flush(0, 1) also takes per-language packages out of reserved blocks, but
        // still spares persistent ones.
        if ((!reserved || perLanguageOnly) && (all || !persistent) && busy)
            package->fBeginUnload(1);
    });
    fFlags |= FPACKAGEHANDLER_SCHEDULE;
}

void CFPackageHandler::fUnloadDone()
{
    // Balances the increment in fBeginUnload. While the flag stays set, fUpdate does no group work
    // and starts no read.
    fUnloadingCount--;
    if (fUnloadingCount)
        fFlags |= FPACKAGEHANDLER_UNLOADS;
    else
        fFlags &= ~FPACKAGEHANDLER_UNLOADS;
}

void CFPackageHandler::fBeginHeapWork(uint32_t threshold, const char* group)
{
    // Calls nest, as in fFixup, which wraps sound headers inside resources. Beyond four levels
    // only the depth is counted: a fifth call saves nothing, its end leaves the threshold alone,
    // and the fourth end restores slot 3. Every begin needs its own end, in reverse order.
    if (fThresholdDepth < FPACKAGE_THRESHOLDS)
        fSavedThresholds[fThresholdDepth] = bkHeapGetLargeBlockThreshold();
    fThresholdDepth++;
    bkHeapSetLargeBlockThreshold(threshold);
    bkHeapGroupPush(group);
}

void CFPackageHandler::fEndHeapWork()
{
    fThresholdDepth--;
    if (fThresholdDepth < FPACKAGE_THRESHOLDS)
        bkHeapSetLargeBlockThreshold(fSavedThresholds[fThresholdDepth]);
    bkHeapGroupPop();
}

void CFPackageHandler::fLock()
{
    // fUpdate holds the mutex for its whole step. A read that completes inside fLoad runs
    // fLoadCallback during that step, so the same thread may ask for it again.
    bkWaitMutex(&fMutex);
}

void CFPackageHandler::fUnlock()
{
    bkReleaseMutex(&fMutex);
}

void CFPackageHandler::fShutdown()
{
    // The flag is cleared by fLoadCallback, which needs the kernel tick, so the loop keeps
    // flipping frames.
    while (fFlags & FPACKAGEHANDLER_READING)
        fFlipBlackAndWait();
    fForEachPackage([](CFPackage* package) {
        // Persistent and reserved packages go too. A package whose read has just ended is still in
        // the loading state and awaits its fix-up; fBeginUnload closes its image at once, with no
        // countdown.
        if (package->fState == FPACKAGESTATE_LOADING || package->fState == FPACKAGESTATE_LOADED) {
            package->fSetPriority(FPACKAGEPRIORITY_NONE, nullptr, 0);
            package->fBeginUnload(0);
        }
    });
    // Nothing new may start now: a read begun here would outlive the master
    // package and the loader.
    fFlags &= ~FPACKAGEHANDLER_SCHEDULE;
    // An unload ends only through fUpdate, which counts it down: with a delay of 2, the third
    // update finishes it.
    while (fFlags & FPACKAGEHANDLER_UNLOADS) {
        fUpdate();
        fFlipBlackAndWait();
    }
    bkClosePackage(fMasterPackage);
    fMasterPackage = nullptr;
    ClearReservedBlocks(0);
    // The event goes before the mutex, since its callback may take the mutex.
    bkDeleteEvent(FPACKAGE_LOADED_EVENT);
    bkDeleteMutex(&fMutex);
}
