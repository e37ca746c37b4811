// Stencil shadows. Shadow volumes are ordinary actors drawn while the shadows
// are on: every rigid mesh drawn then is counted into the frame's alpha
// instead of being drawn in colour. The alpha stands in for a stencil
// buffer: begin sets it to 127 everywhere, each volume face in front of (or
// behind) the visible surface adds or takes away 4, and end darkens the
// pixels left at 128 or above towards the shadow colour in one full-screen
// pass. Order of a frame's shadows: enable, begin, draw the volume actors,
// end with an intensity, disable.
#pragma once
#include "bActor/bActorTypes.h"

struct _TBLightsource;
struct _TBMesh;

// Whether drawn rigid meshes count as shadow volumes; 0 at start-up.
extern int bStencilShadowsOn;
// 1 (default): depth-fail counting; 0: depth-pass counting.
extern int bUseZFailShadowVolumes;
// The colour the shadowed pixels are darkened towards (black).
extern uint8_t bStencilShadowGxCol[4];

// Accepted and ignored: the volumes are the actors' own geometry.
void baSetStencilShadowLight(_TBLightsource* light);
void baSetStencilShadowLength(float length);
void baSetStencilShadowBias(float bias);
// Switch the shadows on and off.
void baEnableStencilShadows();
void baDisableStencilShadows();
// While the shadows are on: start counting volumes (baBeginStencilShadow),
// and finish, covering the shadowed pixels with the shadow colour at the
// intensity (0 to 128, 128 about half).
void baBeginStencilShadow();
void baEndStencilShadow(int intensity);

// Sets the frame's alpha to 127 and pushes and locks the counting states.
void bBeginStencilShadow();
// Counts a rigid mesh into the frame's alpha (called by bDrawMesh while on).
void bDrawStencilShadows_Mesh(_TBMesh* mesh, _TBActorInstance* instance, _TBActorNodeInstance* node);
// Darkens the counted pixels and undoes begin's pushes and locks.
void bEndStencilShadow(int intensity);
// Set by bDrawStencilShadows_Mesh while it draws: bDrawMesh then makes its
// shader's output the count of 4 (bStencilShadowCountStage).
extern int bStencilShadowCounting;
void bStencilShadowCountStage();
