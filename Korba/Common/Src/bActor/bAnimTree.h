// Animation trees, as far as instances in tree mode reach them.
#pragma once
#include <cstdint>

#include "bActor/bActorTypes.h"

// Bytes of tree storage (tree nodes, their states and blend bytes) that an
// instance of `nodeCount` actor nodes with `count` tree nodes needs.
uint32_t bAnimTreeStorageSize(int count, int nodeCount, int noScale);
// Sets up the tree in the storage that follows the node instances.
void InitActorAnimTree(_TBActorInstance* instance, uint8_t* storage);
// Updates the tree and poses the node instances.
void bUpdateAnimTree(_TBActorInstance* instance, float timeStep);
