// The hero's celebration: he turns to the camera, starts his cheer, and a
// coin spins above his right hand for two seconds (growing half a second,
// shown one, shrinking half a second) in a yellow glow and the level's
// celebration particles, then he ends the cheer and breathes.
#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStateCommon.h"
#include "Characters/GulpoStatesHandOver.h"
#include "Characters/PlayerStateHelpers.h"
#include "Dialogue/CGulpoAttachmentManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/GameResourceClients.h"
#include "Framework/Props/CPropCharacter.h"
#include "bCollision/bSimulation/bBody.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bSprite.h"
#include "bDisplay/bView.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFCamera.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

float g_gotoshow = 0.5f;
float g_gotoshrink = 1.5f;
float g_timeshrinking = 0.5f;

namespace {

constexpr int kKindKey = 0;
constexpr int kKindCoin = 1;
constexpr const char* kGlowPackage = "effects";
constexpr float kTurnSpeed = 0.17f;
constexpr float kFacedAngle = 0.005f;
constexpr float kPrizeRise = 25.0f;
constexpr float kPrizeSpin = -4.0f;
constexpr float kGlowSize = 72.0f;
constexpr uint32_t kSolidPassMask = FACTOR_SOLIDPASS | FACTOR_HIDDEN;
constexpr uint32_t kAlphaPassMask = FACTOR_ALPHAPASS | FACTOR_HIDDEN;
constexpr unsigned kBlendModeKey = 10;
constexpr unsigned kBlendAdditive = 1;
constexpr uint32_t kNodeEnabledShown = FWORLDNODE_ENABLED | FWORLDNODE_SHOWN;

uint32_t CelebrateCrc(const char* name) { return bkStringLwrCRC(name, 0); }

void PlayCheer(CPropGulpo* hero, const char* anim, int loop)
{
    PlayAnim(hero, CelebrateCrc(anim), loop, 0, 0.12f, 1.0f, 0.3f);
}

// The orientation from the hero toward the camera, level; false when the camera is
// missing or straight above or below him.
bool FacingTheCamera(CPropGulpo* hero, float* q)
{
    const CFTransform* view = fCurrentCamera ? fCurrentCamera->GetTransform() : nullptr;
    if (!view || !hero->fTransform)
        return false;
    float d[4];
    bmVectorSub(d, view->fPosition, hero->fTransform->fPosition);
    d[1] = 0.0f;
    d[3] = 1.0f;
    if (d[0] * d[0] + d[2] * d[2] <= 0.0f)
        return false;
    bmVectorNorm(d, d);
    d[3] = 1.0f;
    bmDirectionToQuat(q, d, 0.0f);
    return true;
}

void SetOrientation(CPropGulpo* hero, const float* q)
{
    if (hero->fTransform)
        hero->fTransform->SetOrientation(q);
    if (hero->fNextTransform)
        hero->fNextTransform->SetOrientation(q);
    if (hero->fActorResource && hero->fActorResource->fInstance)
        bmQuatCopy(hero->fActorResource->fInstance->orientation, q);
    // The simulation writes the body's orientation back over the transform at the frame's end.
    if (_TBBody* body = hero->GetMainBody())
        bcBodySetOrientation(body, q, BBODYPOSREF_ROTATION);
}

}   // namespace

CGulpoStateCelebrate::CGulpoStateCelebrate() : CState("GulpoCelebrate")
{
    CMode_Game* game = CMode_Game::Get();
    m_pGlowMode = game ? game->m_pLevelWorld : nullptr;
    m_pGlowTexture = RegisterGameClient(
        new ("File", 0, BALLOC_GAME) CFTextureResource(bkStringCRC(kGlowPackage, 0), "fx_glow1.bmp"), m_pGlowMode);
    // Nothing else wants the glow's package: the level that holds the hero asks for it while he is in it.
    if (fePackageHandler && m_pGlowMode)
        fePackageHandler->SetPackagePriority(kGlowPackage, FPACKAGEPRIORITY_TOP, m_pGlowMode, 0);
}

CGulpoStateCelebrate::~CGulpoStateCelebrate()
{
    ReleaseGameClient(m_pGlowTexture);
    if (fePackageHandler && m_pGlowMode)
        fePackageHandler->SetPackagePriority(kGlowPackage, FPACKAGEPRIORITY_NONE, m_pGlowMode, 0);
}

void CGulpoStateCelebrate::EnterState(void* owner, void* data)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    UseSlot(hero, GULPOSLOT_CELEBRATE);
    m_kind = data ? *static_cast<const int32_t*>(data) : kKindCoin;
    if (hero->m_pAttachmentManager)
        hero->m_pAttachmentManager->MorphWithAnimation(hero, GULPOMORPH_CELEBRATE);
    m_phase = CELEBRATE_TURNING;
    m_timer = 0.0f;
    SetDefaultAnim(hero, CelebrateCrc("breathe"), 1, 0.2f);
    m_pPrizeActor = nullptr;
    if (m_kind == kKindKey || m_kind == kKindCoin) {
        m_pPrizeActor = hero->m_pCoinActor;
        m_prizeTargetScale = 0.5f;
    }
    if (!m_particleSought) {
        m_particleSought = 1;
        CMode_Game* game = CMode_Game::Get();
        CGameMode_World* level = game ? game->m_pLevelWorld : nullptr;
        m_pParticleEffect =
            level ? dynamic_cast<CFWorldNodeEffect*>(level->FindNode("celebrate particle effect", nullptr, 1)) : nullptr;
        if (m_pParticleEffect)
            m_pParticleEffect->fFlags &= ~kNodeEnabledShown;
    }
    // The head attachment cheers once, as the chomps play it: the face follows the animation.
    if (auto* head = dynamic_cast<CFAnimatingActorResource*>(hero->FacePartActor(GULPOPART_HEAD)))
        head->PlayAnim(CelebrateCrc("celebrate"), FANIMLOOP_ONCE, 0, 0.0f, 1.0f, 0.0f, nullptr);
    // With no direction to face, the turn ends at once.
    if (!FacingTheCamera(hero, m_faceCamera) && hero->fTransform)
        bmQuatCopy(m_faceCamera, hero->fTransform->fOrientation);
}

int CGulpoStateCelebrate::Update(void* owner)
{
    auto* hero = static_cast<CPropGulpo*>(owner);
    switch (m_phase) {
    case CELEBRATE_TURNING: {
        float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        float left = 0.0f;
        if (hero->fTransform) {
            left = bmQuatSlerpAtFixedSpeed(q, hero->fTransform->fOrientation, m_faceCamera, kTurnSpeed);
            SetOrientation(hero, q);
            // His heading follows, or the character's own turn takes his body back to the old one each frame.
            hero->m_heading = HeadingOfFacing(hero);
        }
        if (left < kFacedAngle) {
            m_phase = CELEBRATE_STARTING;
            PlayCheer(hero, "celebration_start", 0);
        }
        break;
    }
    case CELEBRATE_STARTING:
        if (!IsAnimPlaying(hero))
            ShowPrize(hero);
        break;
    case CELEBRATE_SHOWING:
        SpinPrize(hero);
        break;
    case CELEBRATE_ENDING:
        if (!IsAnimPlaying(hero)) {
            hero->m_heading = HeadingOfFacing(hero);
            hero->RequestState(hero->m_pBreatheState);
        }
        break;
    default:
        break;
    }
    return 0;
}

void CGulpoStateCelebrate::ShowPrize(CPropGulpo* hero)
{
    PlayCheer(hero, "celebration_middle", 1);
    m_phase = CELEBRATE_SHOWING;
    float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (CFActorNodeTransform* hand = hero->m_pRightFingersTransform) {
        hand->Evaluate();
        bmVectorCopy(at, hand->fPosition);
    } else if (hero->fTransform) {
        bmVectorCopy(at, hero->fTransform->fPosition);
    }
    at[1] += kPrizeRise;
    at[3] = 1.0f;
    if (m_pPrizeActor && m_pPrizeActor->fTransform)
        m_pPrizeActor->fTransform->SetPosition(at);
    if (m_pParticleEffect) {
        const float down[4] = {0.0f, -1.0f, 0.0f, 1.0f};
        float q[4];
        bmDirectionToQuat(q, down, 0.0f);
        if (CFTransform* place = m_pParticleEffect->GetSafeTransform()) {
            place->SetPosition(at);
            place->SetOrientation(q);
        }
        m_pParticleEffect->fFlags |= kNodeEnabledShown;
    }
    m_prizeStage = PRIZE_GROWING;
    ScalePrize(0.0f);
}

void CGulpoStateCelebrate::SpinPrize(CPropGulpo* hero)
{
    CFTransform* prize = m_pPrizeActor ? m_pPrizeActor->fTransform : nullptr;
    if (prize) {
        float q[4];
        bmQuatYRotation(q, kPrizeSpin * m_timer);
        prize->SetOrientation(q);
    }
    m_timer += CFSystem::deltaTSeconds;
    float scale = m_prizeScale;
    switch (m_prizeStage) {
    case PRIZE_GROWING:
        scale = m_prizeTargetScale * m_timer / g_gotoshow;
        if (m_timer > g_gotoshow) {
            scale = m_prizeTargetScale;
            m_prizeStage = PRIZE_SHOWN;
        }
        break;
    case PRIZE_SHOWN:
        if (m_timer > g_gotoshrink)
            m_prizeStage = PRIZE_SHRINKING;
        break;
    case PRIZE_SHRINKING:
        scale = (1.0f - (m_timer - g_gotoshrink) / g_timeshrinking) * m_prizeTargetScale;
        break;
    default:
        break;
    }
    ScalePrize(scale);
    if (m_pPrizeActor)
        m_pPrizeActor->Update(CFSystem::deltaT60ths);
    if (!(m_timer > g_gotoshrink + g_timeshrinking))
        return;
    PlayCheer(hero, "celebration_end", 0);
    m_phase = CELEBRATE_ENDING;
    ScalePrize(0.0f);
    if (m_pParticleEffect)
        m_pParticleEffect->fFlags &= ~kNodeEnabledShown;
}

void CGulpoStateCelebrate::ScalePrize(float scale)
{
    m_prizeScale = scale;
    CFTransform* prize = m_pPrizeActor ? m_pPrizeActor->fTransform : nullptr;
    if (!prize)
        return;
    prize->SetScale(scale, scale, scale);
    // While the prize shows its scale counts even at 0 (a zero scale alone would switch it off and draw it whole).
    const bool showing = m_phase == CELEBRATE_SHOWING;
    prize->SetFlags(showing ? uint32_t(FTRANSFORM_SCALED) : 0u, FTRANSFORM_SCALED);
}

void CGulpoStateCelebrate::DrawSpecial(void*)
{
    // The prize is no world node: its own box test gives the visibility its draw needs.
    if (m_phase == CELEBRATE_SHOWING && m_pPrizeActor &&
        (m_pPrizeActor->fActorFlags & kSolidPassMask) == FACTOR_SOLIDPASS && m_pPrizeActor->TestOwnVisibility())
        m_pPrizeActor->fRenderSolid();
}

void CGulpoStateCelebrate::DrawSpecialAlpha(void*)
{
    if (m_phase != CELEBRATE_SHOWING || !m_pPrizeActor)
        return;
    if ((m_pPrizeActor->fActorFlags & kAlphaPassMask) == FACTOR_ALPHAPASS && m_pPrizeActor->TestOwnVisibility())
        m_pPrizeActor->fRenderAlpha();
    // Without its picture the glow would be a plain square: none then.
    _TBTexture* glowPicture = m_pGlowTexture ? m_pGlowTexture->fTexture : nullptr;
    if (!glowPicture)
        return;
    bdSetIdentityObjectMatrix();
    // The characters' shadow states with additive blending, on a copy: the
    // shared block keeps drawing the shadows as before.
    TBRenderStateBlock glow = CPropCharacter::ms_RenderStateBlock_Shadow;
    bdSetRenderStateBlockState(&glow, kBlendModeKey, kBlendAdditive, 0);
    bdSetRenderStateBlock(&glow);
    bdSetZBias(1.0f);
    float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (m_pPrizeActor->fTransform)
        bmVectorCopy(at, m_pPrizeActor->fTransform->fPosition);
    const float size = kGlowSize * m_prizeScale;
    bdDrawFlatSprite(at, size, size, 0.0f, glowPicture, 0, 0, 255, 255, 32, 64, nullptr, 0.0f);
    bdSetZBias(0.0f);
}

void CGulpoStateCelebrate::LeaveState(void* owner)
{
    static_cast<CPropGulpo*>(owner)->MorphWithCode(GULPOMORPH_CELEBRATEEND);
}
