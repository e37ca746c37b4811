// The console's operating system as this program sees it: memory arena,
// threads, locks, queues, alarms, the time base, the calendar, interrupt
// masking, the locked-cache scratch memory, the reset button, the console's
// settings, debug output and stopping.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- memory arena
// Main memory is one block; the arena is the part nobody has taken yet.
void* OSGetArenaLo();
void* OSGetArenaHi();
void OSSetArenaLo(void* lo);
void OSSetArenaHi(void* hi);
// The SDK's own allocator over a range of the arena. The kernel hands it what
// its heap leaves; nothing here allocates from it.
int plOSCreateHeap(void* start, void* end);   // heap handle, -1 on failure
void plOSSetCurrentHeap(int heap);
void plOSDestroyHeap(int heap);
int plOSCurrentHeap();                         // -1 when none
// Size of main memory for this run (default 64 MiB). Takes effect at the next
// plOSReset.
void plSetMainMemorySize(uint32_t bytes);
// Host memory for a big table (bookkeeping kept beside main memory): aligned
// to 64 bytes, in the host's large pages when it is 2 MiB or more. Null when
// the host has none; freed with std::free.
void* plAllocTable(size_t bytes);

// -------------------------------------------------------------- interrupts
// Interrupts are one global recursive lock. Disabling returns the previous
// state (1 enabled, 0 disabled) of the calling thread; restoring to enabled
// releases the lock. Interrupt-level callbacks run holding it. A thread that
// blocks in this layer with interrupts disabled lets go of the lock while it
// waits, as the console runs the next thread with its own interrupt state.
int OSDisableInterrupts();
int OSRestoreInterrupts(int level);
bool plInterruptsEnabled();   // of the calling thread

// ------------------------------------------------------------------ mutexes
// A mutex counts the locks of the thread that holds it: that thread may lock
// it again without waiting; it is free once every lock is released. A record
// never initialised (all zero) is a free mutex. Taking a free mutex and
// letting go of one nobody waits for are a few atomic operations; only a
// thread that has to wait goes through the layer's lock.
struct plMutexImpl;
struct OSMutex {
    std::atomic<uint32_t> state{0};             // 0 free, 1 held, 2 held and a thread may be waiting
    std::atomic<const void*> owner{nullptr};    // the holding thread's identity
    int32_t count = 0;                          // the holder's locks
    plMutexImpl* impl = nullptr;                // what waiting threads block on, made for the first
};
void OSInitMutex(OSMutex* mutex);
void OSLockMutex(OSMutex* mutex);
void OSUnlockMutex(OSMutex* mutex);
bool OSTryLockMutex(OSMutex* mutex);
void plMutexDestroy(OSMutex* mutex);   // frees what OSInitMutex made

// ------------------------------------------------------ condition variables
struct plCondImpl;
struct OSCond {
    plCondImpl* impl = nullptr;
};
void OSInitCond(OSCond* cond);
void OSWaitCond(OSCond* cond, OSMutex* mutex);   // releases every lock of mutex while waiting
void OSSignalCond(OSCond* cond);                 // wakes every waiter
void plCondDestroy(OSCond* cond);

// ---------------------------------------------------------- message queues
using OSMessage = void*;
struct plQueueImpl;
struct OSMessageQueue {
    plQueueImpl* impl = nullptr;
};
enum : int { OS_MESSAGE_NOBLOCK = 0, OS_MESSAGE_BLOCK = 1 };
void OSInitMessageQueue(OSMessageQueue* queue, OSMessage* slots, int count);
bool OSSendMessage(OSMessageQueue* queue, OSMessage message, int flags);    // false when full and not blocking
bool OSJamMessage(OSMessageQueue* queue, OSMessage message, int flags);     // to the front
bool OSReceiveMessage(OSMessageQueue* queue, OSMessage* message, int flags); // false when empty and not blocking
void plMessageQueueDestroy(OSMessageQueue* queue);

// ------------------------------------------------------------------ threads
// Threads are created suspended. Priorities run from 0 (highest) to 31; they
// are kept and reported; the host scheduler shares the processors.
// Suspension takes effect at the thread's next call into this layer
// (yield, sleep, mutex, queue, condition, join, disc read); cancelling likewise
// ends it there, waking it when it is blocked in one. A cancelled thread
// unwinds from that call back to its start (its result is null).
struct plThreadImpl;
struct OSThread {
    plThreadImpl* impl = nullptr;
};
using OSThreadFunc = void* (*)(void* arg);
// A detached thread cannot be joined; its record stays until it is reused.
enum : uint16_t { OS_THREAD_ATTR_DETACH = 1 };
bool OSCreateThread(OSThread* thread, OSThreadFunc func, void* arg, void* stackTop, uint32_t stackSize,
                    int priority, uint16_t attributes);
int32_t OSResumeThread(OSThread* thread);    // previous suspend count
int32_t OSSuspendThread(OSThread* thread);   // previous suspend count
void OSCancelThread(OSThread* thread);
void OSYieldThread();
bool OSJoinThread(OSThread* thread, void** result);   // waits for the end and frees the thread's resources
bool OSIsThreadTerminated(OSThread* thread);
int OSGetThreadPriority(OSThread* thread);
bool OSSetThreadPriority(OSThread* thread, int priority);
OSThread* OSGetCurrentThread();   // null on a thread this layer did not create

// ------------------------------------------------------------------- time
// The console's 64-bit time base: bus clock / 4 ticks per second. Headless the
// clock is virtual and only moves when told to; in a window it follows the
// real clock.
using OSTime = int64_t;
constexpr uint32_t OS_BUS_CLOCK = 162000000u;
constexpr uint32_t OS_TIMER_CLOCK = OS_BUS_CLOCK / 4;
OSTime OSGetTime();
uint32_t OSGetTick();
void plClockSetVirtual(bool isVirtual);
bool plClockIsVirtual();
void plClockAdvance(OSTime ticks);   // virtual clock only; fires due alarms in time order
void plClockWaitUntil(OSTime when);  // virtual: jumps there; real: sleeps

// ----------------------------------------------------------------- alarms
struct plAlarmImpl;
struct OSAlarm;
using OSAlarmHandler = void (*)(OSAlarm* alarm, void* context);
struct OSAlarm {
    plAlarmImpl* impl = nullptr;
};
void OSCreateAlarm(OSAlarm* alarm);
// The handler runs in interrupt context (holding the interrupt lock).
void OSSetAlarm(OSAlarm* alarm, OSTime delay, OSAlarmHandler handler, void* context);
void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler, void* context);
void OSCancelAlarm(OSAlarm* alarm);
void plAlarmDestroy(OSAlarm* alarm);

// --------------------------------------------------------------- calendar
struct OSCalendarTime {
    int sec;    // 0..59
    int min;    // 0..59
    int hour;   // 0..23
    int mday;   // 1..31
    int mon;    // 0..11
    int year;   // full year
    int wday;   // 0..6, Sunday 0
    int yday;   // 0..365
    int msec;
    int usec;
};
void OSTicksToCalendarTime(OSTime ticks, OSCalendarTime* out);
// The calendar reads the time base from a start date: the host's clock at start
// unless set (tests and deterministic runs set it).
void plCalendarSetStart(int year, int month1to12, int mday, int hour, int min, int sec);
void plCalendarRead(OSCalendarTime* out);
// The calendar now, in time-base ticks from 1 January 2000.
OSTime plCalendarTicks();

// -------------------------------------------------- locked cache (scratch)
// The 16 KB locked data cache, used as fast scratch memory. Transfers are
// queued and done at once here; the wait returns when the queue is empty. A
// transfer returns the transactions the hardware would queue: the bytes in
// 32-byte bursts, at most 128 bursts (4 KB) per transaction.
constexpr uint32_t LC_SIZE = 16 * 1024;
void LCEnable();
void LCDisable();
void* plLCBase();
uint32_t LCLoadData(void* scratchDest, const void* memSrc, uint32_t bytes);   // transactions queued
uint32_t LCStoreData(void* memDest, const void* scratchSrc, uint32_t bytes);
uint32_t LCQueueLength();
void LCQueueWait(uint32_t length);
void DCFlushRange(void* start, uint32_t bytes);
void DCInvalidateRange(void* start, uint32_t bytes);
void DCStoreRange(void* start, uint32_t bytes);

// ------------------------------------------------------------ reset button
bool OSGetResetButtonState();
void plResetButtonSet(bool down);                 // for tests and scripts
// Down while press <= retrace count < release; plResetButtonSet ends the script.
void plResetButtonScript(int pressFrame, int releaseFrame);
// A hardware restart of the console. Here the program stops with the message
// "Console reset" (exit 0) unless a handler is installed (tests install one).
using plResetHandler = void (*)(bool toMenu);
void plSetResetHandler(plResetHandler handler);
void OSResetSystem(bool toMenu);

// ----------------------------------------------------- console settings
enum : uint8_t {
    OS_LANG_ENGLISH = 0,
    OS_LANG_GERMAN = 1,
    OS_LANG_FRENCH = 2,
    OS_LANG_SPANISH = 3,
    OS_LANG_ITALIAN = 4,
    OS_LANG_DUTCH = 5,
};
enum : uint32_t { OS_SOUND_MODE_MONO = 0, OS_SOUND_MODE_STEREO = 1, OS_SOUND_MODE_SURROUND = 2 };
uint8_t OSGetLanguage();
void plSetLanguage(uint8_t language);
uint32_t OSGetSoundMode();
void OSSetSoundMode(uint32_t mode);

// ---------------------------------------------------------- boot-ROM font
// The console's built-in font, decoded by the operating system into a buffer
// of the caller's: a header, then the characters' sheets of I4 texels. This
// console holds the Latin-1 image (the ANSI encoding); Shift-JIS can be
// switched on for tests, and then fails to decode. In a sheet each cell's
// rows run from the glyph's bottom edge up.
enum : uint16_t { OS_FONT_ENCODE_ANSI = 0, OS_FONT_ENCODE_SJIS = 1 };
constexpr uint32_t OS_FONT_SIZE_ANSI = 131360;
constexpr uint32_t OS_FONT_SIZE_SJIS = 1183488;
struct plROMFont {
    uint16_t encoding;
    uint16_t firstCode, lastCode, missingCode;
    uint16_t cellWidth, cellHeight;   // texels
    uint16_t ascent, descent, leading;
    uint16_t sheetWidth, sheetHeight, sheetCount;
    uint32_t sheetFormat;             // GXTexFmt
    uint32_t sheetBytes;
    uint32_t sheetOffset;             // of the first sheet from the buffer's start
    uint8_t widths[256];              // by code
};
uint16_t OSGetFontEncode();
void plSetFontEncode(uint16_t encoding);   // tests
// Decodes the font into a buffer of OS_FONT_SIZE_ANSI bytes (32-byte
// aligned); false when the console's encoding has no image here.
bool OSInitFont(plROMFont* font);
// The sheet, the top-left texel of the cell and the width of the character
// with code `code` (the missing code's for one outside the font).
void OSGetFontTexture(const plROMFont* font, uint8_t code, void** sheet, int* x, int* y, int* width);

// ------------------------------------------------------ retrace counting
// The frame pace of a headless run: each retrace advances the virtual clock by
// one field (1/60 s, or 1/50 s in PAL) and counts. The video layer calls
// this from its wait. A scripted reset button follows the count.
uint32_t plRetraceCount();
void plRetraceTick(int fieldsPerSecond = 60);   // 50 in PAL

// ------------------------------------------------------- output and stop
// Debug output (the console's serial port): standard output unless captured.
void OSReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
void plDebugWrite(const char* text);
using plDebugSink = void (*)(const char* text, void* context);
void plSetDebugSink(plDebugSink sink, void* context);   // null restores standard output
// Stops the program: logs the message on standard error and exits with the
// status given.
[[noreturn]] void plHalt(const char* message, int status);
[[noreturn]] void OSPanic(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void plSetExitStatus(int status);
int plExitStatus();

// ------------------------------------------------------------ life cycle
void OSInit();   // idempotent; sets up the arena
// Brings the layer back to its just-started state (tests).
void plOSReset();
