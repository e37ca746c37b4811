// The AI states: CAIState, the base of every enemy state, keeps its enemy;
// its Update never finishes (every change of state is a request to the
// enemy's CEnemyStateManager). The seven state bases below turn the enemy's
// condition operations (CAIBase) into such requests each update:
//
//   patrol -> chase (the player engages and is not behind the outline) or
//             attack (within the auto-attack distance)
//   chase  -> frustration, patrol or attack
//   attack -> frustration or chase; leaving it clears the harmful nodes
//   hurt   -> patrol
//   entry  -> chase (when allowed); it suspends bounds checking meanwhile
//   frustration -> patrol or chase
//   menace -> patrol (the player leaves the outline) or chase (asked each
//             update, refused until an attacker slot frees)
#pragma once
#include <cstdint>

#include "Framework/States/CState.h"

class CAIBase;

class CAIState : public CState {
public:
    // An "AIState" of the enemy.
    explicit CAIState(CAIBase* owner);
    // 0: an AI state never finishes by itself.
    int Update(void* owner) override;
    // Nothing.
    void LeaveState(void* owner) override;

    CAIBase* m_pOwner;
};

class CAIPatrolState : public CAIState {
public:
    using CAIState::CAIState;
    // Attack within the auto-attack distance, else chase once the player is seen and not behind the outline.
    int Update(void* owner) override;

    // Set to 1 when a boss shield has thrown the enemy back; nothing reads it yet.
    int32_t m_pushedBack = 0;
};

class CAIChaseState : public CAIState {
public:
    using CAIState::CAIState;
    // Frustration, then patrol, then attack, by the first condition that holds.
    int Update(void* owner) override;
};

class CAIAttackState : public CAIState {
public:
    using CAIState::CAIState;
    // Frustration, else chase when the attack is over.
    int Update(void* owner) override;
    // The harmful nodes are cleared.
    void LeaveState(void* owner) override;
};

class CAIHurtState : public CAIState {
public:
    using CAIState::CAIState;
    // Patrol once the hurt is over.
    int Update(void* owner) override;
};

class CAIEntryState : public CAIState {
public:
    // An entry that may (or may not) break into a chase.
    CAIEntryState(CAIBase* owner, bool chaseAllowed);
    // Bounds checking suspended; the enemy is entering.
    void EnterState(void* owner, void* data) override;
    // Chase when allowed and the player is seen.
    int Update(void* owner) override;
    // Out of bounds, suspended and entering cleared.
    void LeaveState(void* owner) override;

    int32_t m_chaseAllowed;
};

class CAIFrustrationState : public CAIState {
public:
    using CAIState::CAIState;
    // Patrol when frustration ends, else chase when the player is seen.
    int Update(void* owner) override;
};

class CAIMenaceState : public CAIState {
public:
    using CAIState::CAIState;
    // The enemy joins the menace ring.
    void EnterState(void* owner, void* data) override;
    // Patrol when the player leaves the outline, else ask to chase.
    int Update(void* owner) override;
    // The enemy leaves the menace ring.
    void LeaveState(void* owner) override;

    int32_t m_ringIndex = 0;   // slot on the menace ring; -1 off it
};
