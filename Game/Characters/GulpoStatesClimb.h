// The hero on a climbable wall: hanging (breathe), moving up, down, left or
// right (shuffle) and, off the wall's bottom, turning away from it
// (dismount). The action selection requests them from the stick and the wall
// test; the wall is the hero's m_wallContactNormal and m_wallContactPoint.
// The hero hangs 49 out from the wall and faces it; the movement itself
// comes from the climb animations' root motion through the record's flags.
#pragma once
#include <cstdint>

#include "Framework/States/CState.h"

class CFSoundResource;
class CPropGulpo;

class CGulpoStateClimbBreathe : public CState {
public:
    CGulpoStateClimbBreathe() : CState("CGulpoStateClimbBreathe") {}
    void EnterState(void* owner, void* data) override;
    // One frame hanging half-way to the hold point; 0.
    int Update(void* owner) override;
    void LeaveState(void* owner) override;

    float m_wallNormal[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

class CGulpoStateClimbShuffle : public CState {
public:
    // Names the state and makes the climb loop on the hero (none without a hero).
    explicit CGulpoStateClimbShuffle(CPropGulpo* hero);
    // The data points to an int32 direction (null reads as up).
    void EnterState(void* owner, void* data) override;
    // One frame of climbing; off the top to a ledge, off the bottom to the dismount; 0.
    int Update(void* owner) override;
    void LeaveState(void* owner) override;

    int32_t m_direction = 0;   // 0 up, 1 down, 2 left, 3 right
    CFSoundResource* m_pLoopSound = nullptr;
};

class CGulpoStateClimbDismount : public CState {
public:
    CGulpoStateClimbDismount() : CState("CGulpoStateClimbDismount") {}
    void EnterState(void* owner, void* data) override;
    // Turns away from the wall; Breathe once facing within dot 0.9 of its normal; 0.
    int Update(void* owner) override;
    void LeaveState(void*) override {}
};
