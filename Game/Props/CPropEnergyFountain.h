// An energy fountain (entity class 164): a source of ghost energy whose own
// model is never shown; the effects attached to it show it instead. Its
// class says which ghost it serves: 0 the pink ghost, which drains it into
// its puzzle's energy slots (the fountain then fades over 5 s and stays empty
// until the puzzle gives the energy back), 1 the orange ghost, which refills
// its uber-boo energy while it stands in it. Another kind serves no ghost.
//
// A pink ghost's fountain belongs to a ghost-energy puzzle (named by its
// class, else its nearest ancestor puzzle) and registers with it at fix-up.
// The fountain starts hidden and out of the collision space; the level world
// and the puzzle show it while its ghost is out.
//
// The glow effects attached to it may be marked keep-on in their class: such
// a glow stays lit while the fountain is drained, until a forced switch.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropObjectBase.h"

class CMoxaPuzzle;

enum EEnergyFountainState : int32_t {
    FOUNTAIN_FULL = 0,
    FOUNTAIN_DRAINING = 1,
    FOUNTAIN_EMPTY = 2,
};

// Seconds a drained fountain takes to fade, and its faintest opacity.
constexpr float FOUNTAIN_FADE_TIME = 5.0f;
constexpr float FOUNTAIN_MIN_OPACITY = 0.2f;

class CPropEnergyFountain : public CPropObjectBase {
public:
    // Contacts reported.
    CPropEnergyFountain();
    ~CPropEnergyFountain() override;

    // The base's; a pink ghost's fountain finds its puzzle on every pass; the first pass hides it and takes
    // its body out of the collision space.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base's; while draining, the fade runs down and the opacity follows.
    void Update() override;
    // The node stays hidden; its effects follow the flag (forced).
    void ShowNode(int show) override;
    // Fade timer, state and opacity, without the prop base's record; 1.
    int SaveNode(char** cursor) override;
    // Reads them back (a state outside 0 to 2 reads as full, the opacity held to 0.2 to 1).
    void LoadNode(char** cursor) override;
    // The base's handling; then a touch of the ghost it serves tells that ghost.
    void InContactWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationContact* contact,
                       int n) override;

    // Full: starts draining (5 s), its effects off unless kept on; 1. Otherwise 0 and nothing.
    int Discharge();
    // Empty: full again, opaque, its effects on. Otherwise nothing.
    void Recharge();
    // Switches the attached effects (see the overview); non-effects are skipped.
    void SwitchEffects(int on, int force);

    // The ghost kind of its class (0 pink, 1 orange); -1 without a fountain class.
    int GhostKind() const;

    float m_fadeTimer = 0.0f;
    CMoxaPuzzle* m_pPuzzle = nullptr;
    int32_t m_state = FOUNTAIN_FULL;

private:
    // The actor's opacity, its render passes refreshed.
    void SetOpacity(float opacity);
};
