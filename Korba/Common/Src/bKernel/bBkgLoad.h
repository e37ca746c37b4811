// The background loader: a queue of up to 16 load commands served by a worker
// thread on three channels (package and file data, two audio streams), one
// disc chunk at a time; finished commands raise their completion event on the
// main thread from the kernel tick.
#pragma once
#include <atomic>
#include <cstdint>

#include "bKernel/bFile.h"
#include "Platform/plOS.h"

struct _TBPackageIndex;

enum EBBkgChannel : int {
    BKGCHANNEL_DATA = 0,
    BKGCHANNEL_AUDIO1 = 1,
    BKGCHANNEL_AUDIO2 = 2,
};
constexpr int BKG_CHANNELS = 3;
constexpr int BKG_MAX_COMMANDS = 16;
constexpr uint32_t BKG_DATA_CHUNK = 262144;
constexpr uint32_t BKG_AUDIO_CHUNK = 131072;

// Result codes of a command, handed back in its completion event.
enum : int32_t {
    BKGLOAD_OK = 0,
    BKGLOAD_NOTFOUND = 1,       // the file could not be opened
    BKGLOAD_TOOSMALL = 2,       // the destination is smaller than the data
    BKGLOAD_READERROR = 3,      // a disc read could not be issued
    BKGLOAD_EMPTYPACKAGE = 4,   // the loaded package has no entries
    BKGLOAD_IOFAILURE = 5,      // a read failed, was cancelled or returned a different count
    BKGLOAD_CANCELLED = 6,
};

// Command kinds: the low byte says what the data is.
enum : int32_t {
    BKGKIND_FILE = 0,
    BKGKIND_PACKAGE = 1,
    BKGKIND_TYPEMASK = 0xFF,
    BKGKIND_CALLERBUFFER = 0x100,   // the destination belongs to the caller
};

// Command flags.
enum : uint32_t {
    BKGCMD_FILE = 1,          // a package or single-file load
    BKGCMD_SCHEDULED = 4,
    BKGCMD_CANCEL = 32,
};

// Channel flags, besides the command's own.
enum : uint32_t {
    BKGCHAN_OPENEDFILE = 2,   // the worker opened the file and closes it at the end
    BKGCHAN_FINISHED = 16,    // waiting to be freed by the main thread
};

struct _TBkgSchedulerChannel {
    char fileName[512];   // as long as a command's path
    _TBFileHandleType* file;
    _TBFileHandleType ownFile;   // the worker's record when it opened the file
    uint32_t position;
    uint8_t* destination;
    uint32_t remaining;
    uint32_t chunkLimit;
    uint32_t chunk;
    int32_t number;
    const char* name;
    uint32_t bytesDone;
    uint32_t totalSize;
    std::atomic<uint32_t> flags;
    std::atomic<uint32_t> busy;
    uint32_t uniqueId;
    int32_t status;
};

struct _TBBkgLoadCmd {
    char path[512];
    char eventName[128];
    char name[256];
    int32_t kind;
    uint8_t* destination;
    uint32_t uniqueId;
    uint32_t offset;
    uint32_t size;   // 0: the whole file
    _TBFileHandleType* file;
    EBBkgChannel channel;
    uint32_t flags;
    int32_t status;
    uint32_t nameCRC;
};

extern _TBkgSchedulerChannel bkgChannels[BKG_CHANNELS];
extern _TBBkgLoadCmd bkgCommands[BKG_MAX_COMMANDS];
extern int bkgCommandCount;
extern OSMutex bkgQueueMutex;
// Work is waiting for the worker: the next kernel tick wakes it.
extern std::atomic<int> bkgLoadWake;
// A loader read is in flight (at most one at a time).
extern std::atomic<int> bkgBusy;

void bKernelInitBkgLoad();
void bKernelShutdownBkgLoad();
void bUpdateBkgLoad();

unsigned char* bkLoadPackageBkg(_TBPackageIndex* master, const char* name, const char* eventName, int* size,
                                unsigned char* buffer);
int bkCancelLoadPackageBkg(unsigned char* buffer);
int bQueueBackgroundLoad(EBBkgChannel channel, unsigned char* destination, _TBFileHandleType* file,
                         const char* path, const char* name, unsigned int nameCRC, int offset, int size, int flags,
                         const char* eventName, int kind);
int bIsBkgChannelBusy(EBBkgChannel channel);
// 1 when the worker waits for a wake and none is pending for it: every wake
// so far has had its chunk read (tests).
int bIsBkgWorkerIdle();
