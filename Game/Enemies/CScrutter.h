// The scrutter: a small walking mine. Starting a chase lights its fuse
// (sparks on its back, a loop sound); when the fuse has burnt down it plays
// "detonate" and blows itself up, with an explosion and a fountain of dots.
// Knocked back into a wall, it goes off at once. Leaving the chase puts the
// sparks out but not the fuse: once lit, it goes off wherever it is.
//
// Three tiers share the class: type 3 walks to a knot its scrutter spawner
// hands out and chases by distance, type 4 chases by distance, type 2 only
// inside its avoidance outline. It carries two canopies, copies of template
// nodes attached to its actor.
#pragma once
#include <cstdint>

#include "Effects/CEffectManager.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CAIGenericHurtState.h"
#include "Enemies/CAIGenericPatrolState.h"
#include "Enemies/CAIState.h"

class CFAnimationResource;
class CFSoundResource;
class CFWorldNodeEffect;
class CFWorldNodeRefPoint;
class CWorldNodeSpline;
class CScrutter;

class CAIScrutterPatrolState : public CAIGenericPatrolState {
public:
    // The generic patrol walking "scrutterwalk"; a type 3's reference point as its second node.
    explicit CAIScrutterPatrolState(CScrutter* owner);
    // Deletes the reference point, clearing the second node that is it.
    ~CAIScrutterPatrolState() override;
    // A type 3 walks to the knot its spawner hands out (without one, to none); then the generic entry.
    void EnterState(void* owner) override;

    CFWorldNodeRefPoint* m_pRefPoint = nullptr;
};

class CAIScrutterChaseState : public CAIChaseState {
public:
    // The chase of the scrutter, its heading (0, 0, 0).
    explicit CAIScrutterChaseState(CScrutter* owner);
    // The fuse is lit.
    void EnterState(void* owner, void* data) override;
    // Close under the player it waits for its fuse; else runs at him round the islands; 0.
    int Update(void* owner) override;
    // The sparks and sound stop; the fuse burns on.
    void LeaveState(void* owner) override;

    CScrutter* m_pScrutter;
    float m_heading[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

class CAIScrutterExplosionState : public CAIState {
public:
    using CAIState::CAIState;
    // Floating; "detonate" plays.
    void EnterState(void* owner, void* data) override;
    // Once "detonate" is over, it damages itself to death each frame; 0.
    int Update(void* owner) override;

    int32_t m_stage = 0;
};

class CAIScrutterDeathState : public CAIState {
public:
    using CAIState::CAIState;
    // "s_small_explosion.wav", the explosion and the spawner's dots.
    void EnterState(void* owner, void* data) override;
    // Released to its pool as dead, out of its spawner as died; 0.
    int Update(void* owner) override;
};

class CAIScrutterHurtState : public CAIGenericHurtState {
public:
    // The generic hurt with the knock animation 1.
    explicit CAIScrutterHurtState(CAIBase* owner);
    // A knock-back always knocks it down.
    void EnterState(void* owner, void* data) override;
    // Stunned, it runs on after half a second; else the generic update.
    int Update(void* owner) override;
    // The knock-down flags cleared.
    void LeaveState(void* owner) override;
};

class CScrutter : public CAIBase {
public:
    // Movement from the animation, a fuse of 1 s, a chase radius of 200.
    CScrutter();
    // Deletes the explosion state; gives up the animation set when no shutdown pass did.
    ~CScrutter() override;

    // Types 3 and 4 within the chase radius; type 2 inside its outline.
    int EnterChaseCondition() override;
    // The player is outside the outline; never without one.
    int ExitChaseCondition() override;
    int AttackCondition() override;
    int FinishAttackCondition() override;
    // The generic hurt's finished flag.
    int FinishHurtCondition() override;
    // Pass 0: the type from the master's tier, and the states; pass 1: the knot spline, animation set and fuse
    // sound. Then the base's.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The canopies let go; on the last pass the hurt and explosion states and the animation set go.
    void PreShutdown(int pass) override;
    // Knocked back into a steep surface, the fuse runs out at once; then the base's.
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;
    // The canopies follow, the fuse burns, the sparks follow; the base update.
    void Update() override;
    // The attack sound while "detonate" plays; else the base's.
    int RespondToValidAction() override;
    // The spawner class's settings, the launch, the canopies.
    void CopyAttributesFromSpawner(CFWorldNode* spawnerNode) override;
    // Knock-backs (2 to 4) knock it down without harm; reason 12 does nothing; the rest as the base's.
    int HurtEnemy(EAIBaseHurtReason reason, int amount) override;
    // The base's; canopies shown; the lummox told; the fuse set, unlit.
    void RestoreEnemy() override;
    // The canopies hidden.
    void ReleaseEnemy() override;

    // The fuse lit (once), with its sparks and sound.
    void StartDetonation();
    // The sparks and sound stop; the fuse is left as it is.
    void StopDetonation();

    CFAnimationResource* m_animResource = nullptr;
    CFWorldNode* m_leftCanopy = nullptr;
    CFWorldNode* m_rightCanopy = nullptr;
    float m_chaseRadius = 200.0f;
    float m_vaziTime = 1.0f;
    int32_t m_vaziLit = 0;
    float m_vaziTimer = 0.0f;
    CAIScrutterExplosionState* m_explosionState = nullptr;
    SEffectHandle m_sparksEffect = {};   // "FX_ScrutterSparks" while the fuse burns; by handle, as the copy may go
    CFSoundResource* m_vaziSound = nullptr;
    // m_knockedBack (the base's) is set by a knock-back hurt until the hurt state is left.
    CWorldNodeSpline* m_knotSpline = nullptr;
};
