// A straight laser beam from the node along its facing: two additive
// streaks, a wide outer glow and a narrow core, whose widths can pulse. The
// owning projectile sets the beam's length (in hundreds of units) every
// frame; a beam shorter than 0.01 is not drawn.
#pragma once

#include "frRuntime/CFWorldNodeEffect.h"

class CECSimpleLaserBeamEffect;

class CSimpleLaserBeamEffect : public CFWorldNodeEffect {
public:
    // The effect's; polled 0x88000000; no length.
    CSimpleLaserBeamEffect();
    ~CSimpleLaserBeamEffect() override;
    // Finishes at once when stopping; polled 0x00800000 rather than 0x01000000; then the effect's Update.
    void Update() override;
    // The glow streak then the core streak, from the node along its facing.
    void Render_Foreground(TFRoomViewInfo* view) override;

    // The two streaks' half-widths at effect time t: the class's, pulsing
    // when both the pulse's amount and speed are non-zero.
    static void Widths(const CECSimpleLaserBeamEffect& settings, float t, float& core, float& glow);

    float m_beamLength = 0.0f;   // hundreds of units; set by the owning projectile
};
