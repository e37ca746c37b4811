// Placeholder until streams are built: nothing loads.
#include "bSound/bSoundLoaders.h"

_TBResourceInfo* bLoadAudioStreamByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteAudioStream(_TBResourceInfo*) {}
int bLoadAudioStreamArray(_TBPackageIndex*) { return 0; }
