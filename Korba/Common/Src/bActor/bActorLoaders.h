// The actor layer's resource loaders and deleters, as the registry's type
// table names them: actors and sets.
#pragma once
#include <cstdint>

#include "bKernel/bResource.h"

// Loads the actor file of that CRC from the package and builds its records;
// its resource header, or null when it is missing or damaged.
_TBResourceInfo* bLoadActorByCRC(_TBPackageIndex* package, uint32_t crc);
// Frees an actor's records, and its image unless that lies in a package held
// in memory.
void bDeleteActor(_TBResourceInfo* actor);
_TBResourceInfo* bLoadSetByCRC(_TBPackageIndex* package, uint32_t crc);
void bDeleteSet(_TBResourceInfo* set);
