// A platform that slides back along its own z axis by its own depth and out
// again on a fixed cycle: retracting, retracted, extending, extended, for
// ever. Its phase within the cycle is set once from a start percent; after
// that only the clock drives it, and a checkpoint keeps none of it.
//
// The platform is moved by placing its body each frame of motion; the body
// is then given the velocity of the frame's step, so that what stands on it
// goes with it.
#pragma once
#include <cstdint>

#include "Framework/Props/CPropObjectBase.h"

class CECRetractingPlatform;

// The phases of the cycle.
enum ERetractingPlatformStates : int32_t {
    RETRACTING_IN = 0,
    RETRACTING_RETRACTED = 1,
    RETRACTING_OUT = 2,
    RETRACTING_EXTENDED = 3,
};

class CPropRetractingPlatform : public CPropObjectBase {
public:
    // Every pass: the cycle, its phase, the two positions, the body's flag and groups, the phase times.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base update, then a frame of the cycle; the body's velocity the step it made.
    void Update() override;
    // Sets the time and phase from the class's start percent, placing the body in the resting phases.
    void FindTimeThroughLifeCycle();

    const CECRetractingPlatform* Class() const;

    int32_t m_state = RETRACTING_IN;
    float m_time = 0.0f;
    float m_cycleTime = 0.0f;
    float m_retractTime = 0.0f, m_retractedTime = 0.0f, m_extendTime = 0.0f;
    TBVector m_extendedPos = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_retractedPos = {0.0f, 0.0f, 0.0f, 1.0f};
    TBVector m_bodyPos = {0.0f, 0.0f, 0.0f, 1.0f};
};
