// The render modes that light the geometry for their own ends: cartoon
// shading through a ramp texture, the shell, the outline texture and the
// alpha edge.
#include "bActor/bLight.h"
#include "bActor/bShaderInternal.h"
#include "bActor/bSoftSkin.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bVertexBuffer.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"

namespace {

bool lightWasOn;

// Display-list skins the stages cannot recolour are left alone.
bool bSkinRefusesShading(const _TBActorInstance* instance)
{
    const _TBActor* actor = instance->actor;
    const uint32_t flags = (actor->flags & BACTORFLAG_SOFTSKIN) ? bSoftSkinFlags(actor) : 0;
    return (flags & BSKINFLAG_DISPLAYLIST) && !(flags & BSKINFLAG_SHADERLIST);
}

// Channel 0 taken for a shader's own lighting, ordinary lights and the
// texture bindings moved to channel 1.
void bTakeChannel0()
{
    bSpecularEnabled = 0;
    bColourChannels = 2;
    bMainColourChannel = GX_COLOR1A1;
    bUpdateColourChannelStatus();
}

void bGiveBackChannel0()
{
    bSpecularEnabled = 1;
    bColourChannels = 1;
    bMainColourChannel = GX_COLOR0A0;
    bUpdateColourChannelStatus();
}

uint8_t bLowByte(int value) { return uint8_t(value); }

}   // namespace

// ----------------------------------------------------------------- cartoon
// The red channel carries N.L of the light and the green one a fixed row of
// the ramp; stage 1 reads the ramp at (red, green) and darkens the colour by it.
void bSetupCartoonShader(_TBActorInstance* instance, int slot)
{
    if (bSkinRefusesShading(instance))
        return;
    const auto* p = bShaderParams<_TBActRenderMode_Cartoon>(instance, slot);
    bdSetRenderState(BDRENDERSTATE_TEXTUREFILTER, 1, 0);
    _TBLightsource* light = p->light;
    lightWasOn = light && (light->flags & BLIGHTFLAG_ACTIVE);
    if (lightWasOn)
        baEnableLight(light, 0);
    bTakeChannel0();
    bStageTexturing(1, 1);
    bSetTexture(1, p->ramp, GX_COLOR0A0, 0);
    bdEnableTextureMatrix(1, BTEXTUREMATRIX_COLOUR);
    // Closed to bindings, so that the mesh drawers leave the ramp bound; the
    // shut-down opens the stage again.
    bStageTexturing(1, 0);
    bRenderState.textureStages = 2;
    GXSetTevColorIn(GXTevStageID(1), GX_CC_ZERO, GX_CC_TEXC, GX_CC_CPREV, GX_CC_ZERO);
    GXSetTevColorOp(GXTevStageID(1), GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    bStageAlpha(1, GX_CA_APREV);
    GXSetChanCtrl(bLightAlpha ? GX_COLOR0A0 : GX_COLOR0, true, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_SIGN,
                  GX_AF_NONE);
    if (!bLightAlpha)
        GXSetChanCtrl(GX_ALPHA0, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanCtrl(GX_COLOR1A1, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    if (light) {
        light->slot = 0;
        GXInitLightColor(&light->hardware, {255, 0, 0, 255});
        bUpdateLight(light);
    }
    const int width = p->ramp ? p->ramp->width : 0;
    const int row = width > 0 ? p->shadeOffset * 256 / width + 256 / width / 2 : 0;
    GXSetChanAmbColor(GX_COLOR0A0, {0, bLowByte(row), 0, 255});
    GXSetChanMatColor(GX_COLOR0A0, {255, 255, 0, 255});
}

void bShutdownCartoonShader(_TBActorInstance* instance, int slot)
{
    if (bSkinRefusesShading(instance))
        return;
    _TBLightsource* light = bShaderParams<_TBActRenderMode_Cartoon>(instance, slot)->light;
    bStageTexturing(1, 1);
    bdDisableTextureMatrix(1);
    bdSetTexture(1, nullptr);
    if (light) {
        light->slot = -1;
        bSetSpecLightInfo(light);
        if (lightWasOn)
            baEnableLight(light, 1);
    }
    bGiveBackChannel0();
    bdSetRenderState(BDRENDERSTATE_TEXTUREFILTER, 2, 0);
}

// ------------------------------------------------------------------- shell
// A see-through shell in one colour, opaque where it faces the eye and
// fading toward its silhouette.
void bSetupShellShader(_TBActorInstance* instance, int slot)
{
    const auto* p = bShaderParams<_TBActRenderMode_Outline>(instance, slot);
    bShaderScale[0] = bShaderScale[1] = bShaderScale[2] = p->thickness;
    bDrawPrimitiveActor = bDrawPrimitiveActorIndexed = bDrawPrimitiveVBShaderScaled;
    bStageTexturing(0, 0);
    bRegisterColour(GX_TEVREG0, p->red, p->green, p->blue, p->alpha);
    bStageColour(0, GX_CC_C0);
    bStageAlpha(0, GX_CA_RASA);
    bdPushRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdLockRenderState(BDRENDERSTATE_ALPHABLEND);
    bViewerLight(instance, {bLowByte(p->red), bLowByte(p->green), bLowByte(p->blue), bLowByte(p->alpha)});
    GXSetChanCtrl(GX_COLOR0A0, true, GX_SRC_REG, GX_SRC_REG, GX_LIGHT7, GX_DF_CLAMP, GX_AF_SPOT);
    GXSetChanAmbColor(GX_COLOR0A0, {0, 0, 0, 0});
    GXSetChanMatColor(GX_COLOR0A0, {255, 255, 255, 255});
    bColourChannels = 1;
    GXSetNumChans(1);
}

void bShutdownShellShader(_TBActorInstance*, int)
{
    bDefaultPrimitiveDrawers();
    bdUnlockRenderState(BDRENDERSTATE_ALPHABLEND);
    bdPopRenderState(BDRENDERSTATE_ALPHABLEND);
    // The texture is forgotten as the outline's is, or the next binding of
    // the same texture would leave stage 0 reading the raster colour.
    bRestoreStage0();
    bUpdateColourChannelStatus();
}

// --------------------------------------------------------- outline texture
// Stage 1 keeps the colour where the surface, lit from the eye, is brighter
// than the threshold, and turns it black toward the silhouette.
void bSetupOutlineTextureShader(_TBActorInstance* instance, int slot)
{
    if (bSkinRefusesShading(instance))
        return;
    const int t = bShaderParams<_TBActRenderMode_OutlineTexture>(instance, slot)->threshold;
    bdSetRenderState(BDRENDERSTATE_TEXTUREFILTER, 1, 0);
    bRegisterColour(GX_TEVREG0, t, t, t, t);
    bStageTexturing(1, 0);
    bRenderState.textureStages = 2;
    bViewerLight(instance, {255, 255, 255, 255});
    bTakeChannel0();
    GXSetTevOrder(GXTevStageID(1), GX_TEXCOORD_NULL, GX_TEXMAP_NULL, GX_COLOR0A0);
    bRenderState.stageChannel[1] = GX_COLOR0A0;
    GXSetTevColorIn(GXTevStageID(1), GX_CC_RASC, GX_CC_C0, GX_CC_CPREV, GX_CC_ZERO);
    GXSetTevColorOp(GXTevStageID(1), GX_TEV_COMP_R8_GT, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    bStageAlpha(1, GX_CA_KONST);
    GXSetChanCtrl(GX_COLOR0, true, GX_SRC_REG, GX_SRC_REG, GX_LIGHT7, GX_DF_CLAMP, GX_AF_SPOT);
    GXSetChanCtrl(GX_ALPHA0, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanCtrl(GX_COLOR1A1, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0A0, {0, 0, 0, 0});
    GXSetChanMatColor(GX_COLOR0A0, {255, 255, 255, 255});
}

void bShutdownOutlineTextureShader(_TBActorInstance* instance, int)
{
    if (bSkinRefusesShading(instance))
        return;
    bdSetTexture(1, nullptr);
    bStageTexturing(1, 1);
    bGiveBackChannel0();
    bdSetRenderState(BDRENDERSTATE_TEXTUREFILTER, 2, 0);
}

// -------------------------------------------------------------- alpha edge
void bSetupAlphaEdgeShader(_TBActorInstance* instance, int slot)
{
    const auto* p = bShaderParams<_TBActRenderMode_AlphaEdge>(instance, slot);
    bStageAlpha(0, GX_CA_RASA, GX_CS_SCALE_2);
    bRenderState.stageAlphaModulate[0] = 0;
    bdPushRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdLockRenderState(BDRENDERSTATE_ALPHABLEND);
    bdPushRenderState(BDRENDERSTATE_BLENDMODE, 0, 0);
    bdLockRenderState(BDRENDERSTATE_BLENDMODE);

    // Where the light stands in eye space: at a point, or far along a
    // direction toward it.
    constexpr float far = 1.0e18f;
    TBVector position = {0, 0, 0, 1}, direction = {0, 0, 0, 0};
    bool distant = true;
    switch (p->lightMode) {
    case 1: bmVectorSet(direction, 0.0f, 0.0f, 1.0f, 0.0f); break;
    case 2: {
        TBVector world;
        bmVectorSet(world, p->vector[0], p->vector[1], p->vector[2], 0.0f);
        bToEyeSpace(direction, world);
        break;
    }
    case 3:
        bmVectorSet(position, p->vector[0], p->vector[1], p->vector[2], 1.0f);
        bmMatMultiplyVector(bViewInfo.viewMatrix, position);
        distant = false;
        break;
    case 4: {
        TBVector toEye;
        bmVectorSub(toEye, bViewInfo.position, instance->position);
        bToEyeSpace(direction, toEye);
        break;
    }
    default: distant = false; break;
    }
    if (distant) {
        bmVectorNorm(direction, direction);
        bmVectorCMul(position, direction, far);
    }
    // A centre below the edge would give a negative light, which a colour
    // byte cannot hold: the alpha then stays at the edge alpha.
    const int edge = bLowByte(p->edgeAlpha), centre = bLowByte(p->centreAlpha);
    GXLightObj light{};
    GXInitLightPos(&light, position[0], position[1], position[2]);
    GXInitLightDir(&light, direction[0], direction[1], direction[2]);
    GXInitLightColor(&light, {0, 0, 0, uint8_t(centre > edge ? centre - edge : 0)});
    GXInitLightAttn(&light, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    GXLoadLightObjImm(&light, GX_LIGHT7);
    GXSetChanAmbColor(GX_ALPHA0, {0, 0, 0, uint8_t(edge)});
    GXSetChanMatColor(GX_ALPHA0, {255, 255, 255, 255});
    GXSetChanCtrl(GX_ALPHA0, true, GX_SRC_REG, GX_SRC_REG, GX_LIGHT7, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanCtrl(GX_COLOR0, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    GXSetChanCtrl(GX_COLOR1A1, false, GX_SRC_REG, GX_SRC_VTX, 0, GX_DF_NONE, GX_AF_NONE);
    bColourChannels = 1;
    GXSetNumChans(1);
}

void bShutdownAlphaEdgeShader(_TBActorInstance*, int)
{
    bdUnlockRenderState(BDRENDERSTATE_BLENDMODE);
    bdPopRenderState(BDRENDERSTATE_BLENDMODE);
    bdUnlockRenderState(BDRENDERSTATE_ALPHABLEND);
    bdPopRenderState(BDRENDERSTATE_ALPHABLEND);
    bRenderState.stageAlphaModulate[0] = 1;
    bRestoreStage0();
    bUpdateColourChannelStatus();
}
