// The melee grunt's chase and attack. Both count the grunt among the enemy
// manager's melee grunts on foot, which lets crowding grunts leap.
#include <cmath>

#include "Effects/CCharacterPunchEffect.h"
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CRoboticGrunt.h"
#include "Framework/Util/UtilDraw.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"

namespace {

constexpr float kMeleeBlend = 0.12f;
constexpr float kMeleeReach = 140.0f;
constexpr float kMeleeStepTurn = 6.2831853f;
constexpr float kMeleeTurn = 0.1f;
constexpr float kMeleeLeapMarker = 100.0f;

// Every +1 needs its -1 from the same state, or the manager's count drifts for all grunts. A grunt
// without a manager is not counted.
void CountMelee(CAIBase* grunt, int by)
{
    if (grunt->m_pEnemyManager)
        grunt->m_pEnemyManager->m_roboticGruntCount += by;
}

}   // namespace

// The chase.

CAIRoboticGruntChaseState::CAIRoboticGruntChaseState(CAIBase* owner)
    : CAIGenericChaseState(owner, AICrc("run"), 0, 1.0f, 0, 0)
{
}

void CAIRoboticGruntChaseState::EnterState(void* owner, void* data)
{
    // The base chase is entered before the grunt is counted and left before it is taken off, so
    // the count covers the time the state is active.
    CAIGenericChaseState::EnterState(owner, data);
    CountMelee(m_pOwner, 1);
    static_cast<CRoboticGrunt*>(m_pOwner)->m_chaseTime = 0.0f;
}

int CAIRoboticGruntChaseState::Update(void* owner)
{
    const int result = CAIGenericChaseState::Update(owner);
    // Seconds spent in this chase, added after the base update; it is zeroed on entering and again
    // on leaving, so no other state sees an old time.
    static_cast<CRoboticGrunt*>(m_pOwner)->m_chaseTime += CFSystem::deltaTSeconds;
    return result;
}

void CAIRoboticGruntChaseState::LeaveState(void* owner)
{
    CAIGenericChaseState::LeaveState(owner);
    CountMelee(m_pOwner, -1);
    static_cast<CRoboticGrunt*>(m_pOwner)->m_chaseTime = 0.0f;
}

// The attack.

void CAIRoboticGruntMeleeAttackState::EnterState(void*, void*)
{
    auto* grunt = static_cast<CRoboticGrunt*>(m_pOwner);
    // Mode 0 is the fight on foot and the other mode the leap. LeaveState tests m_mode again to
    // undo the count, so the mode must not change while the state is active.
    if (m_mode == 0) {
        CPropPlayableCharacter* player = EnemyPlayer();
        // A running player is met with a single running attack instead of a drawn series.
        if (player && player->IsRunning()) {
            m_anim = AICrc("attackrun");
            grunt->PlayAnimOfType(m_anim, FANIMLOOP_ONCE, FANIMIGNORE_NONE, 0, -1, kMeleeBlend, 1.0f, 0.0f, nullptr);
        } else {
            ChooseAttack();
            // One to six animations, side-steps included.
            m_attacksLeft = bmRand() % 6 + 1;
        }
        CountMelee(grunt, 1);
    } else if (grunt->m_pFlight) {
        // The leap goes to m_lookAhead, the point DebugRender marks, and the flight does all the
        // moving.
        grunt->m_pFlight->EnterState(grunt, nullptr, grunt->m_lookAhead);
    }
    // A side-step chosen here runs as a punch would: no turning, and the attack may finish at its end.
    m_kind = PUNCH;
    // Cleared last because ChooseAttack may have set it for a player out of reach; the choice made
    // in Update, once no animation is playing, is the one that counts.
    m_finished = 0;
}

// Ends the attack if the player is missing or beyond 140. Otherwise it draws a punch or a
// side-step, sets the turning speed that goes with it and starts the animation; punches also get
// their effects.
void CAIRoboticGruntMeleeAttackState::ChooseAttack()
{
    CRoboticGrunt* grunt = static_cast<CRoboticGrunt*>(m_pOwner);
    bmRand();
    // The call above only advances the generator; eight bits are then read straight from its
    // state, giving 0 to 255.
    const uint32_t byte = (bHoldRand >> 23) & 0xFF;
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform || !grunt->fTransform ||
        AIFlatDistance(player->fTransform->fPosition, grunt->fTransform->fPosition) > kMeleeReach) {
        m_finished = 1;
        return;
    }
    // 160 of the 256 values punch (62.5 percent), 40 step left and 56 step right. A byte of 180
    // steps left.
    m_kind = byte < 160 ? PUNCH : byte < 200 ? STEP_LEFT : STEP_RIGHT;
    if (m_kind != PUNCH) {
        m_anim = AICrc(m_kind == STEP_LEFT ? "sidestepleft" : "sidestepright");
        // The high speed lets Update keep the grunt facing the player while it steps around them;
        // a punch goes back to the slow one.
        grunt->m_turnSpeed = kMeleeStepTurn;
        grunt->PlayAnimOfType(m_anim, FANIMLOOP_ONCE, FANIMIGNORE_NONE, 0, -1, kMeleeBlend, 1.0f, 0.0f, nullptr);
        return;
    }
    m_anim = AICrc("attack");
    grunt->m_turnSpeed = kMeleeTurn;
    grunt->PlayAnimOfType(m_anim, FANIMLOOP_ONCE, FANIMIGNORE_NONE, 0, -1, kMeleeBlend, 1.0f, 0.0f, nullptr);
    // The request names a type, not one animation, so which variant was picked can be asked only
    // after it was started. The variant decides which fist gets an effect, and the third uses
    // both.
    const bool right = grunt->IsAnimPlaying(AICrc("attack1")), left = grunt->IsAnimPlaying(AICrc("attack2"));
    const bool both = grunt->IsAnimPlaying(AICrc("attack3"));
    if (right || both)
        StartPunchEffect("FX_RoboGruntPunchR", &m_rightPunch);
    if (left || both)
        StartPunchEffect("FX_RoboGruntPunchL", &m_leftPunch);
}

void CAIRoboticGruntMeleeAttackState::StartPunchEffect(const char* name, SEffectHandle* slot)
{
    CEffectManager* effects = AIEffects();
    CAIBase* grunt = m_pOwner;
    if (!effects || !grunt->fTransform)
        return;
    CFWorldNodeEffect* effect =
        effects->StartEffect(name, grunt->fTransform->fPosition, grunt->fTransform->fOrientation, nullptr, grunt->fSector);
    // An effect of another class, or none at all, fails the cast and is simply not tied to the
    // grunt.
    if (auto* punch = dynamic_cast<CCharacterPunchEffect*>(effect))
        punch->ChangeCharacter(grunt);
    // Kept by handle: it reads as none once the effect node is gone.
    *slot = effects->HandleOf(effect);
}

int CAIRoboticGruntMeleeAttackState::Update(void* owner)
{
    auto* grunt = static_cast<CRoboticGrunt*>(m_pOwner);
    if (m_mode == 0) {
        grunt->KeepInBounds();
        // Runs when the current animation ends. The attack finishes only if the count is used up
        // and that animation was a punch; if it was a side-step, the series goes on until a punch
        // has ended. Starting from 2 with punch, step, punch, the count goes 1, 0, -1 and the
        // third ends it.
        if (!grunt->IsAnimSegOrTypePlaying(m_anim)) {
            m_attacksLeft--;
            if (m_attacksLeft < 1 && m_kind == PUNCH)
                m_finished = 1;
            ChooseAttack();
        }
        CPropPlayableCharacter* player = EnemyPlayer();
        // Only side-steps track the player; a punch keeps the heading it started with.
        if (m_kind != PUNCH && player && player->fTransform && grunt->fTransform)
            AIFacePoint(grunt, player->fTransform->fPosition);
    } else if (grunt->m_pFlight) {
        grunt->m_pFlight->Update(grunt);
    }
    return CAIAttackState::Update(owner);
}

void CAIRoboticGruntMeleeAttackState::LeaveState(void* owner)
{
    auto* grunt = static_cast<CRoboticGrunt*>(m_pOwner);
    CAIAttackState::LeaveState(owner);
    // Called in both modes, unlike the count below, which was raised only in mode 0.
    if (grunt->m_pFlight)
        grunt->m_pFlight->LeaveState(grunt);
    if (m_mode == 0)
        CountMelee(grunt, -1);
    // A side-step may have been cut short, and its high turning speed must not carry over into the
    // next state.
    grunt->m_turnSpeed = kMeleeTurn;
}

void CAIRoboticGruntMeleeAttackState::DebugRender()
{
    if (m_mode == 1)
        UtilDrawSphere(static_cast<CRoboticGrunt*>(m_pOwner)->m_lookAhead, kMeleeLeapMarker, 255, 0, 0, 255);
}
