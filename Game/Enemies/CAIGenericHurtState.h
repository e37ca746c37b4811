// The hurt state most enemies put in their hurt slot. An accepted hit turns
// the enemy to the player, pushes it away and plays a hit animation: a
// knock-back variant for the first hits of a combo, or, for an electric hit,
// "electrocuted" with four lightning arcs jumping between random nodes of
// its actor. A knock-down (the hero's final punch while others wait, or a
// hit of reason 1) stuns it for 2 s before it gets up, and while the hero's
// electric attack holds it the hits repeat and drain it to death, a loss of
// hit points each time the hurt clip ends (an actor without "electrocuted"
// repeats its hit clip; one with no clip at all is not held).
//
//   stage 0 hit -> (knocked down) 1 -> 2 stunned -> 3 getting up -> 0, finished
#pragma once
#include <cstdint>

#include "Effects/CEffectManager.h"
#include "Enemies/CAIState.h"

class CFSoundResource;
class CFTransform;
struct _TBActorAnimSegment;
struct _TBActorNodeInstance;

// Seconds an arc holds before it jumps, at least (up to three times as long).
extern float ELECTRICITY_EFFECT_TIME;

constexpr int AIHURT_ARCS = 4;

class CAIGenericHurtState : public CAIHurtState {
public:
    // The hit (0: "gethit"), knock-back, stun (0: "breathe" at use) and get-up animations; the
    // electricity loop following the enemy.
    CAIGenericHurtState(CAIBase* owner, unsigned int hitAnim, unsigned int knockAnim, unsigned int stunAnim,
                        unsigned int getUpAnim);
    // The arcs' effects stopped before the eight transforms they follow are released.
    ~CAIGenericHurtState() override;
    // The entry below, the data ignored.
    void EnterState(void* owner, void* data) override;
    // The reaction to the last hurt reason, in five steps (see the source).
    virtual void EnterState(void* owner);
    // Arcs, stun, get-up and the electric drain; then the hurt base's; 0.
    int Update(void* owner) override;
    // Effects stopped, the sound stopped, the hurt motion cleared.
    void LeaveState(void* owner) override;
    // Moves the arc: from its last end (or a random node) to another random node, for 0.05 to 0.15 s.
    // An actor of fewer than two nodes gives the arc no nodes.
    void SetupElectricityEffect(int arc);

    uint32_t m_currentAnim = 0;
    uint32_t m_knockAnim;
    uint32_t m_hitAnim;
    uint32_t m_getUpAnim;
    uint32_t m_stunAnim;
    int32_t m_finished = 0;
    _TBActorAnimSegment* m_pLastSegment = nullptr;
    float m_arcTimers[AIHURT_ARCS] = {};
    CFSoundResource* m_pElectricitySound = nullptr;
    SEffectHandle m_pShockEffects[AIHURT_ARCS] = {};   // the copies belong to the effect manager
    SEffectHandle m_pGlowEffects[AIHURT_ARCS] = {};
    CFTransform* m_pArcStarts[AIHURT_ARCS] = {};
    CFTransform* m_pArcEnds[AIHURT_ARCS] = {};
    _TBActorNodeInstance* m_pArcStartNodes[AIHURT_ARCS] = {};
    _TBActorNodeInstance* m_pArcEndNodes[AIHURT_ARCS] = {};
    int32_t m_knockDownWhenAlone = 0;
    int32_t m_alwaysKnockedDown = 0;
    float m_stunTimer = 0.0f;
    int32_t m_stage = 0;

private:
    // The clips of the actor's set of that name or type.
    int Clips(uint32_t anim) const;
    // The current animation again while it would repeat the last segment of a type that has two or more.
    void PlayHurtVariant();
    // The arc's transforms placed at its nodes.
    void PlaceArc(int arc);
    // Stops and forgets every arc's effects.
    void StopArcs();
    // Whether the hero's electric attack holds the enemy.
    bool HeldByElectricAttack() const;
};
