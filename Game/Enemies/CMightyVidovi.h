// The mighty lummox: a slow-turning giant that bursts in through a wall or a
// floor (or patrols), punches and side-steps at close range, and after a
// punch stands exposed for 4 s, then recovers and turns enraged:
//
//   entry (patrol, smash wall, smash floor) -> patrol -> chase -> attack
//   attack: 0 punch / 1, 2 side-step -> 6 exposed -> 7 recovering -> enraged -> chase
//           a hit it does not take in phases 0 to 2 -> 3 react -> 4, 5 shove -> finished
//
// Only the player hurts it, and only with causes 1 to 4 and 20 to 22 (22 a
// fifth of its maximum); never while enraged. Knocked out of its exposed
// phase (hurt), it returns to it while the player stays in its area.
//
// Type 19 (the gunner) never runs at the player: it stands, turns to keep
// him in front and fires its gun every 4 s ("shoot" raises the gun event).
// The gun places the lummox's own copy of a scrutter spawner 200 ahead of
// the gun and enables it; once one scrutter has come out, it is disabled.
// Dying, it hits a player within 150 with its fall after 2 s and bursts into
// five dot fountains.
#pragma once
#include <cstdint>

#include "Enemies/CAIBase.h"
#include "Enemies/CAIGenericDeathState.h"
#include "Enemies/CAIState.h"
#include "frRuntime/frSchemaFields.h"

class CFAnimationResource;
class CMightyVidovi;
class CSpawnerBase;
struct SRecoilInfo;
struct TActorEventData;
struct _TBSimulation;

// The chase modes.
enum : int32_t {
    VIDOVICHASE_RUN = 1,
    VIDOVICHASE_STAND = 2,
    VIDOVICHASE_TURNLEFT = 3,
    VIDOVICHASE_TURNRIGHT = 4,
    VIDOVICHASE_SHOOT = 5,
};

// The attack phases.
enum : int32_t {
    VIDOVIATTACK_PUNCH = 0,
    VIDOVIATTACK_SIDESTEPLEFT = 1,
    VIDOVIATTACK_SIDESTEPRIGHT = 2,
    VIDOVIATTACK_REACT = 3,
    VIDOVIATTACK_SHOVELEFT = 4,
    VIDOVIATTACK_SHOVERIGHT = 5,
    VIDOVIATTACK_EXPOSED = 6,
    VIDOVIATTACK_RECOVERING = 7,
};

// The dot fountains of its death.
constexpr int kVidoviFountains = 5;

// Seconds between the gunner's shots, and exposed after a punch.
constexpr float g_VIDOVI_SHOT_INTERVAL = 4.0f;
constexpr float g_VIDOVI_EXPOSED_TIME = 4.0f;

class CAIMightyVidoviChaseState : public CAIChaseState {
public:
    explicit CAIMightyVidoviChaseState(CMightyVidovi* owner);
    // Turn speed 0.016; type 18 runs, type 19 stands with its first shot due at once.
    void EnterState(void* owner, void* data) override;
    // The mode's animation and facing, the shot timer; bounds kept; then the chase base's; 0.
    int Update(void* owner) override;
    // Movement from the animation again, turn speed 0.02, the scrutter spawner disabled.
    void LeaveState(void* owner) override;

    // The turning mode for the player's side: 4 below -0.18, 3 above 0.18, else 2.
    static int32_t TurnModeFor(const float* facing, const float* towardsPlayer);

    CMightyVidovi* m_lummox;
    int32_t m_mode = VIDOVICHASE_STAND;
    float m_shotTimer = 0.0f;
};

class CAIMightyVidoviAttackState : public CAIAttackState {
public:
    explicit CAIMightyVidoviAttackState(CMightyVidovi* owner);
    // Exposed time left: phase 6. Else phase 0 facing the player, "runattack" at a running player or a
    // chosen attack.
    void EnterState(void* owner, void* data) override;
    // The phase's step (see the source); bounds kept; then the attack base's; 0.
    int Update(void* owner) override;
    // Turn speed 0.02, then the attack base's.
    void LeaveState(void* owner) override;

    // Beyond reach the attack is finished; else a random punch (below 150 of 256) or side-step.
    void ChooseAttack();
    // Plays the animation once and remembers it.
    void Play(const char* anim);

    CMightyVidovi* m_lummox;
    int32_t m_phase = VIDOVIATTACK_PUNCH;
    int32_t m_finished = 0;
    uint32_t m_currentAnim = 0;
};

class CAIMightyVidoviEnragedState : public CAIState {
public:
    using CAIState::CAIState;
    // Step 0.
    void EnterState(void* owner, void* data) override;
    // "anger" once, then the chase when it has ended; nothing while "gethit" plays; 0.
    int Update(void* owner) override;

    int32_t m_step = 0;
};

// The smash-wall and smash-floor entrances: the entrance animation held
// facing as it was, then patrol. The floor's also lifts the body out of
// collisions and gravity while it plays.
class CAIMightyVidoviSmashState : public CAIEntryState {
public:
    CAIMightyVidoviSmashState(CAIBase* owner, const char* anim, bool floor);
    // The entry base's, the facing held, the animation once (and the floor's body flags).
    void EnterState(void* owner, void* data) override;
    // Patrol once the animation has ended; 0.
    int Update(void* owner) override;
    // The floor's body flags cleared; then the entry base's.
    void LeaveState(void* owner) override;

    uint32_t m_anim;
    int32_t m_floor;
};

class CAIMightyVidoviSmashWallState : public CAIMightyVidoviSmashState {
public:
    explicit CAIMightyVidoviSmashWallState(CAIBase* owner) : CAIMightyVidoviSmashState(owner, "entrancewall", false) {}
};

class CAIMightyVidoviSmashFloorState : public CAIMightyVidoviSmashState {
public:
    explicit CAIMightyVidoviSmashFloorState(CAIBase* owner) : CAIMightyVidoviSmashState(owner, "entrancefloor", true) {}
};

class CAIMightyVidoviDeathState : public CAIGenericDeathState {
public:
    // "death", fade delay and time 3.0, nothing else.
    explicit CAIMightyVidoviDeathState(CAIBase* owner);
    // Flags and time cleared, the body's simulation remembered, then the generic entry.
    void EnterState(void* owner) override;
    // The fall hit after 2.0 s, the fountains when the fade starts, then the generic update; 0.
    int Update(void* owner) override;

    // Five fountains from "spine1", each a fifth of the spawner's dots.
    void StartFountains();
    // The fountains' velocities: the horizontal heading of the orientation at 200, each turned a fifth
    // of a turn about the vertical from the one before.
    static void FountainVelocities(const float* orientation, float (*out)[4]);

    float m_timeSinceDeath = 0.0f;
    int32_t m_fallHitDone = 0;
    int32_t m_fountainsDone = 0;
    _TBSimulation* m_simulation = nullptr;
};

class CMightyVidovi : public CAIBase {
public:
    // The states, turn speed 0.02, hearing 2000, sight 3000, bounds look-ahead 12, dangerous wrists, foot steps.
    CMightyVidovi();
    // The enraged and entry states, and the animation set unless a shutdown pass let it go.
    ~CMightyVidovi() override;

    // Pass 0: the type from the master's tier, the animation set; pass 1: the gun node, turn speed 0.06.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The animation set let go on the last pass.
    void PreShutdown(int pass) override;
    // The update in four steps (see the source).
    void Update() override;
    // Through the shred effect while the death shreds it; else the character's.
    void Render_Midground(TFRoomViewInfo* view) override;
    // Only the player's causes 1 to 4 and 20 to 22, and not while enraged; another cause makes an attack
    // react. 1 when taken.
    int Damage(SDamage* damage) override;

    // In sight (cone as set) and inside the outline, if any; clears the exposed time.
    int EnterChaseCondition() override;
    // The player outside the outline.
    int ExitChaseCondition() override;
    // Within the type's scale x 90000 squared, on the ground plane.
    int AttackCondition() override;
    // The player outside the outline, else the attack's finished flag.
    int FinishAttackCondition() override;
    // The generic hurt's finished flag.
    int FinishHurtCondition() override;
    // From phase 4 on the player is shoved, not hurt; else the base's.
    int InflictDamage(CPropObjectBase* target, SDamage* damage) override;
    // Type 19 ignores reason 12; else the base's.
    int HurtEnemy(EAIBaseHurtReason reason, int amount) override;
    // The single spawner's settings, health, initial mode; a gunner's scrutter spawner copy.
    void CopyAttributesFromSpawner(CFWorldNode* spawnerNode) override;
    // One scrutter to wait for, no fire request, the base's, then the initial mode's entry.
    void RestoreEnemy() override;

    // The gun event: the event's lummox, a gunner, is asked to fire.
    static void FireScrutterGun(TActorEventData* event);
    // One scrutter of the spawner came out: at 0 left the spawner is disabled and the count is 1 again.
    void DecreaseScruttersSpawned();

    // The lummox whose scrutter spawner the node is, among the manager's gunners; null when none.
    static CMightyVidovi* CarrierOf(CEnemyManager* manager, const CFWorldNode* spawnerNode);
    // The shove of a player of that orientation in the phase, turned r radians further.
    static SRecoilInfo ShoveOf(const float* playerOrientation, int32_t phase, float r);
    // Whether the enraged state is current.
    bool IsEnraged() const;
    // The attack state, typed.
    CAIMightyVidoviAttackState* AttackState() const;

    CFAnimationResource* m_animResource = nullptr;
    CAIMightyVidoviEnragedState* m_enragedState = nullptr;
    CFWorldNode* m_scrutterSpawner = nullptr;
    _TBActorNodeInstance* m_gunNode = nullptr;
    int32_t m_scruttersToWaitFor = 1;
    float m_exposedTime = 0.0f;
    CAIState* m_entryStates[3] = {};
    int32_t m_initialMode = 0;
    int32_t m_fireRequest = 0;

private:
    // Step 4: the scrutter spawner enabled 200 ahead of the gun, in the lummox's sector and room.
    void PlaceScrutterSpawner();
    // A gunner's copy of the class's scrutter spawner, made once, with the avoidance outline.
    void CarryScrutterSpawner(CFWorldNode* spawnerNode, uint32_t spawnerCrc, const TFNodeReference& outline);
    // On the actor's reload the gun node is forgotten.
    static void ActorResourceCallback(EFResourceClientReason reason, CFResourceClient* client,
                                      CFResourceClient* other, void* data);
};

// The scrutter spawner a gunner lummox carries; null for any other enemy, or a lummox carrying none.
CSpawnerBase* LummoxScrutterSpawner(CAIBase* enemy);
