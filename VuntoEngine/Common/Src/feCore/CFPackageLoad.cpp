// A package's way in and out of memory: starting its background read, the
// fix-up that registers its resources, releasing its image, and the two
// phases of its unload.
#include <algorithm>

#include "bKernel/bBkgLoad.h"
#include "bKernel/bDebug.h"
#include "bKernel/bFile.h"
#include "bKernel/bKernel.h"
#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/heap/bHeap.h"
#include "bSound/bSound.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResourceHandler.h"

namespace {

constexpr uint32_t FPACKAGE_POOL_SIZE = 0x40000;
constexpr uint32_t FPACKAGE_SOUNDPATCHES = 1u << BRESOURCETYPE_SOUNDPATCH;
constexpr uint32_t FPACKAGE_ALLTYPES = 0xFFFFFFFF;
constexpr int FPACKAGE_RELEASE_WAIT_MS = 10;

void fTellModes(EFPackageReason reason, CFPackage* package)
{
    if (feModeStack)
        feModeStack->fPackageCallback(reason, package);
}

}   // namespace

int CFPackage::fLoad()
{
    CFPackageHandler* handler = fePackageHandler;
    if (fState == FPACKAGESTATE_UNLOADING) {
        // Revived: the file is still there.
        handler->fUnloadDone();
        fState = FPACKAGESTATE_LOADED;
        feResourceHandler->fLoadPackageResourceClients(this);
        fTellModes(FPACKAGEREASON_LOADED, this);
        return 1;
    }

    char path[BFILE_MAX_PATH];
    fFileLength = fPath(path, sizeof path) ? int32_t(bkPackageFileLength(handler->fMasterPackage, path, 1)) : 0;
    if (fFileLength <= 0) {
        fFileLength = 0;
        fFlags |= FPACKAGE_MISSING;
        // Whoever waits for it counts it as in from now on: the log says why it never came.
        bkPrintf("CFPackageHandler: package '%s' is not on the disc\n", fName);
        return 0;
    }
    fGroupInUse = fReservedGroupId;
    fSetFlag(FPACKAGE_INRESERVEDGROUP, fGroupInUse != 0);
    if (fGroupInUse) {
        const CFReservedBlocks* group = handler->fGetReservedBlockGroup(fGroupInUse);
        if (!group)
            return 0;
        if (group->fBlockSize < fFileLength) {
            fFlags |= FPACKAGE_MISSING;
            return 0;
        }
        // None free: the scheduler makes room in the group and tries again.
        if (!handler->ReserveFreeBlock(this))
            return 0;
    } else {
        int largest = 0;
        const int64_t total = bkHeapFreeSpace(&largest);
        if (largest < fFileLength || total < int64_t(fFileLength) + handler->fMemoryMargin) {
            fFlags |= FPACKAGE_SHORTOFMEMORY;
            return 0;
        }
    }

    fFlags &= ~FPACKAGE_UNWANTED;
    handler->fCurrentLoad = this;
    handler->fFlags |= FPACKAGEHANDLER_READING;
    // Loading before the call: with a master held in memory the read ends
    // inside it, and the callback finds the package as it should.
    fState = FPACKAGESTATE_LOADING;
    unsigned char* image;
    if (fReservedBlock) {
        fFlags |= FPACKAGE_INRESERVEDBLOCK;
        image = bkLoadPackageBkg(handler->fMasterPackage, path, FPACKAGE_LOADED_EVENT, &fFileLength, fReservedBlock);
    } else {
        fFlags &= ~FPACKAGE_INRESERVEDBLOCK;
        handler->fBeginHeapWork(handler->fPackagesThreshold, "PACKAGES");
        image = bkLoadPackageBkg(handler->fMasterPackage, path, FPACKAGE_LOADED_EVENT, nullptr, nullptr);
        handler->fEndHeapWork();
    }
    if (!image) {
        // The loader refused the read (its queue full, no memory): no
        // completion will come, so nothing may wait for one.
        handler->fFlags &= ~FPACKAGEHANDLER_READING;
        handler->fCurrentLoad = nullptr;
        fForgetRead();
        fFlags |= FPACKAGE_SHORTOFMEMORY;
        return 0;
    }
    // A completion inside the call has already settled a failed read.
    if (fState == FPACKAGESTATE_LOADING)
        fImage = image;
    return 1;
}

void CFPackage::fFixup(int releaseImage)
{
    CFPackageHandler* handler = fePackageHandler;
    handler->fBeginHeapWork(handler->fResourcesThreshold, "RESOURCES");
    fTellModes(FPACKAGEREASON_FIXUP, this);
    fPackageIndex = bkFindPackageByImage(fImage);
    if (fFlags & FPACKAGE_PRIVATEPOOL) {
        if (fReservedBlock) {
            const CFReservedBlocks* group = handler->fGetReservedBlockGroup(fGroupInUse);
            const int32_t room = group ? group->fBlockSize - fFileLength : 0;
            fFixupPool = room > 0 ? bHeapCreatePool(uint32_t(room), fReservedBlock + fFileLength) : nullptr;
        } else {
            fFixupPool = bHeapCreatePool(FPACKAGE_POOL_SIZE, nullptr);
        }
        if (fFixupPool)
            bkHeapActivatePool(fFixupPool);
    }
    const bool soundHeaders = fPackageIndex->flags & BPACKAGE_SOUNDHEADERS;
    if (soundHeaders)
        handler->fBeginHeapWork(handler->fSoundHeadersThreshold, "SOUNDHEADERS");
    bLoadPackageResources(fPackageIndex, FPACKAGE_ALLTYPES, int(BRESOURCEGROUP_DEFAULT), 0);
    if (soundHeaders)
        handler->fEndHeapWork();
    if (releaseImage)
        fFreePackageMemory();
    fState = FPACKAGESTATE_LOADED;
    feResourceHandler->fLoadPackageResourceClients(this);
    fTellModes(FPACKAGEREASON_LOADED, this);
    handler->fCurrentLoad = nullptr;
    if (fFixupPool)
        bkHeapDeactivatePool(fFixupPool, 1);
    handler->fEndHeapWork();
}

int CFPackage::fFreePackageMemory()
{
    if ((fFlags & FPACKAGE_IMAGEFREED) || !(fPackageIndex->flags & BPACKAGE_SOUNDHEADERS))
        return 0;
    CFPackageHandler* handler = fePackageHandler;
    handler->fBeginHeapWork(handler->fSoundHeadersThreshold, "SOUNDHEADERS");
    // The kernel refuses while transfers out of the image are pending.
    int released;
    while (!(released = bkFreePackageMemory(&fPackageIndex)) && fPackageIndex->transfers) {
        bUpdateARAM();
        bkSleep(FPACKAGE_RELEASE_WAIT_MS, 1);
    }
    handler->fEndHeapWork();
    fSetFlag(FPACKAGE_IMAGEFREED, released);
    return released;
}

void CFPackage::fBeginUnload(int unwanted)
{
    CFPackageHandler* handler = fePackageHandler;
    if (fState == FPACKAGESTATE_LOADING) {
        if (handler->fAwaitingFixup == this) {
            handler->fAwaitingFixup = nullptr;
            handler->fCurrentLoad = nullptr;
            bkClosePackage(bkFindPackageByImage(fImage));
            fForgetRead();
            fFlags &= ~FPACKAGE_IMAGEFREED;
        } else {
            // The callback hears of it as status 6 and makes the package idle.
            bkCancelLoadPackageBkg(fImage);
        }
    } else if (fState == FPACKAGESTATE_LOADED) {
        fTellModes(FPACKAGEREASON_UNLOADSTARTING, this);
        // Unloading before the clients hear of it, so that a client of any
        // package looks for another package than this one.
        fState = FPACKAGESTATE_UNLOADING;
        feResourceHandler->fUnloadPackageResourceClients(this);
        fUnloadCountdown = handler->fUnloadDelay;
        handler->fUnloadingCount++;
        handler->fFlags |= FPACKAGEHANDLER_UNLOADS;
        fSetFlag(FPACKAGE_UNWANTED, unwanted);
    }
}

void CFPackage::fFinishUnload()
{
    if (fState != FPACKAGESTATE_UNLOADING)
        return;
    fTellModes(FPACKAGEREASON_UNLOADFINISHING, this);
    // Sound patches first: they play the package's samples.
    bDeletePackageResources(fPackageIndex->packageId, FPACKAGE_SOUNDPATCHES);
    bDeletePackageResources(fPackageIndex->packageId, FPACKAGE_ALLTYPES);
    fState = FPACKAGESTATE_IDLE;
    fePackageHandler->fUnloadDone();
    fGiveBackBlock();
    fFlags &= ~(FPACKAGE_IMAGEFREED | FPACKAGE_INRESERVEDBLOCK);
    bkClosePackage(fPackageIndex);
    if (fFixupPool)
        bkHeapFreePool(fFixupPool);
    fPackageIndex = nullptr;
    fImage = nullptr;
    fFixupPool = nullptr;
    fTellModes(FPACKAGEREASON_UNLOADED, this);
}
