// The spectral creatures' own states (the creature is CSpectralHunter):
//
//  - portal entry: rides out along its portal's tunnel for 2.5 s, drawn by
//    the portal while inside it, then patrols;
//  - hunter chase: the generic chase that gives up at the outline;
//  - blue: sub-states 2 fleeing, 3 being eaten, 4 going home as eyes, and
//    KillCreature, which releases a creature to its pool;
//  - sneaker attack: waits, then charges through the player and beyond;
//  - spitter attack: moves off, aims and sprays its beam for 3 to 6 s;
//  - menace: the generic one; death: hands the creature to its blue state.
//
// None of them finishes by itself: the creature's conditions move it on.
#pragma once
#include <cstdint>

#include "Enemies/CAIGenericChaseState.h"
#include "Enemies/CAIGenericMenaceState.h"
#include "Enemies/CAIState.h"

class CFSoundResource;
class CFWorldNodeEffect;
class CBaseWorld;
class CSpectralHunter;

// The blue state's sub-states.
enum : int32_t {
    SPECTRALBLUE_IDLE = 0,
    SPECTRALBLUE_FLEEING = 2,
    SPECTRALBLUE_EATEN = 3,
    SPECTRALBLUE_GOINGHOME = 4,
};

class CAISpectralCreaturePortalEntryState : public CAIEntryState {
public:
    // An entry that never breaks into a chase.
    explicit CAISpectralCreaturePortalEntryState(CSpectralHunter* owner);
    // Out of the collision space, into the vortex, drawn in front, held still.
    void EnterState(void* owner, void* data) override;
    // Along the tunnel by elapsed / 2.5; patrol once through; then the entry base's; 0.
    int Update(void* owner) override;
    // Back into the world at the portal's mouth, gravity returning after 2 s.
    void LeaveState(void* owner) override;

    CSpectralHunter* m_pCreature;
    float m_elapsed = 0.0f;
};

class CAISpectralHunterChaseState : public CAIGenericChaseState {
public:
    // The generic chase with the run animation, "breathe", speed 1.0.
    CAISpectralHunterChaseState(CSpectralHunter* owner, unsigned int runAnim);
    // The give-up flag cleared, then the generic entry.
    void EnterState(void* owner, void* data) override;
    // Gives up when the player or the point 120 ahead leaves the outline; the generic update; 0.
    int Update(void* owner) override;
    // Nothing.
    void LeaveState(void* owner) override;

    int32_t m_giveUp = 0;
};

class CAISpectralHunterBlueState : public CAIState {
public:
    using CAIState::CAIState;
    // The entry below, the data ignored.
    void EnterState(void* owner, void* data) override;
    // Fleeing for the hero or a newly scared creature; blue, plain eyes, collisions on.
    virtual void EnterState(void* owner);
    // The exits, then fleeing, being eaten or going home (see the source); 0.
    int Update(void* owner) override;
    // Idle again, its collision groups back, angry eyes.
    void LeaveState(void* owner) override;
    // A red sphere at debug point A and a green one at B.
    void DebugRender() override;
    // Ends the creature (the owner for null): released to its pool, out of its spawner.
    void KillCreature(CAIBase* creature);

    // Finds the "FX_GhostChomp" node of the level's static world, or forgets it.
    static void GlobalInitAtLevelStart(CBaseWorld* staticWorld);

    float m_debugPointA[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_debugPointB[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_eaten = 0;
    int32_t m_goingHomeCount = 0;
    float m_homePoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_subState = SPECTRALBLUE_IDLE;

    static CFWorldNodeEffect* ms_pCollectionEffect;

private:
    CSpectralHunter* Creature() const;
    // Sub-state 2: away from the player towards the run-to point.
    void Flee();
    // Sub-state 3: the eating sequence; false while the hero has not started chomping.
    void BeEaten();
    // Sub-state 4: towards the home point; ended there or after 360 updates.
    void GoHome();
    // The home point, moved off the spawner towards the creature until valid (at most 10 steps of 100).
    void FindHomePoint();
    // Ends every creature of a full generic spawner once all of them are being eaten or going home.
    void CleanUpSpawner();
};

class CAISpectralSneakerAttackState : public CAIAttackState {
public:
    using CAIAttackState::CAIAttackState;
    // The entry below, the data ignored.
    void EnterState(void* owner, void* data) override;
    // Waiting 1 s, passing through the player, not finished.
    virtual void EnterState(void* owner);
    // Hurts a player within 100, then waits, starts, charges or stops; 0.
    int Update(void* owner) override;
    // Collisions back, root motion again.
    void LeaveState(void* owner) override;
    // Nothing.
    void DebugRender() override;

    int32_t m_subState = 0;   // 0 waiting, 1 starting, 2 charging, 3 stopping
    float m_waitTimer = 1.0f;
    float m_chargeSpeed = 0.0f;
    int32_t m_finished = 0;
    float m_chargeTarget[3] = {};
};

class CAISpectralSpitterAttackState : public CAIAttackState {
public:
    // Makes the spray's loop sound on the creature.
    explicit CAISpectralSpitterAttackState(CSpectralHunter* owner);
    // The entry below, the data ignored.
    void EnterState(void* owner, void* data) override;
    // Aiming at once with an auto-attack distance, else choosing a place; not finished.
    virtual void EnterState(void* owner);
    // Choosing, repositioning, aiming, spraying, ending (see the source); 0.
    int Update(void* owner) override;
    // The beam killed, the spray sound stopped, turn speed 0.25.
    void LeaveState(void* owner) override;

    int32_t m_subState = 0;   // 0 choosing, 1 repositioning, 2 aiming, 3 spraying, 4 ending
    float m_sprayTimer = 0.0f;
    int32_t m_finished = 0;
    CFSoundResource* m_pSpraySound = nullptr;
    float m_reAimTimer = 0.0f;

private:
    void StopSpraySound();
};

class CAISpectralCreatureMenaceState : public CAIGenericMenaceState {
public:
    using CAIGenericMenaceState::CAIGenericMenaceState;
};

class CAISpectralCreatureDeathState : public CAIState {
public:
    using CAIState::CAIState;
    // The entry below, the data ignored.
    void EnterState(void* owner, void* data) override;
    // A creature fallen out of the world is released; any other is handed to its blue state.
    virtual void EnterState(void* owner);
};
