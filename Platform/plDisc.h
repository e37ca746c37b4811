// The disc drive: a host folder stands for the disc. Names use '\' or '/' as
// separators and are matched without regard to case; a drive prefix ("d:") or
// a leading separator means the root. Nothing outside the root opens.
#pragma once
#include <cstdint>
#include <string>

struct plDiscFile;
struct DVDFileInfo;
using DVDCallback = void (*)(int32_t result, DVDFileInfo* file);
struct DVDFileInfo {
    uint32_t startAddr = 0;   // file's position on the disc (an index here)
    uint32_t length = 0;
    DVDCallback callback = nullptr;
    plDiscFile* impl = nullptr;
};

enum : int32_t {
    DVD_STATE_FATAL_ERROR = -1,
    DVD_STATE_END = 0,
    DVD_STATE_BUSY = 1,
    DVD_STATE_WAITING = 2,
    DVD_STATE_COVER_CLOSED = 3,
    DVD_STATE_NO_DISK = 4,
    DVD_STATE_COVER_OPEN = 5,
    DVD_STATE_WRONG_DISK = 6,
    DVD_STATE_MOTOR_STOPPED = 7,
    DVD_STATE_PAUSING = 8,
    DVD_STATE_IGNORED = 9,
    DVD_STATE_CANCELED = 10,
    DVD_STATE_RETRY = 11,
};

void DVDInit();
void plDiscSetRoot(const std::string& hostFolder);   // --disc DIR
const std::string& plDiscRoot();
// Maps a disc path to the host path of an existing file, or "" when it does
// not exist or leaves the root.
std::string plDiscResolve(const char* discPath);

bool DVDOpen(const char* path, DVDFileInfo* file);
bool DVDClose(DVDFileInfo* file);
// Synchronous read, queued like the others (an idle drive serves it at once,
// on the caller's thread); bytes read or -1. A read that runs past the end of
// the file gives the bytes up to the end.
int32_t DVDReadPrio(DVDFileInfo* file, void* addr, int32_t length, int32_t offset, int32_t prio);
// Queued reads and seeks, served by the drive thread in priority order (0 the
// highest, first come first served within one); the callback runs in interrupt
// context with the bytes read (or 0 for a seek), or -1 on error. A file closed
// while requests are queued stays open for them.
bool DVDReadAsyncPrio(DVDFileInfo* file, void* addr, int32_t length, int32_t offset, DVDCallback callback,
                      int32_t prio);
bool DVDSeekAsyncPrio(DVDFileInfo* file, int32_t offset, DVDCallback callback, int32_t prio);
int32_t DVDGetDriveStatus();
int32_t DVDGetFileInfoStatus(const DVDFileInfo* file);
// The identity of the disc in the drive; it changes when a test swaps discs.
uint32_t plDiscIdentity();

// Test hooks: a drive state that holds until cleared (DVD_STATE_END), or, with
// reads above 0, for that many status reads. While an error state (cover open,
// no disc, wrong disc, retry, fatal error) holds, queued requests wait. The
// fatal error never clears by itself: only DVD_STATE_END clears it.
void plDiscInjectState(int32_t state, int reads = -1);
void plDiscSetIdentity(uint32_t identity);
// Holds the drive in the state from retrace `from` until retrace `to`
// (--drive-error); the state is cleared when the range ends.
void plDiscErrorScript(int32_t state, int from, int to);
// Waits until every queued request has completed (tests, shutdown).
void plDiscDrain();
// Stops the drive thread: the request under way finishes, those still queued
// fail (-1); the injected state is cleared. DVDInit starts the drive again.
void plDiscShutdown();
