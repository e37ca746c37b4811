// The mid boss's modes and its own body states.
//
// The boss's "Mode" machine runs one mode per phase slot; each mode asks for
// the next slot itself when it is over, and drives the body through the
// character's state manager:
//   laser mode (value 1): walk to a random patrol point, then a laser attack,
//     a number of rounds, the last followed by idle;
//   spawn mode (value 2): the boss rises, its spawners release grunts under a
//     spawn camera, then it lobs mortars at a distant hero until the grunts
//     are dead or the time is up;
//   summon mode (values 3, 4): turret containers launched onto free points of
//     the first or second turret point group.
// The walk glides eased to the patrol point with the thrusters at walking
// strength; the laser state turns the laser (the boss's -Z axis) toward the
// hero, grows lightning from the pincers to a charge point, fires the beam
// and sweeps it while turning.
#pragma once
#include <cstdint>

#include "Enemies/CBossStates.h"
#include "Framework/Util/Homers.h"
#include "Props/CProjectileManager.h"

class CPropMidGameBoss;

extern float g_MID_GAME_BOSS_MOVE_PITCH_THRESHOLD;
extern float g_MID_GAME_BOSS_LASER_TURN_ACCEL;
extern float g_MID_GAME_BOSS_LASER_LIGHTNING_TIME;
extern float g_MID_GAME_BOSS_LASER_LIGHTNING_OFFSET;
extern float g_MID_GAME_BOSS_LASER_LIGHTNING_START_OFFSET[3][4];
extern float g_MID_GAME_BOSS_SPAWN_HEIGHT;
extern float g_MID_GAME_BOSS_SPAWN_DELAY;
extern float g_MID_GAME_BOSS_ANIMATE_SPAWNERS_DELAY;
extern float g_MID_GAME_BOSS_ANIMATE_SPAWNERS_POST_DELAY;
extern float g_MID_GAME_BOSS_SPAWN_CAM_OFFSET[4];
extern float g_BOSS_SPAWN_CAM_DIST;
extern float g_MID_GAME_BOSS_MORTAR_LAUNCH_OFFSET[4];
extern float g_MID_GAME_BOSS_MORTAR_LAUNCH_ANGLE;
extern float g_MID_GAME_BOSS_MORTAR_LAUNCH_RANGE;

// The world point of an offset in the boss's frame (position + orientation; w 1).
void MidBossPoint(const CPropMidGameBoss* boss, const float* offset, float* out);

class CMidBossWalkState : public CBossState {
public:
    explicit CMidBossWalkState(CPropMidGameBoss* boss);
    ~CMidBossWalkState() override;
    // A new patrol target, the walking thrusters, the hover on, "move".
    void EnterState(void* owner, void* data) override;
    // The eased glide toward the target and the thrust pitch; the timer's answer.
    int Update(void* owner) override;
    // Idle sound, hover off, normal thrusters.
    void LeaveState(void* owner) override;

    float m_progress = 0.0f;
    float m_progressRate = 0.0f;
    float m_startPos[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

class CMidBossLaserState : public CBossState {
public:
    explicit CMidBossLaserState(CPropMidGameBoss* boss);
    ~CMidBossLaserState() override;
    // Aiming, no beam, no turn.
    void EnterState(void* owner, void* data) override;
    // Aim, charge, fire and sweep, then wait for "fireend"; 1 when over.
    int Update(void* owner) override;
    // Stops firing.
    void LeaveState(void* owner) override;
    // No turn; the beam killed, the loop and the lightnings off.
    void StopFiring();

    int32_t m_charging = 0;
    int32_t m_chargeEffectsOn = 0;
    int32_t m_finished = 0;
    CHomerLinear m_turnHomer = {};
    SBeamLaserInfo m_beamInfo = {};
    CProjectile* m_beam = nullptr;
    float m_spin[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_chargeTime = 0.0f;

private:
    // Aiming: the turn toward (or away from) the hero, and the start of the charge.
    void Aim();
    // The charge point, the charge effects and the pincer lightnings at t of the charge.
    void Charge(const float* origin, const float* zAxis, float t);
};

class CMidBossLaserMode : public CBossState {
public:
    explicit CMidBossLaserMode(CPropMidGameBoss* boss);
    ~CMidBossLaserMode() override;
    // The rounds begin with a walk.
    void EnterState(void* owner, void* data) override;
    // Walk time out: a laser, then a walk or idle; the next mode once idle with no lasers left; 0.
    int Update(void* owner) override;
    void LeaveState(void* owner) override;

    int32_t m_lasersLeft = 0;
    float m_walkTimer = 0.0f;
};

class CMidBossSpawnMode : public CBossState {
public:
    explicit CMidBossSpawnMode(CPropMidGameBoss* boss);
    ~CMidBossSpawnMode() override;
    // Rise, arm the spawners, place and push the spawn camera, idle.
    void EnterState(void* owner, void* data) override;
    // The spawners' opening, the camera's pull-back, spawning, then mortars; 0.
    int Update(void* owner) override;
    // Spawners stopped, camera back; later visits do not animate the spawners.
    void LeaveState(void* owner) override;
    // Every spawner stops spawning.
    void TurnOffSpawners();
    // The spawn camera popped and the hero let go, once per push.
    void EndCameraFocus();
    // 1 when no spawner has a grunt alive.
    int AreAllEnemiesDead();

    float m_spawnTime = 0.0f;
    int32_t m_cameraPushed = 0;
    int32_t m_animateSpawners = 1;
    float m_spawnerAnimTimer = 0.0f;
    int32_t m_nearSpawner = 0;
    float m_mortarTimer = 0.0f;

private:
    // Places the spawn camera (see the source) and pushes it.
    void PushSpawnCamera();
    // One mortar at a distant hero, or another try next frame.
    void TryMortar();
};

class CMidBossSummonMode : public CBossState {
public:
    explicit CMidBossSummonMode(CPropMidGameBoss* boss);
    ~CMidBossSummonMode() override;
    // The launches begin in 1 second; idle.
    void EnterState(void* owner, void* data) override;
    // Launches on the timer, then the next mode 5 seconds after the last; 0.
    int Update(void* owner) override;
    void LeaveState(void* owner) override;

    int32_t m_pointGroup = 0;
    int32_t m_launchesLeft = 0;
    float m_launchTimer = 0.0f;

private:
    // One launch: turrets per launch onto free points of the group.
    void Launch();
};
