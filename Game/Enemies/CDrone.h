// The drones: robots that patrol, pick a firing position round the player
// inside their avoidance outline, walk there and fire from there. The
// gunner drone (a walking mech) fires bursts from its projectile manager;
// the bomber drone (a tank) fires six shots, lobbing them when its weapon is
// a mortar. Both light the scene with a fading coloured light for a moment
// after each shot, shrug off projectiles and explosions, and die in an
// explosion that releases dots.
//
// CDrone holds what both share; the tuning record says how they differ.
//
//   patrol -> chase (the player inside the outline; a firing position is
//   chosen and walked to) -> attack (there, or within 1200 of the player)
//   -> chase again (a new position) ...
#pragma once
#include <cstdint>

#include "Enemies/CAIBase.h"
#include "Enemies/CAIGenericHurtState.h"
#include "Enemies/CAIState.h"
#include "Props/CProjectileManager.h"

class CFAnimationResource;
class CFSoundResource;

// What tells one kind of drone from the other.
struct SDroneTuning {
    EEnemyType type;
    const char* animationSet;
    const char* walkAnim;      // the patrol's walk, the chase's and the menace's
    const char* moveSound;     // the patrol's and the chase's loop
    float firingDistance;      // how far from the player a firing position lies
    float clearanceSq;         // how far from the drone (squared, on the ground plane) it must lie
    int probesAhead;           // the chase tests the way 300 ahead every 2 s
    const float* firingLightTime;   // sixtieths
    const int* firingLight[3];      // its colour
};

extern const SDroneTuning g_gunnerDroneTuning;
extern const SDroneTuning g_bomberDroneTuning;

class CAIDroneChaseState : public CAIChaseState {
public:
    // The move loop on the drone.
    CAIDroneChaseState(CAIBase* owner, const SDroneTuning& tuning);
    // A firing position chosen, the walk at double speed, the probe timer, the move loop.
    void EnterState(void* owner, void* data) override;
    // Heads for the firing position round the islands; arrived within 300; the chase base's; 0.
    int Update(void* owner) override;
    // The move loop stops.
    void LeaveState(void* owner) override;
    // A firing position round the player, at most 37 tries 10, 20, 30... degrees further round.
    void ChooseNewTargetPoint(CAIBase* owner);

    const SDroneTuning& m_tuning;
    float m_target[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_arrived = 0;
    float m_probeTimer = 0.0f;
    CFSoundResource* m_moveSound = nullptr;
};

// The base of both attacks: the drone's finish condition reads m_done.
class CAIDroneAttackState : public CAIAttackState {
public:
    using CAIAttackState::CAIAttackState;
    int32_t m_done = 0;
};

class CAIDroneDeathState : public CAIState {
public:
    using CAIState::CAIState;
    // The explosion, "FX_BigRoboExplosion", "s_enemy_explode.wav" and the spawner's dots.
    void EnterState(void* owner, void* data) override;
    // Released to its pool as dead, and out of its spawner as died; 0.
    int Update(void* owner) override;
};

class CDrone : public CAIBase {
public:
    // The kind's sight and steering, the patrol, chase, menace and death states.
    explicit CDrone(const SDroneTuning& tuning);
    // Gives up the animation set when no shutdown pass did.
    ~CDrone() override;

    // The player is inside the outline.
    int EnterChaseCondition() override;
    // The player is outside the outline, or without one out of sight.
    int ExitChaseCondition() override;
    // With a player: arrived at the firing position, or within 1200 of him.
    int AttackCondition() override;
    // The attack's done flag; the generic hurt's finished flag.
    int FinishAttackCondition() override;
    int FinishHurtCondition() override;
    // On pass 0 the kind's animation set for the actor; the base's in every pass.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The animation set is given up on the last pass.
    void PreShutdown(int pass) override;
    // Nothing while parked; the firing light fades; the base update.
    void Update() override;
    // The attribute block, health and weapon of the spawner's class.
    void CopyAttributesFromSpawner(CFWorldNode* spawnerNode) override;
    // Fires the weapon from the node along the drone's ground-plane facing; the firing light comes on.
    void StartProjectileFromNode(_TBActorNodeInstance* node) override;
    // Lit by the firing light while it lasts.
    void Render_Midground(TFRoomViewInfo* view) override;
    // Projectiles and explosions do nothing; the rest as the base's.
    int Damage(SDamage* damage) override;

    // The shot's direction from the drone's facing; the bomber lobs a mortar upwards.
    virtual void ShotOrientation(const float* forward, float* orientation, bool* withBeam);

    const SDroneTuning& m_tuning;
    CFAnimationResource* m_animResource = nullptr;
    CProjectileManager* m_weapon = nullptr;
    SBeamLaserInfo m_shot = {};
    float m_firingLight = 0.0f;
};

class CAIGunnerDroneChaseState : public CAIDroneChaseState {
public:
    // The chase with the gunner's tuning: "run", 1,800 from the player, probing the way ahead.
    explicit CAIGunnerDroneChaseState(CAIBase* owner);
};

class CAIGunnerDroneAttackState : public CAIDroneAttackState {
public:
    using CAIDroneAttackState::CAIDroneAttackState;
    // Aiming, with 5 to 7 bursts to fire.
    void EnterState(void* owner, void* data) override;
    // Done once the player leaves the outline; else aims within 72 degrees and fires a burst; 0.
    int Update(void* owner) override;

    int32_t m_burstsLeft = 0;
    uint32_t m_anim = 0;
    int32_t m_stage = 1;   // 0 firing, 1 aiming
};

class CAIGunnerDroneHurtState : public CAIGenericHurtState {
public:
    // The generic hurt without animations.
    explicit CAIGunnerDroneHurtState(CAIBase* owner);
    // The hit animation from the side the last hit came from, then the generic entry.
    void EnterState(void* owner, void* data) override;
};

class CGunnerDrone : public CDrone {
public:
    // Type 21: its own chase, attack and hurt.
    CGunnerDrone();
    // The actor's callback is its own.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base's; the point where the player touched it is kept.
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;
    // A blue sphere of 200.
    void DebugRenderExtended() override;
    // On a requirement loaded: the actor instance's no-additional and no-scale bits cleared.
    static void ActorResourceCallback(EFResourceClientReason reason, CFResourceClient* client,
                                      CFResourceClient* other, void* data);

    float m_lastHit[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

class CAIBomberDroneChaseState : public CAIDroneChaseState {
public:
    // The chase with the bomber's tuning: "walk", 1,500 from the player, no probing.
    explicit CAIBomberDroneChaseState(CAIBase* owner);
};

class CAIBomberDroneAttackState : public CAIDroneAttackState {
public:
    using CAIDroneAttackState::CAIDroneAttackState;
    // Not firing; breathing.
    void EnterState(void* owner, void* data) override;
    // Aims within 18 degrees, then six "shoot"s; 0.
    int Update(void* owner) override;

    int32_t m_shots = 0;
    int32_t m_firing = 0;
};

class CBomberDrone : public CDrone {
public:
    // Type 22: its own chase and attack, the generic hurt with "gethit".
    CBomberDrone();
    // A mortar's shot goes up at half the vertical, without beam information.
    void ShotOrientation(const float* forward, float* orientation, bool* withBeam) override;
};

// The drones' tuning.
extern float g_GUNNER_DRONE_FIRING_LIGHT_TIME, g_BOMBER_DRONE_FIRING_LIGHT_TIME;
extern int g_GUNNER_DRONE_FIRING_LIGHT_COL_R, g_GUNNER_DRONE_FIRING_LIGHT_COL_G, g_GUNNER_DRONE_FIRING_LIGHT_COL_B;
extern int g_BOMBER_DRONE_FIRING_LIGHT_COL_R, g_BOMBER_DRONE_FIRING_LIGHT_COL_G, g_BOMBER_DRONE_FIRING_LIGHT_COL_B;
extern float g_BOMBER_DRONE_MORTAR_Y_COMPONENT;
