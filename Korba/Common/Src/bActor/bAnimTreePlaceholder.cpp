// Placeholder until animation trees are built: a tree-mode instance holds no
// tree and its update changes nothing.
#include "bActor/bAnimTree.h"

uint32_t bAnimTreeStorageSize(int, int, int) { return 0; }
void InitActorAnimTree(_TBActorInstance*, uint8_t*) {}
void bUpdateAnimTree(_TBActorInstance*, float) {}
