// A floating, turning marker: its actor bobs and spins above its place, can
// be made see-through by its class, and carries a glow and a particle effect
// that follow it. The effects are copies the effect manager started, kept as
// handles, so a copy that has gone is simply passed over.
#pragma once

#include "Effects/CEffectManager.h"
#include "Framework/Props/CPropBase.h"
#include "bMaths/bMathsTypes.h"

class CECHintProp;

// How far the marker bobs above and below its rest height.
constexpr float HINTPROP_BOB = 25.0f;

class CProphint : public CPropBase {
public:
    ~CProphint() override;
    // Every pass: the class's opacity and scale, then the node fix-up and the rest position; on the
    // last pass the glow and the particles.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The bob, the spin and the effects following; then the engine prop's update.
    void Update() override;
    // Nothing.
    void Reset() override;
    // The node's flag, and the effects' while they live.
    void ShowNode(int show) override;
    void EnableNode(int enable) override;

    // The class when it is a hint prop, else null.
    const CECHintProp* Class() const;

    float m_spinAngle = 0.0f;
    TBVector m_restPosition = {0.0f, 0.0f, 0.0f, 1.0f};
    SEffectHandle m_particles;
    SEffectHandle m_glow;
};
