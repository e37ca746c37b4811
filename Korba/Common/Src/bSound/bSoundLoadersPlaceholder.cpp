// Placeholder until streams and lip sync are built: nothing loads.
#include "bSound/bSoundLoaders.h"

_TBResourceInfo* bLoadAudioStreamByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteAudioStream(_TBResourceInfo*) {}
_TBResourceInfo* bLoadLipSyncByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteLipSync(_TBResourceInfo*) {}
int bLoadAudioStreamArray(_TBPackageIndex*) { return 0; }
int bLoadLipSyncArray(_TBPackageIndex*) { return 0; }
