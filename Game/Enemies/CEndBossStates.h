// The end boss's attack modes and the body states its laser mode drives.
//
// The modes run on the boss base's "Mode" state manager and change the body
// state through the character state manager; each asks for the next mode
// slot itself when it is done:
//   laser mode:  walk, laser, walk, laser, ... (lasersPerMode), idle, next mode
//   pounce:      0 wind-up, 1 climb, 2 hover, 3 drop, 4 recovery, next mode
//   launch:      0 wait <-> 1 salvo (rounds of salvos of rockets), 2 end, next mode
// The walk turns to a patrol point, then walks there on an eased curve. The
// laser state turns to the hero on a homed turn rate, charges lightning from
// four emitters to their centre and then fires one or two beams that sweep
// across the hero; leaving it in any phase cleans the beams, sounds and
// lightning up. Each object is made once with the boss; entering resets it.
#pragma once
#include <cstdint>

#include "Enemies/CBossStates.h"
#include "Framework/Util/Homers.h"
#include "Props/CProjectileManager.h"
#include "bActor/bAnimTree.h"

class CPropEndGameBoss;

extern float g_END_GAME_BOSS_TURN_SPEED;
extern float g_END_GAME_BOSS_WALK_ANIM_BLEND;
extern float g_END_GAME_BOSS_WALK_ANIM_SPEED_FAC;
extern float g_END_GAME_BOSS_LASER_TURN_SPEED;
extern float g_END_GAME_BOSS_LASER_TURN_ACCEL;
extern float g_END_GAME_BOSS_LASER_TURN_DECEL;
extern float g_END_GAME_BOSS_LASER_FUDGE;
extern float g_END_GAME_BOSS_LASER_LIGHTNING_TIME;
extern float g_END_GAME_BOSS_LASER_LIGHTNING_START_OFFSET[4][4];
extern float g_END_GAME_BOSS_DOUBLE_LASER_PHASE;
extern float g_END_GAME_BOSS_POUNCE_SPEED;
extern float g_END_GAME_BOSS_POUNCE_XZ_VEL_FACTOR;
extern float g_END_GAME_BOSS_POUNCE_DOWN_SPEED;
extern float g_END_GAME_BOSS_POUNCE_RECOVER_TIME;
extern float g_END_GAME_BOSS_POUNCE_LIGHT_Y;
extern float g_END_GAME_BOSS_POUNCE_LIGHT_ATTENUATION_BASE;
extern float g_END_GAME_BOSS_POUNCE_LIGHT_ATTENUATION_AMP;
extern int32_t g_END_GAME_BOSS_POUNCE_LIGHT_R, g_END_GAME_BOSS_POUNCE_LIGHT_G, g_END_GAME_BOSS_POUNCE_LIGHT_B;
extern float g_END_GAME_BOSS_ROCKET_CAM_OFFSET[4];
extern float g_END_GAME_BOSS_ROCKET_CAM_TIME;

// A 15-bit draw made a light flicker of -1 to 1.
float EndBossFlicker();
// The eased share of a walk at its progress: (sin((p - 0.5) pi) + 1) / 2.
float EndBossWalkCurve(float progress);
// The sweep angle for the hero at the horizontal distance: the arcsine of
// width x 75 / distance, its argument held at 1 (a right angle) when nearer.
float EndBossSweepAngle(float sweepWidth, float distance);
// The laser's turn-rate target for the heading difference and sweep angle:
// proportional inside the angle, the full turn speed (sign of delta) outside
// it and whenever the hero is nearer than the sweep reaches.
float EndBossTurnTarget(float delta, float sweepAngle, bool near);

class CEndBossLaserMode : public CBossState {
public:
    explicit CEndBossLaserMode(CPropEndGameBoss* boss);
    ~CEndBossLaserMode() override;
    // Lasers of the phase (at least 1); the walk at once.
    void EnterState(void* owner, void* data) override;
    // The next laser once the walk has arrived; the next mode once idle after the last.
    int Update(void* owner) override;
    void LeaveState(void* owner) override;

    int32_t m_lasersLeft = 0;
    int32_t m_doubleBeam = 0;

private:
    CPropEndGameBoss* Boss() const;
    // The walk rate of the phase's walk time.
    void SetWalkRate();
};

class CEndBossWalkState : public CBossState {
public:
    explicit CEndBossWalkState(CPropEndGameBoss* boss);
    ~CEndBossWalkState() override;
    // A new patrol point, the walk from here, turning first.
    void EnterState(void* owner, void* data) override;
    // Turning, then the eased walk; never finishes by itself.
    int Update(void* owner) override;
    void LeaveState(void* owner) override;

    float m_progress = 0.0f;
    float m_rate = 0.0f;   // progress per second
    float m_start[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_walking = 0;

private:
    CPropEndGameBoss* Boss() const;
    void Turn(const float* point);
    void Walk(const float* point);
};

class CEndBossLaserState : public CBossState {
public:
    explicit CEndBossLaserState(CPropEndGameBoss* boss);
    ~CEndBossLaserState() override;
    // Aiming, no beams, the turn homer still; "breathe".
    void EnterState(void* owner, void* data) override;
    // Aim, charge and sweep (see the source); 1 once the sweeps are done.
    int Update(void* owner) override;
    // The overlay let end, beams killed, the loop and lightning off, the end sound.
    void LeaveState(void* owner) override;

    int32_t m_firing = 0;
    int32_t m_chargeOn = 0;
    SBeamLaserInfo m_beam1 = {};
    SBeamLaserInfo m_beam2 = {};
    CProjectile* m_projectile1 = nullptr;
    CProjectile* m_projectile2 = nullptr;
    float m_chargeTime = 0.0f;                  // sixtieths
    float m_firingTime = 0.0f;                  // seconds
    CHomerLinear m_turn = {0.0f, 0.0f, 0.0f};   // radians per sixtieth
    float m_sweepPhase = 0.0f;
    _TBAnimTreeNode* m_gunfire = nullptr;

    // The overlay tells its state when it finishes, so that the reference goes with it.
    static int GunfireCallback(EBAnimTreeCallbackReason reason, _TBActorInstance* instance, _TBAnimTreeNode* node,
                               void* state);

private:
    CPropEndGameBoss* Boss() const;
    // Step 4: the charge, and the beams fired or their time counted; 1 when the sweeps are done.
    int Charge(float& charge);
    // Fires the beam of the record; null when no projectile could be had.
    CProjectile* Fire(SBeamLaserInfo* beam);
    // The charge begins: sound, sweep side, the gunfire overlay.
    void BeginCharge(float delta);
    // Step 9: lightning to the centre, charge effects, beam origins and orientations.
    void PlaceLightning(float charge, float sweepAngle);
};

class CEndBossPounceMode : public CBossState {
public:
    explicit CEndBossPounceMode(CPropEndGameBoss* boss);
    ~CEndBossPounceMode() override;
    // Idle body, the wind-up; phase 0.
    void EnterState(void* owner, void* data) override;
    // The phase's step; 0 (the mode asks for the next one itself).
    int Update(void* owner) override;
    // Darkening and the hover flag off; "breathe".
    void LeaveState(void* owner) override;
    // Straight into the recovery for the seconds.
    void Recover(float seconds);

    int32_t m_phase = 0;
    float m_timer2 = 0.0f;   // seconds

private:
    CPropEndGameBoss* Boss() const;
    void Land();
    void RecoveryLight();
};

class CEndBossLaunchMode : public CBossState {
public:
    explicit CEndBossLaunchMode(CPropEndGameBoss* boss);
    ~CEndBossLaunchMode() override;
    // Counters of the phase, the launch view unless a boss camera runs; "rocketstart".
    void EnterState(void* owner, void* data) override;
    // Waits, salvos and rounds, then "rocketend" and the next mode; 0.
    int Update(void* owner) override;
    // The radial camera allowed again.
    void LeaveState(void* owner) override;

    int32_t m_phase = 0;
    float m_timer2 = 0.0f;   // seconds
    int32_t m_salvosLeft = 0;
    int32_t m_rocketsLeft = 0;
    int32_t m_roundsLeft = 0;

private:
    CPropEndGameBoss* Boss() const;
    void LaunchView();
};
