// The mid boss: a flying walker carried by rocket thrusters.
//
// On the boss base's fight it adds: the mapping of a phase's mode values to
// its three modes (laser 1, spawn 2, summon 3 and 4 on the first or second
// turret point group), the thrusters (the particle systems attached to the
// boss and its components, and the rocket loop whose pitch and volume follow
// a homer), the hover that holds the laser point at the height the walk or
// the spawn mode asks for, the two robotic-grunt spawners it carries (open or
// closed per phase, stopped by the largest spawn timer), the turret records
// that drop turret containers onto turret points and open them into turrets,
// and the escape pod that leaves the wreck some seconds into the death.
//
// A turret record runs idle -> launching (timer) -> falling (container on,
// timer 0) -> landed (timer) -> deployed (turret on); once the turret and
// the container are both off again the point is free.
#pragma once
#include <cstdint>

#include "Enemies/CPropBoss.h"
#include "Framework/Util/Homers.h"

class CECMidgameBoss;
class CECMidGameBossPhase;
class CFWorldNodeRefPoint;
class CGenericSpawner;
class CMidBossLaserMode;
class CMidBossLaserState;
class CMidBossSpawnMode;
class CMidBossSummonMode;
class CMidBossWalkState;
class CPropDestructableObject;
class CWorldNodeCamera;

extern float g_MID_GAME_BOSS_THRUSTER_SPEED_NORMAL;
extern float g_MID_GAME_BOSS_THRUSTER_SPEED_WALK;
extern float g_MID_GAME_BOSS_LASER_OFFSET[4];
extern float g_MID_GAME_BOSS_WALK_ACCEL_Y;
extern float g_BOSS_LERP_FAC;
extern int32_t t_antiBounce;
extern float g_MID_GAME_BOSS_GRUNT_SPAWN_VELOCITY[2][4];
extern float g_MID_GAME_BOSS_TURRET_LAUNCH_STAGGER;
extern float g_MID_GAME_BOSS_TURRET_START_Y_OFFSET;
extern float g_MID_GAME_BOSS_TURRET_CONTAINER_GRAVITY;
extern float g_MID_GAME_BOSS_TURRET_CONTAINER_LIFETIME;
extern float g_MID_GAME_BOSS_ESCAPE_TIME;
extern float g_MID_GAME_BOSS_ESCAPE_VEL;

// The value of a free turret point's slot.
constexpr int MIDBOSS_TURRET_SLOT_FREE = 255;

// The turret slot of a turret point (255 when free, or when the node is no turret point).
int MidBossTurretSlot(CFWorldNode* point);
// Writes the turret slot into the point's own class (a shared class is copied first).
void SetMidBossTurretSlot(CFWorldNode* point, int slot);

// One turret point the boss can fill: its turret, the container that carries it down.
class CMidGameBossTurretInfo {
public:
    // Serves the point; its container leaves after index x the stagger.
    void Init(CFWorldNodeRefPoint* point, int index);
    // 1 while launching, falling, landed or deployed.
    int InUse() const;
    // One frame of the record's stage (see the header's overview).
    void Update();
    // The container appears above the point, whole, and starts to fall.
    void Launch();

    CPropDestructableObject* m_turret = nullptr;
    CPropDestructableObject* m_container = nullptr;
    float m_timer = 0.0f;
    float m_fallSpeed = 0.0f;
    CFWorldNodeRefPoint* m_point = nullptr;
};

class CPropMidGameBoss : public CPropBoss {
public:
    // Its states, three laser lightnings, explosions below "zarvoroot", a blob shadow.
    CPropMidGameBoss();
    // The five states and the turret records go, then the boss base.
    ~CPropMidGameBoss() override;

    // The boss base's fix-up; on the last pass the rocket loop, turret records, spawners and thrusters.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // Rocket loop, the boss base's update, escape pod or hover and damping, the turret records.
    void Update() override;
    // The boss base's; enabling turns the thrusters on.
    void EnableNode(int enable) override;
    // The boss base's start, then the thrusters.
    void Start() override;
    // Mode values 1 laser, 2 spawn, 3 and 4 summon; null for 0 or an invalid value.
    CState* FindStateForMode(int slot) override;
    // Hovering again: body flag 0x100 and the thrusters.
    void LeaveVulnerableState() override;
    // The boss base's death; the spawners' grunts go, the thrusters stop.
    void Die() override;
    // The boss base's.
    void UpdateZappedLightningEffects(int switchOn, float t) override;
    // The hover (of this very class), thrusters and spawners stop; then the boss base's zap.
    void Zapped() override;
    // On: the rocket loop's homer aims at 0.5; off does nothing.
    void SetIdleSound(int on) override;
    // The rocket loop and the particle systems of the intact components and of the boss.
    void SetThrustersState(int on) override;

    // Emission speed and velocity inheritance of every thruster particle system.
    void SetThrustersSpeed(float speed, int inheritVelocity);
    // 1 when a mode value of the current phase is 2.
    int AreSpawnersActiveInCurrentPhase();
    // Opens the spawners when the phase spawns, else closes them.
    void SetSpawnersStateForCurrentPhase();
    // The escape pod leaves its parent and rises.
    void LaunchEscapePod();

    // The boss's class, and the current phase's mid-boss class (null when not of those classes).
    CECMidgameBoss* MidClass() const;
    CECMidGameBossPhase* MidPhase() const;

    CMidBossLaserMode* m_laserMode = nullptr;
    CMidBossSpawnMode* m_spawnMode = nullptr;
    CMidBossSummonMode* m_summonMode = nullptr;
    CMidBossWalkState* m_walkState = nullptr;
    CMidBossLaserState* m_laserState = nullptr;
    CGenericSpawner* m_spawners[2] = {};
    int32_t m_numTurrets = 0;
    CMidGameBossTurretInfo* m_turrets = nullptr;
    float m_velocityRetention = 0.9f;
    CWorldNodeCamera* m_spawnCamera = nullptr;
    CHomerLinear m_thrustHomer = {};
    float m_hoverTargetY = 0.0f;
    int32_t m_hovering = 0;

private:
    // Builds the turret records from the two point groups.
    void SetUpTurrets(CECMidgameBoss* cls);
};
