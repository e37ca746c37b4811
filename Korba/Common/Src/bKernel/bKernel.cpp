// Program run, kernel start-up and shutdown, and the per-frame tick.
#include "bKernel/bKernel.h"

#include "bActor/bActor.h"
#include "bDisplay/bDisplay.h"
#include "bInput/bInput.h"
#include "bKernel/bBkgLoad.h"
#include "bKernel/bDebug.h"
#include "bKernel/bEvent.h"
#include "bKernel/bFile.h"
#include "bKernel/bKernelModules.h"
#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsInit.h"
#include "bSound/bSound.h"
#include "Platform/plDisc.h"

uint32_t bBkInitFlags;
uint32_t bKernelDiscIdentity;

uint64_t bSoundTimer;
int bSoundTimerInited;
float bSoundTimeMilliseconds;
// The sound clock in whole ticks since its first advance: milliseconds summed
// in a float would stop growing after some hours, so the float is only a view
// of this.
static uint64_t bSoundClockTicks;

// The sound clock starts again at the first advance after each start-up.
static void bResetSoundClock()
{
    bSoundTimer = 0;
    bSoundTimerInited = 0;
    bSoundTimeMilliseconds = 0.0f;
    bSoundClockTicks = 0;
}

static void bHideConsoleWindow() { bdEnableConsoleWindow(0); }

const TBKernelModules bDefaultKernelModules = {
    bInitKernel,        bShutdownKernel,
    bInitMaths,         bShutdownMaths,
    bInitVirtualMemory,
    bInitHeap,          bShutdownHeap,
    bInitDisplay,       bShutdownDisplay,
    bInitInput,         bShutdownInput,
    bInitActor,         bShutdownActor,
    bInitSound,         bShutdownSound,
    bKernelShutdownBkgLoad,
    bHideConsoleWindow,
    bShutdownCommandLine,
};
TBKernelModules bKernelModules = bDefaultKernelModules;

void bRun(void (*mainFunction)(void*), void* context)
{
    bBuildCRCTable();
    mainFunction(context);
    plHalt("End of program", plExitStatus());
}

int bInitKernel()
{
    OSInit();
    DVDInit();
    bKernelDiscIdentity = plDiscIdentity();
    bkCreateMutex(&bFilenameTableMutex);
    bInitDebug();
    bInitTimer();
    bResetSoundClock();
    bInitEvents();
    bInitResources();
    bKernelInitBkgLoad();
    return 1;
}

void bShutdownKernel()
{
    bkDeleteFilenameTable(0);
    if (bResourcesRemain()) {
        bkPrintf("\n*** RESOURCE LEAKS DETECTED :\n");
        bkPrintf("\n");
    } else {
        bkPrintf("Resource list is clean\n");
    }
    bShutdownResources();
    bkDeleteMutex(&bFilenameTableMutex);
    bShutdownEvents();
    bShutdownTimer();
    bShutdownDebug();
}

int bkInit(void* heapBase, unsigned int heapSize, unsigned int flags)
{
    const TBKernelModules& m = bKernelModules;
    bBkInitFlags = flags;
    if (!m.initKernel())
        return 0;
    m.initMaths();
    if (!m.initVirtualMemory(flags)) {
        m.shutdownKernel();
        return 0;
    }
    if (!m.initHeap(heapBase, heapSize)) {
        m.shutdownKernel();
        return 0;
    }
    bkCreateEvent("_DiskError");
    if (!m.initDisplay()) {
        m.shutdownHeap();
        m.shutdownKernel();
        return 0;
    }
    m.initInput(flags);
    if (!m.initActor()) {
        m.shutdownHeap();
        m.shutdownInput();
        m.shutdownDisplay();
        m.shutdownKernel();
        return 0;
    }
    if (!m.initSound()) {
        m.shutdownActor();
        m.shutdownHeap();
        m.shutdownInput();
        m.shutdownDisplay();
        m.shutdownKernel();
        return 0;
    }
    return 1;
}

void bkShutdown()
{
    const TBKernelModules& m = bKernelModules;
    m.hideConsoleWindow();
    m.shutdownBkgLoad();
    m.shutdownSound();
    m.shutdownActor();
    m.shutdownInput();
    m.shutdownDisplay();
    m.shutdownCommandLine();
    // "_DiskError" lives in the heap: it goes before the heap's leak report,
    // mirroring its creation right after the heap started.
    bkDeleteEvent("_DiskError");
    m.shutdownHeap();
    m.shutdownMaths();
    m.shutdownKernel();
}

const TBKernelTickTasks bDefaultKernelTickTasks = {
    bUpdateBkgLoad, bHandleDVDErrors, bProcessRumble, bUpdateRumble, bResetCheck,
    bUpdateARAM,    bUpdateMusic,     bUpdateSoundPatches,
};
TBKernelTickTasks bKernelTickTasks = bDefaultKernelTickTasks;

// The sound patches get whole milliseconds worked out from the exact tick
// count; the float keeps the fraction for whoever reads the clock.
static void bAdvanceSoundClock()
{
    const uint64_t now = bkTimerRead();
    if (!bSoundTimerInited) {
        bSoundTimer = now;
        bSoundTimerInited = 1;
    }
    bSoundClockTicks += bkTimerDelta(bSoundTimer, now);
    bSoundTimer = now;
    if (bTimerFrequency == 0)
        return;
    bSoundTimeMilliseconds = float(double(bSoundClockTicks) * 1000.0 / double(bTimerFrequency));
    bKernelTickTasks.updateSoundPatches(uint32_t(bSoundClockTicks * 1000 / bTimerFrequency));
}

void bkUpdate(int mask)
{
    const TBKernelTickTasks& t = bKernelTickTasks;
    const int wasPooling = bkHeapEnablePooling(0);
    if (mask & BKUPDATE_LOADING) {
        t.updateBkgLoad();
        t.handleDVDErrors(nullptr);
    }
    if (mask & BKUPDATE_RUMBLE) {
        t.processRumble();
        t.updateRumble(bLastFrameDuration);
        t.resetCheck(0);
    }
    if (mask & BKUPDATE_SOUND) {
        t.updateARAM();
        t.updateMusic();
        bAdvanceSoundClock();
    }
    if (wasPooling)
        bkHeapEnablePooling(1);
}
