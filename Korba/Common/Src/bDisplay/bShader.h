// The stage builder and the colour-channel set-up that the render states,
// primitive drawing and the actor shaders share (built with the actor
// shaders and lights, bActor/bActorShader.h and bActor/bLight.h).
//
// Drawing asks for a number of texture stages; the builder appends the extra
// colour-combining stages the state needs after them: the actor's global
// alpha, a specular light's second colour, the frame-write stage of a
// partial write mask and a depth texture. It rebuilds only when the count,
// the TEV flags or the dirty word changed.
#pragma once
#include "Platform/plGraphics.h"

// Number of colour channels in use (1 or 2); two or more makes the draws send
// a second colour.
extern int bColourChannels;
// The colour channel that ordinary texture bindings use: colour 0 with alpha,
// or colour 1 with alpha.
extern GXChannelID bMainColourChannel;
// The actors' alpha, 0 to 127 (127 opaque; baSetGlobalAlpha).
extern int bGlobalActorAlphaScale;

// Sets the environment texture matrix to its default (display start-up).
void bInitShaderSelector();
// Asks for `stages` texture stages and appends the extra ones; mode 1 after a
// shader set-up (disables texturing on the extra stages), 2 after a
// shut-down (enables it again), 0 elsewhere.
void bSetNumberOfActiveStages(int stages, int mode);
// Adds the stage that masks single colour channels when the write mask asks
// for one; the next free stage.
int bSetFrameWriteStage(int stage);
// Programs a stage that combines its texture with the previous colour by one
// of the blend kinds 0 to 6; with `alphaCompare` the alpha argument is
// replaced by the constant alpha where it is 0.
void bSetupTexureStageForBlending(int stage, int kind, GXTevColorArg colour, GXTevAlphaArg alpha, int alphaCompare);
// Programs the colour channels from the lighting render state and the
// active lights.
void bUpdateColourChannelStatus();
