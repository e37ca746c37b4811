// The hero's moves: the rev roll and its rev kick, the butt bounce, the
// punch combo and the wall kick. Each is a state of the hero's state
// manager that the hero makes once and requests from CheckActions; each
// runs until it requests the next state itself (Update always answers 0).
//
// The rev roll charges while the rev button is held (phase 0), rolls for a
// time that grows with the charge (1), slides to a stop (2) or jumps out of
// the roll (3); a jump while charging cancels into the rev kick.
#pragma once
#include <cstdint>

#include "Framework/States/CState.h"

class CFSoundResource;
class CFWorldNodeEffect;
class CPropGulpo;

extern float g_MINREVTIME;
extern float g_MAXREVTIME;
extern float g_MINROLLTIME;
extern float g_MAXROLLTIME;
extern float g_MAXREVROLLVELOCITY;
extern float g_MAXREVROLLINITIALVELOCITY;
extern float g_MAXREVROLLACC;
extern int g_REVROLLFREEZECONTROLSTIME;
extern float g_GULPO_REVROLLACC_XY;
extern float g_REV_ROLL_SKID_TIME;
extern int g_useMaxRevEffect;
extern int g_endRevRollInAir;
extern int REVROLL_MOTION_BLUR;
extern int g_REVROLL_MOUTH;

enum ERevRollPhase : int32_t {
    REVROLL_CHARGING = 0,
    REVROLL_ROLLING = 1,
    REVROLL_SLIDING = 2,
    REVROLL_JUMPING = 3,
};

class CGulpoStateRevRoll : public CState {
public:
    // Names the state and makes the two loop sounds on the hero (none without a hero).
    explicit CGulpoStateRevRoll(CPropGulpo* hero);
    ~CGulpoStateRevRoll() override = default;
    // The data points to an int32, non-zero to roll at once without charging (null reads as 0).
    void EnterState(void* owner, void* data) override;
    // One frame of the phase; 0.
    int Update(void* owner) override;
    void LeaveState(void* owner) override;
    // Launches the roll from the charge (Breathe when it was too short).
    void StartRolling(CPropGulpo* hero);
    // Ends the roll: the skid roll on a slope, a slide on the ground, Breathe in the air.
    void StopRolling(CPropGulpo* hero);

    int32_t m_phase = REVROLL_CHARGING;
    float m_timer = 0.0f;          // sixtieths: the charge, then the roll left
    float m_slideTime = 0.0f;      // seconds
    float m_rollDuration = 0.0f;   // sixtieths
    float m_startSpeed = 0.0f;     // units a second
    float m_accelTime = 0.0f;      // sixtieths
    int32_t m_revAnimSpeed = 1024; // 1/1024ths
    int32_t m_revPitch = 32000;    // Hz
    float m_lerpFactor = 0.9f;
    CFWorldNodeEffect* m_pSkidEffect = nullptr;
    float m_airTime = 0.0f;        // sixtieths
    int32_t m_maxRevEffectsOn = 0;
    CFSoundResource* m_pRevLoopSound = nullptr;
    CFSoundResource* m_pRollLoopSound = nullptr;

private:
    void Charge(CPropGulpo* hero);
    void Roll(CPropGulpo* hero);
    void Slide(CPropGulpo* hero);
    void Jump(CPropGulpo* hero);
    // The body moves toward the target (true), or stops steering while falling faster than the limit (false).
    bool Drive(CPropGulpo* hero, const float* target, float fastFallAmount, float t);
};

class CGulpoStateRevKick : public CState {
public:
    CGulpoStateRevKick() : CState("GulpoRevKick") {}
    ~CGulpoStateRevKick() override = default;
    void EnterState(void* owner, void* data) override;
    // Breathe once the cancel animation has ended; 0.
    int Update(void* owner) override;
    void LeaveState(void* owner) override;
};
