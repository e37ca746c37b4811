// Gusts of wind in a repeating cycle of five phases: calm, rising, blowing,
// falling and a pause. While the wind rises, blows or falls, the current
// character standing inside one of the node's trigger-box children (and in
// none of that box's own trigger-box children, the shelters) is pushed along
// the node's forward axis. The node's prop children sway with the wind, its
// keyframed effect children follow the phases, and the wind's sound rises
// and falls in pitch.
#pragma once
#include <cstdint>

#include "Audio/CSoundUser.h"
#include "Framework/Nodes/CRefPoint.h"
#include "bMaths/bMathsTypes.h"

class CECWind;
class CFSoundResource;

enum EWindStates : int32_t {
    WIND_CALM = 0,
    WIND_RISING = 1,
    WIND_BLOWING = 2,
    WIND_FALLING = 3,
    WIND_PAUSE = 4,
};

enum EWindPhase : int32_t {
    WINDPHASE_CALM = 0,
    WINDPHASE_RISING = 1,
    WINDPHASE_BLOWING = 2,
    WINDPHASE_FALLING = 3,
    WINDPHASE_PAUSE = 4,
    WINDPHASE_COUNT = 5,
};

class CWind : public CRefPoint {
public:
    // Updated every frame.
    CWind();
    ~CWind() override;
    // First pass: the direction, the phase times, the sound, and the phase the start offset falls in.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The engine node's update, then a step of the cycle (see the header).
    void Update() override;

    // Whether the current character stands in a wind box and in none of its shelters.
    bool CheckTriggerBoxes();
    // "default" looping on every prop child whose actor has loaded, at the speed.
    void PlayPropAnims(float speed);
    // The props' playing animations at the fraction of their speed (in 1024ths).
    void SetAnimSpeed(float fraction);
    // Clears the props' animation queues.
    void FlushPropAnims();
    // The effects get the phase times and start the phase of the state, at its start.
    void InitEffects(EWindStates state, float timeIntoPhase);
    // The effects run until switched off, shown and enabled, from their first phase.
    void StartEffects();
    // The effects stop.
    void StopEffects();

    // The class when it is a wind, else null.
    const CECWind* Class() const;

    int32_t m_state = WIND_CALM;
    TBVector m_direction = {0.0f, 0.0f, 1.0f, 0.0f};
    float m_cycleTime = 0.0f;
    float m_cycleLength = 0.0f;
    float m_phaseTimes[WINDPHASE_COUNT] = {};
    CSoundUser m_soundUser;
    CFSoundResource* m_pSound = nullptr;

private:
    // The character's push of the fraction, when it stands in the wind.
    void Push(float fraction);
    // The props' speed and the sound's pitch while calm or rising.
    void RisingSwayAndPitch();
    template <class Visit> void ForEachPhasedEffect(Visit visit);
};
