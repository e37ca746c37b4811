// The render-state overrides, in the order the display layer is given them.
#include "frRuntime/frRenderStateBlock.h"

#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bRenderState.h"

namespace {

using Block = CECBaseRenderStateBlock;

// An override: its number (enabled by bit 32 - number of the overrides
// word), its render-state key and its value, a word or a byte.
struct TFRenderStateOverride {
    int number;
    unsigned int key;
    int32_t Block::*word;
    int8_t Block::*byte;
};

// Blending (key 6) reads the blend mode (key 10) already stored, and depth
// write (key 5) and depth compare (key 7) read each other's: so this order.
constexpr TFRenderStateOverride fOverrides[] = {
    {5, BDRENDERSTATE_BLENDMODE, &Block::fBlendMode, nullptr},
    {11, BDRENDERSTATE_ALPHABLEND, nullptr, &Block::fAlphaBlend},
    {6, BDRENDERSTATE_ALPHATEST, &Block::fAlphaTest, nullptr},
    {8, BDRENDERSTATE_NONE0, nullptr, &Block::fKey0},
    {3, BDRENDERSTATE_CULL, &Block::fCull, nullptr},
    {12, BDRENDERSTATE_FOG, nullptr, &Block::fFog},
    {15, BDRENDERSTATE_NONE14, nullptr, &Block::fKey14},
    {10, BDRENDERSTATE_WRITEMASK, nullptr, &Block::fWriteMask},
    {7, BDRENDERSTATE_LIGHTING, nullptr, &Block::fLighting},
    {1, BDRENDERSTATE_TEXTUREFILTER, &Block::fTextureFilter, nullptr},
    {2, BDRENDERSTATE_TEXTUREWRAP, &Block::fTextureWrap, nullptr},
    {13, BDRENDERSTATE_ORTHOOBJECTMATRIX, nullptr, &Block::fViewSetup},
    {9, BDRENDERSTATE_ZWRITE, nullptr, &Block::fZWrite},
    {4, BDRENDERSTATE_ZCOMPARE, &Block::fZCompare, nullptr},
    {14, BDRENDERSTATE_TEXTUREENABLE, nullptr, &Block::fStageValue},
};

}   // namespace

void fApplyRenderStateBlock(const CECBaseRenderStateBlock* block, TFRenderStateSetter set)
{
    for (const TFRenderStateOverride& o : fOverrides) {
        if (!(block->fOverrides >> (32 - o.number) & 1))
            continue;
        // Bytes are signed: a stored 200 is -56, 0xFFFFFFC8.
        const auto value = unsigned(o.word ? block->*o.word : int32_t(block->*o.byte));
        // Key 13 takes stage 0's value as its parameter.
        if (o.key == BDRENDERSTATE_TEXTUREENABLE)
            set(o.key, 0, value);
        else
            set(o.key, value, 0);
    }
}

void frSetRenderStateBlock(CECBaseRenderStateBlock* block) { fApplyRenderStateBlock(block, bdSetRenderState); }
