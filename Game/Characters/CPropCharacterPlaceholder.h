// Placeholder until the playable characters are built: what the death-drop
// plane, the prompt box, the animation events and the hint camera ask of a
// playable character, on the real character base; what the camera reads of
// its controller, state, speed and body. Its death drop, death fall and
// damage only count; it keeps its last movement and position, its
// collision sphere, the prompt box it is in and the prompt flag.
#pragma once
#include <cstdint>

#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropCharacter.h"

struct TActorEventData;

class CPropPlayableCharacter : public CPropCharacter {
public:
    void ActivateCharacter() override
    {
        CPropCharacter::ActivateCharacter();
        m_activations++;
    }
    void DeactivateCharacter() override
    {
        CPropCharacter::DeactivateCharacter();
        m_deactivations++;
    }
    // Takes the damage; 1.
    int Damage(SDamage* damage) override
    {
        m_damageTaken += damage->m_amount;
        return 1;
    }
    // The fall through a death-drop plane has ended.
    virtual void DeathDrop() { m_deathDrops++; }
    // The falling state starts the death fall.
    virtual void StartDeathFall() { m_deathFalls++; }
    // Whether the character is dying already.
    virtual bool IsDying() const { return m_dying; }

    // Whether the character stands idle, walks or runs.
    virtual bool IsInBreathe() const { return m_breathing; }
    virtual bool IsWalking() const { return m_walking; }
    virtual bool IsRunning() const { return m_running; }

    // The player's attack window opens and closes at the event's node.
    static void EventAttackStart(TActorEventData*) {}
    static void EventAttackEnd(TActorEventData*) {}

    class CPromptAndTriggerBox* m_pPromptBox = nullptr;   // the prompt box the character is in
    int32_t m_promptFlag = 0;
    int32_t m_activations = 0;
    int32_t m_deactivations = 0;
    int32_t m_damageTaken = 0;
    int32_t m_deathDrops = 0;
    int32_t m_deathFalls = 0;   // death falls started by a plane
    bool m_dying = false;
    TBVector m_lastMovement = {0.0f, 0.0f, 0.0f, 0.0f};
    TBVector m_lastPosition = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_collisionRadius = 50.0f;   // of the collision sphere, centred on the last position
    class FP_CCameraLookAtInfo* m_pLookAtInfo = nullptr;   // what the hint camera follows of it
    class CFController* m_pController = nullptr;   // the pad it reads
    uint32_t m_movementFlags = 0;   // the first word of its state's movement properties
    int32_t m_wantedPreset = -1;    // the camera preset its state asks for, or -1
    float m_speed = 0.0f;
    struct _TBBody* m_pBody = nullptr;
    bool m_breathing = false;
    bool m_walking = false;
    bool m_running = false;
};
