// Reserved-block groups: set-up, carving, release and block ownership, and
// the package handler's operations on its groups.
#include "feCore/CFReservedBlocks.h"

#include <cstring>

#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFEnvironmentVars.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/fAlloc.h"

CFReservedBlocks::CFReservedBlocks()
    : fName(), fId(0), fBlockCount(0), fBlockSize(0), fFlags(0), fBlocks(nullptr), fOwners(nullptr)
{
}

CFReservedBlocks::~CFReservedBlocks()
{
    if (!fBlocks)
        return;
    const int blocks = (fFlags & FRESERVEDGROUP_CONTIGUOUS) ? 1 : fBlockCount;
    for (int i = 0; i < blocks; i++)
        bkHeapFree(fBlocks[i]);
    fFreeArrays();
}

int CFReservedBlocks::Allocate(int count, int size, const char* name, bool contiguous)
{
    if (feInitFlags & FINITFLAG_NOARGUMENTS)
        return 0;
    const char* refusal = nullptr;
    if (!name || std::strlen(name) >= FRESERVEDGROUP_NAME_SIZE)
        refusal = "a name of 31 characters at most is wanted";
    else if (count <= 0 || size < 0)
        refusal = "no blocks";
    else if ((uint64_t(size) + BHEAP_HEADER_SIZE) * uint64_t(count) > bHeap.size)
        refusal = "more than the heap holds";
    if (!refusal) {
        fBlocks = static_cast<uint8_t**>(
            bkHeapCalloc(unsigned(2 * count * sizeof(void*)), 0, "File", 0, FALLOC_ENGINE_HEAP));
        if (!fBlocks)
            refusal = "no memory for its records";
    }
    if (refusal) {
        bkPrintf("CFReservedBlocks::Allocate: group '%.31s' of %d blocks of %d bytes refused: %s\n",
                 name ? name : "", count, size, refusal);
        return 0;
    }
    fOwners = reinterpret_cast<CFPackage**>(fBlocks + count);
    fePackageHandler->fPendingSetups++;
    fBlockCount = count;
    fFlags = FRESERVEDGROUP_INUSE | FRESERVEDGROUP_SETUPPENDING | (contiguous ? uint32_t(FRESERVEDGROUP_CONTIGUOUS) : 0u);
    fBlockSize = size;
    std::strcpy(fName, name);
    fId = bkStringCRC(fName, 0);
    fSetupReservedBlocksNow();
    return 1;
}

bool CFReservedBlocks::fRoomOrUnload(uint64_t bytes) const
{
    int largest = 0;
    bkHeapFreeSpace(&largest);
    if (uint64_t(largest) >= bytes)
        return true;
    fePackageHandler->UnloadLowPriorityPackage(FPACKAGEPRIORITY_TOP, 0);
    return false;
}

uint8_t* CFReservedBlocks::fAllocateBlock(uint64_t bytes) const
{
    if (bytes > UINT32_MAX)
        return nullptr;
    CFPackageHandler* handler = fePackageHandler;
    handler->fBeginHeapWork(handler->fSlotsThreshold, "SLOTS");
    const int pooling = bkHeapEnablePooling(0);
    auto* block = static_cast<uint8_t*>(bkHeapAlloc(unsigned(bytes), "File", 0, FALLOC_ENGINE_HEAP));
    bkHeapEnablePooling(pooling);
    handler->fEndHeapWork();
    if (!block)
        handler->UnloadLowPriorityPackage(FPACKAGEPRIORITY_TOP, 0);
    return block;
}

void CFReservedBlocks::fSetupReservedBlocksNow()
{
    CFPackageHandler* handler = fePackageHandler;
    // Memory of unloads still under way is not free yet.
    if ((fFlags & FRESERVEDGROUP_RELEASEPENDING) || (handler->fFlags & FPACKAGEHANDLER_UNLOADS))
        return;
    const uint64_t stride = uint64_t(fBlockSize) + BHEAP_HEADER_SIZE;
    if (fFlags & FRESERVEDGROUP_CONTIGUOUS) {
        const uint64_t bytes = stride * uint64_t(fBlockCount);
        if (!fRoomOrUnload(bytes) || !(fBlocks[0] = fAllocateBlock(bytes)))
            return;
        fFakeHeaders();
    } else {
        // Ready only when a pass finds every block there.
        bool missing = false;
        for (int i = 0; i < fBlockCount; i++) {
            if (fBlocks[i])
                continue;
            missing = true;
            if (!fRoomOrUnload(stride + BHEAP_HEADER_SIZE) || !(fBlocks[i] = fAllocateBlock(uint64_t(fBlockSize))))
                return;
        }
        if (missing)
            return;
    }
    fFlags &= ~FRESERVEDGROUP_SETUPPENDING;
    handler->fPendingSetups--;
}

void CFReservedBlocks::fFakeHeaders()
{
    const uint64_t stride = uint64_t(fBlockSize) + BHEAP_HEADER_SIZE;
    for (int i = 1; i < fBlockCount; i++)
        fBlocks[i] = fBlocks[0] + stride * uint64_t(i);
    // The heap writes the headers and sizes the blocks by them.
    bkHeapCarveBlocks(fBlocks[0], fBlockCount, unsigned(fBlockSize));
}

void CFReservedBlocks::fClearReservedBlocksNow()
{
    const bool contiguous = fFlags & FRESERVEDGROUP_CONTIGUOUS;
    bool inUse = false;
    for (int i = 0; i < fBlockCount; i++) {
        if (!fBlocks[i])
            continue;
        if (CFPackage* owner = fOwners[i]) {
            inUse = true;
            if (owner->fState == FPACKAGESTATE_LOADING || owner->fState == FPACKAGESTATE_LOADED)
                fePackageHandler->SetPackagePriority(owner, FPACKAGEPRIORITY_NONE, nullptr, 1);
            else if (owner->fState == FPACKAGESTATE_IDLE)
                fOwners[i] = nullptr;
        } else if (contiguous) {
            // Block 0 is the allocation and stays until the end.
            if (i)
                fBlocks[i] = nullptr;
        } else {
            bkHeapFree(fBlocks[i]);
            fBlocks[i] = nullptr;
        }
    }
    if (inUse)
        return;
    if (contiguous)
        bkHeapFree(fBlocks[0]);
    fePackageHandler->fPendingReleases--;
    fFlags &= ~(FRESERVEDGROUP_RELEASEPENDING | FRESERVEDGROUP_INUSE);
    fFreeArrays();
}

void CFReservedBlocks::fFreeArrays()
{
    bkHeapFree(fBlocks);
    fBlocks = nullptr;
    fOwners = nullptr;
}

void CFReservedBlocks::fCancelReservation(CFPackage* package)
{
    for (int i = 0; i < fBlockCount; i++) {
        if (fOwners[i] == package) {
            fOwners[i] = nullptr;
            package->fReservedBlock = nullptr;
            return;
        }
    }
}

int CFReservedBlocks::ReservedBlockAvailable() const
{
    for (int i = 0; i < fBlockCount; i++) {
        const CFPackage* owner = fOwners[i];
        if (!owner || owner->fHighestPriority == 0 || owner->fState == FPACKAGESTATE_UNLOADING)
            return 1;
    }
    return 0;
}

uint8_t* CFReservedBlocks::fReserveFreeBlock(CFPackage* package)
{
    // A block without memory yet is skipped: loads may start before a set-up ends.
    for (int i = 0; i < fBlockCount; i++) {
        if (fBlocks[i] && !fOwners[i]) {
            fOwners[i] = package;
            return fBlocks[i];
        }
    }
    return nullptr;
}

int CFPackageHandler::AddReservedBlockGroup(int count, int size, const char* name, bool contiguous)
{
    for (int i = 0; i < fGroupCount; i++)
        if (!fGroups[i].fInUse())
            return fGroups[i].Allocate(count, size, name, contiguous);
    bkPrintf("CFPackageHandler::AddReservedBlockGroup: no free group record (%d), '%s' ignored\n", fGroupCount,
             name ? name : "");
    return 0;
}

void CFPackageHandler::ClearReservedBlocks(unsigned int groupId)
{
    for (int i = 0; i < fGroupCount; i++) {
        CFReservedBlocks& group = fGroups[i];
        if (!group.fInUse() || (groupId && group.fId != groupId) || (group.fFlags & FRESERVEDGROUP_RELEASEPENDING))
            continue;
        fPendingReleases++;
        if (group.fFlags & FRESERVEDGROUP_SETUPPENDING) {
            group.fFlags &= ~FRESERVEDGROUP_SETUPPENDING;
            fPendingSetups--;
        }
        group.fFlags |= FRESERVEDGROUP_RELEASEPENDING;
        group.fClearReservedBlocksNow();
        if (groupId)
            return;
    }
}

CFReservedBlocks* CFPackageHandler::fGetReservedBlockGroup(unsigned int groupId)
{
    for (int i = 0; i < fGroupCount; i++)
        if (fGroups[i].fInUse() && fGroups[i].fId == groupId)
            return &fGroups[i];
    return nullptr;
}

uint8_t* CFPackageHandler::ReserveFreeBlock(CFPackage* package)
{
    CFReservedBlocks* group = fGetReservedBlockGroup(package->fGroupInUse);
    uint8_t* block = group ? group->fReserveFreeBlock(package) : nullptr;
    package->fReservedBlock = block;
    return block;
}

void CFPackageHandler::fCancelBlockReservation(CFPackage* package)
{
    if (CFReservedBlocks* group = fGetReservedBlockGroup(package->fGroupInUse))
        group->fCancelReservation(package);
}

int CFPackageHandler::ReservedBlockAvailable(unsigned int groupId)
{
    const CFReservedBlocks* group = fGetReservedBlockGroup(groupId);
    return group ? group->ReservedBlockAvailable() : 0;
}
