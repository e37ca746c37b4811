// Placeholder until textures are built: nothing is ever bound.
#include "bDisplay/bTexture.h"

int bTextureInit() { return 1; }
void bTextureShutdown() {}
int bdSetTexture(int, _TBTexture*) { return 0; }
int bSetTexture(int, _TBTexture*, GXChannelID, int) { return 0; }
void bdSetTextureMatrix(int, const float[4][4], const float[4][4]) {}
