// Placeholder until the actor formats are built: nothing loads.
#include "bActor/bActorLoaders.h"

_TBResourceInfo* bLoadActorByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteActor(_TBResourceInfo*) {}
_TBResourceInfo* bLoadSetByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteSet(_TBResourceInfo*) {}
