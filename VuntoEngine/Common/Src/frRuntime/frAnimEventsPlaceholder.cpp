// Placeholder until action lists are built: an event's script stays as it is
// and plays nothing.
#include "frRuntime/frAnimEvents.h"

void FixupAnimationEvent(_TBActor*, _TBActorNode*, _TBActorAnimEvent*) {}
void FreeAnimationEvent(_TBActor*, _TBActorNode*, _TBActorAnimEvent*) {}
void PlayAnimationEvent(_TBActorInstance*, _TBActorNodeInstance*, _TBActorAnimEvent*) {}
