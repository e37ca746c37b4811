// The hero's flight off a bounce pad (CPropBDoing). The pad's journey is a
// curve evaluated by distance; the hero does not fall along it: each frame
// the states work out how far a body thrown at the pad's launch speed and
// angle would have come by now (so the flight speeds up as it falls) and
// place the body there, pulled 20 percent back toward where it was.
//
// The launch (CGulpoStateBDoingJump, requested with the pad as data) hands
// over after 10 sixtieths to the journey (CGulpoStateBDoingJourney), copying
// the journey block whole. The journey can be steered off the curve by the
// stick when the pad allows it; at the curve's end the hero flies on freely
// with the velocity of his last frame and turns into a butt bounce as soon
// as he starts to fall.
#pragma once
#include <cstdint>

#include "Framework/States/CState.h"

class CPropBDoing;
class CPropGulpo;

// What both states keep of the flight; the launch fills it and the journey takes it over.
struct SBDoingJourney {
    uint8_t m_bPadLetsPlayerAct = 0;
    CPropBDoing* m_pBDoing = nullptr;
    float m_journeyT = 0.0f;      // distance along the curve
    float m_journeyTime = 0.0f;   // seconds since the launch
    float m_journeyDelta[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_launchCos = 1.0f;
    float m_launchSin = 0.0f;
    int32_t m_bAtEnd = 0;

    // The launch angle from the curve's end minus its start.
    void Start(CPropBDoing* pad);
    // Steps the distance by the thrown body's speed and works out the target point (w 1).
    void Advance(CPropGulpo* hero, float* target);
    // The body placed at the target and turned toward the flight's heading.
    void Place(CPropGulpo* hero, const float* target);
};

class CGulpoStateBDoingJump : public CState {
public:
    CGulpoStateBDoingJump() : CState("CGulpoStateBDoingJump") {}
    // The data is the pad.
    void EnterState(void* owner, void* data) override;
    // One frame of the launch; 0.
    int Update(void* owner) override;
    void LeaveState(void* owner) override;
    // The pad the hero's collision found.
    void SetCurrentBDoing(CPropBDoing* pad) { m_journey.m_pBDoing = pad; }

    float m_time = 0.0f;   // sixtieths in the state
    SBDoingJourney m_journey;
};

class CGulpoStateBDoingJourney : public CState {
public:
    CGulpoStateBDoingJourney() : CState("CGulpoStateBDoingJourney") {}
    void EnterState(void* owner, void* data) override;
    // One frame of the flight; 0.
    int Update(void* owner) override;
    void LeaveState(void* owner) override;

    uint8_t m_bPlayerActs = 1;
    float m_steerOffset[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    SBDoingJourney m_journey;

private:
    // The stick's push this frame, scaled by the pad's steering factor, into the offset.
    void Steer(CPropGulpo* hero);
    // The end of the curve: free flight, then the butt bounce once falling.
    void AtEnd(CPropGulpo* hero, const float* before);
};

// The hero's camera smoothing while on a journey, and back.
void BDoingCameraValues(bool journey);
