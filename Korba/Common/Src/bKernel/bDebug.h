// The execution log: formatted lines to the debug output, the host file
// "debugLog.txt" and the console window; gated error messages and the ring of
// the last six errors.
#pragma once
#include <cstdarg>
#include <cstdint>

enum : uint32_t {
    BDEBUGSTREAM_ALLOCATED = 1,
    BDEBUGSTREAM_DEBUGOUTPUT = 2,
    BDEBUGSTREAM_UNUSED4 = 4,
    BDEBUGSTREAM_TIMESTAMP = 8,
    BDEBUGSTREAM_CONSOLE = 16,
};

struct _TBDebugStream {
    char path[256];
    uint32_t flags;
    int32_t hostFile;   // -1 when there is no file
};
using TBDebugStream = _TBDebugStream;
extern _TBDebugStream bDefaultDebugStream;
extern _TBDebugStream* bCurrentDebugStream;

enum EBVerboseLevel : int32_t {
    BDVERBOSE_NONE = 0,
    BDVERBOSE_ERRORS = 1,
    BDVERBOSE_ASSERTS = 2,
    BDVERBOSE_WARNINGS = 3,
    BDVERBOSE_ALL = 4,
};

// Module bits of the verbose mask.
enum : uint32_t {
    BDVERBOSEMODULE_KERNEL = 1,
    BDVERBOSEMODULE_COLLISION = 4,
    BDVERBOSEMODULE_DISPLAY = 8,
    BDVERBOSEMODULE_ACTOR = 16,
    BDVERBOSEMODULE_INPUT = 32,
    BDVERBOSEMODULE_SOUND = 128,
};
extern int32_t bVerboseLevel;
extern uint32_t bVerboseModule;
extern uint32_t bVerboseFlags;
// Whether a reporting site of the given module prints its errors.
inline bool bVerbose(uint32_t moduleBit) { return (bVerboseModule & moduleBit) && bVerboseLevel > 0; }

constexpr int BERROR_RECORDS = 6;
constexpr int BERROR_TEXT = 512;
struct _TBErrorRecord {
    char text[BERROR_TEXT];
    uint32_t frame;
    int32_t code;
};
extern _TBErrorRecord bErrorMessages[BERROR_RECORDS];

void bInitDebug();
void bShutdownDebug();   // deletes the log mutex; writing after it is unlocked
_TBDebugStream* bkCreateDebugStream(_TBDebugStream* stream, const char* fileName, uint32_t flags);
void bkSetDebugStream(_TBDebugStream* stream);
int bkPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int bkVPrintf(const char* format, va_list args);
// Take and let go of the log's mutex (its holder may take it again); no
// locking before start-up or after shutdown.
void bLockDebugOutput();
void bUnlockDebugOutput();
void bkAlert(const char* message);
void bPrintError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Reports that damaged data was refused: as an error when the module's verbose
// bit and level allow (bPrintError), otherwise as a plain line of the log, so
// that what was refused and why is logged at every verbose level.
void bReportRefusal(uint32_t moduleBit, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The reason a reader gives for refusing a file, written where it finds the
// damage and reported by its caller, which knows the file.
struct TBRefusal {
    char text[192];
};
// Writes the reason (formatted) into the refusal; false, for checks that
// return whether the data is sound.
bool bRefuse(TBRefusal* refusal, const char* format, ...) __attribute__((format(printf, 2, 3)));
// How many refusals have been reported so far; a caller compares two counts to
// learn whether a step it called reported its own.
uint32_t bRefusalCount();
void bRecordError(const char* message, int code);
void bkSetVerboseLevel(EBVerboseLevel level, uint32_t moduleMask, uint32_t flags);
void bkPushVerboseLevel(EBVerboseLevel level, uint32_t moduleMask, uint32_t flags);
void bkPopVerboseLevel();
int bkHostCreateFile(const char* path, int* handle);
int bkHostWriteToFile(int handle, const void* data, int length);
