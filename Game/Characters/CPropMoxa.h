// The pink playable ghost (entity class 211): a playable ghost (CPropGhost)
// that works a ghost-energy puzzle (CMoxaPuzzle) and possesses henchmen.
//
// The caller point that calls it gives it its puzzle (SetMoxaPuzzle); the
// energy of an earlier puzzle goes back to that puzzle's fountains. Touching
// one of the puzzle's full fountains drains it into a free energy slot
// (absorb state); "Square" spends energy to make a ghostly object real
// (transmute state): the object it touches first, else the nearest of the
// puzzle's ghostly prop objects within 500, up to ten of them. "Circle" next
// to a henchman enemy possesses it: the ghost loops "possess" hidden, with
// its body switched off, while the player steers the level's playable
// henchman (CPropHenchMan); when the possession ends the ghost shows again
// where the henchman put it and breathes. The HUD shows the puzzle's three
// slots while the pink ghost is out.
#pragma once
#include <cstdint>

#include "Characters/CPropGhost.h"

class CGameMode_World;
class CMoxaPuzzle;
class CPropEnergyFountain;
class CPropHenchMan;

enum EMoxaStateSlot : int {
    MOXASLOT_TRANSMUTE = 14,
    MOXASLOT_ABSORBENERGY = 15,
    MOXASLOT_COUNT = 17,
};

constexpr int MOXA_TRANSMUTE_CANDIDATES = 10;
// The reach of the transmute search: 500 units, squared.
constexpr float MOXA_TRANSMUTE_REACH_SQ = 250000.0f;

extern SCharacterStateTunables g_MOXASTATE_[2];

// One entry of the transmute search.
struct SMoxaTransmuteCandidate {
    float distanceSq;
    CPropObjectBase* object;
};

class CPropMoxa : public CPropGhost {
public:
    // The ghost's; 17 movement records, its walk speed and hang drops.
    CPropMoxa();
    ~CPropMoxa() override;

    // The ghost's; pass 0 the assets world, the three states and the manager's slot.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The ghost's; the last pass takes the assets world off the stack and deletes the states.
    void PreShutdown(int pass) override;
    // The eyes found; then the ghost's.
    void Update() override;
    // The playable character's; then the touched object when it is a ghostly one of the puzzle, else none.
    void InContactWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationContact* contact,
                       int n) override;
    // Back from a possession: shown and solid again; else the ghost's.
    void ActivateCharacter() override;
    // Into a possession: hidden and out of the world's way; else the basic animations back and the ghost's.
    void DeactivateCharacter() override;
    // Transmute, possess or the ghost's choice (see the source).
    void CheckActions() override;
    // The ghost's records, then the transmute and absorb records.
    void InitPhysicsPropertiesForStates() override;
    // The ghost's states and the three of the pink ghost (once).
    void CreateStates() override;

    // Works on the puzzle from now on (an earlier one's energy returned); the HUD's slots follow it.
    void SetMoxaPuzzle(CMoxaPuzzle* puzzle);
    // A touch of a fountain: drained into a free slot of the ghost's puzzle when it is the puzzle's and full.
    void FountainContacted(CPropEnergyFountain* fountain);
    // Rebuilds the candidates: the puzzle's ghostly prop objects within reach, nearest first (ten at most).
    void FindTransmuteCandidates();

    CGameMode_World* m_pAssetsWorld = nullptr;
    CPropObjectBase* m_pContactObject = nullptr;
    CMoxaPuzzle* m_pMoxaPuzzle = nullptr;
    CState* m_pStateTransmute = nullptr;
    CState* m_pStateAbsorbEnergy = nullptr;
    CState* m_pStatePossess = nullptr;
    SMoxaTransmuteCandidate m_transmuteCandidates[MOXA_TRANSMUTE_CANDIDATES] = {};
    CPropHenchMan* m_pPossessedHenchman = nullptr;

private:
    void DeleteMoxaStates();
    // The HUD's slot shows the state (nothing without a HUD).
    static void ShowSlot(int slot, int state);
};

class CMoxaStateTransmute : public CState {
public:
    CMoxaStateTransmute() : CState("MoxaStateTransmute") {}
    void EnterState(void* owner, void* data) override;
    int Update(void* owner) override;
    void LeaveState(void*) override {}
};

class CMoxaStateAbsorbEnergy : public CState {
public:
    CMoxaStateAbsorbEnergy() : CState("MoxaStateAbsorbEnergy") {}
    void EnterState(void* owner, void* data) override;
    int Update(void* owner) override;
    void LeaveState(void*) override {}
};

class CMoxaStatePossess : public CState {
public:
    CMoxaStatePossess() : CState("CMoxaStatePossess") {}
    void EnterState(void* owner, void* data) override;
    int Update(void* owner) override;
    void LeaveState(void*) override {}

    int32_t m_bControlReturned = 0;
};
