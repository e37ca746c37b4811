// Placeholder until soft skins are built: an actor's skin record is not read.
#include "bActor/bSoftSkin.h"

void bFixupSoftSkin(_TBActor*) {}
void bDeleteSoftSkin(_TBActor*) {}
