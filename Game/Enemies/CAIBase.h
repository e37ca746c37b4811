// The enemy base: every enemy is a character (CPropCharacter) driven by a
// queued state machine (CEnemyStateManager) whose states poll the enemy's
// condition operations. On top of the character it keeps:
//
//  - state slots (patrol, chase, attack, death, hurt, frustration, menace,
//    confused, spline entrance); an empty slot is a state the enemy lacks,
//    and a request for it is refused;
//  - its place in its type's pool of the level's CEnemyManager (the pool
//    state: free, active, parked, held) and its link to the spawner that
//    released it (CSpawnerBase);
//  - hit points, and the turn of a damage descriptor into a hurt reason
//    (Damage, then the virtual HurtEnemy);
//  - up to four harmful actor nodes that hurt the player on contact;
//  - sight and hearing, bounds keeping against an avoidance outline
//    (CObstacleAvoider), root-motion movement and turning;
//  - limbo: far from the player, or in a room not seen, it hides and waits.
//
// Subclasses set the type, hit points and states in their constructors,
// answer the conditions and CopyAttributesFromSpawner, and call InLimbo and
// then CAIBase::Update from their own Update.
#pragma once
#include <cstdint>

#include "Enemies/EEnemyType.h"
#include "Framework/Props/CPropCharacter.h"

class CAIState;
class CEnemyManager;
class CObstacleAvoider;
class CPropBrokenPart;
class CSpawnerBase;
class CWorldNodeSpline;
struct _TBActorNodeInstance;

enum EAIBaseHurtReason : int32_t {
    AIHURT_NONE = 17,
};
constexpr int AIHURT_REASON_COUNT = 17;

enum EAISoundAction : int32_t {
    AISOUND_GROWL = 0,
    AISOUND_ATTACK = 1,
    AISOUND_PAIN = 2,
    AISOUND_DIE = 3,
};

enum ESpawnerRemoveReason : int32_t {
    SPAWNERREMOVE_DIED = 0,
    SPAWNERREMOVE_REUSED = 1,
};

// The pool states of an enemy.
enum : int32_t {
    ENEMYPOOL_FREE = 0,
    ENEMYPOOL_ACTIVE = 1,
    ENEMYPOOL_PARKED = 2,
    ENEMYPOOL_HELD = 3,
};

// The behaviour flags.
enum : uint32_t {
    AIBEHAVIOUR_PATHA = 0x80000000,
    AIBEHAVIOUR_PATHB = 0x40000000,
    AIBEHAVIOUR_SIGHTCONE = 0x20000000,
    AIBEHAVIOUR_LIMITATTACKERS = 0x10000000,
};

constexpr int AI_HARMFUL_SLOTS = 4;

// The launched flag of a prop's flags word (CPropObjectBase::m_reportFlags):
// set by a launched robotic grunt, cleared when a spawner restores the enemy.
constexpr uint32_t PROPFLAG_LAUNCHED = 0x10000000;

class CAIBase : public CPropCharacter {
public:
    // The defaults, the confused and spline-entrance states, the shared tables; blob shadow on.
    CAIBase();
    // Deletes the states it holds and the obstacle avoider.
    ~CAIBase() override;

    // The character's; on pass 1 the pool, scale, obstacle avoider and collision groups.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The base enemy update in twelve steps (see the source); subclasses call it after InLimbo.
    void Update() override;
    // The enemy's render states, then the character's pass.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // The prop's.
    void InContactWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationContact* contact,
                       int n) override;
    // The prop's; a thrown dying enemy lands on solid things, or passes through the rest.
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;
    // 1 when the class's debris manager broke the enemy apart (hidden, "die" sound).
    int BreakIntoParts(float (*origin)[4]) override;
    // The cause turned into a hurt reason and handed to HurtEnemy; 1 when accepted.
    int Damage(SDamage* damage) override;
    // Kick-up dust at the event's node, then the character's foot step.
    void FootStep(EPSEFootType foot, float a, float b) override;

    // Whether the transition each names should happen now.
    virtual int EnterChaseCondition() = 0;
    virtual int ExitChaseCondition() = 0;
    virtual int AttackCondition() = 0;
    virtual int FinishAttackCondition() = 0;
    virtual int FinishHurtCondition() = 0;
    // 0 here.
    virtual int EnterFrustrationCondition();
    virtual int ExitFrustrationCondition();
    // The state manager's drawing and a blue sphere at each harmful node.
    virtual void DebugRenderExtended();
    // The action sound of the animation playing; 1 when one was chosen.
    virtual int RespondToValidAction();
    // "s_<action>_<enemy>.wav" at the enemy; the channel, or -1.
    virtual int PlayValidActionSound(EAISoundAction action);
    // The target damaged by this enemy; its Damage result, or 0.
    virtual int InflictDamage(CPropObjectBase* target, SDamage* damage);
    // The base hit rules; 1 when the hit was accepted and hit points taken.
    virtual int HurtEnemy(EAIBaseHurtReason reason, int amount);
    // The settings of the spawner node's class.
    virtual void CopyAttributesFromSpawner(CFWorldNode* spawnerNode) = 0;
    // Back into play from a spawner: full health, patrol or spline entrance.
    virtual void RestoreEnemy();
    // Fires from the actor node; nothing here.
    virtual void StartProjectileFromNode(_TBActorNodeInstance* node);
    // Drawing around a broken part; nothing here.
    virtual void BrokenPartPreRenderMid_Ground(TFRoomViewInfo* view, CPropBrokenPart* part);
    virtual void BrokenPartPostRenderMid_Ground(TFRoomViewInfo* view, CPropBrokenPart* part);
    // The enemy goes back to its pool; nothing here.
    virtual void ReleaseEnemy();

    // 1 when the enemy is parked this frame.
    int InLimbo();
    // 1 when the enemy was stopped at its outline this frame.
    int KeepInBounds();
    // The body's velocity blended towards the actor's root motion of a frame of that many sixtieths (the
    // current vertical speed kept while gravity acts); nothing without a body, an animated actor or time.
    void FollowRootMotion(float frame);
    // 1 when the point is heard or seen (in the cone when asked).
    int InSight(const float* point, bool cone);
    // 1 when the enemy has passed the second point on the line from the first.
    int GonePastPoint(const float* from, const float* to);

    // Marks the actor node harmful (in a free slot) or harmless.
    void SetNodeHarmful(_TBActorNodeInstance* node, bool harmful);
    // Clears every harmful slot.
    void ResetHarmfulNodes();
    // Registers a local point on the actor node of the key.
    void SetDangerousNodeOffset(unsigned int nodeKey, float* offset);
    // Damages the player when a harmful node touches it.
    void TestDangerousNodes();
    // The world point of a used harmful slot; false without an actor instance.
    bool HarmfulNodePoint(int slot, float* out);

    // Links the enemy into the spawner's slot.
    void AddToSpawner(CSpawnerBase* spawner, int index);
    // Unlinks the enemy from its spawner.
    void RemoveFromSpawner(ESpawnerRemoveReason reason);
    // Tells a one-off spawner node that its enemy died.
    void SetSpawnerDeath();
    // Drops the spawner class's collectible above the last valid position.
    void CheckForCollectibleDrop();
    // Nothing.
    void DropHealthPickup();

    // Asks the state manager for the state; refused (null) for an empty slot.
    CState* RequestState(CAIState* state);
    // The state manager's current state.
    CState* CurrentState() const;
    // Faces the point horizontally at once: body, target orientation and actor; nothing at the point itself.
    void TurnTo(const float* point);
    // Out of hit points: the player scores the enemy, the death state is asked for, and the spawner drops
    // the collectible and lets the enemy go.
    void Die();
    // Whether the current state is the slot's state (never for an empty slot).
    bool InState(const CAIState* state) const;

    int32_t m_enteredBySpline = 0;
    EAIBaseHurtReason m_lastHurtReason = AIHURT_NONE;
    float m_scale = 1.0f;
    CAIState* m_pPatrolState = nullptr;
    CAIState* m_pChaseState = nullptr;
    CAIState* m_pAttackState = nullptr;
    CAIState* m_pDeathState = nullptr;
    CAIState* m_pHurtState = nullptr;
    CAIState* m_pFrustrationState = nullptr;
    CAIState* m_pMenaceState = nullptr;
    CAIState* m_pConfusedState = nullptr;
    CAIState* m_pSplineEntranceState = nullptr;
    EEnemyType m_enemyType = ENEMYTYPE_FLOORBUG;
    int32_t m_poolState = ENEMYPOOL_FREE;
    int16_t m_health = 5;
    int16_t m_maxHealth = 5;
    CSpawnerBase* m_pSpawner = nullptr;
    float m_hearingRadius = 2000.0f;
    float m_sightRange = 2000.0f;
    float m_sightHeight = 300.0f;
    float m_wideHalfAngle = 1.5707964f;
    float m_narrowHalfAngle = 0.7853982f;
    int32_t m_narrowingCone = 1;
    float m_boundsLookAhead = 6.0f;
    CEnemyManager* m_pEnemyManager = nullptr;
    struct SHarmfulNode {
        _TBActorNodeInstance* pNode;
        int32_t offsetIndex;
    } m_harmfulNodes[AI_HARMFUL_SLOTS] = {{nullptr, -1}, {nullptr, -1}, {nullptr, -1}, {nullptr, -1}};
    uint8_t m_harmfulNodeCount = 0;
    struct SHarmfulOffset {
        uint32_t nodeKey;
        float offset[4];
    } m_harmfulOffsets[AI_HARMFUL_SLOTS] = {};
    uint8_t m_harmfulOffsetCount = 0;
    int32_t m_knockBackAllowed = 1;
    int32_t m_knockedBack = 0;
    int32_t m_hitLatch = 0;
    float m_lastValidPosition[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_outOfBounds = 0;
    int32_t m_boundsCheckSuspended = 0;
    int32_t m_genericDeath = 0;
    int32_t m_shredding = 0;   // the death draws the enemy through its class's shred effect
    int32_t m_hurtMotion = 0;
    int32_t m_inEntryState = 0;
    int32_t m_hasValidPosition = 0;
    CObstacleAvoider* m_pObstacleAvoider = nullptr;
    CWorldNodeSpline* m_pPatrolSpline = nullptr;
    CFWorldNode* m_pSecondPathNode = nullptr;
    CFWorldNode* m_pSpawnerNode = nullptr;
    uint32_t m_behaviourFlags = AIBEHAVIOUR_PATHA | AIBEHAVIOUR_PATHB;
    float m_patrolParameter = 0.0f;
    int32_t m_attackerLimit = 1;
    float m_menaceDistance = 300.0f;
    float m_autoAttackDistance = 0.0f;
    int32_t m_animDrivesMovement = 1;
    float m_velocityBlend = 0.2f;
    float m_turnSpeed = 0.25f;
    float m_targetOrientation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_chaseWaypoint[4] = {0.0f, 0.0f, 0.0f, 1.0f};

    static float ms_enemyScales[ENEMYTYPE_COUNT];
    static bool ms_scalesInitialised;
    static uint32_t ms_enemiesInLevelMask;
    static const char* const ms_aiSoundActionNames[4];
    static const char* const ms_aiSoundEnemyNames[ENEMYTYPE_COUNT];
    static TBRenderStateBlock ms_RenderStateBlock_Enemy;
};

// The player: the current character of the current level world, when it is playable; else null.
CPropPlayableCharacter* EnemyPlayer();
// Whether the player engages enemies of the enemy's type.
bool PlayerEngages(const CAIBase* enemy);
// The valid-action word of a queue or tree actor (set by its animation's sound event); null for other actors.
int32_t* ValidActionFlag(CFActorResource* actor);
