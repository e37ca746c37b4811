// A bounce pad: when the hero lands on it, his bounce-pad states carry him
// along the pad's journey spline at the pad's speed. The pad answers the
// landing (damage causes 1 to 4) with its bounce animation and sound, and
// tells the hero's states where the journey goes: the point at a distance
// along the spline, the distance held within the journey's length.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Framework/Props/CPropObjectBase.h"

class CWorldNodeSpline;

class CPropBDoing : public CPropObjectBase {
public:
    // The prop's fix-up; on every pass after the first the class's values, the journey's length and material 4.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Causes 1 to 4: the bounce animation and sound, 1; any other cause 0.
    int Damage(SDamage* damage) override;

    // The journey's point at the distance (held within 0 and the length) into out (4 floats);
    // nothing without a spline. A journey of no length answers its start.
    void GetJourneyPosition(float* out, float distance);

    uint8_t m_bLetsPlayerAct = 1;
    CWorldNodeSpline* m_pJourneySpline = nullptr;
    float m_steerStrength = 1.0f;
    uint8_t m_canSteer = 0;
    float m_journeyLength = 0.0f;
    CSoundUser m_soundUser;
    float m_journeySpeed = 400.0f;
    uint32_t m_bounceSound = 0xD8F2C5CD;
};
