// Animation helpers shared by the simulated and the simple prop bases: on a
// tree actor the tree wrapper's operations, on any other animated actor the
// engine queue's; nothing (0) without an animated actor.
#pragma once

class CFActorResource;
enum EFAnimLoopStyle : int;
enum EFAnimIgnore : int;
struct _TFAnimCallbackOverideData;

// Plays an animation of the type; a tree clears its other layers over treeClearBlend seconds. The call's result.
int PropPlayAnimOfType(CFActorResource* actor, unsigned int type, EFAnimLoopStyle loop, EFAnimIgnore ignore,
                       unsigned int flags, int variant, float blend, float speed, float start,
                       _TFAnimCallbackOverideData* override, float treeClearBlend);
// Makes the animation the default one; the call's result.
int PropSetDefaultAnim(CFActorResource* actor, unsigned int crc, int loop, float blend);
// Clears the default animation; 1 on a tree, the queue's result otherwise.
int PropClearDefaultAnim(CFActorResource* actor, int n, float blend);
// Drops every animation but a tree's default at once.
void PropFlushAnims(CFActorResource* actor);
// Whether any animation plays.
int PropIsAnimPlaying(CFActorResource* actor);
