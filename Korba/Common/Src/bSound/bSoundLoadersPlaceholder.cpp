// Placeholder until banks, patches and streams are built: nothing loads.
#include "bSound/bSoundLoaders.h"

_TBResourceInfo* bLoadSoundBankByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteSoundBank(_TBResourceInfo*) {}
_TBResourceInfo* bLoadSoundPatchByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteSoundPatch(_TBResourceInfo*) {}
_TBResourceInfo* bLoadAudioStreamByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteAudioStream(_TBResourceInfo*) {}
int bLoadAudioStreamArray(_TBPackageIndex*) { return 0; }
