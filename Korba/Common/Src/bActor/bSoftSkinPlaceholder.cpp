// Placeholder until soft skins are built: an actor's skin record is not read
// and skinned actors draw nothing.
#include "bActor/bSoftSkin.h"

int bForceCPUSkinning;

void bFixupSoftSkin(_TBActor*) {}
void bDeleteSoftSkin(_TBActor*) {}
void bDrawSoftSkin(_TBActorInstance*, int) {}
uint32_t bSoftSkinFlags(const _TBActor*) { return 0; }
int bSetSoftSkinTextureFrames(_TBActor*, int, int) { return 0; }
