// Placeholder until mesh drawing is built: meshes and patches are left as
// loaded and skin bones get no palette entry.
#include "bActor/bMesh.h"

int bInitActorPlatformSpecific() { return 1; }
void bShutdownActorPlatformSpecific() {}
void bFixupMesh(uint8_t*, _TBActorNode*, _TBActor*) {}
void bFixupAsyncMesh(_TBActorNode*, uint8_t*, _TBActor*) {}
void bFixupPatchMesh(uint8_t*, uint8_t*, _TBActor*) {}
void bDeleteMesh(_TBActorNode*) {}
void bDeleteAsyncMesh(_TBActorNode*) {}
int bSetMatrixPaletteEntry(_TBActorInstance*, _TBActorNodeInstance* node) { return node->node->paletteIndex; }
