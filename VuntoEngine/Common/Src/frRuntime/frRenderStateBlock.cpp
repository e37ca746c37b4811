// The render-state overrides, in the order the display layer is given them.
#include "frRuntime/frRenderStateBlock.h"

#include "bDisplay/bRenderState.h"
#include "frRuntime/CECBaseRenderStateBlockPlaceholder.h"

namespace {

// An override: its value (a word or, when byte is set, a byte), its
// render-state key, and whether the value goes as the parameter.
struct TFRenderStateOverride {
    bool byte;
    int index;
    unsigned int key;
    bool asParameter;

    // Pair i is enabled by bit 32 - i: the words by bits 31 to 26, the bytes by 25 to 17.
    constexpr int bit() const { return byte ? 25 - index : 31 - index; }
};

constexpr TFRenderStateOverride fOverrides[] = {
    {false, 4, BDRENDERSTATE_BLENDMODE, false},   {true, 4, BDRENDERSTATE_ALPHABLEND, false},
    {false, 5, BDRENDERSTATE_ALPHATEST, false},   {true, 1, BDRENDERSTATE_NONE0, false},
    {false, 2, BDRENDERSTATE_CULL, false},        {true, 5, BDRENDERSTATE_FOG, false},
    {true, 8, BDRENDERSTATE_NONE14, false},       {true, 3, BDRENDERSTATE_WRITEMASK, false},
    {true, 0, BDRENDERSTATE_LIGHTING, false},     {false, 0, BDRENDERSTATE_TEXTUREFILTER, false},
    {false, 1, BDRENDERSTATE_TEXTUREWRAP, false}, {true, 6, BDRENDERSTATE_ORTHOOBJECTMATRIX, false},
    {true, 2, BDRENDERSTATE_ZWRITE, false},       {false, 3, BDRENDERSTATE_ZCOMPARE, false},
    {true, 7, BDRENDERSTATE_TEXTUREENABLE, true},
};

}   // namespace

void fApplyRenderStateBlock(const CECBaseRenderStateBlock* block, TFRenderStateSetter set)
{
    for (const TFRenderStateOverride& o : fOverrides) {
        if (!(block->fOverrideFlags >> o.bit() & 1))
            continue;
        // Bytes are signed: -1 sets 0xFFFFFFFF.
        const auto value = unsigned(o.byte ? int32_t(block->fBytes[o.index]) : block->fWords[o.index]);
        if (o.asParameter)
            set(o.key, 0, value);
        else
            set(o.key, value, 0);
    }
}

void frSetRenderStateBlock(CECBaseRenderStateBlock* block) { fApplyRenderStateBlock(block, bdSetRenderState); }
