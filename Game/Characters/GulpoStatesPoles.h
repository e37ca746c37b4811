// The hero on bars: the swing round a bar (CPropPole), the jump off it,
// straight up or across the bar toward the stick, and the drop. The hero's
// collisions request the swing with the bar as data; the swing requests the
// jump (data: the 4-float jump direction, its heading written first into
// the jump's m_jumpYaw) and the drop; both end in Falling.
//
// While swinging the hero hangs at his grab offset along the bar, closing 30
// percent of the gap a frame, his up vector turned about the bar's axis by
// the swing angle, which stays within (-2 pi, 2 pi).
#pragma once
#include <cstdint>

#include "Framework/States/CState.h"

class CFSoundResource;
class CPropGulpo;
class CPropPole;

extern float g_spinSpeed;
extern float g_poleLerpPos;
extern float poleGrabHandNudge;
extern float g_POLE_SWING_DP;
extern float g_POLEJUMPVELOCITY;

class CGulpoStatePoleSwing : public CState {
public:
    // Names the state and makes the spin loop on the hero (none without a hero).
    explicit CGulpoStatePoleSwing(CPropGulpo* hero);
    // The data is the bar.
    void EnterState(void* owner, void* data) override;
    // One frame of the swing; 0.
    int Update(void* owner) override;
    // Leaves the hero on the bar at his grab offset, facing against the swing direction.
    void LeaveState(void* owner) override;

    // Where along the bar a hero at the position hangs (hundreds of units).
    static float GrabOffset(const CPropPole* pole, const float* heroPosition);

    CPropPole* m_pPole = nullptr;
    float m_swingDir[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_poleMatrix[4][4] = {};
    float m_angle = 0.0f;
    int32_t m_reversed = 0;
    float m_grabOffset = 0.0f;
    CFSoundResource* m_pSpinLoopSound = nullptr;

private:
    // The bar's axis (the orientation's second row) into out, w 1.
    void BarAxis(float* out) const;
    // The jump off, straight or across the bar, by the stick.
    void Jump(CPropGulpo* hero);
};

class CGulpoStatePoleJump : public CState {
public:
    CGulpoStatePoleJump() : CState("GulpoStatePoleJump") {}
    // The data points to the 4-float jump direction (null: straight up).
    void EnterState(void* owner, void* data) override;
    // One frame of the jump; 0.
    int Update(void* owner) override;
    void LeaveState(void* owner) override;

    float m_timer = 0.0f;   // sixtieths since the jump
    float m_jumpDir[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_fallAnimStarted = 0;
    float m_jumpYaw = 0.0f;
};

class CGulpoStatePoleDrop : public CState {
public:
    CGulpoStatePoleDrop() : CState("GulpoStatePoleDrop") {}
    void EnterState(void* owner, void* data) override;
    // One frame of the drop; 0.
    int Update(void* owner) override;
    void LeaveState(void*) override {}
    // Nothing interrupts the first 20 sixtieths: non-zero only after them.
    int CurrentStateRespondToStateRequest(CState* newState, void* owner) override;

    float m_timer = 0.0f;   // sixtieths
};

extern float t_fallSpeed;
extern float t_poleAccel;
extern float t_poleRot;

// The slide down a fireman pole (CPropFiremanPole, the request's data): held
// on the pole's axis, falling 10 faster each frame, turning slowly round it
// while no animation plays, the slide sound's pitch sinking by 1 a frame to
// 30 percent of its own; 200 above the pole's base the hero lets go into the
// fireman-pole drop, a jump launch that ends in Falling.
class CGulpoStatePoleSlide : public CState {
public:
    // Names the state and makes the slide sound on the hero (none without a hero).
    explicit CGulpoStatePoleSlide(CPropGulpo* hero);
    // The data is the pole.
    void EnterState(void* owner, void* data) override;
    // One frame of the slide; 0.
    int Update(void* owner) override;
    void LeaveState(void* owner) override;

    CFSoundResource* m_pSlideSound = nullptr;
    int32_t m_frequency = 0;
    int32_t m_baseFrequency = 1;   // the sample's own, or 1 without it
    CPropPole* m_pPole = nullptr;
};

class CGulpoStateFiremanPoleDrop : public CState {
public:
    CGulpoStateFiremanPoleDrop() : CState("CGulpoStateFiremanPoleDrop") {}
    void EnterState(void* owner, void* data) override;
    // Waits for the ground or the launch's end; 0.
    int Update(void* owner) override;
    void LeaveState(void*) override {}
};
