// Stencil shadows, as far as the actor module's start-up and mesh drawing
// reach them.
#pragma once
#include "bActor/bActorTypes.h"

struct _TBLightsource;
struct _TBMesh;

// Whether actors cast stencil shadows; off at start-up.
extern int bStencilShadowsOn;
// Casts the shadows of the actors drawn next from the light (null: actors
// are drawn again, not their shadows).
void baSetStencilShadowLight(_TBLightsource* light);
// Draws a mesh's shadow volume instead of the mesh while shadows are on.
void bDrawStencilShadows_Mesh(_TBMesh* mesh, _TBActorInstance* instance, _TBActorNodeInstance* node);
