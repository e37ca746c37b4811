// A rev-roll platform crowned by a boss crystal: the crystal's strength
// follows how far up its spline the hero has driven the pillar, and it is
// lit while the pillar stands at the top. When the crystal is put out (the
// boss's vulnerable period ends), a pillar holding at the top slides back at
// once, the crystal left alone for a moment meanwhile.
#pragma once

#include "Props/CPropRevRollPlatform.h"

class CMidGameBossCrystalEffect;

class CPropEndBossCrystalPillar : public CPropRevRollPlatform {
public:
    ~CPropEndBossCrystalPillar() override;
    // The platform's travel, then the crystal's strength and light (not during the pause).
    void Update() override;
    // The crystal went out: a pillar holding at the top runs back.
    void CrystalDeactivated();

    // The crystal the pillar drives; null without one.
    CMidGameBossCrystalEffect* Crystal() const;
    // Whether the pillar stands at the far end of its spline.
    bool AtTop() const;

    float m_crystalPause = 0.0f;   // sixtieths
};
