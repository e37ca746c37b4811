// The actor resource's three render passes, animated texture frames and the
// lightmap stage.
#include "Platform/plGraphics.h"
#include "bActor/bActorShader.h"
#include "bActor/bMesh.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bTexture.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFRenderParms.h"

// The actor layer's opaque global alpha.
constexpr int FACTOR_OPAQUE_ALPHA = 127;

enum : int {
    FACTORPASS_SOLID = 1,
    FACTORPASS_CKEY = 2,
    FACTORPASS_ALPHA = 4,
    FACTORPASS_ALL = 7,
};

void CFActorResource::RenderSolidPass()
{
    if ((fActorFlags & FACTOR_SOLIDPASS) && !(fActorFlags & FACTOR_HIDDEN))
        fRenderSolid();
    else
        fPrepareUndrawn();
}

void CFActorResource::RenderCKeyPass()
{
    if ((fActorFlags & FACTOR_CKEYPASS) && !(fActorFlags & FACTOR_HIDDEN))
        fRenderCKey();
    else
        fPrepareUndrawn();
}

void CFActorResource::RenderAlphaPass()
{
    if ((fActorFlags & FACTOR_ALPHAPASS) && !(fActorFlags & FACTOR_HIDDEN))
        fRenderAlpha();
    else
        fPrepareUndrawn();
}

void CFActorResource::fPrepareUndrawn()
{
    // A visible actor is prepared by its draw; one with no pass at all (no mesh) would otherwise keep its
    // position and nodes where they were last prepared. The update clears the prepared flags each frame,
    // so this runs once a frame however many passes ask.
    if (!(fActorFlags & (FACTOR_SOLIDPASS | FACTOR_CKEYPASS | FACTOR_ALPHAPASS)))
        PreparePosition();
}

void CFActorResource::fEndOfPasses(uint32_t followingPasses)
{
    // The last pass of the frame leaves the per-frame work to be done again next frame.
    if (fActorFlags & followingPasses)
        return;
    if (fActorFlags & (FACTOR_NODESDIRTY | FACTOR_NODESDIRTYALWAYS))
        fActorFlags &= ~FACTOR_NODESPREPARED;
    if (fActorFlags & (FACTOR_POSITIONDIRTY | FACTOR_POSITIONDIRTYALWAYS))
        fActorFlags &= ~FACTOR_POSITIONPREPARED;
}

bool CFActorResource::fBeginPass(uint32_t followingPasses)
{
    if (!(fActorFlags & FACTOR_POSITIONPREPARED))
        PreparePosition();
    if (!(fActorFlags & FACTOR_NODESPREPARED))
        PrepareNodes();
    fEndOfPasses(followingPasses);
    if (!fInstance || !fInstance->visibility)
        return false;
    if (fRenderParms && !fRenderParms->fValidationHandle.CheckValid(fRenderParmsHandle))
        fRenderParms->PrepareRenderModes(fInstance);
    return true;
}

void CFActorResource::fSetTextureFrames()
{
    if (fActorFlags & FACTOR_TEXTUREFRAMES) {
        if (fTextureFrame >= 0)
            baSetActorTextureFrames(fInstance->actor, fTextureFrame);
        else if (fActorFlags & FACTOR_FRAMESBYTIME)
            baSetActorTextureFramesByTime(fInstance->actor, int(int64_t(fTextureFrameTime)));
    }
    if (fRenderParms)
        fRenderParms->UpdateTexturePtrs();
}

void CFActorResource::fRenderSolid()
{
    if (!fBeginPass(FACTOR_CKEYPASS | FACTOR_ALPHAPASS) || fAlpha < 1.0f)
        return;
    const uint32_t actorFlags = fInstance->actor->flags;
    const bool lightmapped = actorFlags & BACTORFLAG_LIGHTMAPPED;
    const bool vertexAlpha = !lightmapped && (actorFlags & BACTORFLAG_VERTEXALPHABLEND);
    if (lightmapped)
        SetupForLightmapRendering();
    else if (vertexAlpha)
        SetupForVertAlphaTexBlendRendering();
    fSetTextureFrames();
    baDrawActorInstance(fInstance, FACTORPASS_SOLID);
    if (lightmapped)
        RestoreFromLightmapRendering();
    else if (vertexAlpha)
        RestoreFromVertAlphaTexBlendRendering();
}

void CFActorResource::fRenderCKey()
{
    if (!fBeginPass(FACTOR_ALPHAPASS) || fAlpha < 1.0f || !(fInstance->actor->flags & BACTORFLAG_CKEY))
        return;
    const bool lightmapped = fInstance->actor->flags & BACTORFLAG_LIGHTMAPPED;
    if (lightmapped)
        SetupForLightmapRendering();
    fSetTextureFrames();
    baDrawActorInstance(fInstance, FACTORPASS_CKEY);
    if (lightmapped)
        RestoreFromLightmapRendering();
}

void CFActorResource::fRenderAlpha()
{
    if (!fBeginPass(0) || !(fAlpha > 0.0f))
        return;
    const uint32_t actorFlags = fInstance->actor->flags;
    if (!(actorFlags & BACTORFLAG_ALPHA) && fAlpha >= 1.0f)
        return;
    const bool lightmapped = actorFlags & BACTORFLAG_LIGHTMAPPED;
    if (lightmapped)
        SetupForLightmapRendering();
    fSetTextureFrames();
    // Outlines are left out of the alpha pass.
    bool outlined[2] = {};
    for (int pass = 0; pass < 2 && fRenderParms; pass++) {
        outlined[pass] = fInstance->renderMode[pass] == BACTRENDERMODE_OUTLINE;
        if (outlined[pass])
            baSetActorRenderMode(fInstance, pass, BACTRENDERMODE_NONE, fInstance->renderParams[pass]);
    }
    if (fAlpha < 1.0f) {
        // A faded actor is drawn whole at its alpha.
        baSetGlobalAlpha(int(int64_t(fAlpha * float(FACTOR_OPAQUE_ALPHA))));
        baDrawActorInstance(fInstance, FACTORPASS_ALL);
        baSetGlobalAlpha(FACTOR_OPAQUE_ALPHA);
    } else {
        baDrawActorInstance(fInstance, FACTORPASS_ALPHA);
    }
    for (int pass = 0; pass < 2; pass++)
        if (outlined[pass])
            baSetActorRenderMode(fInstance, pass, BACTRENDERMODE_OUTLINE, fInstance->renderParams[pass]);
    if (lightmapped)
        RestoreFromLightmapRendering();
}

void CFActorResource::SetupForLightmapRendering()
{
    // Stage 1: previous colour times the lightmap, doubled and clamped; alpha passed on.
    const GXTevStageID stage = GXTevStageID(1);
    GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO);
    GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_2, true, GX_TEVPREV);
    GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV);
    GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, true, GX_TEVPREV);
    bRenderState.textureStages = 2;
    bdEnableTextureMatrix(1, BTEXTUREMATRIX_TEXCOORD);
    bdSetTextureMatrix(1, bIdentityMatrix, nullptr);
}

void CFActorResource::RestoreFromLightmapRendering() { bRenderState.textureStages = 1; }

void CFActorResource::SetupForVertAlphaTexBlendRendering() {}

void CFActorResource::RestoreFromVertAlphaTexBlendRendering() {}
