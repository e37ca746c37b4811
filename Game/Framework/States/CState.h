// The queued state machine that drives every character.
//
// A CStateManager owns a small ring of N slots (every character uses 4);
// the head slot holds the current state and the slots after it the states
// queued behind it. The character calls Update once a frame and Draw and
// DrawAlpha from its render passes; its decision code asks for transitions
// with RequestStateChange:
//
//  - queued: the state waits in the next free slot (a full ring drops it)
//    and is entered when the states before it finish, that is when their
//    Update returns 1;
//  - immediate: the current state and then the new one must agree (unless
//    the change is forced); the current state is left, the queue emptied and
//    the new state entered in slot 0.
//
// The manager does not own its states: the character makes and deletes
// them. A state whose signed word is negative is the exception: the manager
// frees it when it finishes through its own Update. Requests may come from
// inside the current state's Update; the manager then finishes the state it
// ran only while the head slot still holds it.
#pragma once
#include <cstdint>

class CState {
public:
    // The state of the name (its lower-case CRC kept), word 0, after Init.
    explicit CState(const char* name);
    // States are freed through the base.
    virtual ~CState();

    // (Re)initialises the state's own data; nothing here.
    virtual void Init();
    // The state becomes current; data is the request's argument (null when none).
    virtual void EnterState(void* owner, void* data);
    // One frame of the state; 1 when it has finished.
    virtual int Update(void* owner) = 0;
    // Extra opaque and translucent drawing; nothing here.
    virtual void DrawSpecial(void* owner);
    virtual void DrawSpecialAlpha(void* owner);
    // Whether the current state lets the new one in; 1 here.
    virtual int CurrentStateRespondToStateRequest(CState* newState, void* owner);
    // Whether the requested state agrees to replace the current one; 1 here.
    virtual int NewStateRespondToStateRequest(CState* currentState, void* owner);
    // The state stops being current.
    virtual void LeaveState(void* owner) = 0;
    // A text message addressed to the state; ignored here.
    virtual void HandleMessage(char* message);
    // Development drawing; nothing here.
    virtual void DebugRender();
    // The playable-character type the state belongs to; 0 here.
    virtual int GetCStateSetCharacterType();

    // Stores the lower-case CRC of the name.
    void InitialiseState(const char* name);

    int32_t m_word;   // negative: freed by the manager when it finishes
    uint32_t m_nameCRC;
    // A value free for the state's own use (the robot rival's spin keeps its seconds here); 0 at first.
    union {
        float m_spareFloat;
        int32_t m_spareInt;
    };
};
