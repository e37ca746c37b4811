// The hero's ride along a dot chain. A dot-chain machine puts him on its
// chain when he eats the chain's first dot; he flies along the chain's
// spline, speeding up to record 25's top speed, rolling about his direction
// of travel a whole number of times over the chain (about once per 1000
// units), eating the dots on the way, with a flying loop that fades in and,
// over the last tenth of the chain, out. Past the spline's end he falls.
// Leaving the ride for any reason spends the chain and tells its machine.
#pragma once
#include <cstdint>

#include "Framework/States/CState.h"

class CFSoundResource;
class CMunDotSpline;
class CPropGulpo;

class CGulpoStateFollowMunChain : public CState {
public:
    // Names the state and makes the fly loop on the hero (none without a hero).
    explicit CGulpoStateFollowMunChain(CPropGulpo* hero);
    // The data is the chain's spline: record 25, the ride's animations and face, the start speed, the roll
    // rate, the loop started silent.
    void EnterState(void* owner, void* data) override;
    // One frame along the chain; Falling past its end; 0.
    int Update(void* owner) override;
    // The face back, the chain left and spent, the loop stopped, the heading kept.
    void LeaveState(void* owner) override;

    CMunDotSpline* m_pSpline = nullptr;
    float m_speed = 0.0f;      // hundreds of units a second
    float m_distance = 0.0f;   // along the spline
    float m_rollRate = 0.0f;   // radians a unit
    int32_t m_volume = 0;      // of the fly loop, 0 to 255
    float m_fadeOutDistance = 0.0f;
    CFSoundResource* m_pFlyLoopSound = nullptr;
};
