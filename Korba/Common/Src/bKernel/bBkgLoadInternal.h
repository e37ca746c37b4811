// What the background loader's main-thread side and its worker share.
#pragma once
#include "bKernel/bBkgLoad.h"

// The worker thread: started and stopped with the loader, woken by the tick.
void bStartBkgWorker();
void bStopBkgWorker();
void bWakeBkgWorker();

// Bytes the destination's heap block can hold; 0 for memory the heap does not own.
uint32_t bBkgBufferRoom(const void* destination);
