// The stage builder and colour-channel set-up shared by the render states and
// drawing (built with the actor shaders and lights).
#pragma once
#include "Platform/plGraphics.h"

// Number of colour channels in use (1 or 2); two or more makes the draws send
// a second colour.
extern int bColourChannels;
// The colour channel that ordinary texture bindings use: colour 0 with alpha,
// or colour 1 with alpha.
extern GXChannelID bMainColourChannel;

void bInitShaderSelector();
// mode: 1 after a shader set-up, 2 after a shut-down, 0 elsewhere.
void bSetNumberOfActiveStages(int stages, int mode);
void bUpdateColourChannelStatus();
