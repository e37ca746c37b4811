// The ancient defender: a guardian that may wait dormant on a wall or ledge
// until the player comes within its wake distance on the ground plane
// (whatever the height between them), then leaps down, lands on scenery or
// a moving platform and chases him. Its chase is an alarm run whose pace
// (the animation's speed value) rises while the player is far and falls
// while he is near; its attack is a random run of one to six moves (stings,
// side-steps, back-offs and closing runs) that is over only after a sting
// once the moves are spent. Its stinger is its harmful node.
//
//   start mode 0: patrol (or its spline entrance)
//   start mode 1: jump: dormant -> waking -> airborne -> landing -> chase
//   chase -> attack (within 250) -> chase ...; hurt (a lone defender is
//   knocked down by the final punch) and death as every enemy's.
#pragma once
#include <cstdint>

#include "Enemies/CAIBase.h"
#include "Enemies/CAIGenericHurtState.h"
#include "Enemies/CAIState.h"

class CFAnimationResource;

// The sub-states of the defender's dormant start.
enum : int32_t {
    DEFENDERJUMP_DORMANT = 0,
    DEFENDERJUMP_WAKING = 1,
    DEFENDERJUMP_AIRBORNE = 2,
    DEFENDERJUMP_LANDING = 3,
};

// The defender's attack moves.
enum : int32_t {
    DEFENDERMOVE_STING = 0,
    DEFENDERMOVE_SIDESTEPLEFT = 1,
    DEFENDERMOVE_SIDESTEPRIGHT = 2,
    DEFENDERMOVE_BACKOFF = 3,
    DEFENDERMOVE_CLOSEIN = 4,
};

// The pace of the alarm run: the speed value of the playing animation (1024 plays at the segment's own rate).
constexpr int32_t DEFENDER_PACE_SLOWEST = 512, DEFENDER_PACE_FASTEST = 1792, DEFENDER_PACE_STEP = 32;

class CAIAncientDefenderJumpState : public CAIEntryState {
public:
    // An entry that never breaks into a chase by itself.
    explicit CAIAncientDefenderJumpState(CAIBase* owner);
    // The entry below, the data ignored.
    void EnterState(void* owner, void* data) override;
    // Posed at the start of "awake", out of the collision space and still, dormant.
    virtual void EnterState(void* owner);
    // Wakes within the wake distance, falls once awake, chases once landed; then the entry base's; 0.
    int Update(void* owner) override;
    // The entry base's; gravity again.
    void LeaveState(void* owner) override;
    // "walljumpland" plays; landing.
    void Land();

    int32_t m_subState = DEFENDERJUMP_DORMANT;
    bool m_airborne = false;
};

class CAIAncientDefenderChaseState : public CAIChaseState {
public:
    using CAIChaseState::CAIChaseState;
    // The entry below, the data ignored.
    void EnterState(void* owner, void* data) override;
    // "alert", then "alertbreathe" looping; pace 0.
    virtual void EnterState(void* owner);
    // Faces the player; runs once he is within 800, the pace following his distance; the chase base's; 0.
    int Update(void* owner) override;
    // Nothing.
    void LeaveState(void* owner) override;

    int32_t m_subState = 0;   // 0 alerted, 1 running
    int32_t m_pace = 0;
};

class CAIAncientDefenderAttackState : public CAIAttackState {
public:
    using CAIAttackState::CAIAttackState;
    // The entry below, the data ignored.
    void EnterState(void* owner, void* data) override;
    // A first move and 1 to 6 moves in all; a slower turn.
    virtual void EnterState(void* owner);
    // The next move once one ends (finished after a sting with no moves left); kept in bounds; the attack
    // base's; 0.
    int Update(void* owner) override;
    // The usual turn speed again; the harmful nodes are left as they are.
    void LeaveState(void* owner) override;
    // Backs off within 150, closes in beyond 350, else a sting or a side-step at random; plays it.
    void ChooseAttack();

    int32_t m_moveKind = DEFENDERMOVE_STING;
    int32_t m_movesLeft = 0;
    uint32_t m_currentAnim = 0;
    bool m_finished = false;
};

class CAIAncientDefenderHurtState : public CAIGenericHurtState {
public:
    // The generic hurt: "gethit", "stunnedgethit", "stunned", "stunnedrecover".
    explicit CAIAncientDefenderHurtState(CAIBase* owner);
    // The generic entry with a lone defender knocked down by the final punch; "stunnedgethit" when knocked.
    void EnterState(void* owner) override;
    using CAIGenericHurtState::EnterState;
};

class CAncientDefender : public CAIBase {
public:
    // Type 20, the sting, the states.
    CAncientDefender();
    // Deletes the jump state; gives up the animation set when no shutdown pass did.
    ~CAncientDefender() override;

    // Pass 0: the animation set; then the base's.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base's; on the last pass the animation set goes.
    void PreShutdown(int pass) override;
    // Knock-back allowed while knocked down; the base update.
    void Update() override;
    // The base's; a jump in the air lands on scenery or a moving platform.
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;
    // The player in sight and inside the outline (when there is one).
    int EnterChaseCondition() override;
    // With an outline the player outside it; without one out of sight.
    int ExitChaseCondition() override;
    // The player within 250 on the ground plane.
    int AttackCondition() override;
    // Never without an outline; the player outside it; or the attack finished with the player beyond 300.
    int FinishAttackCondition() override;
    // The hurt state's finished flag.
    int FinishHurtCondition() override;
    // The common settings and health, the start mode and wake distance; faces as the spawner does.
    void CopyAttributesFromSpawner(CFWorldNode* spawnerNode) override;
    // The base's; then the start mode's state, unless it came in by spline to patrol.
    void RestoreEnemy() override;

    // The jump state.
    CAIAncientDefenderJumpState* JumpState() const;

    CFAnimationResource* m_animResource = nullptr;
    CAIState* m_startStates[2] = {};   // 0 the patrol state, 1 the jump state (owned)
    int32_t m_startMode = 0;
    float m_wakeDistance = 1200.0f;
};
