// The render-state block the weapon effects share: the library's defaults,
// drawn additively without depth writes, the texture clamped when asked.
#pragma once
#include "bDisplay/bRenderState.h"

// Fills the block: blend mode additive, no depth write, and texture wrap 12 when clamped.
inline void InitAdditiveEffectBlock(TBRenderStateBlock& block, bool clampTexture)
{
    bdInitRenderStateBlock(&block);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_BLENDMODE, BDBLEND_ADDITIVE, 0);
    bdSetRenderStateBlockState(&block, BDRENDERSTATE_ZWRITE, 0, 0);
    if (clampTexture)
        bdSetRenderStateBlockState(&block, BDRENDERSTATE_TEXTUREWRAP, 12, 0);
}
