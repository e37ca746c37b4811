// The queue's state updates, shared by the queue's files.
#pragma once
#include "bActor/bActorTypes.h"

// Records an owner callback of the entry for the end of the update, unless
// the entry raises none.
void bQueueActorCallback(EBQueueCallbackReason reason, _TBActorInstance* instance, const _TBQueuedAnim* entry);
// Plays the queue for one update and poses the nodes; counts the entries processed.
void bUpdateNodesLite(_TBActorInstance* instance, float timeStep, int* processed);
// Advances a plain or a blended head entry. 0 when it ended (or turned plain)
// and the queue goes on with the time left, else 1.
int bUpdateNormalNodeAnimState(_TBActorInstance* instance, float* timeLeft, float timeStep, int first,
                               _TBQueuedAnim* entry);
int bUpdateBlendStateNodeAnimState(_TBActorInstance* instance, float* timeLeft, float timeStep, int first,
                                   _TBQueuedAnim* entry);
