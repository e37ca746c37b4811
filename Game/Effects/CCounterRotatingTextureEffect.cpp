/*
 * Draws one texture twice at the node's position, with opposite angles, so that the two copies
 * turn against each other. GlobalInit has to build the shared render-state block before anything
 * is drawn. PostLoadFixup hooks up EffectCallback, which sets the size and fade timer on a start
 * or stop; Update then advances angle, size and fade, and Render_Foreground turns them into
 * sprites. The settings are looked up afresh from fCurrentClass by each of these steps, which do
 * nothing of their own when it is of another class.
 */
#include "Effects/CCounterRotatingTextureEffect.h"

#include <algorithm>

#include "Effects/GlowFade.h"
#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bSprite.h"
#include "bDisplay/bView.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CCounterRotatingTextureEffect()
{
    return new ("File", 0, BALLOC_GAME) CCounterRotatingTextureEffect;
}

float g_NEW_GLOW_EFFECT_SPEED = 0.01f;
float g_NEW_GLOW_EFFECT_SIZE_MUL = 1.0f;
TBRenderStateBlock CCounterRotatingTextureEffect::ms_renderStateBlock;

CCounterRotatingTextureEffect::CCounterRotatingTextureEffect() { fPollingFlags |= 0x08000000u; }

// Null when fCurrentClass is missing or of another type, so callers test the result.
const CECCounterRotatingTextureEffect* CCounterRotatingTextureEffect::Settings() const
{
    return dynamic_cast<CECCounterRotatingTextureEffect*>(fCurrentClass);
}

float CCounterRotatingTextureEffect::StartingSize() const
{
    const CECCounterRotatingTextureEffect* const settings = Settings();
    return !settings || settings->fOneShot ? 0.0f : settings->fGlowSize;
}

void CCounterRotatingTextureEffect::GlobalInit()
{
    bdInitRenderStateBlock(&ms_renderStateBlock);
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_ALPHABLEND, 1, 0);
    // Without depth writes the two overlapping sprites can't hide each other, and additive
    // blending makes their order irrelevant.
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_ZWRITE, 0, 0);
    bdSetRenderStateBlockState(&ms_renderStateBlock, BDRENDERSTATE_BLENDMODE, BDBLEND_ADDITIVE, 0);
}

void CCounterRotatingTextureEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    const CECCounterRotatingTextureEffect* const settings = Settings();
    if (pass != fFirstFixupPassNumber || !settings)
        return;
    // The callback is handed the node itself, so it needs no data pointer.
    fCallback = EffectCallback;
    fCallbackData = nullptr;
    m_size = StartingSize();
    // The fade out runs while stopping, so the effect lingers until it has;
    // a one-shot ends by its swelling.
    if (!settings->fOneShot)
        fEffectFlags |= FEFFECT_LINGER;
}

void CCounterRotatingTextureEffect::EffectCallback(CFWorldNodeEffect* node, void*, EFEffectCallbackReason reason)
{
    auto* const sprites = dynamic_cast<CCounterRotatingTextureEffect*>(node);
    const CECCounterRotatingTextureEffect* const settings = sprites ? sprites->Settings() : nullptr;
    if (!settings)
        return;
    if (reason == FEFFECTCALLBACK_STARTED) {
        // The reset comes first, so the size and fade set after it stand.
        sprites->Reset();
        sprites->m_size = sprites->StartingSize();
        GlowFadeStart(sprites->m_fadeFlag, settings->fFadeInTime, sprites->m_fadingIn, sprites->m_fadeTimer);
    } else if (reason == FEFFECTCALLBACK_STOPPING) {
        // With the fade flag at 0 the timer starts at 0, which leaves no fade out to wait for.
        sprites->m_fadeTimer = sprites->m_fadeFlag ? settings->fFadeOutTime : 0.0f;
    }
}

void CCounterRotatingTextureEffect::Update()
{
    const CECCounterRotatingTextureEffect* const settings = Settings();
    if ((fEffectFlags & FEFFECT_IDLE) || !settings) {
        CFWorldNodeEffect::Update();
        return;
    }
    const float dt = CFSystem::deltaTSeconds;
    // At a deltaT60ths of 1 the angle gains 0.01 an update, so 0.6 over sixty of them.
    m_angle += CFSystem::deltaT60ths * g_NEW_GLOW_EFFECT_SPEED;
    if (settings->fOneShot) {
        // The faster of the two growth rates counts, as a share of the full size per second. With
        // a rate of 2, a size of 3 and a dt of 0.25 the gain is 1.5: two updates reach 3, which is
        // not yet past it, and the third, at 4.5, ends the effect.
        m_size += std::max(settings->fAlphaGrowth, settings->fColourGrowth) * dt * settings->fGlowSize;
        if (m_size > settings->fGlowSize)
            fEffectFlags |= FEFFECT_IDLE;
    }
    GlowFadeStep(fEffectFlags, settings->fFadeInTime, m_fadingIn, m_fadeTimer, dt);
    CFWorldNodeEffect::Update();
}

void CCounterRotatingTextureEffect::Render_Foreground(TFRoomViewInfo*)
{
    const CECCounterRotatingTextureEffect* const settings = Settings();
    if (!settings || !fTransform)
        return;
    bdSetRenderStateBlock(&ms_renderStateBlock);
    bdSetIdentityObjectMatrix();
    bdSetZBias(settings->fSpriteZBias);
    if (_TBTexture* const texture = frEffectTexture(settings->fTexture)) {
        // The timer's share of the fade time scales the alpha: 200 with 0.25 of 0.5 seconds gives
        // 100. The tests for a time of 0 avoid dividing by it, and a fade in takes precedence over
        // a stop.
        float alpha = settings->fColourA[3];
        if (m_fadingIn && settings->fFadeInTime != 0.0f)
            alpha *= m_fadeTimer / settings->fFadeInTime;
        else if ((fEffectFlags & FEFFECT_STOPPING) && settings->fFadeOutTime != 0.0f)
            alpha *= m_fadeTimer / settings->fFadeOutTime;
        // The sprites are square, so the largest axis decides: a scale of 1, 2, 1.5 counts as 2.
        const float scale = std::max({fTransform->fScale[0], fTransform->fScale[1], fTransform->fScale[2]});
        const float size = m_size * g_NEW_GLOW_EFFECT_SIZE_MUL * scale;
        float position[4] = {fTransform->fPosition[0], fTransform->fPosition[1], fTransform->fPosition[2], 1.0f};
        const uint8_t* const colour = settings->fColourA;
        for (int sprite = 0; sprite < 2; sprite++)
            bdDrawFlatSprite(position, size, size, sprite == 0 ? m_angle : -m_angle, texture, sprite, 0, colour[0],
                             colour[1], colour[2], std::clamp(int(alpha), 0, 255), nullptr, 0.0f);
    }
    // Outside the texture test, so the bias is also cleared when there was no texture to draw.
    bdSetZBias(0.0f);
}
