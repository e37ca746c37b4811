// Actors, as far as the kernel needs them until actors are built.
#pragma once

struct _TBActor;
struct _TBActorNode;
struct _TBActorAnimEvent;
struct _TBActorInstance;
struct _TBActorNodeInstance;

// The engine's hooks for scripted animation events: one fixes an event up when
// its actor loads, one frees it with the actor, one plays it.
using TBAnimEventFileCallback = void (*)(_TBActor* actor, _TBActorNode* node, _TBActorAnimEvent* event);
using TBAnimEventPlayCallback = void (*)(_TBActorInstance* instance, _TBActorNodeInstance* node,
                                         _TBActorAnimEvent* event);

int bInitActor();
void bShutdownActor();
// Installs the three hooks of scripted animation events.
void bSetAnimEventCallbacks(TBAnimEventFileCallback fixup, TBAnimEventFileCallback free,
                            TBAnimEventPlayCallback play);
