/*
 * Keeps an angle, a texture and a frame count for one sprite and draws it at the node's position.
 * PostLoadFixup sets the angle on the first pass and looks for the texture on later ones; Update
 * tries again while there is none, then advances the spin and the animation. Render_Foreground
 * only reads these values, taking size, colour and blend mode straight from the class.
 */
#include "Effects/CSingleSpriteEffect.h"

#include <cmath>

#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bSprite.h"
#include "bDisplay/bTexture.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsTypes.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frEffectDraw.h"

CFWorldNode* NodeFactory_CSingleSpriteEffect() { return new ("File", 0, BALLOC_GAME) CSingleSpriteEffect; }

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// The blend mode that draws without blending.
constexpr int kUnblended = 4;
constexpr int kBlendModes = 7;

}   // namespace

CSingleSpriteEffect::CSingleSpriteEffect() { fPollingFlags |= 0x88000000u; }

CSingleSpriteEffect::~CSingleSpriteEffect() = default;

// The mode is unsigned, so a negative number stored in the class arrives as a huge one and also
// becomes 0.
int CSingleSpriteEffect::BlendMode(uint32_t mode) { return mode < uint32_t(kBlendModes) ? int(mode) : 0; }

float CSingleSpriteEffect::Spin(float angle, float degreesPerSecond, float dt)
{
    angle += degreesPerSecond * kDegreesToRadians * dt;
    // The remainder keeps the sign of the angle, so a backward spin needs a full turn added. From
    // 0.1 at -90 degrees a second for 0.1 seconds the angle is -0.057, returned as about 6.226.
    angle = std::fmod(angle, BM_TWOPI);
    return angle < 0.0f ? angle + BM_TWOPI : angle;
}

void CSingleSpriteEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeEffect::PostLoadFixup(world, pass);
    const auto* const settings = dynamic_cast<const CECSingleSpriteEffect*>(fCurrentClass);
    if (!settings)
        return;
    if (pass == fFirstFixupPassNumber) {
        // Taken as it stands, so the start angle is in radians although the spin rate is in
        // degrees.
        m_angle = settings->fStartAngle;
        return;
    }
    TakeTexture(settings);
}

void CSingleSpriteEffect::TakeTexture(const CECSingleSpriteEffect* settings)
{
    m_pTexture = frEffectTexture(settings->fTexture);
    // Stays 1 when there is no texture to ask, and a reported count below 1 is raised to 1, so the
    // animation test in Update is false in both cases.
    int frames = 1;
    if (m_pTexture)
        bdGetTextureInfo(m_pTexture, nullptr, nullptr, nullptr, &frames, nullptr);
    m_frameCount = frames < 1 ? 1 : frames;
}

void CSingleSpriteEffect::Update()
{
    const auto* const settings = dynamic_cast<const CECSingleSpriteEffect*>(fCurrentClass);
    if (fEffectFlags & FEFFECT_STOPPING) {
        fEffectFlags |= FEFFECT_IDLE;
    } else if (settings) {
        // A texture of the node's own package may come in after the fix-up.
        if (!m_pTexture)
            TakeTexture(settings);
        // A stopping sprite skips this branch and keeps its last angle and frame.
        m_angle = Spin(m_angle, settings->fSpin, CFSystem::deltaTSeconds);
        // The time is passed in milliseconds: 1.25 seconds becomes 1250.
        if (m_frameCount > 1 && m_pTexture)
            bdSetTextureFrameByTime(m_pTexture, int(fEffectTimer * 1000.0f));
    }
    CFWorldNodeEffect::Update();
}

void CSingleSpriteEffect::Render_Foreground(TFRoomViewInfo*)
{
    const auto* const settings = dynamic_cast<const CECSingleSpriteEffect*>(fCurrentClass);
    if (!settings || !fTransform)
        return;
    const int mode = BlendMode(settings->fDrawMode);
    const bool blended = mode != kUnblended;
    bdPushRenderState(BDRENDERSTATE_ALPHABLEND, blended ? 1 : 0, 0);
    // The blend mode is pushed only when blending is on, and the pop below repeats the same test
    // to keep the state stack balanced.
    if (blended)
        bdPushRenderState(BDRENDERSTATE_BLENDMODE, unsigned(mode), 0);
    bdPushRenderState(BDRENDERSTATE_ZWRITE, 0, 0);
    bdPushRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
    float position[4] = {fTransform->fPosition[0], fTransform->fPosition[1], fTransform->fPosition[2], 1.0f};
    // The class's size is in hundreds of units.
    const float size = settings->fValue7 * 100.0f;
    const uint8_t* const c = settings->fColour;
    bdDrawFlatSprite(position, size, size, m_angle, m_pTexture, 0, 0, c[0], c[1], c[2], c[3], nullptr,
                     settings->fValue10);
    bdPopRenderState(BDRENDERSTATE_LIGHTING);
    bdPopRenderState(BDRENDERSTATE_ZWRITE);
    if (blended)
        bdPopRenderState(BDRENDERSTATE_BLENDMODE);
    bdPopRenderState(BDRENDERSTATE_ALPHABLEND);
}
