// Soft skins, as far as loading actors and counting morph targets reach them.
#pragma once
#include "bActor/bActorTypes.h"

struct _TBSoftSkin {
    _TBMorphHeader* morph;   // the skin's morph-target record, or null
};

// Builds the actor's soft skin from the record in its header.
void bFixupSoftSkin(_TBActor* actor);
void bDeleteSoftSkin(_TBActor* actor);
