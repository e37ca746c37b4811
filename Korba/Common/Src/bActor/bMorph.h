// Morph targets, as far as node preparation calls them.
#pragma once
#include "bActor/bActorTypes.h"

// Blends up to six (target, weight) pairs into the node's vertex data; flags
// bit 0 also applies them below the node, bit 1 blends the normals too.
void baSetMorphTargetList(_TBActorInstance* instance, _TBActorNodeInstance* node, unsigned int count,
                          unsigned char* targets, float* weights, unsigned int flags);
// The node's number of morph targets.
int baGetNumberOfMorphTargets(_TBActorInstance* instance, _TBActorNodeInstance* node);
// Sets three (target, weight) pairs of the node.
void baSetMorphTarget(_TBActorInstance* instance, _TBActorNodeInstance* node, unsigned int targetA, float weightA,
                      unsigned int targetB, float weightB, unsigned int targetC, float weightC, unsigned int flags);
