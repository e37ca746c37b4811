// The world runtime for the harnesses of world data: started once per
// process, after the kernel, with the resource handler that nodes register
// with. Include where the engine and the game's schema are linked.
#pragma once
#include "bKernel/heap/bHeap.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/frRuntime.h"

inline void fzStartRuntime()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    bkHeapEnablePooling(1);
    frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
    feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
}
