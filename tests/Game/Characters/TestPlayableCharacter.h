// A playable character for the tests: the generic records and states (the
// generic jump and the ledge states too, as a subclass that can hang makes
// them), a collision radius of 50, and counts of what the world asks of it.
#pragma once
#include "Characters/CPropPlayableCharacter.h"
#include "Characters/PlayerStates.h"
#include "Framework/Player/SDamage.h"
#include "Framework/States/CStateManager.h"
#include "bKernel/heap/bHeap.h"

class CTestPlayableCharacter : public CPropPlayableCharacter {
public:
    CTestPlayableCharacter()
    {
        m_pStateProperties = new ("File", 0, BALLOC_GAME) SStatePhysicsProperties[PLAYERSLOT_GENERIC_COUNT]();
        m_radius = 50.0f;
    }
    ~CTestPlayableCharacter() override
    {
        for (CState* state : {m_pJumpState, m_pLedgeGrabState, m_pShuffleState, m_pDropState, m_pLedgeJumpState})
            delete state;
    }
    // The generic states without a world's fix-up, the records filled.
    void MakeStates()
    {
        InitPhysicsPropertiesForStates();
        for (int slot : {PLAYERSLOT_JUMP, PLAYERSLOT_LEDGEGRAB, PLAYERSLOT_LEDGEGRABDROP, PLAYERSLOT_LEDGEGRABSHUFFLE,
                         PLAYERSLOT_LEDGEGRABJUMP})
            m_pStateProperties[slot] = g_GENERICSTATE_[slot].properties;
        CreateGenericStates();
        MakeOwnStates();
    }
    // The states a character that can hang makes itself.
    void MakeOwnStates()
    {
        if (m_pJumpState)
            return;
        m_pJumpState = new ("File", 0, BALLOC_GAME) CPlayerStateJump("GenericJump");
        m_pLedgeGrabState = new ("File", 0, BALLOC_GAME) CPlayerStateLedgeGrab("GenericLedgeGrab");
        m_pShuffleState = new ("File", 0, BALLOC_GAME) CPlayerStateLedgeGrabShuffle(nullptr);
        m_pDropState = new ("File", 0, BALLOC_GAME) CPlayerStateLedgeGrabDrop("GenericLedgeGrabDrop");
        m_pLedgeJumpState = new ("File", 0, BALLOC_GAME) CPlayerStateLedgeGrabJump("GenericLedgeGrabJump");
    }
    // Makes the state current, with a state machine of four slots made when missing.
    void Enter(CState* state, void* data = nullptr)
    {
        if (!m_pStateManager)
            m_pStateManager = new ("File", 0, BALLOC_GAME) CStateManager(this, "TestCharacter", 4);
        RequestState(state, data);
    }
    void CheckActions() override { m_checkActions++; }
    void LedgeGrab() override
    {
        m_ledgeGrabs++;
        RequestState(m_pLedgeGrabState);
    }
    void DeathDrop() override
    {
        m_deathDrops++;
        CPropPlayableCharacter::DeathDrop();
    }
    int Damage(SDamage* damage) override
    {
        m_damageTaken += damage->m_amount;
        return 1;
    }
    void ActivateCharacter() override
    {
        CPropPlayableCharacter::ActivateCharacter();
        m_activations++;
    }
    void DeactivateCharacter() override
    {
        CPropPlayableCharacter::DeactivateCharacter();
        m_deactivations++;
    }
    // Whether the falling state started its death fall.
    int DeathFall() const
    {
        return m_pFallingState ? static_cast<CPlayerStateFalling*>(m_pFallingState)->m_deathFall : 0;
    }

    CState* m_pJumpState = nullptr;
    CState* m_pLedgeGrabState = nullptr;
    CState* m_pShuffleState = nullptr;
    CState* m_pDropState = nullptr;
    CState* m_pLedgeJumpState = nullptr;
    int m_checkActions = 0;
    int m_ledgeGrabs = 0;
    int m_deathDrops = 0;
    int m_damageTaken = 0;
    int m_activations = 0;
    int m_deactivations = 0;
};
