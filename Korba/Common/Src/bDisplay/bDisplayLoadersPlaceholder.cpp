// Placeholder until subtitles are built: nothing loads.
#include "bDisplay/bDisplayLoaders.h"

_TBResourceInfo* bLoadSubtitleByCRC(_TBPackageIndex*, uint32_t) { return nullptr; }
void bDeleteSubtitle(_TBResourceInfo*) {}
