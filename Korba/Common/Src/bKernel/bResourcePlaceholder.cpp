// Placeholder until the resource registry is built: it is always empty.
#include "bKernel/bResource.h"

void bInitResources() {}
int bResourcesRemain() { return 0; }
void bShutdownResources() {}
