// Applying render states to the graphics hardware, the defaults of a display
// open, fog, global alpha, blend modes and wrap modes.
#include <cstring>

#include "Platform/plGraphics.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"

namespace {

// Turns each stored state pair into graphics hardware calls, and sets up the whole record when
// defaults are loaded. bSetRenderState stores the pair first and then calls the helper for its
// key; several helpers read the record rather than their arguments, so one call can combine two
// keys. The fog setters come back through it to refresh a state that is switched on, while wrap,
// global alpha and the depth texture also have entry points that change the record directly.
const _TBRenderStatePair bOpenDefaults[BDRENDERSTATE_KEYS] = {
    {0, 0}, {2, 0}, {3, 0}, {0, 0}, {0, 0}, {1, 0},   {0, 0}, {3, 0}, {0, 0},
    {255, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 1}, {0, 0}, {7, 0}, {1, 0},
};

void bRebindStage(int stage)
{
    // Filter and wrap belong to the texture object on this hardware, so a change shows only once
    // the texture is bound again. Stages out of range, -1 included, or without a texture are
    // skipped.
    if (stage >= 0 && stage < BDSTAGES && bRenderState.textures[stage])
        bSetTexture(stage, bRenderState.textures[stage], bMainColourChannel, 0);
}

void bApplyDepthMode()
{
    const _TBRenderState& rs = bRenderState;
    // One call carries both comparison and write enable, so either key sends both. The test itself
    // stays enabled because GX writes no depth with it off.
    GXSetZMode(true, bHardwareCompare(rs.current[BDRENDERSTATE_ZCOMPARE].value),
               rs.current[BDRENDERSTATE_ZWRITE].value != 0);
}

void bApplyFog(uint32_t on)
{
    const _TBRenderState& rs = bRenderState;
    GXColor colour = {rs.fogColour[0], rs.fogColour[1], rs.fogColour[2], rs.fogColour[3]};
    // Near and far are read at the time of the call, so fog has to be applied again to pick up a
    // new depth range.
    if (on)
        GXSetFog(GX_FOG_LIN, rs.fogStart, rs.fogEnd, bViewInfo.nearZ, bViewInfo.farZ, colour);
    else
        GXSetFog(GX_FOG_NONE, 0.0f, 0.0f, 0.0f, 0.0f, colour);
}

void bApplyWriteMask(uint32_t mask)
{
    _TBRenderState& rs = bRenderState;
    rs.tevDirty = 1;
    rs.tevFlags &= ~BDTEVFLAG_FRAMEWRITE;
    // The masks handled directly are 1 for everything, 0 for nothing, 0x10 for alpha and 0xE for
    // colour. Any other leaves the hardware's update switches as they were.
    if (mask != 1 && mask != 0 && mask != 0x10 && mask != 0xE) {
        // Single colour channels need the stage builder's frame-write stage.
        rs.tevFlags |= BDTEVFLAG_FRAMEWRITE;
        return;
    }
    const int stage = rs.textureStages;
    if (stage >= 0 && stage < GX_MAX_TEVSTAGE) {
        GXSetTevOrder(GXTevStageID(stage), GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
        // The hardware has more TEV stages than this array has entries.
        if (stage < BDSTAGES)
            rs.stageChannel[stage] = GX_COLOR0A0;
    }
    GXSetColorUpdate(mask == 1 || mask == 0xE);
    GXSetAlphaUpdate(mask == 1 || mask == 0x10);
}

void bApplyStage0Colour(uint32_t value)
{
    if (!bRenderState.textures[0])
        return;
    // The stage computes d + (1 - c) * a + c * b, so this is texture times raster colour; the
    // other branch passes the texture alone through d.
    if (value)
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    else
        GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC);
    // The result is doubled, so a raster colour of one half leaves the texture at its own
    // brightness.
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, true, GX_TEVPREV);
}

}   // namespace

GXCompare bHardwareCompare(uint32_t compare)
{
    // Indexed by the BDCMP numbers, so the order must match theirs. A number past the end compares
    // as always.
    static const GXCompare table[8] = {GX_NEVER,  GX_ALWAYS,  GX_LEQUAL, GX_LESS,
                                       GX_GEQUAL, GX_GREATER, GX_EQUAL,  GX_NEQUAL};
    return compare < 8 ? table[compare] : GX_ALWAYS;
}

void bSetRenderState(unsigned int key, unsigned int value, unsigned int param)
{
    if (key >= BDRENDERSTATE_KEYS) {
        if (bVerbose(BDVERBOSEMODULE_DISPLAY))
            bPrintError("bdSetRenderState: Unknown renderstate %d\n", int(key));
        return;
    }
    _TBRenderState& rs = bRenderState;
    // Stored before the switch because the depth and blend helpers read their values back from the
    // record.
    rs.current[key] = {value, param};
    switch (key) {
    case BDRENDERSTATE_TEXTUREFILTER:
        for (int stage = 0; stage < BDSTAGES; ++stage)
            bRebindStage(stage);
        break;
    case BDRENDERSTATE_TEXTUREWRAP:
        // This key covers stage 0 only; the wrap of other stages is set through bSetWrapMode.
        rs.stageWrap[0] = value;
        bRebindStage(0);
        break;
    case BDRENDERSTATE_LIGHTING: bUpdateColourChannelStatus(); break;
    case BDRENDERSTATE_CULL:
        GXSetCullMode(value == 1 ? GX_CULL_BACK : value == 2 ? GX_CULL_FRONT : GX_CULL_NONE);
        break;
    case BDRENDERSTATE_ZWRITE:
    case BDRENDERSTATE_ZCOMPARE: bApplyDepthMode(); break;
    case BDRENDERSTATE_ALPHABLEND:
    // Both keys pass the stored blend mode, so a mode chosen while blending was off takes effect
    // when it is turned on.
    case BDRENDERSTATE_BLENDMODE: bSetAlphaBlendMode(rs.current[BDRENDERSTATE_BLENDMODE].value); break;
    case BDRENDERSTATE_FOG: bApplyFog(value); break;
    case BDRENDERSTATE_WRITEMASK: bApplyWriteMask(value); break;
    case BDRENDERSTATE_ORTHOOBJECTMATRIX:
        // Other modes need no mark here, as changing the projection mode marks the total matrix
        // itself.
        if (bViewInfo.projectionMode == BDPROJECTION_ORTHO)
            bViewInfo.totalDirty = 1;
        break;
    case BDRENDERSTATE_TEXTUREENABLE:
        if (value < BDSTAGES)
            rs.stageEnable[value] = int32_t(param);
        break;
    case BDRENDERSTATE_ALPHATEST: {
        GXCompare compare = bHardwareCompare(value);
        uint8_t reference = bAlphaToHardware(int(param > 128 ? 128 : param));
        // Both halves make the same comparison, so joining them with OR amounts to a single test.
        GXSetAlphaCompare(compare, reference, GX_AOP_OR, compare, reference);
        break;
    }
    case BDRENDERSTATE_STAGE0COLOUR: bApplyStage0Colour(value); break;
    default: break;   // keys 0, 9 and 14 are only stored
    }
}

void bSetAlphaBlendMode(unsigned int mode)
{
    // With blending off the mode is ignored and source pixels replace the destination.
    if (bRenderState.current[BDRENDERSTATE_ALPHABLEND].value == 0) {
        GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP);
        return;
    }
    switch (mode) {
    case BDBLEND_NORMAL: GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_INVSRCALPHA, GX_LO_NOOP); break;
    case BDBLEND_ADDITIVE: GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_NOOP); break;
    case BDBLEND_MODULATE: GXSetBlendMode(GX_BM_BLEND, GX_BL_DSTCLR, GX_BL_SRCCLR, GX_LO_NOOP); break;
    case BDBLEND_SUBTRACT: GXSetBlendMode(GX_BM_SUBTRACT, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_NOOP); break;
    case BDBLEND_DESTALPHA: GXSetBlendMode(GX_BM_BLEND, GX_BL_DSTALPHA, GX_BL_INVDSTALPHA, GX_LO_NOOP); break;
    case BDBLEND_DESTALPHAADDITIVE: GXSetBlendMode(GX_BM_BLEND, GX_BL_DSTALPHA, GX_BL_ONE, GX_LO_NOOP); break;
    default: GXSetBlendMode(GX_BM_BLEND, GX_BL_ONE, GX_BL_ZERO, GX_LO_NOOP); break;   // opaque
    }
}

void bSetInitialRenderStates(int stages)
{
    // Key 13 names one stage per pair, so it is set once for each stage here and left out of the
    // loop below.
    for (uint32_t stage = 0; stage < BDSTAGES; ++stage)
        bdSetRenderState(BDRENDERSTATE_TEXTUREENABLE, stage, int(stage) < stages ? 1 : 0);
    for (unsigned int key = 0; key < BDRENDERSTATE_KEYS; ++key) {
        if (key != BDRENDERSTATE_TEXTUREENABLE)
            bdSetRenderState(key, bOpenDefaults[key].value, bOpenDefaults[key].param);
    }
}

void bSetDefaultRenderStates()
{
    _TBRenderState& rs = bRenderState;
    std::memset(&rs, 0, sizeof rs);
    // The cleared record already reads {0, 0} for every key, so defaults of {0, 0} would be
    // skipped as unchanged; the invalid flags make each key reach the hardware once.
    std::memset(rs.invalid, 1, sizeof rs.invalid);
    rs.tevFlags = 0;
    // The values at build start out different from the current ones, here and for the texture
    // stages, so no build counts as already matching.
    rs.tevFlagsAtBuild = 1;
    rs.textureStages = 1;
    rs.textureStagesAtBuild = 0;
    rs.stagesInUse = 1;
    for (int stage = 0; stage < BDSTAGES; ++stage) {
        rs.stageWrap[stage] = 3;
        rs.stageChannel[stage] = 255;
        rs.stageAlphaModulate[stage] = 1;
        rs.texCoordSlot[stage] = stage;
    }
    rs.fogStart = 10.0f;
    rs.fogEnd = 10000.0f;
    // One over end minus start, 10000 - 10, as bdSetFogRange computes it.
    rs.fogScale = 1.0f / 9990.0f;
    // Has to follow the clearing above, which also drops locks, pushed levels and bound textures.
    bSetInitialRenderStates(BDSTAGES);
    rs.textureLODBias = 0.0f;
}

void bSetWrapMode(unsigned int stage, unsigned int wrap)
{
    _TBRenderState& rs = bRenderState;
    if (stage >= BDSTAGES)
        return;
    if (stage == 0) {
        if (rs.lockCount[BDRENDERSTATE_TEXTUREWRAP] != 0)
            return;
        // Keeps the key's pair in step with stage 0, so a later set compares against the wrap
        // really in use. Nothing is bound here; the new wrap waits for the stage's next bind.
        rs.current[BDRENDERSTATE_TEXTUREWRAP].value = wrap;
    }
    rs.stageWrap[stage] = wrap;
}

void bdSetFogRange(float start, float end)
{
    _TBRenderState& rs = bRenderState;
    rs.fogStart = start;
    rs.fogEnd = end;
    // End must differ from start.
    rs.fogScale = 1.0f / (end - start);
    // Calls bSetRenderState directly: the pair itself has not changed, so bdSetRenderState would
    // skip it. This also applies the fog when its key is locked.
    if (rs.current[BDRENDERSTATE_FOG].value != 0)
        bSetRenderState(BDRENDERSTATE_FOG, rs.current[BDRENDERSTATE_FOG].value, 0);
}

void bdSetFogColour(int red, int green, int blue)
{
    _TBRenderState& rs = bRenderState;
    rs.fogColour[0] = uint8_t(red);
    rs.fogColour[1] = uint8_t(green);
    rs.fogColour[2] = uint8_t(blue);
    rs.fogColour[3] = 255;
    if (rs.current[BDRENDERSTATE_FOG].value != 0)
        bSetRenderState(BDRENDERSTATE_FOG, rs.current[BDRENDERSTATE_FOG].value, 0);
}

void bSetGlobalAlpha(int alpha)
{
    GXSetTevColor(GX_TEVREG1, {0, 0, 0, bAlphaToHardware(alpha)});
    // Only 127 clears the flag; any other value, 128 included, sets it. The register is written in
    // both cases.
    if (alpha == 127)
        bRenderState.tevFlags &= ~BDTEVFLAG_GLOBALALPHA;
    else
        bRenderState.tevFlags |= BDTEVFLAG_GLOBALALPHA;
}

void bSetNoZTexture()
{
    _TBRenderState& rs = bRenderState;
    if (!rs.depthTexture)
        return;
    rs.depthTexture = nullptr;
    rs.tevFlags &= ~BDTEVFLAG_DEPTHTEXTURE;
    GXSetZTexture(GX_ZT_DISABLE, GX_TF_Z8, 0);
    // stagesInUse is a count, so the last stage is one less; a count of 0 gives -1, which
    // bRebindStage ignores.
    bRebindStage(rs.stagesInUse - 1);
}
