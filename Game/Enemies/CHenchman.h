// The henchman: a foot soldier that patrols, runs at the player and fights
// with a three-punch combination ("punch1", "punch2", "punch3") after up to
// three side-steps, or meets a running player with "runattack". Its elbows
// are its harmful nodes; its dying body dissolves through its class's shred
// effect.
//
// The pink ghost can take it over: Possess asks for the possess state,
// which hides the henchman once "possessed" has played and hands the player
// the playable henchman in its place; the playable henchman moves the enemy
// to where it stands and calls UnPossess, after which the henchman
// reappears, plays "dispossessed" and "groggy" and patrols again.
//
//   patrol -> chase (in sight) -> attack (within 200) -> chase ...; hurt and
//   death as every enemy's; any state -> possess -> patrol.
#pragma once
#include <cstdint>

#include "Enemies/CAIBase.h"
#include "Enemies/CAIState.h"

class CFAnimationResource;

// The henchman's attack moves.
enum : int32_t {
    HENCHMANMOVE_PUNCH = 0,
    HENCHMANMOVE_SIDESTEPLEFT = 1,
    HENCHMANMOVE_SIDESTEPRIGHT = 2,
    HENCHMANMOVE_RUN = 3,
    HENCHMANMOVE_NONE = 4,
};

// The sub-states of a possession.
enum : int32_t {
    HENCHMANPOSSESS_POSSESSED = 0,
    HENCHMANPOSSESS_RELEASED = 1,
    HENCHMANPOSSESS_DISPOSSESSED = 2,
    HENCHMANPOSSESS_GROGGY = 3,
};

// The punches of the combination by punch index, each followed by its ending.
extern const char* const g_henchmanAttackAnims[5];

class CAIHenchmanAttackState : public CAIAttackState {
public:
    using CAIAttackState::CAIAttackState;
    // The entry below, the data ignored.
    void EnterState(void* owner, void* data) override;
    // The first punch, no move yet, 0 to 3 side-steps to spend; the first move.
    virtual void EnterState(void* owner);
    // The next move once one ends; faces the player between punches; kept in bounds; the attack base's; 0.
    int Update(void* owner) override;
    // A run beyond 250, a side-step while any are left, else a punch ("runattack" at a running player).
    void PlayCorrectAnim();

    int32_t m_punchIndex = 0;
    uint32_t m_currentAnim = 0;
    bool m_ending = false;     // the attack ends when the current animation ends
    bool m_finished = false;
    int32_t m_moveKind = HENCHMANMOVE_NONE;
    int32_t m_sideStepsLeft = 0;
};

class CAIHenchmanPossessState : public CAIState {
public:
    using CAIState::CAIState;
    // The entry below, the data ignored.
    void EnterState(void* owner, void* data) override;
    // "possessed" plays.
    virtual void EnterState(void* owner);
    // Hidden once possessed (the playable henchman current), then "dispossessed", "groggy" and patrol; 0.
    int Update(void* owner) override;

    int32_t m_subState = HENCHMANPOSSESS_POSSESSED;
};

class CHenchman : public CAIBase {
public:
    // Type 8, the elbows, the states.
    CHenchman();
    // Deletes the possess state; gives up the animation set when no shutdown pass did.
    ~CHenchman() override;

    // Pass 0: the animation set; then the base's.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base's; on the last pass the animation set goes.
    void PreShutdown(int pass) override;
    // The base update.
    void Update() override;
    // While dissolving, through the class's shred effect when it is ready; else the character's.
    void Render_Midground(TFRoomViewInfo* view) override;
    // The player in sight and inside the outline (when there is one).
    int EnterChaseCondition() override;
    // With an outline the player outside it; without one out of sight.
    int ExitChaseCondition() override;
    // The player within 200 on the ground plane.
    int AttackCondition() override;
    // With an outline the player outside it; else the attack state's finished flag.
    int FinishAttackCondition() override;
    // The hurt state's finished flag.
    int FinishHurtCondition() override;
    // The common settings and health of the henchman's spawner classes.
    void CopyAttributesFromSpawner(CFWorldNode* spawnerNode) override;

    // The pink ghost takes it over: the possess state is asked for.
    void Possess();
    // The playable henchman lets it go: shown, enabled and solid again; the possession plays out.
    void UnPossess();

    CAIHenchmanPossessState* m_possessState;
    CFAnimationResource* m_animResource = nullptr;
};
