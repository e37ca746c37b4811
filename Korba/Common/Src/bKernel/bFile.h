// Disc files: open with search paths, synchronous read, seek and length, and
// the disc-error loop that keeps the console alive while the drive is unusable.
#pragma once
#include <atomic>
#include <cstdint>

#include "Platform/plDisc.h"

struct _TBFileHandleType {
    DVDFileInfo fileInfo;
    uint32_t position;
};
using TBFileHandleType = _TBFileHandleType;

enum EBHostSeekMode : int {
    BHOSTSEEK_START = 0,
    BHOSTSEEK_CURRENT = 1,
    BHOSTSEEK_END = 2,
};

// Search modes of bkSetFileSearchPath.
enum : int {
    BFILESEARCH_NAMEFIRST = 0,   // the name as given, then the search paths
    BFILESEARCH_PATHSFIRST = 1,  // the search paths, then the name as given
    // any other value: the search paths only
};
constexpr int BFILE_MAX_SEARCH_PATHS = 4;
constexpr int BFILE_MAX_PATH = 256;            // composed paths have at most 255 characters
constexpr int BFILE_BOUNCE_SIZE = 65536;
constexpr int BFILE_DISC_PRIORITY = 2;

// Flags of bkOpenFileReadOnlyWithSearch: the buffer is cleared first and
// receives the matching search directory instead of the whole path.
enum : int { BFILEOPEN_WANTDIRECTORY = 1 };

extern int bFileSearchFlags;
extern int bFileSearchPaths;
extern const char* bFileSearchPath[BFILE_MAX_SEARCH_PATHS];

// Set by the completion callback of the current synchronous request.
extern std::atomic<int32_t> bForeGroundLoaded;
extern std::atomic<int32_t> bForeGroundLoadedSize;

int bkOpenFileReadOnly(const char* path, _TBFileHandleType** handle);
int bOpenFileReadOnly(const char* path, _TBFileHandleType** handle, int allocate);
int bkOpenFileReadOnlyWithSearch(const char* name, _TBFileHandleType** handle, char* foundPath, int foundPathSize,
                                 int flags);
void bkSetFileSearchPath(int mode, int count, ...);
int bkReadFromFile(_TBFileHandleType* handle, void* destination, int bytes);
void bkSeekFile(_TBFileHandleType* handle, int offset, EBHostSeekMode mode);
unsigned int bFileLength(_TBFileHandleType* handle);
void bkCloseFile(_TBFileHandleType* handle);
void bCloseFile(_TBFileHandleType* handle, int free);

// ------------------------------------------------------------ disc errors
// The current disc-error code (0 to 5) and its terminator.
extern char bDiskErrorString[2];
// The disc-error loop; a null buffer uses bDiskErrorString. 1 when it paused
// video playback.
int bHandleDVDErrors(char* codeBuffer);
