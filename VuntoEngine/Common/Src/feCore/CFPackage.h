// Packages: one record per package file (".gcp") that modes want in memory.
//
// Modes request a package at a priority (fSetPriority, one request slot per
// mode); the package handler keeps the record in the queue of its highest
// request and, each frame, picks what to read next. A package goes
// idle -> loading (fLoad starts a background read, into the heap or into a
// block of its reserved group) -> loaded (fFixup registers its resources and
// offers it to the resource clients) -> unloading (fBeginUnload takes the
// clients down) -> idle (fFinishUnload, three handler updates later, deletes
// the resources and closes the file). An unloading package that is picked
// again before then is simply loaded again. Every step is told to the modes
// on the stack through CFModeStack::fPackageCallback.
#pragma once
#include <cstdint>

struct _TBHeapPool;
struct _TBPackageIndex;
class CFMode;

enum EFPackagePriority : int32_t {
    FPACKAGEPRIORITY_NONE = 0,   // withdraws a request
    FPACKAGEPRIORITY_LOW = 1,
    FPACKAGEPRIORITY_FRONTEND = 2,
    FPACKAGEPRIORITY_HIGH = 3,
    FPACKAGEPRIORITY_TOP = 4,    // the queue served first
    FPACKAGEPRIORITY_EMPTY = 6,  // an empty request slot
};
constexpr int FPACKAGE_QUEUES = 5;
constexpr int FPACKAGE_REQUESTS = 5;
constexpr int FPACKAGE_NAME_SIZE = 64;   // names of 63 characters at most

// The mode of an empty request slot.
inline CFMode* const FPACKAGE_NOMODE = reinterpret_cast<CFMode*>(uintptr_t(0xDEADBEEF));

enum : uint32_t {
    FPACKAGE_IMAGEFREED = 0x80000000,       // the file image was released after fix-up
    FPACKAGE_PERSISTENT = 0x40000000,       // a flush leaves it loaded
    FPACKAGE_INRESERVEDGROUP = 0x20000000,  // the current load goes into a reserved-block group
    FPACKAGE_INRESERVEDBLOCK = 0x10000000,  // the current load occupies a reserved block
    FPACKAGE_MISSING = 0x08000000,          // absent or too long for its group: waits in queue 0 for a flush
    FPACKAGE_LOADERROR = 0x04000000,        // the read found an empty or damaged package
    FPACKAGE_PERLANGUAGE = 0x02000000,      // read from the current language's folder
    FPACKAGE_UNWANTED = 0x01000000,         // its unload began because nobody wants it
    FPACKAGE_TEMPORARY = 0x00800000,        // the record is freed once idle and unwanted
    FPACKAGE_SHORTOFMEMORY = 0x00400000,    // the last attempt found too little heap
    FPACKAGE_INUSE = 0x00200000,
    FPACKAGE_PRIVATEPOOL = 0x00100000,      // fix-up allocations go to a pool of its own
    FPACKAGE_FAILED = FPACKAGE_MISSING | FPACKAGE_LOADERROR,   // counts as finished when waited for
};

enum EFPackageState : int32_t {
    FPACKAGESTATE_IDLE = 0,
    FPACKAGESTATE_LOADING = 1,
    FPACKAGESTATE_LOADED = 2,
    FPACKAGESTATE_UNLOADING = 3,
};

// What every mode hears about a package.
enum EFPackageReason : int {
    FPACKAGEREASON_FIXUP = 0,            // in memory, no resource registered yet
    FPACKAGEREASON_LOADED = 1,           // fixed up and offered to the clients, or revived
    FPACKAGEREASON_LOADFAILED = 2,       // the background read failed
    FPACKAGEREASON_UNLOADSTARTING = 3,   // the clients are about to unload
    FPACKAGEREASON_UNLOADFINISHING = 4,  // the resources are about to be deleted
    FPACKAGEREASON_UNLOADED = 5,         // the file is closed
};

struct TFPackageRequest {
    CFMode* mode;
    EFPackagePriority priority;
};

class CFPackage {
public:
    // An unnamed, free record.
    CFPackage() { fConstruct(nullptr); }
    ~CFPackage() { fDestroy(); }

    // Resets every field and names the record (null: leaves it free).
    void fConstruct(const char* name);
    // Takes the record out of its queue and frees it.
    void fDestroy();
    // Starts a background read or revives an unloading package: 1, or 0 when no load can start now.
    int fLoad();
    // Turns a finished read into a loaded package; releaseImage lets go of the image where allowed.
    void fFixup(int releaseImage);
    // Releases the file image where the index allows it; 1 when released now.
    int fFreePackageMemory();
    // First phase of an unload, or cancels a load; unwanted says nobody wants the package.
    void fBeginUnload(int unwanted);
    // Second phase, once the countdown has passed.
    void fFinishUnload();
    // Records (or with priority 0 withdraws) the mode's request and moves the
    // package to the queue of its highest request; unloadNow begins the unload
    // of a package nobody wants any more.
    void fSetPriority(EFPackagePriority priority, CFMode* mode, int unloadNow);
    // The highest priority requested, 0 when none.
    int fGetHighestPriority() const;

    void SetReservedBlockGroup(unsigned int groupId) { fReservedGroupId = groupId; }
    void SetTemporary(int on) { fSetFlag(FPACKAGE_TEMPORARY, on); }
    void SetPerLanguage(int on) { fSetFlag(FPACKAGE_PERLANGUAGE, on); }

    // The path the file is read from: the name, or with the per-language flag
    // the name with the language code as its last folder. False when it does not fit.
    bool fPath(char* path, int size) const;
    // Whether its unload began since the handler last counted unloads down.
    bool fUnloadJustBegun() const;
    void fSetFlag(uint32_t flag, int on) { fFlags = on ? fFlags | flag : fFlags & ~flag; }
    // Gives back the package's reserved block, if it holds one.
    void fGiveBackBlock();
    // The read ended without a package: back to idle with nothing held.
    void fForgetRead();

    int32_t fUnloadCountdown;
    uint32_t fReservedGroupId;   // bkStringCRC of the group's name; 0: the heap
    uint32_t fGroupInUse;        // the group of the current load
    uint8_t* fReservedBlock;
    TFPackageRequest fRequests[FPACKAGE_REQUESTS];
    _TBHeapPool* fFixupPool;
    uint32_t fFlags;
    CFPackage* fPrev;
    CFPackage* fNext;
    EFPackageState fState;
    char fName[FPACKAGE_NAME_SIZE];   // folded to lower case
    uint32_t fNameCRC;
    int32_t fHighestPriority;
    _TBPackageIndex* fPackageIndex;   // the open package once its read has been fixed up
    int32_t fFileLength;
    uint8_t* fImage;   // the buffer the background read fills; the open package is found by it
};
