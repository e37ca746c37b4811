// Disc files: open with search paths, synchronous read and seek that keep the
// console alive while the drive works, length and close.
#include "bKernel/bFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "bInput/bInput.h"
#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"

// Opens disc files through a set of search directories and turns the drive's asynchronous requests
// into blocking calls. Opening fills a handle, whose position reads and seeks then move. Each read
// or seek clears a shared completion flag, issues its request and polls until the callback sets
// the flag, servicing pads, disc errors and reset meanwhile. All handles share that one flag and
// result, so only one such request may be outstanding at a time.
int bFileSearchFlags;
int bFileSearchPaths;
const char* bFileSearchPath[BFILE_MAX_SEARCH_PATHS];

std::atomic<int32_t> bForeGroundLoaded;
std::atomic<int32_t> bForeGroundLoadedSize;

// ------------------------------------------------------------------ opening

int bOpenFileReadOnly(const char* path, _TBFileHandleType** handle, int allocate)
{
    if (!path || !handle)
        return 0;
    char discPath[BFILE_MAX_PATH];
    // snprintf returns the length it needed, so a path of 256 characters or more is refused
    // instead of being opened cut short.
    if (std::snprintf(discPath, sizeof(discPath), "%s", path) >= static_cast<int>(sizeof(discPath)))
        return 0;
    for (char* c = discPath; *c; c++)
        if (*c == '\\')
            *c = '/';

    // With allocate zero the caller must supply the record through *handle; otherwise the incoming
    // value is ignored. *handle is written only on success.
    _TBFileHandleType* file = *handle;
    if (allocate) {
        file = static_cast<_TBFileHandleType*>(bkHeapAlloc(sizeof(_TBFileHandleType), "File", __LINE__, BALLOC_KERNEL));
        if (!file)
            return 0;
    }
    if (!file)
        return 0;
    *file = _TBFileHandleType{};
    if (!DVDOpen(discPath, &file->fileInfo)) {
        if (allocate)
            bkHeapFree(file);
        return 0;
    }
    *handle = file;
    return 1;
}

int bkOpenFileReadOnly(const char* path, _TBFileHandleType** handle) { return bOpenFileReadOnly(path, handle, 1); }

void bkSetFileSearchPath(int mode, int count, ...)
{
    if (count < 0)
        count = 0;
    if (count > BFILE_MAX_SEARCH_PATHS)
        count = BFILE_MAX_SEARCH_PATHS;
    bFileSearchFlags = mode;
    bFileSearchPaths = count;
    va_list args;
    va_start(args, count);
    // Only the pointers are kept, so the strings must stay valid for as long as later opens may
    // search them.
    for (int i = 0; i < count; i++)
        bFileSearchPath[i] = va_arg(args, const char*);
    va_end(args);
}

// Appends to a text buffer of the given size without passing its end.
static void bAppendBounded(char* buffer, int size, const char* text)
{
    if (size <= 0)
        return;
    // Bounding the scan at size - 1 leaves at least one byte for the terminator, even if the
    // buffer holds none.
    size_t length = strnlen(buffer, size - 1);
    std::snprintf(buffer + length, size - length, "%s", text);
}

int bkOpenFileReadOnlyWithSearch(const char* name, _TBFileHandleType** handle, char* foundPath, int foundPathSize,
                                 int flags)
{
    if (!name || !handle)
        return 0;
    // Without this flag the buffer is not cleared and the path is appended to it, so it must
    // already hold a terminated string. With the flag, an empty result after a successful open
    // means the name opened as given.
    bool wantDirectory = flags & BFILEOPEN_WANTDIRECTORY;
    if (wantDirectory && foundPath && foundPathSize > 0)
        foundPath[0] = 0;

    const char* matched = nullptr;   // the search directory that opened, or null for the name as given
    char path[BFILE_MAX_PATH];
    bool opened = false;
    // A name with a drive letter or a leading backslash is tried once as it stands, whatever the
    // search mode.
    if ((name[0] && name[1] == ':') || name[0] == '\\') {
        opened = bOpenFileReadOnly(name, handle, 1);
    } else {
        if (bFileSearchFlags == BFILESEARCH_NAMEFIRST)
            opened = bOpenFileReadOnly(name, handle, 1);
        for (int i = 0; i < bFileSearchPaths && !opened; i++) {
            const char* directory = bFileSearchPath[i];
            if (!directory)
                continue;
            // A combination that does not fit is skipped, and the next directory is still tried.
            if (std::snprintf(path, sizeof(path), "%s\\%s", directory, name) >= static_cast<int>(sizeof(path)))
                continue;
            opened = bOpenFileReadOnly(path, handle, 1);
            if (opened)
                matched = directory;
        }
        if (!opened && bFileSearchFlags == BFILESEARCH_PATHSFIRST)
            opened = bOpenFileReadOnly(name, handle, 1);
    }
    if (opened && foundPath) {
        // The loop stops at the first success, so path still holds the combination that opened.
        if (!wantDirectory)
            bAppendBounded(foundPath, foundPathSize, matched ? path : name);
        else if (matched)
            bAppendBounded(foundPath, foundPathSize, matched);
    }
    return opened;
}

// ------------------------------------------------------------------ closing

void bCloseFile(_TBFileHandleType* handle, int free)
{
    if (!handle)
        return;
    // A zero free closes the file but leaves the record to its owner, matching an open with
    // allocate zero.
    DVDClose(&handle->fileInfo);
    if (free)
        bkHeapFree(handle);
}

void bkCloseFile(_TBFileHandleType* handle) { bCloseFile(handle, 1); }

unsigned int bFileLength(_TBFileHandleType* handle) { return handle ? handle->fileInfo.length : 0; }

// ------------------------------------------------------- synchronous requests

// Disc completion (interrupt context): only records the result.
static void bForeGroundCallback(int32_t result, DVDFileInfo*)
{
    // The result goes in before the flag, so a waiter that sees the flag set reads this request's
    // result and not an earlier one.
    bForeGroundLoadedSize.store(result);
    bForeGroundLoaded.store(1);
}

// Waits for the current request while reading the pads on each retrace and
// handling disc errors and the reset button on each turn. The request's result.
static int32_t bWaitForeGround()
{
    uint32_t retrace = plRetraceCount();
    while (!bForeGroundLoaded.load()) {
        // The loop may turn many times within a frame; comparing the count limits the pad reads to
        // one per change of retrace.
        if (plRetraceCount() != retrace) {
            retrace = plRetraceCount();
            bReadPhysicalInputDevices(0);
        }
        bHandleDVDErrors(nullptr);
        bResetCheck(0);
        bkSleep(0, 1);
    }
    return bForeGroundLoadedSize.load();
}

// One asynchronous read at the handle's position, waited for. The bytes read,
// or -1 when the request could not be issued or failed.
static int32_t bReadRequest(_TBFileHandleType* handle, void* destination, int32_t bytes)
{
    // Cleared before the request is issued, because the callback may run before the call returns;
    // clearing afterwards could erase the completion and leave the wait without an end.
    bForeGroundLoaded.store(0);
    if (!DVDReadAsyncPrio(&handle->fileInfo, destination, bytes, static_cast<int32_t>(handle->position),
                          bForeGroundCallback, BFILE_DISC_PRIORITY)) {
        if (bVerbose(BDVERBOSEMODULE_KERNEL))
            bPrintError("bkReadFromFile: DVDReadAsync error\n");
        return -1;
    }
    return bWaitForeGround();
}

int bkReadFromFile(_TBFileHandleType* handle, void* destination, int bytes)
{
    if (!handle || !destination || bytes <= 0)
        return 0;
    // A destination and length that are both multiples of 32 let the drive write straight into the
    // caller's memory; anything else goes through the bounce buffer.
    if ((reinterpret_cast<uintptr_t>(destination) & 31) == 0 && (bytes & 31) == 0) {
        int32_t result = bReadRequest(handle, destination, bytes);
        if (result <= 0)
            return 0;
        if (result > bytes)
            result = bytes;
        handle->position += result;
        return result;
    }

    auto* bounce = static_cast<uint8_t*>(bkHeapAlloc(BFILE_BOUNCE_SIZE, "File", __LINE__, BALLOC_KERNEL));
    if (!bounce)
        return 0;
    auto* out = static_cast<uint8_t*>(destination);
    int done = 0;
    while (done < bytes) {
        int wanted = bytes - done < BFILE_BOUNCE_SIZE ? bytes - done : BFILE_BOUNCE_SIZE;
        // The request is rounded up to 32 bytes but only the wanted part is copied. For 70000
        // bytes the first turn asks for 65536; the second wants 4464 and asks for 4480. A full
        // turn is already a multiple of 32, so rounding cannot pass the buffer's end.
        int32_t result = bReadRequest(handle, bounce, (wanted + 31) & ~31);
        // A failure ends the loop but keeps the earlier chunks, so the caller gets the count
        // copied so far, which may be 0.
        if (result <= 0)
            break;
        int got = result < wanted ? result : wanted;
        std::memcpy(out + done, bounce, got);
        done += got;
        handle->position += got;
        if (got < wanted)   // the file ended
            break;
    }
    bkHeapFree(bounce);
    return done;
}

void bkSeekFile(_TBFileHandleType* handle, int offset, EBHostSeekMode mode)
{
    if (!handle)
        return;
    // Widened to 64 bits so that adding the position or length cannot wrap. The offset is added in
    // the end mode too: -100 in a 1000-byte file gives 900.
    int64_t target = offset;
    if (mode == BHOSTSEEK_CURRENT)
        target += handle->position;
    else if (mode == BHOSTSEEK_END)
        target += handle->fileInfo.length;
    bForeGroundLoaded.store(0);
    // A target equal to the length is accepted; a rejected one leaves the position unchanged.
    if (target < 0 || target > handle->fileInfo.length ||
        !DVDSeekAsyncPrio(&handle->fileInfo, static_cast<int32_t>(target), bForeGroundCallback, BFILE_DISC_PRIORITY)) {
        if (bVerbose(BDVERBOSEMODULE_KERNEL))
            bPrintError("bkSeekFile: DVDSeekAsync error\n");
        return;
    }
    bWaitForeGround();
    handle->position = static_cast<uint32_t>(target);
}
