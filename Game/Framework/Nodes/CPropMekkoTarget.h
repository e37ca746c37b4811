// A target of the robot rival's shooting gallery: a copy of the manager's
// template that pops out of a target point (after a delay, and only while
// the current character is not too close), stays up for its lifetime,
// riding the point's carrier spline when it has one, and goes down when
// punched (breaking, then fading), when its time is up or when the game
// ends the cycle.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropObjectBase.h"

class CECMekkoTarget;
class CMekkoTargetManager;
class CWorldNodeSpline;

// The shortest delay a target waits before it appears, seconds.
constexpr float MEKKO_TARGET_MIN_DELAY = 0.0001f;

class CPropMekkoTarget : public CPropObjectBase {
public:
    ~CPropMekkoTarget() override;
    // The prop update, then the target's step (see the source).
    void Update() override;
    // A punch: down, broken into its parts; 1.
    int Damage(SDamage* damage) override;

    // Up at the point (or on its carrier) for the lifetime after the delay.
    void Activate(CFWorldNode* point, float lifetime, float delay, uint32_t mesh);
    // The game's time is up: down, unseen or retracting.
    void TimeUp();
    // Whether a punch can hit it: up, with no delay left.
    bool IsDestructable() const { return m_active && m_delay <= 0.0f; }
    // How far up its hit centre is: its class's size, else 0.
    float HitHeight() const;
    // The distance along the carrier, moving the parameter through the segments by their lengths.
    void AdvanceCarrier(float distance);

    float m_lifetime = 0.0f;
    float m_delay = MEKKO_TARGET_MIN_DELAY;
    int32_t m_active = 0;
    int32_t m_hit = 0;
    CFWorldNode* m_pPoint = nullptr;
    CMekkoTargetManager* m_pManager = nullptr;
    CWorldNodeSpline* m_pCarrier = nullptr;
    float m_carrierParam = 0.0f;
    float m_carrierDistance = 0.0f;
    float m_carrierSpeed = 0.0f;
    float m_fade = 1.0f;
    uint32_t m_mesh = 0;

private:
    void Collide(bool on);
    void Retract();
    void Place(const float* position, const float* orientation);
};
