// Placeholder until patches are built: no memory is sized and nothing is
// drawn.
#include "bDisplay/bPatch.h"

int bAllocatePatchMemory(_TBPatch*) { return 1; }
int bdDrawPatch(_TBPatch*) { return 0; }
void bdDeletePatch(_TBPatch*) {}
