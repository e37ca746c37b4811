// A straight laser beam from the node along its facing: a camera-facing
// ribbon with end caps, drawn in two passes. The body pass writes the
// beam's alpha (its texture scrolling along the beam); the core pass adds
// the coloured core where the body wrote alpha. A soft glow can lie on the
// ground under the beam, fading and widening with the beam's height.
//
// The beam can grow to a set length; its owner (a projectile) may instead
// set the length, the beam's speed (which scrolls the body with it) and the
// ground height. Switched off, the beam narrows and fades for a tenth of a
// second, then finishes.
//
// TestVisibility prepares the beam's ends for the draw that follows.
#pragma once
#include <cstdint>

#include "bDisplay/bPrimitive.h"
#include "bDisplay/bRenderState.h"
#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNodeEffect.h"

class CECLaserEffect;

class CLaserEffect : public CFWorldNodeEffect {
public:
    static constexpr float kStopTime = 0.1f;

    // Random scroll phases and noise phase; polled 0x09000000; lingers while it fades out.
    CLaserEffect();
    ~CLaserEffect() override;
    // The effect's; on the first pass the callback and the class settings.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Nothing right after an effect deleted itself; the stop countdown,
    // growth, scrolling and wobble while running; then the effect's Update.
    void Update() override;
    // Prepares the beam's ends; 0 when it is no longer than its start offset or out of view.
    int TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view) override;
    // The ground glow, then the body into alpha and the core through it.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // The effect callback: a start empties a growing beam, a stop starts the fade out.
    static void EffectCallback(CFWorldNodeEffect* node, void* data, EFEffectCallbackReason reason);
    // Builds the class's render-state block.
    static void GlobalInit();
    // Fills the class's render-state block: additive, no depth write.
    static void InitRenderStateBlocks();

    // Picks the core's frame (without wobble) for the v range.
    void ReceiveZizidedoUpdate();
    // The glow strip under the beam.
    void DrawGroundGlow();
    // The glow strip's four vertices; false when there is nothing to draw.
    bool GroundGlowStrip(_TBPrimVertex strip[4]) const;
    // The beam's eight vertices for a camera at the point, half-width w, in
    // strip order; the cap's share of each end (sqrt(1 - d^2)) into capFactor.
    // False for a beam along the line of sight.
    bool BeamStrip(const float* camera, float w, _TBPrimVertex strip[8], float capFactor[2]) const;

    // The u of the eight vertices in the body or the core pass, for caps of
    // the lengths: scrolling with the pass's phase and repeat length, or the
    // fixed mapping without one.
    void PassU(bool core, const float capLength[2], float u[8]) const;

    static TBRenderStateBlock ms_initialRenderStateBlock;

    TBVector m_direction = {0.0f, 0.0f, 0.0f, 0.0f};
    TBVector m_start = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_middle = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_end = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_scrollPhase1 = 0.0f;
    float m_scrollPhase2 = 0.0f;
    float m_vRange[2] = {0.0f, 1.0f};   // of the core
    float m_stopCountdown = 0.0f;
    float m_noisePhase = 0.0f;
    // Set by the beam's owner.
    float m_length = 0.0f;
    float m_speed = 0.0f;
    float m_groundHeight = 0.0f;

private:
    const CECLaserEffect* Settings() const;
    // While stopping, the fraction of the fade left; else 1.
    float FadeLeft() const;
};
