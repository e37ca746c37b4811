// The ring of particles that follows an explosion's damage front: a particle
// system that never emits on its own but adds one ring of particles at its
// class's emission interval, on the circle of the front's current radius
// (the final radius once the front's slot has ended). Its class adds the
// ring's density and height and a camera shake started at each reset.
#pragma once

#include "frRuntime/CFWorldNodeParticleSystem.h"

class CExplosion;
class CECExplosionRingEffect;

class CExplosionRingEffect : public CFWorldNodeParticleSystem {
public:
    CExplosionRingEffect();
    ~CExplosionRingEffect() override;
    // Adds a ring each interval (unless stopping), then the particle system's Update.
    void Update() override;
    // No explosion; the interval from the class; the particle system's reset;
    // the camera shake of the class.
    void Reset() override;
    // Adds one ring of particles at the explosion's current radius, when it has one with a room.
    void AddParticles();

    CExplosion* m_pExplosion;   // null when none
    float m_ringCountdown;      // seconds
    float m_ringInterval;       // seconds

private:
    // The current class as ring settings; null when it is none.
    CECExplosionRingEffect* RingSettings() const;
    // Keeps the particle system's own emission from ever coming due.
    void HoldEmission();
};
