// An enemy's own animation set: a set named by the enemy (or its class),
// loaded from whichever package holds it, kept by the enemy and bound to its
// actor in place of the actor's own set.
#pragma once

class CAIBase;
class CFAnimationResource;

// A new set of that name from any package, registered for the current mode and bound to the enemy's actor.
CFAnimationResource* EnemyAnimationSetCreate(CAIBase* enemy, const char* name);
// Binds the set to the enemy's actor again when the actor holds another; nothing without either.
void EnemyAnimationSetKeep(CAIBase* enemy, CFAnimationResource* set);
// Gives up the enemy's hold on the set; null after.
void EnemyAnimationSetRelease(CFAnimationResource*& set);
