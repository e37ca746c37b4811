// The death state most enemies put in their death slot. It plays the death
// (or a knock-down death, or the hero's finisher), or throws the body away
// from the player in an arc that lands on floors and slides down walls;
// drops a fountain of dots; takes the body out of its simulation; fades the
// enemy out, or shreds it through its class's shred effect; and at last
// hands it back to its pool (CEnemyManager::SetDeathSubState_Dead).
//
//   0 dying -> 1 remove -> 2 delay -> 3 fade or shred -> 4 dead
//   5 broken into parts -> 4
//   6 thrown -> 7 ground -> 11 -> 1;  6 -> 8 wall -> 9 slide -> 10 -> 11 -> 1
#pragma once
#include <cstdint>

#include "Enemies/CAIState.h"

struct _TBSimulationCollision;

// The death sub-states.
enum : int32_t {
    AIDEATH_DYING = 0,
    AIDEATH_REMOVE = 1,
    AIDEATH_DELAY = 2,
    AIDEATH_FADE = 3,
    AIDEATH_DEAD = 4,
    AIDEATH_BROKEN = 5,
    AIDEATH_THROWN = 6,
    AIDEATH_HITGROUND = 7,
    AIDEATH_HITWALL = 8,
    AIDEATH_WALLSLIDE = 9,
    AIDEATH_WALLLANDED = 10,
    AIDEATH_GETUPDEAD = 11,
};

class CAIGenericDeathState : public CAIState {
public:
    // The death (0: "death"), fade delay and time, turning to the player, the knock-down and finisher deaths,
    // whether the body may be thrown, and the death sound; the enemy's generic-death flag is set.
    CAIGenericDeathState(CAIBase* owner, unsigned int deathAnim, float fadeDelay, float fadeTime, bool facePlayer,
                         unsigned int knockdownAnim, unsigned int finisherAnim, bool throwable, unsigned int sound);
    // The entry below, the data ignored.
    void EnterState(void* owner, void* data) override;
    // The death in seven steps (see the source).
    virtual void EnterState(void* owner);
    // The fall-out rule, the sub-state's work, the slowing body; 0.
    int Update(void* owner) override;
    // Bounds flags, velocity blend, pass-through and the body's exclusion restored.
    void LeaveState(void* owner) override;
    // The thrown body touched something: a floor lands it, a wall starts the slide.
    void Land(_TBSimulationCollision* collision);
    // The shred effect node of the enemy's class; null when it has none.
    class CShredEffect* ShredNode() const;

    float m_fadeDelay;
    float m_fadeTime;
    float m_timer = 0.0f;
    uint32_t m_deathAnim;
    uint32_t m_knockdownAnim;
    uint32_t m_finisherAnim;
    int32_t m_facePlayer;
    int32_t m_airborne = 0;
    uint32_t m_landingAnim = 0;
    float m_throwSpeed = 1000.0f;
    float m_throwLift;
    int32_t m_passThrough = 0;
    int32_t m_throwable;
    float m_wallFallTimer = 0.0f;
    uint32_t m_deathSound;
    int32_t m_subState = AIDEATH_DYING;
    float m_savedVelocityBlend;
    int32_t m_dropDots = 1;
    float m_time = 0.0f;   // seconds in the state

private:
    // The sub-state's work of one update.
    void UpdateSubState();
    // The body stops and the animation drives the enemy again; the landing animation plays once.
    void Landed(const char* anim, float blend, bool byType);
};
