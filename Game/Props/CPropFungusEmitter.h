// An animated fungus that breathes and, on a fixed rhythm, attacks: its
// "attack1" animation raises "animevent_emitspores" when the spores come
// out, and the fungus then plays its poof and starts (or restarts) up to
// three spore effects above itself. It can start dormant for a while.
//
// Every emitter is on a class-wide list, so the event, which names only an
// actor instance, finds the fungus that raised it. The spore effects are
// copies the effect manager started, kept when finished and held as handles.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Effects/CEffectManager.h"
#include "Framework/Props/CPropObjectBase.h"
#include "bMaths/bMathsTypes.h"

class CECFungus;
struct TActorEventData;

enum EFungusState : int32_t {
    FUNGUS_BREATHING = 0,
    FUNGUS_ATTACKING = 1,
    FUNGUS_DORMANT = 3,
};

constexpr int FUNGUS_SPORE_SLOTS = 3;

class CPropFungusEmitter : public CPropObjectBase {
public:
    // Appended to the list of emitters.
    CPropFungusEmitter();
    // Off the list.
    ~CPropFungusEmitter() override;
    // First pass, after the prop base: the spores' upward orientation, dormant when the class says.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The prop base, then the timer and the state's step.
    void Update() override;

    // The poof and the three spore effects, 50 units above the prop.
    void Emit();
    // The event's emitter (by its actor instance) emits; nothing when no emitter raised it.
    static void EventEmitSpores(TActorEventData* event);

    // The class when it is a fungus, else null.
    const CECFungus* Class() const;

    int32_t m_state = FUNGUS_BREATHING;
    float m_timer = 0.0f;
    int32_t m_readyToAttack = 1;
    SEffectHandle m_spores[FUNGUS_SPORE_SLOTS];
    TBQuaternion m_sporeOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
    CSoundUser m_soundUser;
    uint32_t m_poofSound;
    CPropFungusEmitter* m_pNext = nullptr;

    static CPropFungusEmitter* ms_pFirst;
};
