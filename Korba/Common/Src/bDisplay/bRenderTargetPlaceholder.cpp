// Placeholder until render targets are built: the screen is the only target,
// and nothing copies it into a texture.
#include "bDisplay/bDisplay.h"
#include "bDisplay/bRenderTarget.h"

_TBRenderTarget bRenderTargetList;

int bdSetRenderTarget(_TBRenderTarget*, int, int, int, int, float, unsigned int)
{
    bDisplayInfo.currentRenderTarget = &bRenderTargetList;
    return 1;
}

void bProcessScreenToTexture() {}

void bdEndScreenAsTexture() {}
