// The robotic grunt: a robot foot soldier in three variants of one class.
//
//  - type 15 (melee) runs at the player and punches; when two or more melee
//    grunts crowd the player it leaps with its back-pack booster to a point
//    400 in front of the player;
//  - type 16 (laser) keeps its distance, strafes round the player (now and
//    then hopping to a far point with the booster) and fires aimed bolts;
//  - type 17 (laser with shield) does the same on foot behind an energy
//    shield that takes three hits and comes back 10 s after it broke.
//
// Every flight (the leap, the hop, an entrance along a designer spline) runs
// one flight controller the grunt owns, CAIGenericRoboticGruntFlyState; the
// states that fly call its enter, update and leave themselves:
//
//   idle -> launch -> cruise -> fall -> landing -> idle (chase requested)
//   along a spline: launch (at its start) -> cruise -> end -> stop -> fall ...
//
// The laser chase grants the laser attack by a permission kept in the grunt
// (1: from beyond 400 on foot, 2: at once); leaving the attack clears it.
// The variant's body texture and, while it fights, a red eye replace the
// master class's textures while the grunt (or a broken part of it) draws.
#pragma once
#include <cstdint>

#include "Effects/CEffectManager.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CAIGenericChaseState.h"
#include "Enemies/CAIState.h"
#include "Props/CProjectileManager.h"
#include "bDisplay/bRenderState.h"

class CFAnimationResource;
class CFSoundResource;
class CFTextureResource;
class CFWorldNodeAdvanced;
class CRoboticGrunt;
class CWorldNodeSpline;
struct _TBTexture;

// The booster flight: not a state, but driven by the states that fly.
class CAIGenericRoboticGruntFlyState {
public:
    enum EPhase : int32_t { IDLE = 0, LAUNCH = 1, CRUISE = 2, SPLINE_END = 3, STOPPING = 4, FALLING = 5, LANDING = 6 };

    // Idle, with the fly loop on the grunt.
    explicit CAIGenericRoboticGruntFlyState(CRoboticGrunt* grunt);
    // Stops the booster and the fly loop.
    ~CAIGenericRoboticGruntFlyState();

    // Starts a flight along the spline, or to the point when the spline is null.
    void EnterState(CRoboticGrunt* grunt, CWorldNodeSpline* spline, const float* point);
    // One frame of flight; nothing while idle.
    void Update(CRoboticGrunt* grunt);
    // The landing animation; gravity back; landing.
    void Land(CRoboticGrunt* grunt);
    // Ends any flight at once: idle, gravity, turn speed, booster and loop off.
    void LeaveState(CRoboticGrunt* grunt);
    // Whether no flight runs.
    bool Idle() const { return m_phase == IDLE; }

    int32_t m_phase = IDLE;
    float m_lagPoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_lagVelocity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_banking = 0;
    float m_heading = 0.0f;
    float m_desiredVelocity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_cruiseTimer = 4.0f;
    CWorldNodeSpline* m_pSpline = nullptr;
    float m_target[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    SEffectHandle m_booster = {};
    CFSoundResource* m_flyLoop = nullptr;

private:
    void Fall(CRoboticGrunt* grunt, bool stopBooster);
    void StopBooster();
    void Bank(CRoboticGrunt* grunt);
    void SteerToPoint(CRoboticGrunt* grunt);
};

// Entry state 2: flies in along the entry spline, or chases at once without one.
class CAIRoboticGruntFlyState : public CAIEntryState {
public:
    explicit CAIRoboticGruntFlyState(CAIBase* owner) : CAIEntryState(owner, false) {}
    void EnterState(void* owner, void* data) override;
    // The flight, then the entry's; 0.
    int Update(void* owner) override;
    void LeaveState(void* owner) override;
};

// Entry state 3: thrown into the level, it falls until it touches ground, then patrols.
class CAIRoboticGruntLaunchedState : public CAIEntryState {
public:
    explicit CAIRoboticGruntLaunchedState(CAIBase* owner) : CAIEntryState(owner, false) {}
    void EnterState(void* owner, void* data) override;
    // Patrol once on the ground; 0.
    int Update(void* owner) override;
    // The launched flag is set on the prop.
    void LeaveState(void* owner) override;
};

// The melee chase: the generic chase, counted among the melee grunts and timed.
class CAIRoboticGruntChaseState : public CAIGenericChaseState {
public:
    explicit CAIRoboticGruntChaseState(CAIBase* owner);
    void EnterState(void* owner, void* data) override;
    int Update(void* owner) override;
    void LeaveState(void* owner) override;
};

// The melee attack: punches and side-steps on foot (mode 0), or the leap (mode 1).
class CAIRoboticGruntMeleeAttackState : public CAIAttackState {
public:
    enum EKind : int32_t { PUNCH = 0, STEP_LEFT = 1, STEP_RIGHT = 2 };
    using CAIAttackState::CAIAttackState;
    void EnterState(void* owner, void* data) override;
    int Update(void* owner) override;
    void LeaveState(void* owner) override;
    // A red sphere at the look-ahead point during a leap.
    void DebugRender() override;
    // A punch or a side-step by a new random byte within 140 of the player; farther, finished.
    void ChooseAttack();

    int32_t m_mode = 0;
    int32_t m_finished = 0;
    uint32_t m_anim = 0;
    int32_t m_attacksLeft = 0;
    int32_t m_kind = PUNCH;
    SEffectHandle m_leftPunch = {};
    SEffectHandle m_rightPunch = {};

private:
    void StartPunchEffect(const char* name, SEffectHandle* slot);
};

// The laser variants' chase: moves between points round the player and grants the laser attack.
class CAIRoboticGruntLaserChaseState : public CAIChaseState {
public:
    using CAIChaseState::CAIChaseState;
    void EnterState(void* owner, void* data) override;
    int Update(void* owner) override;
    void LeaveState(void* owner) override;
    // A point min to max from the player valid for the avoider, in at most 100 tries; 1 when one was stored.
    int ChooseNewTargetPoint(CRoboticGrunt* grunt, float min, float max);

    float m_target[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_flyNow = 0;
    int32_t m_periods = 0;
    int32_t m_frames = 0;

private:
    // Whether the grunt hops now: never type 17, the robot rival or while the flight cools down; else 40 %.
    bool DrawFlyNow(CRoboticGrunt* grunt) const;
    void Period(CRoboticGrunt* grunt);
};

// The laser attack: aim, warm up, fire, one to four shots.
class CAIRoboticGruntLaserAttackState : public CAIAttackState {
public:
    // The aim sound on the grunt.
    explicit CAIRoboticGruntLaserAttackState(CAIBase* owner);
    void EnterState(void* owner, void* data) override;
    int Update(void* owner) override;
    void LeaveState(void* owner) override;
    // The shots of an attack by a random value mod 100: 1 below 15, 2 below 30, 4 below 50, else 3.
    static int ShotsFor(int roll);

    int32_t m_phase = 0;
    int32_t m_shotsLeft = 1;
    int32_t m_finished = 0;
    CFSoundResource* m_aimSound = nullptr;
    SEffectHandle m_warmup = {};

private:
    void StopWarmup();
};

class CRoboticGrunt : public CAIBase {
public:
    // Turn speed, senses and the two dangerous nodes.
    CRoboticGrunt();
    // The flight controller and the states the base does not hold; the textures given up.
    ~CRoboticGrunt() override;

    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The arm's attachment broken on the early passes; animation set and textures given up on the last.
    void PreShutdown(int pass) override;
    // The grunt's frame in eight steps (see the source).
    void Update() override;
    // Drawn with the variant's textures and under the firing light.
    void Render_Midground(TFRoomViewInfo* view) override;
    // Drawn with the variant's textures; then the shield of a type 17 while it is up.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // The base's; a falling flight lands on scenery, the hero or a moving platform.
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;
    // Ignored (0) in flight.
    int Damage(SDamage* damage) override;
    int EnterChaseCondition() override;
    int ExitChaseCondition() override;
    // Melee: within 140, or the leap; laser: by the permission.
    int AttackCondition() override;
    int FinishAttackCondition() override;
    int FinishHurtCondition() override;
    // A type 17's shield recoils the hero instead of hurting him; grunt-on-grunt punches on foot.
    int InflictDamage(CPropObjectBase* target, SDamage* damage) override;
    // The shield takes the hits of a type 17 while it is up.
    int HurtEnemy(EAIBaseHurtReason reason, int amount) override;
    // The settings, the arm and the variant's textures of the spawner node's class.
    void CopyAttributesFromSpawner(CFWorldNode* spawnerNode) override;
    // The base's, then the entry state of the initial mode; permission and chase time cleared; arm shown.
    void RestoreEnemy() override;
    // Fires a bolt from the node at the player, 5 degrees off.
    void StartProjectileFromNode(_TBActorNodeInstance* node) override;
    void BrokenPartPreRenderMid_Ground(TFRoomViewInfo* view, CPropBrokenPart* part) override;
    void BrokenPartPostRenderMid_Ground(TFRoomViewInfo* view, CPropBrokenPart* part) override;
    // The arm hidden and the move loop stopped.
    void ReleaseEnemy() override;

    // The look-ahead point: 400 in front of the player; unchanged without one.
    void CalcLookAhead();
    // Faces the next waypoint round the outline towards the target (kept as the chase waypoint; the last one
    // when none is found), pushed off the other enemies (and the player when asked); the target without an avoider.
    void HeadFor(const float* target, bool includePlayer);
    // The shield centre on the "spine1" node.
    void UpdateShield();
    // The bubble sprite at the shield centre.
    void RenderShield();

    // Texture callbacks: bind the grunt's body or eye texture in place of the master class's.
    static int TextureSetCallback(_TBTexture* texture, int stage, void* grunt);
    static int TextureSetEyeCallback(_TBTexture* texture, int stage, void* grunt);
    static int BrokenPartTextureSetCallback(_TBTexture* texture, int stage, void* grunt);
    static int BrokenPartTextureSetEyeCallback(_TBTexture* texture, int stage, void* grunt);

    // The melee attack state, or null for a laser grunt.
    CAIRoboticGruntMeleeAttackState* MeleeAttack() const;
    // Whether the grunt is a laser variant (16 or 17).
    bool Laser() const { return m_enemyType != ENEMYTYPE_ROBOGRUNT_T1; }
    // Whether a type 17's shield is up.
    bool ShieldUp() const { return m_enemyType == ENEMYTYPE_ROBOGRUNT_T3 && m_shieldStrength > 0; }

    float m_firingLightTimer = 0.0f;
    CFAnimationResource* m_animResource = nullptr;
    CFTextureResource* m_shieldTexture = nullptr;
    _TBActorNodeInstance* m_shieldNode = nullptr;
    float m_shieldCentre[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_shieldStrength = 3;
    float m_shieldTimer = 10.0f;
    float m_chaseTime = 0.0f;
    float m_lookAhead[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    CAIState* m_entryStates[4] = {};
    int32_t m_initialMode = 0;
    CWorldNodeSpline* m_pEntrySpline = nullptr;
    CProjectileManager* m_pWeapon = nullptr;
    SBeamLaserInfo m_shot = {};   // the muzzle and the orientation of the last shot
    CFWorldNodeAdvanced* m_pArm = nullptr;
    CAIGenericRoboticGruntFlyState* m_pFlight = nullptr;
    int32_t m_laserPermission = 0;
    CFSoundResource* m_moveLoop = nullptr;
    float m_moveLoopBaseFrequency = -1.0f;
    CFSoundResource* m_fireSound = nullptr;
    float m_speedRatio = 1.0f;
    _TBTexture* m_replacedBody = nullptr;
    _TBTexture* m_replacedEye = nullptr;
    CFTextureResource* m_bodyTexture = nullptr;
    CFTextureResource* m_eyeTexture = nullptr;
    int32_t m_bodySwapActive = 0;
    int32_t m_eyeSwapActive = 0;
    float m_flightCooldown = 5.0f;
    int32_t m_chaseWithoutSight = 0;

    static TBRenderStateBlock ms_RenderStateBlock_Shield;

private:
    // The master class's body and eye textures, when loaded.
    _TBTexture* MasterTexture(bool eye) const;
    // Installs (or removes) the callbacks on the master's textures; which were installed.
    void InstallTextureCallbacks(bool broken);
    void RemoveTextureCallbacks();
    // Whether the red eye shows: in the attack, chase or menace state.
    bool RedEye() const;
    // The variant's textures of the static world, once per grunt.
    void RegisterTextures();
};

// The grunts' firing light and its colour.
extern float g_ROBOT_GRUNT_FIRING_LIGHT_TIME;
extern int g_ROBOT_FIRING_LIGHT_COL_R, g_ROBOT_FIRING_LIGHT_COL_G, g_ROBOT_FIRING_LIGHT_COL_B;
