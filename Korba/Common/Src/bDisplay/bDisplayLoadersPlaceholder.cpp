// Placeholder until the display's formats are built: nothing loads.
#include "bDisplay/bDisplayLoaders.h"

_TBResourceInfo* bLoadTextureByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteTexture(_TBResourceInfo*) {}
_TBResourceInfo* bLoadSplashByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteSplash(_TBResourceInfo*) {}
_TBResourceInfo* bLoadLightMatrixByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteLightMatrix(_TBResourceInfo*) {}
_TBResourceInfo* bLoadFontByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteFont(_TBResourceInfo*) {}
_TBResourceInfo* bLoadSubtitleByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteSubtitle(_TBResourceInfo*) {}
unsigned int bdFixSplashCRC(unsigned int crc) { return crc; }
