/*
 * Draws a dying prop through its own render calls, with render states forced around them. Render
 * picks the stage by time: RenderBlend while t is below the overlay time, RenderBurn from then on,
 * the latter with cuts from BurnReferences. Timings and textures are read from the entity class at
 * each call, so a node whose class is of another type draws nothing. GlobalInit has to run before
 * the first burn, because RenderBurn applies the shared state block it fills.
 */
#include "Effects/CShredEffect.h"

#include <algorithm>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Props/CPropObjectBase.h"
#include "Framework/Util/UtilMaths.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bTexture.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFActorResource.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CShredEffect() { return new ("File", 0, BALLOC_GAME) CShredEffect; }

int SHREDEFFECT_ALPHA_THRESHOLD_DIFFERENCE = 20;
TBRenderStateBlock CShredEffect::ms_renderStateBlock_breakup;
int CShredEffect::ms_blockyEmbers = 0;
int CShredEffect::ms_blockyAsh = 0;

CShredEffect::CShredEffect() = default;
CShredEffect::~CShredEffect() = default;

void CShredEffect::GlobalInit() { InitRenderStateBlocks(); }

void CShredEffect::InitRenderStateBlocks()
{
    bdInitRenderStateBlock(&ms_renderStateBlock_breakup);
    bdSetRenderStateBlockState(&ms_renderStateBlock_breakup, BDRENDERSTATE_ALPHABLEND, 0, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock_breakup, BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock_breakup, BDRENDERSTATE_TEXTUREWRAP, 3, 0);
}

CECShredEffect* CShredEffect::Settings() const { return dynamic_cast<CECShredEffect*>(fEntityClass); }

void CShredEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CRefPoint::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber)
        return;
    const CECShredEffect* const settings = Settings();
    // With an overlay time of 1.5 and a fade time of 2 the total is 3.5 seconds; a class of
    // another type gives 0.
    m_totalTime = settings ? settings->fOverlayTime + settings->fFadeTime : 0.0f;
}

void CShredEffect::BurnReferences(float t, int* ember, int* ash) const
{
    const CECShredEffect* const settings = Settings();
    const float breakup = settings ? settings->fOverlayTime : 0.0f;
    const float burn = settings ? settings->fFadeTime : 0.0f;
    // A burn of no length is over at once.
    float f = burn > 0.0f ? (t - breakup) / burn : 1.0f;
    // Just the upper end needs a limit here: a t before the burn makes f negative, which lifts the
    // lerp above its start, and the clamp below takes that to 255.
    f = std::min(f, 1.0f);
    // The lerp starts at 275, not 255, so the ember cut stays at 255 for about the first 7% of the
    // burn. At f = 0 the cuts are 255 and 235, halved to 127 and 117; at f = 0.2 they are about
    // 220 and 200, halved to 110 and 100; at f = 1 both are 0.
    const int a = std::clamp(IntLerp(SHREDEFFECT_ALPHA_THRESHOLD_DIFFERENCE + 255, 0, f), 0, 255);
    // The ash cut keeps its distance below the clamped ember cut.
    const int b = std::max(a - SHREDEFFECT_ALPHA_THRESHOLD_DIFFERENCE, 0);
    *ember = a / 2;
    *ash = b / 2;
}

void CShredEffect::Render(CPropObjectBase* prop, TFRoomViewInfo* view, float t)
{
    CECShredEffect* const settings = Settings();
    if (!m_ready || !prop || !settings)
        return;
    // Cleared before any draw and set again at the end, since the prop's own render calls run
    // inside this one.
    m_ready = 0;
    if (t < settings->fOverlayTime) {
        // Four seconds of overlay give a weight of 0.25 at t = 1. The division is skipped for a
        // zero overlay time.
        const float w = std::clamp(settings->fOverlayTime > 0.0f ? t / settings->fOverlayTime : 1.0f, 0.0f, 1.0f);
        RenderBlend(prop, view, w, settings);
    } else {
        RenderBurn(prop, view, t, settings);
    }
    bdSetRenderState(BDRENDERSTATE_FOG, 1, 0);
    m_blendPass = 0;
    m_ready = 1;
}

namespace {

// Key 13 held at 0 while the pass draws, then freed and set to (0, 1).
template <typename Draw>
void WithTextureKeyLocked(Draw draw)
{
    // The value is set before the lock so that 0 is what stays held, and the lock is released
    // before the final set so that this one takes effect.
    bdSetRenderState(BDRENDERSTATE_TEXTUREENABLE, 0, 0);
    bdLockRenderState(BDRENDERSTATE_TEXTUREENABLE);
    draw();
    bdUnlockRenderState(BDRENDERSTATE_TEXTUREENABLE);
    bdSetRenderState(BDRENDERSTATE_TEXTUREENABLE, 0, 1);
}

void SetActorBlend(CFActorResource* actor, float amount)
{
    if (!actor)
        return;
    actor->fAlpha = amount;
    // Refreshed after the alpha is written, so that the pass flags follow the new value.
    actor->RefreshRenderPassFlags();
}

}   // namespace

void CShredEffect::RenderBlend(CPropObjectBase* prop, TFRoomViewInfo* view, float w, CECShredEffect* settings)
{
    // 1.
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    // The plain prop goes down first, without Z writes, as the base the textured copy blends over.
    prop->Render_Midground(view);
    m_blendPass = 1;
    // 2.
    bdSetRenderState(BDRENDERSTATE_ZWRITE, 1, 0);
    bdSetTexture(0, frEffectTexture(settings->fOverlayTexture));
    bdSetRenderState(BDRENDERSTATE_TEXTUREWRAP, 3, 0);
    bdSetRenderState(BDRENDERSTATE_TEXTUREENABLE, 0, 0);
    bdLockRenderState(BDRENDERSTATE_TEXTUREENABLE);
    // The weight w reaches the second draw as the actor's alpha, which goes back to 1 straight
    // after it.
    SetActorBlend(prop->fActorResource, w);
    // 3.
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL, 0);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdLockRenderState(BDRENDERSTATE_ALPHABLEND);
    prop->Render_Foreground(view);
    bdUnlockRenderState(BDRENDERSTATE_ALPHABLEND);
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 0, 0);
    // 4.
    SetActorBlend(prop->fActorResource, 1.0f);
    m_blendPass = 0;
    bdUnlockRenderState(BDRENDERSTATE_TEXTUREENABLE);
    bdSetRenderState(BDRENDERSTATE_TEXTUREENABLE, 0, 1);
}

void CShredEffect::RenderBurn(CPropObjectBase* prop, TFRoomViewInfo* view, float t, CECShredEffect* settings)
{
    int ember = 0, ash = 0;
    // Here t still counts from the start of the overlay; BurnReferences takes the overlay time
    // off.
    BurnReferences(t, &ember, &ash);
    // The ember pass, unlit.
    bdSetRenderStateBlock(&ms_renderStateBlock_breakup);
    // Pushed after the block is applied and locked at 0 for the ember draw. The unlock comes
    // before the pop, so the ash pass gets the earlier lighting back.
    bdPushRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    bdLockRenderState(BDRENDERSTATE_LIGHTING);
    bdSetTexture(0, frEffectTexture(settings->fFadeTexture1));
    WithTextureKeyLocked([&] {
        bdSetRenderState(BDRENDERSTATE_ALPHATEST, 3, unsigned(ember));
        prop->Render_Midground(view);
    });
    bdUnlockRenderState(BDRENDERSTATE_LIGHTING);
    bdPopRenderState(BDRENDERSTATE_LIGHTING);
    // The ash pass.
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, 3, unsigned(ash));
    bdSetTexture(0, frEffectTexture(settings->fFadeTexture2));
    WithTextureKeyLocked([&] { prop->Render_Midground(view); });
    bdSetRenderState(BDRENDERSTATE_ALPHATEST, 7, 0);
}
