// The modules that kernel start-up and shutdown drive, and the tasks of the
// per-frame tick, each reached through one table so that their order (and what
// they are handed) can be checked with recording stand-ins.
#pragma once
#include <cstdint>

struct TBKernelModules {
    int (*initKernel)();
    void (*shutdownKernel)();
    void (*initMaths)();
    void (*shutdownMaths)();
    int (*initVirtualMemory)(unsigned int flags);
    int (*initHeap)(void* base, unsigned int size);
    void (*shutdownHeap)();
    int (*initDisplay)();
    void (*shutdownDisplay)();
    int (*initInput)(unsigned int flags);
    int (*shutdownInput)();
    int (*initActor)();
    void (*shutdownActor)();
    int (*initSound)();
    void (*shutdownSound)();
    void (*shutdownBkgLoad)();
    void (*hideConsoleWindow)();
    void (*shutdownCommandLine)();
};

// The real modules.
extern const TBKernelModules bDefaultKernelModules;
// What start-up and shutdown call; the real modules unless replaced.
extern TBKernelModules bKernelModules;

// The tick's tasks, in the order they run.
struct TBKernelTickTasks {
    void (*updateBkgLoad)();
    int (*handleDVDErrors)(char* codeBuffer);
    void (*processRumble)();
    void (*updateRumble)(uint64_t frameTicks);
    int (*resetCheck)(int request);
    int (*updateARAM)();
    void (*updateMusic)();
    int (*updateSoundPatches)(unsigned int milliseconds);
};

// The real tasks.
extern const TBKernelTickTasks bDefaultKernelTickTasks;
// What the tick calls; the real tasks unless replaced.
extern TBKernelTickTasks bKernelTickTasks;

int bInitKernel();
void bShutdownKernel();

// The identity of the disc the program started from.
extern uint32_t bKernelDiscIdentity;
