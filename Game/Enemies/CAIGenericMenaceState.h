// The menace state of enemies that wait their turn to attack. While the
// attacker limit is reached the enemy holds a slot on the enemy manager's
// menace ring: it walks to its ring point round the player (backwards when
// the point lies close behind it), stands there facing the player with idle
// and fidget animations, and when pushed against its outline walks towards
// its spawner for 11 updates before heading for its ring point again. The
// menace base (CAIMenaceState) joins and leaves the ring and keeps asking
// for the chase.
#pragma once
#include <cstdint>

#include "Enemies/CAIState.h"

// The phases of a waiting enemy.
enum : int32_t {
    MENACEPHASE_WALK = 0,
    MENACEPHASE_RECOVER = 1,
    MENACEPHASE_STAND = 2,
};

// How it walks to its ring point.
enum : int32_t {
    MENACEWALK_FORWARDS = 1,
    MENACEWALK_BACKWARDS = 2,
};

class CAIGenericMenaceState : public CAIMenaceState {
public:
    // The idle and walk animations and two one-shot fidgets (0: none; B only with A).
    CAIGenericMenaceState(CAIBase* owner, unsigned int idleAnim, unsigned int walkAnim, unsigned int fidgetA,
                          unsigned int fidgetB);
    // The entry below, the data ignored.
    void EnterState(void* owner, void* data) override;
    // Walking forwards, a fidget timer, then onto the ring.
    virtual void EnterState(void* owner);
    // The update in six steps (see the source); 0.
    int Update(void* owner) override;
    // "breathe", then off the ring.
    void LeaveState(void* owner) override;
    // Stands: the idle looping, a fidget now and then.
    void PlayIdle();
    // Backwards when the ring point is within 200 units and more than 135 degrees from the facing.
    void PickWalk();

    uint32_t m_idleAnim;
    uint32_t m_walkAnim;
    uint32_t m_fidgetA;
    uint32_t m_fidgetB;
    uint32_t m_currentWalkAnim = 0;
    int32_t m_walkMode = MENACEWALK_FORWARDS;
    int32_t m_phase = MENACEPHASE_WALK;
    int32_t m_recoveryCount = 0;
    float m_fidgetTimer = 0.0f;

private:
    // The enemy's point on the menace ring; its own position off the ring.
    const float* RingPoint() const;
    // Steers the enemy for the target through its obstacle avoider and faces the waypoint.
    void SteerTowards(const float* target);
};
