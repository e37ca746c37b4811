// Texture binding as the display uses it (textures arrive with their own module).
#pragma once
#include "Platform/plGraphics.h"

struct _TBTexture;

int bTextureInit();
void bTextureShutdown();
int bdSetTexture(int stage, _TBTexture* texture);
int bSetTexture(int stage, _TBTexture* texture, GXChannelID channel, int force);
void bdSetTextureMatrix(int stage, const float matrix[4][4], const float post[4][4]);
