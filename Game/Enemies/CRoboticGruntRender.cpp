// The grunt's drawing: the variant's body texture and the red eye bound in
// place of the master class's textures through texture callbacks, the
// firing light, and the shield bubble of a type 17.
#include <cmath>

#include "Enemies/AIStateHelpers.h"
#include "Enemies/CRoboticGrunt.h"
#include "Framework/Modes/CMode_Game.h"
#include "GameSchema/fEntityClasses.h"
#include "bActor/bLight.h"
#include "bDisplay/bSprite.h"
#include "bDisplay/bTexture.h"
#include "bDisplay/bView.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFResource.h"
#include "frRuntime/frEffectDraw.h"

namespace {

constexpr float kGruntShieldHalf = 50.0f;   // a sprite of 100 by 100
constexpr float kGruntShieldBias = -2.5f;

// Binds the resource's texture instead of the one being bound; 1 (bind the original) without one.
int BindInstead(CFTextureResource* resource, int stage)
{
    if (!resource || !resource->fTexture)
        return 1;
    bdSetTexture(stage, resource->fTexture);
    return 0;
}

}   // namespace

// Called when the master's body texture is bound during this grunt's drawing; the pointer is the
// grunt given at installation, and its own texture goes to the same stage.
int CRoboticGrunt::TextureSetCallback(_TBTexture*, int stage, void* grunt)
{
    return BindInstead(static_cast<CRoboticGrunt*>(grunt)->m_bodyTexture, stage);
}

int CRoboticGrunt::TextureSetEyeCallback(_TBTexture*, int stage, void* grunt)
{
    return BindInstead(static_cast<CRoboticGrunt*>(grunt)->m_eyeTexture, stage);
}

// Broken parts pass the same grunt pointer, so the swap is the one used for the whole body.
int CRoboticGrunt::BrokenPartTextureSetCallback(_TBTexture* texture, int stage, void* grunt)
{
    return TextureSetCallback(texture, stage, grunt);
}

int CRoboticGrunt::BrokenPartTextureSetEyeCallback(_TBTexture* texture, int stage, void* grunt)
{
    return TextureSetEyeCallback(texture, stage, grunt);
}

// The class is checked before the cast, since the fields exist only on the master class. Null
// means there is nothing to replace, and no callback is installed.
_TBTexture* CRoboticGrunt::MasterTexture(bool eye) const
{
    if (!fEntityClass || !fEntityClass->HasClass(FENTITYCLASSID_MASTERROBOTICGRUNT))
        return nullptr;
    const auto* master = static_cast<const CECMasterRoboticGrunt*>(fEntityClass);
    return frEffectTexture(eye ? master->fEyeTexture : master->fBodyTexture);
}

// Attacking, chasing or menacing turns the eye red; in other states the master's eye texture is
// drawn as it is.
bool CRoboticGrunt::RedEye() const
{
    return InState(m_pAttackState) || InState(m_pChaseState) || InState(m_pMenaceState);
}

// The callbacks sit on the master class's textures, which other grunts of that class draw with
// too, and they carry this grunt's pointer. They must therefore be installed just before its
// drawing and removed straight after, or another grunt would be drawn with this one's textures.
void CRoboticGrunt::InstallTextureCallbacks(bool broken)
{
    // Without a loaded texture of its own the grunt leaves the master's alone. The replaced
    // textures are remembered, so removal clears exactly these even if the state, and with it
    // RedEye, has changed since.
    m_replacedBody = m_bodyTexture && m_bodyTexture->fTexture ? MasterTexture(false) : nullptr;
    m_replacedEye = RedEye() && m_eyeTexture && m_eyeTexture->fTexture ? MasterTexture(true) : nullptr;
    if (m_replacedBody)
        bdSetTextureCallback(m_replacedBody, BTEXTURECALLBACK_BIND,
                             broken ? &BrokenPartTextureSetCallback : &TextureSetCallback, this);
    if (m_replacedEye)
        bdSetTextureCallback(m_replacedEye, BTEXTURECALLBACK_BIND,
                             broken ? &BrokenPartTextureSetEyeCallback : &TextureSetEyeCallback, this);
    m_bodySwapActive = m_replacedBody != nullptr;
    m_eyeSwapActive = m_replacedEye != nullptr;
}

void CRoboticGrunt::RemoveTextureCallbacks()
{
    // Calling this with nothing installed does nothing, as the flags and pointers are reset below.
    if (m_bodySwapActive && m_replacedBody)
        bdSetTextureCallback(m_replacedBody, BTEXTURECALLBACK_BIND, nullptr, nullptr);
    if (m_eyeSwapActive && m_replacedEye)
        bdSetTextureCallback(m_replacedEye, BTEXTURECALLBACK_BIND, nullptr, nullptr);
    m_bodySwapActive = m_eyeSwapActive = 0;
    m_replacedBody = m_replacedEye = nullptr;
}

void CRoboticGrunt::Render_Midground(TFRoomViewInfo* view)
{
    CMode_Game* game = CMode_Game::Get();
    _TBLightsource* light = game ? game->m_pFiringLight : nullptr;
    // The timer must be non-zero for the light to be used, and the transform is needed for its
    // direction.
    const bool lit = light && m_firingLightTimer != 0.0f && fTransform;
    if (lit) {
        // The share of the firing time left scales the colour: with half of it left, a channel set
        // to 200 is lit at 100.
        const float t = m_firingLightTimer / g_ROBOT_GRUNT_FIRING_LIGHT_TIME;
        const float heading = AIFacingHeading(fTransform->fOrientation);
        // The opposite of the grunt's heading, kept level: a heading of 0 gives (0, 0, -1).
        float against[4] = {-std::sin(heading), 0.0f, -std::cos(heading), 1.0f};
        baEnableLight(light, 1);
        baSetDirectionalLight(light, against);
        baSetLightColour(light, int(float(g_ROBOT_FIRING_LIGHT_COL_R) * t), int(float(g_ROBOT_FIRING_LIGHT_COL_G) * t),
                         int(float(g_ROBOT_FIRING_LIGHT_COL_B) * t));
    }
    InstallTextureCallbacks(false);
    CAIBase::Render_Midground(view);
    RemoveTextureCallbacks();
    // The light belongs to the game mode, not to the grunt, so it is switched off again before
    // anything else is drawn.
    if (lit)
        baEnableLight(light, 0);
}

void CRoboticGrunt::Render_Foreground(TFRoomViewInfo* view)
{
    InstallTextureCallbacks(false);
    CAIBase::Render_Foreground(view);
    RemoveTextureCallbacks();
    // Drawn after the body and once the callbacks are gone, so the bubble's own texture is bound
    // without a swap.
    if (ShieldUp())
        RenderShield();
}

void CRoboticGrunt::RenderShield()
{
    bdSetRenderStateBlock(&ms_RenderStateBlock_Shield);
    // The identity matrix leaves m_shieldCentre as it stands, so the centre has to be given in
    // world coordinates.
    bdSetObjectMatrix(bIdentityMatrix);
    bdSetZBias(kGruntShieldBias);
    if (m_shieldTexture && m_shieldTexture->fTexture)
        bdDrawFlatSprite(m_shieldCentre, kGruntShieldHalf, kGruntShieldHalf, 0.0f, m_shieldTexture->fTexture, 0, 0,
                         128, 128, 128, 128, nullptr, 0.0f);
    // Bias and fog are display state that outlives this call; they are set back even when no
    // sprite was drawn, so that later drawing does not inherit the shield's settings.
    bdSetZBias(0.0f);
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
}

// Must be paired with the post-render call below, which takes the callbacks off the master's
// textures once the part is drawn.
void CRoboticGrunt::BrokenPartPreRenderMid_Ground(TFRoomViewInfo*, CPropBrokenPart*) { InstallTextureCallbacks(true); }

void CRoboticGrunt::BrokenPartPostRenderMid_Ground(TFRoomViewInfo*, CPropBrokenPart*) { RemoveTextureCallbacks(); }
