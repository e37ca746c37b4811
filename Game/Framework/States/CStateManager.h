// A character's state machine (the ideas are in CState.h): manager type 17,
// whose id is the case-sensitive CRC of its owner's name.
#pragma once
#include <cstdint>

#include "Framework/Managers/CManagerBase.h"
#include "Framework/States/CState.h"

constexpr int STATEMANAGER_NAME_SIZE = 32;

class CStateManager : public CManagerBase {
public:
    // Registers as manager type 17, then Init.
    CStateManager(void* owner, const char* name, int queueLength);
    // FreeStateManager.
    ~CStateManager() override;

    // Runs the current state; when it finishes, leaves it and enters the next queued one.
    virtual void Update();
    // The current state's development drawing.
    virtual void DebugRender();
    // Makes the state current now (queue false) or queues it; the state, or
    // 0 when the current or the new state refused.
    virtual CState* RequestStateChange(CState* state, bool queue, bool initialise, void* data, bool force);

    // Makes the N slots, empties them, keeps the owner and the name (a name
    // of 32 characters or more leaves it empty); 1.
    int Init(void* owner, const char* name, int queueLength);
    // Frees the slots (not the states).
    void FreeStateManager();
    // The current state's opaque and translucent drawing.
    void Draw();
    void DrawAlpha();
    // Empties every slot; the head is slot 0 again.
    void FlushQueue();
    // Puts the state in the first free slot from the head on; the state, or
    // null when every slot is taken.
    CState* AddStateToQueue(CState* state, bool initialise);
    // The state in the head slot, or null.
    CState* CurrentState() const { return m_pQueue ? m_pQueue[m_head].pState : nullptr; }

    struct SSlot {
        CState* pState;
        int32_t initialise;
    };

    char m_name[STATEMANAGER_NAME_SIZE];
    int32_t m_queueLength = 0;
    int32_t m_head = 0;
    SSlot* m_pQueue = nullptr;
    void* m_pOwner = nullptr;

private:
    // Frees a finished state whose word is negative, unless a slot holds it again.
    void ReleaseFinished(CState* state);
};
