// The playable henchman (entity class 127): the form a henchman enemy takes
// while the pink ghost possesses it. Hidden and inactive until then; when
// the enemy's possess state hands over, it stands where the enemy stood,
// walks and runs with the generic states, punches in a three-hit combo
// ("Circle") and works the henchman switch in its reach ("Square").
// "Triangle" ends the possession: the enemy is put back where the playable
// henchman stands and the ghost reappears 200 behind it, facing away, and
// becomes current again. The level's one playable henchman registers with
// the character manager on its last fix-up pass.
//
// Without an enemy to stand in for it keeps its own placement; without a
// possessing ghost "Triangle" hides it and hands control to the main
// character.
#pragma once
#include <cstdint>

#include "Characters/CPropPlayableCharacter.h"
#include "Characters/CharacterStateTunables.h"
#include "Framework/States/CState.h"

class CHenchman;
class CPropMoxa;
class CPropSwitch;

enum EHenchManStateSlot : int {
    HENCHMANSLOT_PUNCH = 12,
    HENCHMANSLOT_ACTIVATE = 13,
    HENCHMANSLOT_COUNT = 14,
};

extern SCharacterStateTunables g_HENCHMANSTATE_[2];
// How far behind the henchman the ghost comes back.
constexpr float HENCHMAN_GHOST_BEHIND = 200.0f;

class CPropHenchMan : public CPropPlayableCharacter {
public:
    // 14 movement records.
    CPropHenchMan();
    ~CPropHenchMan() override;

    // The base's; the last pass: flags, record 0, the two states and the manager's slot.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base's; the last pass deletes the states.
    void PreShutdown(int pass) override;
    // The playable character's update only.
    void Update() override;
    // The playable handling; then, while a hit is under way, the other prop is damaged by it.
    void InContactWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationContact* contact,
                       int n) override;
    // Breathe, the enemies' targets, the enemy's place taken, solid; the character's.
    void ActivateCharacter() override;
    // Inactive; the character's.
    void DeactivateCharacter() override;
    // "Triangle" ends the possession; punch, activate or breathe, walk and run.
    void CheckActions() override;
    // The base's records, then punch and activate.
    void InitPhysicsPropertiesForStates() override;

    // Ends the possession (see the overview).
    void EndPossession();
    // Makes the punch and activate states (once).
    void CreateStates();

    CState* m_pStatePunch = nullptr;
    CState* m_pStateActivate = nullptr;
    CPropSwitch* m_pSwitchInReach = nullptr;
    CHenchman* m_pPossessedEnemy = nullptr;
    CPropMoxa* m_pPossessingGhost = nullptr;

private:
    void DeleteStates();
};

// The punch combo: punch1, punch2 and punch3, each ending early in its "end"
// animation unless "Circle" asks for the next.
class CHenchManStatePunch : public CState {
public:
    CHenchManStatePunch() : CState("CHenchManStatePunch") {}
    ~CHenchManStatePunch() override = default;
    void EnterState(void* owner, void* data) override;
    int Update(void* owner) override;
    void LeaveState(void* owner) override;

    int32_t m_phase = 0;
    int32_t m_comboRequest = 0;
    float m_timer = 0.0f;   // sixtieths since the hit began

private:
    // Plays the animation as the hit's phase (a new hit: the kind, the request and timer cleared).
    void Hit(CPropHenchMan* henchman, const char* animation, int phase, int kind);
};

// Working the switch in reach: turned and walked to it while "activate"
// plays; the switch goes when the state is left.
class CHenchManStateActivate : public CState {
public:
    CHenchManStateActivate() : CState("CHenchManStateActivate") {}
    ~CHenchManStateActivate() override = default;
    void EnterState(void* owner, void* data) override;
    int Update(void* owner) override;
    void LeaveState(void* owner) override;

    int32_t m_phase = 0;
};
