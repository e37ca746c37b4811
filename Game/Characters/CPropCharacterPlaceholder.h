// Placeholder until the character prop base is built: what the character
// manager and the death-drop plane ask of a character. A world node with an
// entity class, an inactive flag, its activation, its last movement and
// position, its collision sphere, damage and the death drop.
#pragma once
#include <cstdint>

#include "Framework/Player/SDamage.h"
#include "bMaths/bMathsTypes.h"
#include "frRuntime/CFWorldNodeAdvanced.h"

class CPropCharacter : public CFWorldNodeAdvanced {
public:
    CPropCharacter() : CFWorldNodeAdvanced(FWORLDNODETYPE_SIMULATIONOBJECT, FWORLDNODESUBTYPE_DEFAULT) {}

    // Takes or gives back the player's control.
    virtual void ActivateCharacter() { m_activations++; }
    virtual void DeactivateCharacter() { m_deactivations++; }
    // Takes the damage.
    virtual void Damage(const SDamage& damage) { m_damageTaken += damage.m_amount; }
    // The fall through a death-drop plane has ended.
    virtual void DeathDrop() { m_deathDrops++; }
    // The falling state starts the death fall.
    virtual void StartDeathFall() { m_deathFalls++; }
    // Whether the character is dying already.
    virtual bool IsDying() const { return m_dying; }

    int32_t m_inactive = 1;
    class CPromptAndTriggerBox* m_pPromptBox = nullptr;   // the prompt box the character is in
    int32_t m_promptFlag = 0;
    int32_t m_hintCameraFlag = 0;
    int32_t m_activations = 0;
    int32_t m_deactivations = 0;
    int32_t m_damageTaken = 0;
    int32_t m_deathDrops = 0;
    int32_t m_deathFalls = 0;   // death falls started by a plane
    bool m_dying = false;
    TBVector m_lastMovement = {0.0f, 0.0f, 0.0f, 0.0f};
    TBVector m_lastPosition = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_collisionRadius = 50.0f;   // of the collision sphere, centred on the last position
};
