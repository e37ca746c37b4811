// The environment-map mode: a texture looked up by the view-space normal on
// a stage of its own, blended into the frame or combined in the stages.
#include "bActor/bShaderInternal.h"
#include "bActor/bSoftSkin.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bShader.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/bDebug.h"

namespace {

// Whether a soft skin keeps its hardware skinning for the map, which then
// needs the bones' own texture matrices.
bool bHardwareSkinned(const _TBActorInstance* instance)
{
    const _TBActor* actor = instance->actor;
    return (actor->flags & BACTORFLAG_SOFTSKIN) && (bSoftSkinFlags(actor) & BSKINFLAG_HARDWAREENVMAP);
}

_TBActRenderMode_EnvironmentMap* bEnvParams(_TBActorInstance* instance, int slot)
{
    auto* p = static_cast<_TBActRenderMode_EnvironmentMap*>(instance->renderParams[slot]);
    if (bHardwareSkinned(instance))
        p->flags |= BENVMAP_HARDWARESKINNED;
    else
        p->flags &= ~BENVMAP_HARDWARESKINNED;
    return p;
}

}   // namespace

void bSetupEnvironmentShader(_TBActorInstance* instance, int slot)
{
    _TBActRenderMode_EnvironmentMap* p = bEnvParams(instance, slot);
    const int stage = p->stage;
    if (!bSetTexture(stage, p->texture, bMainColourChannel, 0))
        bkPrintf("Failed to set environment texture on stage %d\n", stage);
    if (stage < 0 || stage >= BDSTAGES)
        return;   // no stage to map on; the shut-down leaves it alone too
    bSetWrapMode(uint32_t(stage), 12);
    bdPushRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdLockRenderState(BDRENDERSTATE_ALPHABLEND);
    bCalcTotalMatrix();
    const uint8_t alpha = bAlphaToHardware(p->alpha);
    if (p->flags & BENVMAP_TEV) {
        bdPushRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_OPAQUE, 0);
        if (p->flags & BENVMAP_PREVIOUSALPHA) {
            // The previous stages' alpha goes on out: a constant alpha would
            // hide a keyed texture's holes from the alpha test.
            bSetupTexureStageForBlending(stage, p->blend, GX_CC_APREV, GX_CA_APREV, 0);
        } else if (p->flags & BENVMAP_ALPHACOMPARE) {
            bSetupTexureStageForBlending(stage, p->blend, GX_CC_APREV, GX_CA_APREV, 1);
        } else {
            bRegisterColour(GX_TEVREG0, 0, 0, 0, alpha);
            bSetupTexureStageForBlending(stage, p->blend, GX_CC_A0, GX_CA_APREV, 0);
        }
    } else {
        bdPushRenderState(BDRENDERSTATE_BLENDMODE, uint32_t(p->blend), 0);
        bdPushRenderState(BDRENDERSTATE_ZCOMPARE, BDCMP_LEQUAL, 0);
        bRegisterColour(GX_TEVREG0, 0, 0, 0, alpha);
        bStageColour(stage, GX_CC_TEXC);
        bStageAlpha(stage, p->flags & (BENVMAP_PREVIOUSALPHA | BENVMAP_ALPHACOMPARE) ? GX_CA_APREV : GX_CA_A0);
    }
    // The map's coordinates: the view-space normal through the environment
    // texture matrix, applied after the normal matrix.
    if (p->flags & BENVMAP_HARDWARESKINNED) {
        for (int k = 0; k < stage; k++)
            bEnableTextureGeneration(k, BTEXTUREMATRIX_TEXCOORD_IDENTITY, k + 1);
        bEnableTextureGeneration(stage, BTEXTUREMATRIX_NORMAL_POST, 0);
        bStageTexturing(stage, 1);
        bdSetTextureMatrix(stage, bViewInfo.environmentMatrix, bEnvTextureMatrix);
        bRenderState.envMapStage = 11;
        bForceCPUSkinning = 0;
    } else {
        bdEnableTextureMatrix(stage, BTEXTUREMATRIX_NORMAL_POST);
        bdSetTextureMatrix(stage, bViewInfo.environmentMatrix, bEnvTextureMatrix);
        bStageTexturing(stage, 1);
        bRenderState.envMapStage = stage + 1;
        bForceCPUSkinning = 1;
    }
    bRenderState.textureStages = stage + 1;
    if (!(p->flags & BENVMAP_HARDWARESKINNED))
        bUpdateEnvironmentMapMatrix();
    // Closed to bindings, so that the mesh drawers leave the map bound; the
    // shut-down opens the stage again.
    bStageTexturing(stage, 0);
}

void bShutdownEnvironmentShader(_TBActorInstance* instance, int slot)
{
    const _TBActRenderMode_EnvironmentMap* p = bEnvParams(instance, slot);
    const int stage = p->stage;
    if (stage < 0 || stage >= BDSTAGES)
        return;
    if (p->flags & BENVMAP_HARDWARESKINNED) {
        for (int k = 0; k < stage; k++) {
            bdDisableTextureMatrix(k);
            bdSetTexture(k, nullptr);
        }
    }
    bStageTexturing(stage, 1);
    bdDisableTextureMatrix(stage);
    bdSetTexture(stage, nullptr);
    bForceCPUSkinning = 0;
    bdUnlockRenderState(BDRENDERSTATE_ALPHABLEND);
    bdPopRenderState(BDRENDERSTATE_ALPHABLEND);
    bdPopRenderState(BDRENDERSTATE_BLENDMODE);
    if (!(p->flags & BENVMAP_TEV))
        bdPopRenderState(BDRENDERSTATE_ZCOMPARE);
    bRenderState.envMapStage = 0;
}
