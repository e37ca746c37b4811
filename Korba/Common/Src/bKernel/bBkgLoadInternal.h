// What the background loader's main-thread side and its worker share.
#pragma once
#include "bKernel/bBkgLoad.h"
#include "bKernel/bPackage.h"

// The worker thread: started and stopped with the loader, woken by the tick.
void bStartBkgWorker();
void bStopBkgWorker();
void bWakeBkgWorker();
