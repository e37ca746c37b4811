// Stopping when a start-up object cannot be allocated.
#include "feCore/fAlloc.h"

#include <cstdio>

#include "bKernel/bDebug.h"

void fAllocationFailed(const char* what)
{
    char message[128];
    std::snprintf(message, sizeof message, "fMain: Could not allocate %s", what);
    bkPrintf("%s\n", message);
    plHalt(message, 1);
}
