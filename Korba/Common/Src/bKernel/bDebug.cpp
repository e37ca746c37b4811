// The execution log: debug streams, formatted lines and error messages.
#include "bKernel/bDebug.h"

#include <algorithm>
#include <cstdio>

#include "Platform/plHost.h"
#include "Platform/plOS.h"
#include "bDisplay/bDisplay.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"

_TBDebugStream bDefaultDebugStream = {{}, 0, -1};
_TBDebugStream* bCurrentDebugStream = &bDefaultDebugStream;

namespace {

// One line buffer shared by every writer under the log mutex; a line that does
// not fit, time stamp included, is cut.
constexpr int BDEBUG_LINE_SIZE = 2048;
char bDebugLine[BDEBUG_LINE_SIZE];

OSMutex bDebugMutex;
bool bDebugMutexCreated;
uint32_t bRefusals;

const char* const bMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A terminal attribute (31 red, 5 blink, 0 off) on the debug output.
void bSendAttribute(int attribute)
{
    // The sequence goes straight to plDebugWrite, past bkVPrintf, so the colour codes never end up
    // in the stream's host file or line buffer.
    char sequence[16];
    std::snprintf(sequence, sizeof sequence, "%c[%dm", 27, attribute);
    plDebugWrite(sequence);
}

void bWriteBanner()
{
    _TBClock clock;
    bkReadClock(&clock);
    bkPrintf("\n-----------------------------------------\n");
    bkPrintf("  Korba execution log\n");
    bkPrintf("  Korba 120.0.216 \n");
    bkPrintf("-----------------------------------------\n");
    // The clock's month counts from 1 and must lie in 1 to 12, as it indexes the name table less
    // one: month 3 takes entry 2, "Mar".
    bkPrintf("Current time is %02d:%02d:%02d, %d %s 20%02d\n", clock.hours, clock.minutes, clock.seconds, clock.day,
             bMonthNames[clock.month - 1], clock.year);
}

// Logs an error marked "ERROR:", coloured on the debug output, and enters it
// into the error ring.
void bVPrintError(const char* format, va_list args)
{
    bool coloured = bCurrentDebugStream->flags & BDEBUGSTREAM_DEBUGOUTPUT;
    if (coloured) {
        bSendAttribute(31);
        bSendAttribute(5);
    }
    bkPrintf("ERROR:");
    va_list again;
    // bkVPrintf uses up args, and the text is formatted a second time below for the error ring, so
    // a copy is taken first.
    va_copy(again, args);
    bkVPrintf(format, args);
    if (coloured)
        bSendAttribute(0);

    // The recorded text lacks the "ERROR:" prefix and is cut to BERROR_TEXT - 1, that is 511
    // characters.
    char message[BERROR_TEXT];
    std::vsnprintf(message, sizeof message, format, again);
    va_end(again);
    bRecordError(message, 0);
}

}   // namespace

void bInitDebug()
{
    bkCreateMutex(&bDebugMutex);
    // Set only once the mutex exists, because bLockDebugOutput tests this flag to decide whether
    // to lock.
    bDebugMutexCreated = true;

    const char* fileName = nullptr;
    uint32_t flags = 0;
    // With BKINIT_NOLOG the stream keeps flags 0 and no file: lines are still formatted, then go
    // nowhere.
    if (!(bBkInitFlags & BKINIT_NOLOG)) {
        flags = BDEBUGSTREAM_DEBUGOUTPUT | BDEBUGSTREAM_UNUSED4;
        if (bBkInitFlags & BKINIT_LOGTOCONSOLE)
            flags |= BDEBUGSTREAM_CONSOLE;
        // Without a host folder there is no file server, so no file.
        if (!(bBkInitFlags & BKINIT_NOHOSTLOG) && !plHostFolder().empty())
            fileName = "debugLog.txt";
    }
    // Current before it is created, so that a failure to create the file is
    // reported through it.
    bCurrentDebugStream = &bDefaultDebugStream;
    bkCreateDebugStream(&bDefaultDebugStream, fileName, flags);
    bWriteBanner();
}

void bShutdownDebug()
{
    // The flag stays set when the mutex could not be deleted, so later lines go on locking it.
    if (bDebugMutexCreated && bkDeleteMutex(&bDebugMutex))
        bDebugMutexCreated = false;
}

// Sets up the caller's stream, or a heap one marked BDEBUGSTREAM_ALLOCATED when given null. Null
// comes back when the allocation or the file creation fails; a null or empty file name means no
// file and is no failure.
_TBDebugStream* bkCreateDebugStream(_TBDebugStream* stream, const char* fileName, uint32_t flags)
{
    bool allocated = !stream;
    if (allocated) {
        stream = static_cast<_TBDebugStream*>(bkHeapAlloc(sizeof(_TBDebugStream), "File", __LINE__, BALLOC_KERNEL));
        if (!stream)
            return nullptr;
        flags |= BDEBUGSTREAM_ALLOCATED;
    }
    // The fields are filled before the file is tried, since the stream may already be the current
    // one and the failure message below is then written through it.
    stream->flags = flags;
    stream->hostFile = -1;
    stream->path[0] = 0;
    if (fileName && *fileName) {
        std::snprintf(stream->path, sizeof stream->path, "%s", fileName);
        if (!bkHostCreateFile(stream->path, &stream->hostFile)) {
            bkPrintf("Unable to create: %s\n", stream->path);
            if (allocated)
                bkHeapFree(stream);
            return nullptr;
        }
    }
    return stream;
}

// Null goes back to the default stream. The stream replaced is neither closed nor freed here.
void bkSetDebugStream(_TBDebugStream* stream) { bCurrentDebugStream = stream ? stream : &bDefaultDebugStream; }

int bkPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = bkVPrintf(format, args);
    va_end(args);
    return length;
}

void bLockDebugOutput()
{
    if (bDebugMutexCreated)
        bkWaitMutex(&bDebugMutex);
}

void bUnlockDebugOutput()
{
    if (bDebugMutexCreated)
        bkReleaseMutex(&bDebugMutex);
}

int bkVPrintf(const char* format, va_list args)
{
    // Without the mutex (before start-up or after shutdown) writing is unlocked.
    bLockDebugOutput();
    // Fetched once, so the whole line goes by one stream even if bkSetDebugStream, which takes no
    // lock, is called meanwhile.
    const _TBDebugStream* stream = bCurrentDebugStream;

    int length = 0;
    if (stream->flags & BDEBUGSTREAM_TIMESTAMP) {
        _TBClock clock;
        bkReadClock(&clock);
        length = std::snprintf(bDebugLine, sizeof bDebugLine, "%02d/%02d/%02d %02d:%02d:%02d ", clock.day, clock.month,
                               clock.year, clock.hours, clock.minutes, clock.seconds);
    }
    int message = std::vsnprintf(bDebugLine + length, sizeof bDebugLine - length, format, args);
    // vsnprintf returns the length the full text would have had, so the sum is capped at what the
    // buffer holds: an 18-character stamp and a 2040-character message give 2058, cut to 2047. An
    // empty or failed message leaves just the stamp.
    if (message > 0)
        length = std::min(length + message, BDEBUG_LINE_SIZE - 1);
    else
        bDebugLine[length] = 0;

    // Passed as an argument to "%s", so a percent sign in the finished line is not taken for a
    // format again.
    if (stream->flags & BDEBUGSTREAM_CONSOLE)
        bdConsoleWindowPrintf("%s", bDebugLine);
    if (stream->flags & BDEBUGSTREAM_DEBUGOUTPUT)
        plDebugWrite(bDebugLine);
    if (stream->hostFile != -1)
        bkHostWriteToFile(stream->hostFile, bDebugLine, length);

    bUnlockDebugOutput();
    return length;
}

void bkAlert(const char* message) { bkPrintf("bkAlert: %s", message); }

void bPrintError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    bVPrintError(format, args);
    va_end(args);
}

void bReportRefusal(uint32_t moduleBit, const char* format, ...)
{
    // Counted before the verbose test, so bRefusalCount moves on either path; the plain line,
    // unlike the error, skips bRecordError.
    bRefusals++;
    va_list args;
    va_start(args, format);
    if (bVerbose(moduleBit))
        bVPrintError(format, args);
    else
        bkVPrintf(format, args);
    va_end(args);
}

uint32_t bRefusalCount() { return bRefusals; }

bool bRefuse(TBRefusal* refusal, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // A reason longer than the 192-byte field is cut, and still terminated.
    std::vsnprintf(refusal->text, sizeof refusal->text, format, args);
    va_end(args);
    return false;
}
