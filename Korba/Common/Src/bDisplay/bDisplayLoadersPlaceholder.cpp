// Placeholder until fonts and subtitles are built: nothing loads.
#include "bDisplay/bDisplayLoaders.h"

_TBResourceInfo* bLoadFontByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteFont(_TBResourceInfo*) {}
_TBResourceInfo* bLoadSubtitleByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteSubtitle(_TBResourceInfo*) {}
