// Placeholder until the background loader is built: nothing is ever queued.
#include "bKernel/bBkgLoad.h"

void bKernelInitBkgLoad() {}
void bKernelShutdownBkgLoad() {}
void bUpdateBkgLoad() {}
