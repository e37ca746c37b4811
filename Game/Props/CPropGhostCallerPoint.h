// A ghost caller point (entity class 237): a prop that watches a trigger
// prop and, once the trigger has been active for 1.5 s without a break,
// calls its ghost: the hero, when he is the current character, performs his
// call and remembers the point; the point hands itself to the ghost, which
// becomes the current character and appears above it. A pink ghost's point
// belongs to a ghost-energy puzzle (named by its class, else its nearest
// ancestor puzzle), which the ghost then works on.
//
// States: 0 waiting for the trigger, 1 counting down, 2 ghost called (until
// the hero's call ends and dismisses it). A trigger is active while its
// TriggerActivity answers non-zero (a switch while it is down).
#pragma once
#include <cstdint>

#include "Framework/Props/CPropObjectBase.h"

class CMoxaPuzzle;
class CPropGhost;

enum EGhostCallerPointState : int32_t {
    CALLERPOINT_WAITING = 0,
    CALLERPOINT_COUNTING = 1,
    CALLERPOINT_CALLED = 2,
};

// Seconds the trigger must stay active.
constexpr float CALLERPOINT_COUNTDOWN = 1.5f;

class CPropGhostCallerPoint : public CPropObjectBase {
public:
    ~CPropGhostCallerPoint() override;

    // The base's; a pink ghost's point (or one whose class names a puzzle) finds its puzzle on every pass.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base's; then the state's step (see the overview).
    void Update() override;

    // The hero's call when he is current; the ghost current; a pink ghost given the puzzle. Nothing without
    // a ghost of a ghost's class.
    void CallGhost();
    // Waiting again.
    void DismissGhost();

    // The class's ghost when it is a playable ghost, else null.
    CPropGhost* Ghost() const;
    // Whether the class's trigger is there and active.
    bool TriggerActive() const;

    int32_t m_state = CALLERPOINT_WAITING;
    float m_countdown = 0.0f;
    CMoxaPuzzle* m_pPuzzle = nullptr;
};
