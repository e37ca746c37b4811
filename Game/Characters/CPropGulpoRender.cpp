// How the hero is drawn: his environment-mapped skin and the face's, the
// chrome pill's tint drawn through a bind callback on his skins, his trail
// and the speech bubble of a ghost call.
//
// The chrome tint: while the chrome pill's icon shows, the midground pass
// starts a pass counter at 1, and every skin bound while drawing puts the
// tint on its stage instead. The first bind draws with an alpha test on the
// tint's alpha, the second keeps the tint bound (the upload is cancelled)
// with the blending and lighting changes that make it a tint. The end of the
// draw (FinishedRenderingChromeTint) undoes what those passes changed.
#include <cstring>

#include "Characters/CPropGulpo.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Dialogue/FaceAttachmentTables.h"
#include "Effects/CMunTrail.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Props/CPropAttachment.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bActorShader.h"
#include "bDisplay/bSprite.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFResource.h"
#include "frRuntime/CFWorldNodeProp.h"

namespace {

constexpr int kRenderOpaque = 127;
constexpr int kRenderChromePill = 1;
constexpr int kRenderFaceParts = 4;   // head, mouth and the eyes: not the held dot
constexpr float kRenderBubbleSize = 100.0f;
constexpr float kRenderBubbleZBias = -2.5f;
constexpr int kRenderBubbleColour = 128;
constexpr unsigned int kRenderHeroWrap = 12;
// The environment map's blend over the skin, and over the face's parts.
constexpr int kRenderSkinEnvBlend = 1, kRenderFaceEnvBlend = 6;

// Passes 0 and 1 normal, 2 none, the map on pass 1.
void SpecularModes(CFRenderParms* parms, CFTextureResource* map, int blend, int flags)
{
    parms->SetRenderMode_Normal(0);
    parms->SetRenderMode_Normal(1);
    parms->SetRenderMode_None(2);
    parms->SetRenderMode_EnvironmentMap(1, map, blend, kRenderOpaque, 0, flags);
}

void UseHeroEnvMatrix(const CPropGulpo* hero)
{
    std::memcpy(bEnvTextureMatrix, hero->m_specularEnvMatrix, sizeof bEnvTextureMatrix);
}

}   // namespace

CFActorResource* CPropGulpo::FacePartActor(int part) const
{
    const CPropAttachment* prop =
        m_pAttachmentManager && part >= 0 && part < GULPOPART_COUNT ? m_pAttachmentManager->m_pParts[part] : nullptr;
    return prop ? prop->fActorResource : nullptr;
}

void CPropGulpo::SetSpecularEnvModes()
{
    if (m_pRenderParms) {
        SpecularModes(m_pRenderParms, m_pEnvMapTexture, kRenderSkinEnvBlend, 1);
        if (fActorResource)
            fActorResource->SetRenderParms(m_pRenderParms);
    }
    for (int part = 0; part < kRenderFaceParts; part++) {
        CFActorResource* actor = FacePartActor(part);
        if (!actor || !actor->fInstance)
            continue;
        if (!m_pFaceRenderParms) {
            m_pFaceRenderParms = new ("File", 0, BALLOC_GAME) CFRenderParms;
            SpecularModes(m_pFaceRenderParms, m_pEnvMapTexture, kRenderFaceEnvBlend, 0);
        }
        actor->SetRenderParms(m_pFaceRenderParms);
    }
}

void CPropGulpo::ActorResourceCallback(EFResourceClientReason reason, CFResourceClient*, CFResourceClient*, void* hero)
{
    if (reason == FRESOURCEREASON_REQUIREMENTLOADED && hero)
        static_cast<CPropGulpo*>(hero)->SetSpecularEnvModes();
}

void CPropGulpo::Render_Background(TFRoomViewInfo*) {}

void CPropGulpo::Render_Midground(TFRoomViewInfo* view)
{
    bdSetRenderStateBlock(&m_midgroundStateBlock);
    bdSetIdentityObjectMatrix();
    UseHeroEnvMatrix(this);
    if (m_chromeLookShown && m_pChromeTintTexture && m_pChromeTintTexture->fTexture)
        ms_chromeDrawPass = 1;
    CPropPlayableCharacter::Render_Midground(view);
    FinishedRenderingChromeTint();
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}

int CPropGulpo::TextureSetCallback(_TBTexture*, int stage, void* data)
{
    const auto* hero = static_cast<CPropGulpo*>(data);
    if (!hero || hero->m_pillType != kRenderChromePill || !hero->m_pillFlashOn || ms_chromeDrawPass < 0)
        return 1;
    if (hero->m_pChromeTintTexture && hero->m_pChromeTintTexture->fTexture)
        bdSetTexture(stage, hero->m_pChromeTintTexture->fTexture);
    int result = 1;
    if (ms_chromeDrawPass == 1) {
        baSetGlobalAlpha(hero->m_chromeTintAlpha);
        bdSetRenderState(BDRENDERSTATE_ALPHATEST, 4, unsigned(hero->m_chromeTintAlphaRef));
    } else if (ms_chromeDrawPass == 2) {
        baSetGlobalAlpha(hero->m_chromeTintAlpha);
        bdSetRenderState(BDRENDERSTATE_ALPHATEST, 7, 0);
        bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
        bdSetRenderState(BDRENDERSTATE_BLENDMODE, 3, 0);
        bdSetRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
        bdSetRenderState(BDRENDERSTATE_STAGE0COLOUR, 0, 0);
        if (CGameMode_World* level = CGameMode_World::Current())
            level->SetLightingRig(nullptr);
        ms_renderedChromeTint = 1;
        result = 0;
    }
    ms_chromeDrawPass++;
    return result;
}

void CPropGulpo::FinishedRenderingChromeTint()
{
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, 7, 0);
    baSetGlobalAlpha(kRenderOpaque);
    ms_chromeDrawPass = -1;
    if (!ms_renderedChromeTint)
        return;
    if (bRenderState.lockCount[BDRENDERSTATE_ALPHATEST] > 0)
        bdUnlockRenderState(BDRENDERSTATE_ALPHATEST);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 0, 0);
    bdSetRenderState(BDRENDERSTATE_STAGE0COLOUR, 1, 0);
    ms_renderedChromeTint = 0;
}

void CPropGulpo::Render_Foreground(TFRoomViewInfo* view)
{
    UseHeroEnvMatrix(this);
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, kRenderHeroWrap, 0);
    bdLockRenderState(BDRENDERSTATE_TEXTUREWRAP);
    CPropPlayableCharacter::Render_Foreground(view);
    bdUnlockRenderState(BDRENDERSTATE_TEXTUREWRAP);
    const CPropCharacter* current = CCharacterManager::CurrentCharacter();
    if (m_pTrail && current && current->fEntityClass && current->fEntityClass->fId == FENTITYCLASSID_GULPO)
        m_pTrail->Draw();
    float at[4];
    if (!InState(m_pStateCallGhost) || !m_pBubbleTexture || !m_pBubbleTexture->fTexture || !fActorResource ||
        !m_pAttachNode || !m_pAttachNode->node || !fActorResource->GetNodeInfo(m_pAttachNode, at, nullptr, nullptr))
        return;
    bdSetRenderStateBlock(&ms_RenderStateBlock_Bubble);
    bdSetIdentityObjectMatrix();
    bdSetZBias(kRenderBubbleZBias);
    bdDrawFlatSprite(at, kRenderBubbleSize, kRenderBubbleSize, 0.0f, m_pBubbleTexture->fTexture, 0, 0,
                     kRenderBubbleColour, kRenderBubbleColour, kRenderBubbleColour, kRenderBubbleColour, nullptr,
                     0.0f);
    bdSetZBias(0.0f);
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}
