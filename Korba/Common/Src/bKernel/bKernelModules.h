// The modules that kernel start-up and shutdown drive, reached through one
// table so that the order of start-up, shutdown and unwinding can be checked
// with recording stand-ins.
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

int bInitKernel();
void bShutdownKernel();

// The identity of the disc the program started from.
extern uint32_t bKernelDiscIdentity;
