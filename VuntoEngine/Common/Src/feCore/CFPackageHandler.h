// The package scheduler: modes say how badly they want a package, the
// handler loads and unloads packages in the background to match.
//
// Every known package has a record (a fixed array of `maxpackages`) in one of
// five priority queues, the queue of its highest request; queue 0 also holds
// new, missing and unwanted packages. Once a frame fUpdate fixes up a read
// that finished, counts begun unloads down and finishes them, drives the
// set-up and release of reserved-block groups, and then, when scheduling is
// needed, walks the queues from 4 down: the first idle package of a queue is
// read, or, when it does not fit, a package of a lower queue begins to
// unload (a priority-4 package that still does not fit flushes every package
// that is neither persistent nor in a reserved block). One read runs at a
// time, through the kernel's background loader; its end arrives as the
// kernel event "PAKLOADED" (fLoadCallback), during the kernel tick or, with
// a master package held in memory, inside the call that started it.
//
// Packages are sub-files of the master package ("allpaks") when one is open,
// else files on the disc found through the search paths.
#pragma once
#include <cstdint>

#include "Platform/plOS.h"
#include "feCore/CFPackage.h"
#include "feCore/CFReservedBlocks.h"

struct _TBPackageIndex;

constexpr int FPACKAGE_MASTERNAME_SIZE = 140;   // names of 139 characters at most
constexpr int FPACKAGE_THRESHOLDS = 4;
constexpr int FPACKAGE_DEFAULT_MARGIN = 0x40000;
constexpr int FPACKAGE_UNLOAD_DELAY = 2;
constexpr const char* FPACKAGE_LOADED_EVENT = "PAKLOADED";

enum : uint32_t {
    FPACKAGEHANDLER_READING = 0x80000000,         // a read is outstanding
    FPACKAGEHANDLER_WASREADING = 0x40000000,      // one was when the update began
    FPACKAGEHANDLER_SCHEDULE = 0x10000000,        // scheduling needed
    FPACKAGEHANDLER_UNLOADS = 0x08000000,         // unloads pending
    FPACKAGEHANDLER_TEMPORARIES = 0x04000000,     // temporary packages wait to be freed
};

class CFPackageHandler {
public:
    CFPackageHandler();
    ~CFPackageHandler();

    // Reads the settings, makes the record arrays, traps "PAKLOADED" and makes the mutex.
    void fInitialise();
    // Opens the master package (closing the one open); 1 when it opened.
    int SetMasterPackage(const char* name);
    // The package's record, made when the name is new; null when the table is full or the name too long.
    CFPackage* GetPackageHandle(const char* name);
    // The record of the lower-case name CRC, or null.
    CFPackage* GetPackageHandleByCRC(unsigned int nameCRC);
    // Records the mode's request (see CFPackage::fSetPriority); the package, or null when there is none.
    CFPackage* SetPackagePriority(CFPackage* package, EFPackagePriority priority, CFMode* mode, int unloadNow);
    CFPackage* SetPackagePriority(const char* name, EFPackagePriority priority, CFMode* mode, int unloadNow);
    CFPackage* SetPackagePriorityByCRC(unsigned int nameCRC, EFPackagePriority priority, CFMode* mode,
                                       int unloadNow);
    // Withdraws every request of the mode.
    void ClearPriorites(CFMode* mode);
    // 1 while a read is outstanding, and after it ends until the next update begins.
    int IsLoading() const;
    // 1 when the package is loaded or has a flag of the mask; 0 when there is no such package.
    int IsPackageLoaded(const char* name, unsigned int flagMask);
    int IsPackageLoaded(unsigned int nameCRC, unsigned int flagMask);
    // The per-frame step.
    void fUpdate();
    // Unloads every package that is not persistent (all: those too) and not in a
    // reserved block; perLanguageOnly: only per-language packages, reserved or not.
    // Missing packages are marked to be tried again.
    void Flush(int all, int perLanguageOnly);
    // Begins to unload the first loaded or loading package of a queue below the
    // priority (of the group, or outside every group with 0); 1 when one began.
    int UnloadLowPriorityPackage(EFPackagePriority below, unsigned int groupId);
    // Moves the package to the tail of the queue; a non-zero queue ends its temporariness.
    void fMovePackageToQueue(CFPackage* package, EFPackagePriority queue, int unused);
    // Moves the package to the head of the queue of its highest priority.
    void fPushToListHead(CFPackage* package);
    // "PAKLOADED": records the outcome of the current read.
    static void fLoadCallback(char* eventName, char* text, void* data, void* context);
    // Waits for the read, unloads everything, closes the master and releases the groups.
    void fShutdown();

    // Reserved-block groups.
    // Starts the set-up of a group in the first free record; 0 when refused or no record is free.
    int AddReservedBlockGroup(int count, int size, const char* name, bool contiguous);
    // Starts releasing the group (0: every group in use).
    void ClearReservedBlocks(unsigned int groupId);
    CFReservedBlocks* fGetReservedBlockGroup(unsigned int groupId);
    // Gives the package a free block of its group; null when none.
    uint8_t* ReserveFreeBlock(CFPackage* package);
    void fCancelBlockReservation(CFPackage* package);
    int ReservedBlockAvailable(unsigned int groupId);

    // Saves the heap's large-block threshold, sets another and pushes the
    // heap group; fEndHeapWork undoes it.
    void fBeginHeapWork(uint32_t threshold, const char* group);
    void fEndHeapWork();
    // An unload ended or was taken back.
    void fUnloadDone();
    // Calls the operation on every package of every queue, 0 to 4, each from
    // head to tail; the next package is found before the operation runs.
    template <class Operation>
    void fForEachPackage(Operation operation);

    int32_t fPendingReleases;
    int32_t fPendingSetups;
    CFPackage fQueues[FPACKAGE_QUEUES];
    CFPackage* fAwaitingFixup;
    CFPackage* fPackages;
    int32_t fPackageCount;
    uint32_t fFlags;
    int32_t fUnloadingCount;
    OSMutex fMutex;
    CFReservedBlocks* fGroups;
    int32_t fGroupCount;
    CFPackage* fCurrentLoad;
    char fMasterName[FPACKAGE_MASTERNAME_SIZE];
    _TBPackageIndex* fMasterPackage;
    int32_t fMemoryMargin;
    int32_t fUnloadDelay;
    uint32_t fSavedThresholds[FPACKAGE_THRESHOLDS];
    int32_t fThresholdDepth;
    uint32_t fPackagesThreshold;
    uint32_t fResourcesThreshold;
    uint32_t fSlotsThreshold;
    uint32_t fSoundHeadersThreshold;

private:
    void fUpdateLocked();
    // Picks and starts the next read; false when the update ends here.
    bool fSchedule();
    // A candidate of the queue could not load: makes room or gives up; false
    // when the update ends here.
    bool fCannotLoad(CFPackage* candidate, EFPackagePriority queue);
    // One step of every group's set-up or release; true when none is left.
    bool fUpdateGroups();
    void fFreeTemporaries();
    void fLock();
    void fUnlock();
};

template <class Operation>
void CFPackageHandler::fForEachPackage(Operation operation)
{
    for (CFPackage& head : fQueues) {
        for (CFPackage* package = head.fNext; package != &head;) {
            CFPackage* next = package->fNext;
            operation(package);
            package = next;
        }
    }
}

extern CFPackageHandler* fePackageHandler;
