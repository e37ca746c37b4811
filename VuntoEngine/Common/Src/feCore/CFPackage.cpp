// Package records: naming, requests by mode, the language path and the
// record's release.
#include "feCore/CFPackage.h"

#include <cstdio>
#include <cstring>

#include "bActor/bActor.h"
#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"
#include "bKernel/bString.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/fRing.h"
#include "frRuntime/frAnimEvents.h"

// Overwrites every pointer without releasing anything, so the record must hold no block, image or
// open package when this is called.
void CFPackage::fConstruct(const char* name)
{
    fUnloadCountdown = 0;
    fFileLength = 0;
    fFlags = 0;
    fPackageIndex = nullptr;
    fImage = nullptr;
    fHighestPriority = 0;
    fReservedGroupId = 0;
    fGroupInUse = 0;
    fReservedBlock = nullptr;
    fFixupPool = nullptr;
    fState = FPACKAGESTATE_IDLE;
    // A ring of one, so that fDestroy can unlink a record that was never put in a queue.
    fNext = fPrev = this;
    fName[0] = 0;
    fNameCRC = 0;
    if (name) {
        // Only A to Z are folded, and a longer name is cut at 63 characters. The CRC is taken from
        // the stored result, so names differing only in case, or only after the cut, get the same
        // one.
        size_t i = 0;
        for (; name[i] && i < FPACKAGE_NAME_SIZE - 1; i++)
            fName[i] = name[i] >= 'A' && name[i] <= 'Z' ? char(name[i] - 'A' + 'a') : name[i];
        fName[i] = 0;
        fNameCRC = bkStringLwrCRC(fName, 0);
        fFlags |= FPACKAGE_INUSE;
    }
    for (TFPackageRequest& request : fRequests)
        request = {FPACKAGE_NOMODE, FPACKAGEPRIORITY_EMPTY};
    // Every record installs them, so they are in place before any actor loads.
    bSetAnimEventCallbacks(FixupAnimationEvent, FreeAnimationEvent, PlayAnimationEvent);
}

void CFPackage::fDestroy()
{
    fRingUnlink(this);
    fFlags &= ~(FPACKAGE_INUSE | FPACKAGE_TEMPORARY);
}

int CFPackage::fGetHighestPriority() const
{
    // The empty marker, 6, is greater than the top priority, 4, so empty slots have to be skipped
    // explicitly or they would win.
    int highest = 0;
    for (const TFPackageRequest& request : fRequests)
        if (request.priority != FPACKAGEPRIORITY_EMPTY && request.priority > highest)
            highest = request.priority;
    return highest;
}

// Updates the mode's slot, recomputes the highest request and requeues the package. If A asks for
// 3 and B for 1, A's withdrawal moves it to queue 1 and keeps it loaded; only when B withdraws too
// does it reach 0 and become open to unloading.
void CFPackage::fSetPriority(EFPackagePriority priority, CFMode* mode, int unloadNow)
{
    if (priority < FPACKAGEPRIORITY_NONE || priority > FPACKAGEPRIORITY_TOP) {
        bkPrintf("CFPackage::fSetPriority: priority %d of '%s' refused (0 to %d)\n", int(priority), fName,
                 int(FPACKAGEPRIORITY_TOP));
        return;
    }
    CFPackageHandler* handler = fePackageHandler;
    TFPackageRequest* found = nullptr;
    TFPackageRequest* empty = nullptr;
    // The whole array is searched for the mode before an empty slot is used, so one mode never
    // fills two slots.
    for (TFPackageRequest& request : fRequests) {
        if (request.mode == mode) {
            found = &request;
            break;
        }
        if (request.mode == FPACKAGE_NOMODE)
            empty = &request;
    }
    // A missing package goes to queue 0 whatever is requested, though its requests are still
    // recorded.
    const bool missing = fFlags & FPACKAGE_MISSING;
    if (found) {
        *found = priority == FPACKAGEPRIORITY_NONE ? TFPackageRequest{FPACKAGE_NOMODE, FPACKAGEPRIORITY_EMPTY}
                                                  : TFPackageRequest{mode, priority};
        fHighestPriority = fGetHighestPriority();
        // Moved even when unchanged: a repeated request goes to the back.
        handler->fMovePackageToQueue(this, missing ? FPACKAGEPRIORITY_NONE : EFPackagePriority(fHighestPriority), 0);
        if ((unloadNow == 1 || (fFlags & FPACKAGE_TEMPORARY)) &&
            (fState == FPACKAGESTATE_LOADING || fState == FPACKAGESTATE_LOADED) && fHighestPriority == 0)
            fBeginUnload(1);
    } else {
        // A sixth mode's request is dropped.
        if (priority != FPACKAGEPRIORITY_NONE && empty)
            *empty = {mode, priority};
        const int before = fHighestPriority;
        fHighestPriority = fGetHighestPriority();
        // A new request that does not change the highest leaves the package its place in the
        // queue: at 3, another mode asking for 2 moves nothing.
        if (fHighestPriority != before)
            handler->fMovePackageToQueue(this, missing ? FPACKAGEPRIORITY_NONE : EFPackagePriority(fHighestPriority),
                                         0);
        // Reached when the mode had no request of its own; only a loaded package is taken down
        // here, while a load under way continues.
        if (unloadNow == 1 && fState == FPACKAGESTATE_LOADED && fHighestPriority == 0)
            fBeginUnload(1);
    }
    if ((fFlags & FPACKAGE_TEMPORARY) && fHighestPriority == 0)
        handler->fFlags |= FPACKAGEHANDLER_TEMPORARIES;
}

// snprintf returns the length the full path needs without its terminator, so a result below size
// means nothing was cut off.
bool CFPackage::fPath(char* path, int size) const
{
    if (!(fFlags & FPACKAGE_PERLANGUAGE))
        return std::snprintf(path, size_t(size), "%s", fName) < size;
    const char* code = bLanguage >= 0 && bLanguage < BLANGUAGE_UNKNOWN ? bLanguageCode[bLanguage] : "";
    // The code becomes the last folder: levels\forest is read from levels\us\forest.
    const char* last = std::strrchr(fName, '\\');
    // A name without a folder gets the code in front: forest becomes us\forest.
    if (!last)
        return std::snprintf(path, size_t(size), "%s\\%s", code, fName) < size;
    // The tail still starts with its own backslash, so the format puts none after the code.
    return std::snprintf(path, size_t(size), "%.*s\\%s%s", int(last - fName), fName, code, last) < size;
}

bool CFPackage::fUnloadJustBegun() const
{
    // The countdown is compared with the full delay, so one step down turns this false: with a
    // delay of 3, a countdown of 3 passes and 2 does not.
    return fState == FPACKAGESTATE_UNLOADING && fUnloadCountdown >= fePackageHandler->fUnloadDelay;
}

void CFPackage::fGiveBackBlock()
{
    if (fReservedBlock)
        fePackageHandler->fCancelBlockReservation(this);
}

// The block goes back while the record still describes it. The index and image pointers are merely
// dropped, so whatever they refer to must be released elsewhere.
void CFPackage::fForgetRead()
{
    fGiveBackBlock();
    fFlags &= ~FPACKAGE_INRESERVEDBLOCK;
    fPackageIndex = nullptr;
    fImage = nullptr;
    fState = FPACKAGESTATE_IDLE;
}
