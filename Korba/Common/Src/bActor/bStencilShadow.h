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

// What the scripts' shadow switches were last given; nothing is drawn from it yet.
struct TBStencilShadowSwitches {
    float length;
    float bias;
    int enabled;     // between baEnableStencilShadows and baDisableStencilShadows
    int begun;       // between baBeginStencilShadow and baEndStencilShadow
    int intensity;   // the last baEndStencilShadow's
};
extern TBStencilShadowSwitches bStencilShadowSwitches;

// The shadows' extrusion length and depth bias.
void baSetStencilShadowLength(float length);
void baSetStencilShadowBias(float bias);
// Switch the scripts' stencil shadows on and off.
void baEnableStencilShadows();
void baDisableStencilShadows();
// Begin collecting shadow volumes; end them, covering the shadowed pixels with the intensity (0 to 128).
void baBeginStencilShadow();
void baEndStencilShadow(int intensity);
