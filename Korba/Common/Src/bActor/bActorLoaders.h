// The actor layer's resource loaders and deleters, as the registry's type
// table names them: actors and sets.
#pragma once
#include <cstdint>

#include "bKernel/bResource.h"

_TBResourceInfo* bLoadActorByCRC(_TBPackageIndex* package, uint32_t crc);
void bDeleteActor(_TBResourceInfo* actor);
_TBResourceInfo* bLoadSetByCRC(_TBPackageIndex* package, uint32_t crc);
void bDeleteSet(_TBResourceInfo* set);
