// The kernel's spine: program run, start-up and shutdown of every Korba module,
// the per-frame tick, reset handling, timer, stopwatch, calendar, mutexes,
// scratch memory, command line, application name and language.
#pragma once
#include <cstdint>

#include "Platform/plOS.h"

// ------------------------------------------------------------ kernel flags
enum : uint32_t {
    BKINIT_WHOLEARENA = 0x00000004,
    BKINIT_NOLOG = 0x00000008,
    BKINIT_NOHOSTLOG = 0x00000100,
    BKINIT_LOGTOCONSOLE = 0x00000200,
    BKINIT_SOUND32K = 0x80000000,
};
extern uint32_t bBkInitFlags;

// --------------------------------------------------------- kernel tick mask
enum : int {
    BKUPDATE_LOADING = 0x08,
    BKUPDATE_RUMBLE = 0x10,
    BKUPDATE_SOUND = 0x40,
    BKUPDATE_ALL = 0xFFFF,
};

// ---------------------------------------------------------------- life cycle
void bRun(void (*mainFunction)(void*), void* context);
int bkInit(void* heapBase, unsigned int heapSize, unsigned int flags);
void bkShutdown();
void bkUpdate(int mask);
int bResetCheck(int request);

// The sound clock advanced by the tick. It counts whole ticks; the sound
// patches get its whole milliseconds and the float its milliseconds with
// their fraction.
extern uint64_t bSoundTimer;
extern int bSoundTimerInited;
extern float bSoundTimeMilliseconds;

// Reset state: 0 none, 1 soft reset requested, 2 hard reset requested.
extern int resetPending;

// ---------------------------------------------------------------- timer
extern uint64_t bTimerFrequency;
void bInitTimer();
void bShutdownTimer();
uint64_t bkTimerRead();
uint64_t bkTimerDelta(uint64_t start, uint64_t end);
float bkTimerToMilliseconds(uint64_t ticks);
uint64_t bkMillisecondsToTimer(float milliseconds);
float bkTimerToFPS(uint64_t frameTicks);
void bkSleep(int milliseconds, int yield);

struct _TBStopwatch {
    uint64_t average;
    uint64_t accumulated;
    uint64_t start;
    int32_t sampleCount;
    int32_t samplesPerAverage;
};
using TBStopwatch = _TBStopwatch;
int bkStopStopwatchEnd(_TBStopwatch* stopwatch);

struct _TBClock {
    uint8_t seconds;
    uint8_t minutes;
    uint8_t hours;
    uint8_t day;     // 1..31
    uint8_t month;   // 1..12
    uint8_t year;    // modulo 100
};
using TBClock = _TBClock;
int bkReadClock(_TBClock* clock);

// ---------------------------------------------------------------- mutexes
// Safe to call from interrupt context, where they do nothing.
OSMutex* bkCreateMutex(OSMutex* mutex);
int bkWaitMutex(OSMutex* mutex);
int bkReleaseMutex(OSMutex* mutex);
int bkDeleteMutex(OSMutex* mutex);

// ------------------------------------------------- scratch memory and cache
int bkSRAMWriteFromMemory(void* memory, void* scratch, unsigned int bytes);
int bkSRAMReadToMemory(void* memory, void* scratch, unsigned int bytes);
int bkSRAMWriteFromCachedMemory(void* memory, void* scratch, unsigned int bytes);
int bkSRAMReadToCachedMemory(void* memory, void* scratch, unsigned int bytes);
void bkSRAMWait();
void bkFlushDataCacheRange(void* start, unsigned int bytes);
void bkInvalidateDataCacheRange(void* start, unsigned int bytes);

// ------------------------------------------------------------ memory arena
unsigned int bSpecificHeapDefaultSize(unsigned int ignored);
void* bSpecificHeapInit(void* base, unsigned int size);
void bSpecificHeapShutdown(unsigned char* ignored);
extern int bOSHeap;

// -------------------------------------------------- standard-library hooks
void* bkMalloc(unsigned int size);
void bkFree(void* pointer);

// ------------------------------------------------------------ command line
extern int bArgc;
extern char** bArgv;
int bInitCommandLine(int count, char** vector);
void bShutdownCommandLine();
void bkGetCommandLine(int* count, char*** vector);

void bkSetAppName(const char* name);

// ---------------------------------------------------------------- language
enum EBLanguageID : int {
    BLANGUAGE_UK = 0,
    BLANGUAGE_FRENCH = 1,
    BLANGUAGE_GERMAN = 2,
    BLANGUAGE_SPANISH = 3,
    BLANGUAGE_ITALIAN = 4,
    BLANGUAGE_DUTCH = 5,
    BLANGUAGE_SWEDISH = 6,
    BLANGUAGE_FINNISH = 7,
    BLANGUAGE_NORWEGIAN = 8,
    BLANGUAGE_DANISH = 9,
    BLANGUAGE_US = 10,
    BLANGUAGE_JAPANESE = 11,
    BLANGUAGE_PORTUGUESE = 12,
    BLANGUAGE_BRAZILIAN = 13,
    BLANGUAGE_KOREAN = 14,
    BLANGUAGE_CHINESE = 15,
    BLANGUAGE_THAI = 16,
    BLANGUAGE_HAWAIIAN = 17,
    BLANGUAGE_UNKNOWN = 18,
};
extern EBLanguageID bLanguage;
extern const char* const bLanguageCode[BLANGUAGE_UNKNOWN];
void bkSetLanguage(EBLanguageID language);
EBLanguageID bkGetSystemLanguage();
