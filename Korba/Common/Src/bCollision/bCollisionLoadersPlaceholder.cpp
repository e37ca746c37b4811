// Placeholder until collision meshes and simulation data are built: nothing
// loads.
#include "bCollision/bCollisionLoaders.h"

_TBResourceInfo* bLoadCollisionMeshByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteCollisionMesh(_TBResourceInfo*) {}
_TBResourceInfo* bLoadSimulationDataByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteSimulationData(_TBResourceInfo*) {}
