// Stencil shadows, as far as the actor module's start-up and mesh drawing
// reach them.
#pragma once
#include "bActor/bActorTypes.h"

struct _TBMesh;

// Whether actors cast stencil shadows; off at start-up.
extern int bStencilShadowsOn;
// Draws a mesh's shadow volume instead of the mesh while shadows are on.
void bDrawStencilShadows_Mesh(_TBMesh* mesh, _TBActorInstance* instance, _TBActorNodeInstance* node);
