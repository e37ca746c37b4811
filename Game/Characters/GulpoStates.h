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

#include "Effects/FP_CWibbleEffect.h"
#include "Framework/States/CState.h"
#include "bMaths/bMathsTypes.h"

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

// The hero revs on the spot on a rev-roll plate while the rev button is held:
// the rev speed the plate turns its wheel by climbs, and so does the pitch of
// the two loops. Jump (or an action event, or the hero told to stop) ends it
// in a rev kick; letting go, or straying 50 from the plate, in breathe.
class CGulpoStateStaticRevRoll : public CState {
public:
    // Names the state and makes the two loop sounds on the hero (none without a hero).
    explicit CGulpoStateStaticRevRoll(CPropGulpo* hero);
    // Record 14, the rev animation, the dust, the hero facing his heading, the loops started.
    void EnterState(void* owner, void* data) override;
    // The exits, the dust at the head, the rev speed and pitch; 0.
    int Update(void* owner) override;
    // The trail off, the loops stopped, the dust ended, the mouth closed, the heading from the facing.
    void LeaveState(void* owner) override;

    int32_t m_revAnimSpeed = 1024;   // 1/1024ths: the speed "revrollstart" plays at
    TBVector m_startPosition = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_revPitch = 32000;      // Hz
    CFSoundResource* m_pRevLoopSound = nullptr;
    CFSoundResource* m_pHeliLoopSound = nullptr;
    int32_t m_exitRequested = 0;
};

// The speed (units a second) at which the skid roll's animation plays at its own rate.
extern float t_magicNumberForSkidRollAnimSpeed;

// The hero rolls helplessly down a slope, facing the way he goes, until he
// is slow; on flat ground he is braked to a stop.
class CGulpoStateSkidRoll : public CState {
public:
    CGulpoStateSkidRoll() : CState("CGulpoStateSkidRoll") {}
    // Record 26, the rolling animation, the face open-eyed and smiling.
    void EnterState(void* owner, void* data) override;
    // Heading and lean from the motion, braking on flat ground, breathe once slow; 0.
    int Update(void* owner) override;
    // The records refilled from the tunables.
    void LeaveState(void* owner) override;

    int32_t m_enteredFromEnemy = 0;   // set by the hero when he slid off an enemy's head
};

// The jump out of a skid roll: it rises on the jump curve for at least 10
// sixtieths, then falls.
class CGulpoStateJumpFromSlopeRoll : public CState {
public:
    CGulpoStateJumpFromSlopeRoll() : CState("CGulpoStateJumpFromSlopeRoll") {}
    // Record 31 forced, the launch animation and sound, off the ground.
    void EnterState(void* owner, void* data) override;
    // The rise on the jump curve, then Falling once it stops rising; 0.
    int Update(void* owner) override;
    void LeaveState(void* owner) override;

    float m_time = 0.0f;   // sixtieths since the jump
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

extern int t_buttBounceAllowMovementOnDownStage;
extern int t_buttBounceAllowMultiple;
extern int t_buttBounceAllowInfinite;
extern float t_buttBounceDownSpeed;
extern float g_BUTT_BOUNCE_CAM_SHAKE_VIOLENCE;
extern float g_BUTT_BOUNCE_CAM_SHAKE_DURATION;
extern float g_BUTT_BOUNCE_SUPER_CAM_SHAKE_VIOLENCE;
extern float g_BUTT_BOUNCE_SUPER_CAM_SHAKE_DURATION;
extern float GULPO_BUTTBOUNCE_WIBBLE_DURATION;
extern float GULPO_BUTTBOUNCE_WIBBLE_TRANSITION_IN;
extern float GULPO_BUTTBOUNCE_WIBBLE_TRANSITION_OUT;

// The butt bounce: rising from the jump (0), or hovering with the stomp pill
// (5), slamming down (1), bouncing up (2), falling after the bounce (3),
// ended (4). Up to three slams chain, each landing hurting what stands
// around (a radial blast); the stomp has one heavy slam.
enum EButtBounceStage : int32_t {
    BUTTBOUNCE_RISING = 0,
    BUTTBOUNCE_SLAMMING = 1,
    BUTTBOUNCE_BOUNCING = 2,
    BUTTBOUNCE_FALLING = 3,
    BUTTBOUNCE_ENDED = 4,
    BUTTBOUNCE_HOVERING = 5,
};

class CGulpoStateButtBounce : public CState {
public:
    // Names the state, fills the three wibbles and takes the stomp rings of
    // the static world, which may then be restarted (they never delete themselves).
    CGulpoStateButtBounce();
    ~CGulpoStateButtBounce() override = default;
    void EnterState(void* owner, void* data) override;
    // One frame of rising, slamming, landing and bouncing; 0.
    int Update(void* owner) override;
    void LeaveState(void* owner) override;
    // The slam starts: down fast, the attack cause of the slam, the trail's colours.
    void StartButtBounceAttackStage(CPropGulpo* hero);
    // Damages what stands within the radius around the hero and within 200 of his height.
    void ButtBounceRadialBlast(CPropGulpo* hero, float radius);

    int32_t m_attackPending = 1;
    int32_t m_attackStarted = 0;
    int32_t m_wasFalling = 0;
    int32_t m_finished = 0;
    FP_CWibbleEffectData m_wibbleFirst;
    FP_CWibbleEffectData m_wibbleThird;
    FP_CWibbleEffectData m_wibbleStomp;
    int32_t m_bounceCount = 0;
    int32_t m_totalBounces = 0;
    int32_t m_stage = BUTTBOUNCE_RISING;
    float m_stageTime = 0.0f;   // sixtieths
    CFWorldNodeEffect* m_pStompEffect = nullptr;
    CFWorldNodeEffect* m_pThirdBounceEffect = nullptr;

private:
    // The three landings; the end landing answers whether it requested Breathe.
    bool EndLanding(CPropGulpo* hero);
    void StompLanding(CPropGulpo* hero);
    void BounceLanding(CPropGulpo* hero);
};

extern float g_GULPO_PUNCH_TRAIL_ON_SPEED;
extern float g_GULPO_PUNCH_TRAIL_OFF_SPEED;
extern float g_PUNCH_RAY_Z;

// The punch combo: first punch (0) and its recovery (1), second punch (2)
// and its recovery (3), third punch (4). A press during a punch queues the
// next one; a press during a recovery starts it at once.
enum EPunchPhase : int32_t {
    PUNCH_FIRST = 0,
    PUNCH_FIRST_END = 1,
    PUNCH_SECOND = 2,
    PUNCH_SECOND_END = 3,
    PUNCH_THIRD = 4,
};

class CGulpoStatePunch : public CState {
public:
    CGulpoStatePunch() : CState("GulpoPunch") {}
    ~CGulpoStatePunch() override = default;
    void EnterState(void* owner, void* data) override;
    // One frame of the combo; 0.
    int Update(void* owner) override;
    void LeaveState(void* owner) override;

    int32_t m_phase = PUNCH_FIRST;
    int32_t m_queued = 0;
    float m_timer = 0.0f;   // sixtieths since the punch started
    CFWorldNodeEffect* m_pSkidEffect = nullptr;

private:
    // Standing on ground (and, with the ray, with ground 30 behind): root motion; else stopped dead.
    void GroundTest(CPropGulpo* hero, bool withRay);
    void StartSecond(CPropGulpo* hero);
    void StartThird(CPropGulpo* hero, float blend);
};

extern float g_wallKickSlideHangTime;
extern float t_WallSlideAccel;
extern float g_WALL_SLIDE_SCRAMBLE_TIME;
extern float g_GULPO_WALL_KICK_GRIT_Z_OFFSET;
extern float g_GULPO_WALL_KICK_GRIT_Y_OFFSET;

// The wall kick: the hero clings to the wall the hero's wall test found,
// hangs still, then slides down ever faster while scrambling; the kick
// button pushes him off, away and up, and a wall facing the other way met
// during the kick takes him again.
class CGulpoStateWallKick : public CState {
public:
    CGulpoStateWallKick() : CState("Gulpo Wall Kick") {}
    ~CGulpoStateWallKick() override = default;
    // The data points to an int32, non-zero to kick at once (null reads as 0).
    void EnterState(void* owner, void* data) override;
    // One frame of clinging or kicking; 0.
    int Update(void* owner) override;
    void LeaveState(void* owner) override;

    int32_t m_kicking = 0;
    int32_t m_scrambling = 0;
    float m_clingNormal[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_timer = 0.0f;   // sixtieths since entry, the kick or the last change of wall

private:
    // Sets or clears the body's on-the-wall flag (no gravity); while on, the body is kept awake.
    void OnWall(CPropGulpo* hero, bool on);
    // Kicking's frame; clinging's (false when it requested Falling and the frame ends).
    void Kick(CPropGulpo* hero);
    bool Cling(CPropGulpo* hero);
    // The hero faces along the direction, slerped at the record's turn speed.
    void Face(CPropGulpo* hero, const float* direction, bool onBody);

    int32_t m_keptAwake = 0;   // the cling gave the body its keep-awake flag
};
