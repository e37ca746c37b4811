// The floor bug: a critter living in a crack in the floor (its spawner's
// node). It comes out when spawned, patrols, chases the player inside its
// avoidance outline, bites once and runs back into its crack, which counts
// as its death to the spawner. It also runs home 5 to 8 s after it first
// finds the player outside its outline, and after a chase ends it will not
// chase again for 2 to 12 s.
//
//   spawn (out) -> patrol -> chase -> attack -> return -> spawn (in) -> released
//
// A hit makes it struggle with one hit point left; a struggle it survives
// gives it back its 50.
#pragma once
#include <cstdint>

#include "Enemies/CAIBase.h"
#include "Enemies/CAIState.h"

class CFAnimationResource;
class CFloorBug;

// The attack's stages; it never reaches the stage its finish condition waits for.
enum : int32_t {
    FLOORBUG_ATTACK_AIM = 0,
    FLOORBUG_ATTACK_BITE = 1,
    FLOORBUG_ATTACK_FINISHED = 2,
};

class CAIFloorBugAttackState : public CAIAttackState {
public:
    using CAIAttackState::CAIAttackState;
    // Breathes for 0.15 s, facing the player.
    void EnterState(void* owner, void* data) override;
    // Aim, then bite once ("attack1"), then run home; then the attack base's checks; 0.
    int Update(void* owner) override;

    int32_t m_stage = FLOORBUG_ATTACK_AIM;
    float m_timer = 0.0f;
};

class CAIFloorBugHurtState : public CAIHurtState {
public:
    using CAIHurtState::CAIHurtState;
    // One hit point left, "struggle" playing.
    void EnterState(void* owner, void* data) override;
    // Done when the struggle ends; then the hurt base's; 0.
    int Update(void* owner) override;
    // A struggle survived gives back 50 hit points.
    void LeaveState(void* owner) override;

    int32_t m_done = 0;
};

class CAIFloorBugSpawnState : public CAIState {
public:
    using CAIState::CAIState;
    // Out of the crack ("getoutcrack" with its sound) or into it ("getincrack").
    void EnterState(void* owner, void* data) override;
    // Out: patrol. In: released as dead, leaving its spawner as died. 0.
    int Update(void* owner) override;
    // The next spawn state goes the other way.
    void LeaveState(void* owner) override;

    int32_t m_goingIn = 0;
    uint32_t m_anim = 0;
};

class CAIFloorBugReturnToSpawnerState : public CAIState {
public:
    using CAIState::CAIState;
    // "run" looped at double speed.
    void EnterState(void* owner, void* data) override;
    // Heads for the crack round the outline's islands; within 50 it goes in. 0.
    int Update(void* owner) override;
};

class CFloorBug : public CAIBase {
public:
    // Type 0 with 50 hit points; the generic patrol, chase and death, its own attack and hurt, and the
    // spawn and return states it asks for itself.
    CFloorBug();
    // Deletes the spawn and return states; gives up the animation set when no shutdown pass did.
    ~CFloorBug() override;

    // The base's; on pass 0 the set "m_LOI_Bug_Anims" for the actor and a first chase cooldown.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The animation set is given up on the last pass.
    void PreShutdown(int pass) override;
    // The base update, the own set kept, the run home counted, the cooldown counted down.
    void Update() override;
    // The player is seen inside the outline, the cooldown over.
    int EnterChaseCondition() override;
    // The player is outside the outline; a new cooldown starts.
    int ExitChaseCondition() override;
    // The player is within 200 and no more than 300 above or below.
    int AttackCondition() override;
    // The attack reached its last stage (it never does).
    int FinishAttackCondition() override;
    // The struggle is over.
    int FinishHurtCondition() override;
    // The attribute block of the spawner's class, not the health.
    void CopyAttributesFromSpawner(CFWorldNode* spawnerNode) override;
    // Full health, then the base's, then out of the crack.
    void RestoreEnemy() override;

    // Whether the player stands inside the bug's outline; 0 without an outline.
    int PlayerInBounds(const float* player);

    CFAnimationResource* m_animResource = nullptr;
    float m_attackRangeSq = 40000.0f;
    CAIFloorBugSpawnState* m_spawnState = nullptr;
    CAIFloorBugReturnToSpawnerState* m_returnState = nullptr;
    float m_returnTimer = 0.0f;
    float m_chaseCooldown = 0.0f;
};
