// Placeholder until sets are built: nothing loads.
#include "bActor/bActorLoaders.h"
#include "bActor/bSet.h"

int bInitSet() { return 1; }
void bShutdownSet() {}
_TBResourceInfo* bLoadSetByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteSet(_TBResourceInfo*) {}
