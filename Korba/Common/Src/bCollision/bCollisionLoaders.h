// The collision and simulation resource loaders and deleters, as the
// registry's type table names them: collision meshes and simulation data.
#pragma once
#include <cstdint>

#include "bKernel/bResource.h"

_TBResourceInfo* bLoadCollisionMeshByCRC(_TBPackageIndex* package, uint32_t crc);
void bDeleteCollisionMesh(_TBResourceInfo* mesh);
_TBResourceInfo* bLoadSimulationDataByCRC(_TBPackageIndex* package, uint32_t crc);
void bDeleteSimulationData(_TBResourceInfo* data);
