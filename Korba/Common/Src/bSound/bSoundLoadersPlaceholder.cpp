// Placeholder until banks, patches, streams and lip sync are built: nothing loads.
#include "bSound/bSoundLoaders.h"

_TBResourceInfo* bLoadSoundBankByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteSoundBank(_TBResourceInfo*) {}
_TBResourceInfo* bLoadSoundPatchByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteSoundPatch(_TBResourceInfo*) {}
_TBResourceInfo* bLoadAudioStreamByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteAudioStream(_TBResourceInfo*) {}
_TBResourceInfo* bLoadLipSyncByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteLipSync(_TBResourceInfo*) {}
int bLoadAudioStreamArray(_TBPackageIndex*) { return 0; }
int bLoadLipSyncArray(_TBPackageIndex*) { return 0; }
