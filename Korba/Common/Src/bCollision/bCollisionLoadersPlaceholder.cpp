// Placeholder until simulation data is built: nothing loads.
#include "bCollision/bCollisionLoaders.h"

_TBResourceInfo* bLoadSimulationDataByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteSimulationData(_TBResourceInfo*) {}
