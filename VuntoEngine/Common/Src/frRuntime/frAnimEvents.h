// The engine's hooks for scripted animation events, installed in the actor
// layer: an event's script becomes an action list when its actor loads, is
// freed with the actor and runs when an animation passes the event.
#pragma once
#include "bActor/bActor.h"

class CFWorldNode;

// Parses the event's script into an action list kept in the event.
void FixupAnimationEvent(_TBActor* actor, _TBActorNode* node, _TBActorAnimEvent* event);
// Deletes the event's action list.
void FreeAnimationEvent(_TBActor* actor, _TBActorNode* node, _TBActorAnimEvent* event);
// Runs the event's action list for the instance's world node, while the mode
// being polled is a world mode.
void PlayAnimationEvent(_TBActorInstance* instance, _TBActorNodeInstance* node, _TBActorAnimEvent* event);
// The world node owning the actor resource of the instance, or null (also for a null instance).
CFWorldNode* frActorInstanceNode(const _TBActorInstance* instance);
