// A dot-chain machine: it feeds the dots of its dot spline out one by one
// along the chain, and puts the hero on the chain when he eats its first dot.
//
// It waits for the hero to come near carrying a crystal of its type (state
// 1), or, once it has run, only for him to come near (2); then it switches
// on (3): the crystal effect shows in it, its loop plays, and the chain's
// dots come out, dots 1 to n - 1 in order and dot 0 last, five a second at
// the ends of the chain and 25 in the middle, the whole chain sliding one
// slot outwards per dot let out. With every dot out it is complete (4) until
// the hero leaves the chain, which makes it ready again. A script can switch
// it on as well.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Effects/CEffectManager.h"
#include "Framework/Props/CPropObjectBase.h"

class CECMunChainMachine;
class CFSoundResource;
class CMunDotManager;
class CMunDotSpline;

enum EMunChainMachineStates : int32_t {
    MUNCHAIN_WAITING = 1,      // for the hero with a crystal
    MUNCHAIN_READY = 2,        // for the hero
    MUNCHAIN_DISPENSING = 3,
    MUNCHAIN_COMPLETE = 4,
};

class CPropMunChainMachine : public CPropObjectBase {
public:
    CPropMunChainMachine();
    // The base fix-up; on the first pass the spline's back pointer, the crystal type checked, the start
    // state and effect, the squared range and the loop sound.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base update, then the state's step.
    void Update() override;
    // The base record, then the state as one signed byte; 1.
    int SaveNode(char** cursor) override;
    // The base record and the state (a saved 1 keeps a machine that has run), the chain's dots shown or
    // hidden to match it, the loop stopped.
    void LoadNode(char** cursor) override;

    // The dot of the index was eaten: 1 when it was the chain's first, and then the hero rides the chain.
    int FirstDotCollected(int dotIndex);
    // Switches a waiting or ready machine on; false does nothing.
    void EnableMachine(bool on);
    // Shows the crystal effect in the machine (nothing when it shows already).
    void StartEffect();
    // Every dot of the chain at its final position and ground height.
    void PlaceMunDotsInFinalPosition();

    // The class, or null when the node's class is not a machine's.
    const CECMunChainMachine* Class() const;
    // The chain the class names when it is a dot spline, else null.
    CMunDotSpline* Spline() const;
    // The effect's name: by the crystal type when the machine needs a crystal, the yellow crystal otherwise.
    static const char* EffectName(int crystalType, bool needsCrystal);

    int32_t m_state = 0;
    CSoundUser m_soundUser;
    CFSoundResource* m_pLoopSound = nullptr;
    SEffectHandle m_crystalEffect = {};   // the copy belongs to the effect manager
    int32_t m_dotsOut = 0;
    float m_progress = 0.0f;   // in dots, towards the next one out
    float m_rangeSquared = 0.0f;

private:
    // The dot manager of the machine's room, or null.
    CMunDotManager* Dots() const;
    // Whether the current character is the hero within the range.
    bool HeroInRange() const;
    // One frame of letting the dots out.
    void Dispense(CMunDotSpline* spline);
    // The loop stopped when it plays.
    void StopLoop();
};
