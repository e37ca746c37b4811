// The crumpet monster: an organic brute that patrols, chases and, close up,
// swipes and side-steps; the two upper tiers (types 13 and 14) also lower
// their heads and charge across the arena when the player is far and on
// screen. A charge runs 2 s at most: it hits a player it reaches, skids and
// turns about when the time is up or the ground of its outline ends, or runs
// on over a ledge that has no ground ahead. The horned type 14 raises grit and
// dust while charging and can only be knocked back while the hero has the
// chrome pill.
//
//   entry (patrol, idle, climb over a ledge, or a ballistic jump to a node)
//   -> patrol -> chase -> attack (close combat or charge) -> chase ...;
//   the player leaves the outline -> frustration (look around) -> patrol.
//
// A monster outside its outline spends a 10 s budget (not refilled when it
// comes back); with the budget gone it kills itself. Every spawn picks its
// skin from a counter shared by all monsters: none, skin B, skin C, none...
#pragma once
#include <cstdint>

#include "Effects/CEffectManager.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CAIGenericChaseState.h"
#include "Enemies/CAIGenericPatrolState.h"
#include "Enemies/CAIState.h"

class CCrumpetMonster;
class CFAnimationResource;
class CFTextureResource;
struct _TBTexture;

// The skins a spawn counter of 1 or 2 picks: the plain monster's B and C, then the horned one's.
extern const char* const g_crumpetTextureNames[4];
// The spawn counter shared by every crumpet monster: 0, 1, 2, 0 ...
extern int g_textureSwap;

class CAICrumpetMonsterPatrolState : public CAIGenericPatrolState {
public:
    // The generic patrol walking "walk", pausing with "idle".
    explicit CAICrumpetMonsterPatrolState(CCrumpetMonster* owner);
    // Turn speed 0.12, then the generic entry.
    void EnterState(void* owner, void* data) override;
    // The generic leave; turn speed 0.25 again.
    void LeaveState(void* owner) override;
};

class CAICrumpetMonsterChaseState : public CAIGenericChaseState {
public:
    // The generic chase running "run".
    explicit CAICrumpetMonsterChaseState(CCrumpetMonster* owner);
    // "run" looped when it is not playing, then the generic update; 0.
    int Update(void* owner) override;
};

// The attack's modes.
enum : int32_t {
    CRUMPETATTACK_CLOSE = 0,
    CRUMPETATTACK_CHARGE = 1,
};

// The close-combat steps.
enum : int32_t {
    CRUMPETCLOSE_SWIPE = 1,
    CRUMPETCLOSE_DODGEBACK = 2,
    CRUMPETCLOSE_SIDESTEPLEFT = 4,
    CRUMPETCLOSE_SIDESTEPRIGHT = 5,
};

// The charge steps.
enum : int32_t {
    CRUMPETCHARGE_WINDUP = 1,
    CRUMPETCHARGE_RUN = 2,
    CRUMPETCHARGE_HIT = 3,
    CRUMPETCHARGE_LOOKAROUND = 4,
    CRUMPETCHARGE_SKID = 5,
    CRUMPETCHARGE_ABOUTTURN = 6,
};

class CAICrumpetMonsterAttackState : public CAIAttackState {
public:
    explicit CAICrumpetMonsterAttackState(CCrumpetMonster* owner);
    // Close combat: a first attack and one or two attacks in all; charge: the wind-up.
    void EnterState(void* owner, void* data) override;
    // The step of the mode, then the attack base's; 0.
    int Update(void* owner) override;
    // Steps cleared, turn speed 0.25, charge effects off, the attack base's leave.
    void LeaveState(void* owner) override;

    // Whether a hurt now finds it dodging back.
    bool DodgingBack() const { return m_mode == CRUMPETATTACK_CLOSE && m_closeStep == CRUMPETCLOSE_DODGEBACK; }

    CCrumpetMonster* m_monster;
    int32_t m_mode = CRUMPETATTACK_CLOSE;
    int32_t m_closeStep = 0;
    int32_t m_chargeStep = 0;
    int32_t m_finished = 0;
    float m_chargeTimer = 0.0f;   // the run's time left; the about-turn's wait
    uint32_t m_currentAnim = 0;
    int32_t m_attacksLeft = 0;

private:
    // A swipe or a side-step at random, played once.
    void ChooseAttack();
    // Plays the animation once (or looped) and makes it the current one.
    void Play(const char* anim, float blend, bool loop = false);
    void UpdateCloseCombat();
    void UpdateCharge();
    // The run of step 2: the probe, the rays, the timer and the hit.
    void UpdateChargeRun();
    // Ends the run in the animation and step given: bounds flags cleared, charge effects off.
    void EndRun(const char* anim, int32_t step);
};

class CAICrumpetMonsterFrustrationState : public CAIFrustrationState {
public:
    using CAIFrustrationState::CAIFrustrationState;
    // A wait of 1 to 3 s after "idlelookaround".
    void EnterState(void* owner, void* data) override;
    // "idle2" after the look-around; finished when the wait is over; then the frustration base's; 0.
    int Update(void* owner) override;

    int32_t m_finished = 0;
    int32_t m_step = 0;
    float m_wait = 0.0f;
};

// The jump's steps.
enum : int32_t {
    CRUMPETJUMP_LAUNCH = 0,
    CRUMPETJUMP_AIRBORNE = 1,
    CRUMPETJUMP_LANDING = 2,
};

class CAICrumpetMonsterJumpState : public CAIEntryState {
public:
    explicit CAICrumpetMonsterJumpState(CCrumpetMonster* owner);
    // The ballistic launch at the jump target; without one, patrol at once.
    void EnterState(void* owner, void* data) override;
    // Launch, flight, landing; patrol once landed; then the entry base's; 0.
    int Update(void* owner) override;
    // The landing: "jumpland", movement from the animation again.
    void Land();

    // The launch velocity towards a target at the flat distance and height difference under the gravity
    // (negative): 2000 up, and along the heading the distance over the flight time; none along it without
    // gravity. A target above reach takes the time to the top of the arc.
    static void LaunchVelocity(float heading, float distance, float height, float gravity, float* velocity);

    CCrumpetMonster* m_monster;
    int32_t m_step = CRUMPETJUMP_LAUNCH;
    int32_t m_airborne = 0;
};

class CAICrumpetMonsterClimbState : public CAIEntryState {
public:
    explicit CAICrumpetMonsterClimbState(CCrumpetMonster* owner);
    // Placed below and behind the ledge, weightless and out of collisions, with one hit point.
    void EnterState(void* owner, void* data) override;
    // The climbs, the climb off, then the chase; the body follows the root motion; 0.
    int Update(void* owner) override;
    // Collisions, weight and movement from the animation back.
    void LeaveState(void* owner) override;

    CCrumpetMonster* m_monster;
    int32_t m_step = 0;
    int32_t m_repeatsLeft = 0;
    float m_climbSpeed = 1.0f;
};

class CCrumpetMonster : public CAIBase {
public:
    // Every state, turn speed 0.25, hearing 2000 and sight 4000, the harmful wrists and neck, its steps.
    CCrumpetMonster();
    // The idle, climb and jump states; the animation set and skin when no shutdown pass let them go.
    ~CCrumpetMonster() override;

    // Pass 0: the animation set and the type; every pass: the out-of-bounds budget and the base's.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // On the last pass the animation set and the skin go.
    void PreShutdown(int pass) override;
    // The update in six steps (see the source).
    void Update() override;
    // The shred while the death shreds it; else the character in its skin.
    void Render_Midground(TFRoomViewInfo* view) override;
    // The base's, in its skin.
    void Render_Foreground(TFRoomViewInfo* view) override;
    // On screen when a sphere of 50 at it is in the frustum; then the node's test.
    int TestVisibility(CFFrustum* frustum, TFRoomViewInfo* view) override;
    // The base's; a jump lands on scenery; the horned back hurts the hero from above or behind.
    int CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationCollision* collisions,
                     int count) override;
    // The player in sight (and inside the outline, with one).
    int EnterChaseCondition() override;
    // The player out of sight.
    int ExitChaseCondition() override;
    // A charge (types 13 and 14, on screen, beyond 400) or close combat (within 180).
    int AttackCondition() override;
    // The attack's finished flag.
    int FinishAttackCondition() override;
    // The hurt's finished flag.
    int FinishHurtCondition() override;
    // With an outline, the player outside it.
    int EnterFrustrationCondition() override;
    // The frustration's finished flag.
    int ExitFrustrationCondition() override;
    // Type 14 gores with cause 10 while alive; the others as the base.
    int InflictDamage(CPropObjectBase* target, SDamage* damage) override;
    // Nothing while dodging back; else the base's.
    int HurtEnemy(EAIBaseHurtReason reason, int amount) override;
    // The spawner class's settings, type 14's charge effects, and the skin.
    void CopyAttributesFromSpawner(CFWorldNode* spawnerNode) override;
    // The base's; the entry of the initial mode unless a spline entrance took it; a full budget.
    void RestoreEnemy() override;

    // Shows, enables and restarts the charge effects, or hides and disables them.
    void SetChargeEffects(bool on);
    // The grit and dust effects while they live; else null.
    CFWorldNodeEffect* GritEffect() const;
    CFWorldNodeEffect* DustEffect() const;
    // Binds the skin in place of the class's body texture; 0 (the body texture is not uploaded).
    static int TextureSetCallback(_TBTexture* texture, int stage, void* context);

    CFAnimationResource* m_animResource = nullptr;
    float m_chargeTurnRate = 1.0f;
    CAIState* m_entryStates[4] = {};
    int32_t m_initialMode = 0;
    CFWorldNode* m_jumpTarget = nullptr;
    int32_t m_climbRepeats = 0;
    int32_t m_climbPace = 1;
    int32_t m_onScreen = 0;
    SEffectHandle m_gritEffect = {};
    SEffectHandle m_dustEffect = {};
    _TBTexture* m_replacedTexture = nullptr;
    CFTextureResource* m_skin = nullptr;
    int32_t m_chargeOffLedges = 1;
    float m_outOfBoundsTimer = 10.0f;

private:
    // Type 14: knock-backs count only while the hero has the chrome pill.
    void UpdateKnockBack();
    // Step 5: the budget outside the outline; true when it ran out this frame.
    bool SpendOutOfBoundsBudget();
    // The skin of this spawn from the shared counter, the previous one let go.
    void ChooseSkin();
    // Draws through the pass with the skin bound in place of the body texture.
    template <class Pass>
    void InSkin(Pass pass);
};
