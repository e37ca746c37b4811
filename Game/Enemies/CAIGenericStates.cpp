/*
 * Plays each state's animation on entry and then, in Update, does that state's own step before
 * handing over to the base Update, where the conditions for a change of state are asked. The
 * two-argument entries drop the data and forward to the one-argument ones, which hold the real
 * work. A change of state is only ever asked for through RequestState, so a state must stay
 * harmless if it is updated again after asking. State objects are entered many times over, so
 * whatever Update changes has to be set up again on entry.
 */
#include "Enemies/CAIGenericStates.h"

#include "Enemies/AIStateHelpers.h"
#include "Enemies/SpawnerSettings.h"
#include "Framework/Util/UtilMaths.h"
#include "Props/CWorldNodeSpline.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"

namespace {

constexpr float kAttackBlend = 0.2f;
constexpr float kIdleBlend = 0.2f;
constexpr float kSpinBlend = 0.12f;
constexpr float kEntranceBlend = 0.12f;

}   // namespace

// ------------------------------------------------------------------ attack

CAIGenericAttackState::CAIGenericAttackState(CAIBase* owner, unsigned int attackAnim)
    : CAIAttackState(owner), m_attackAnim(attackAnim)
{
}

void CAIGenericAttackState::EnterState(void* owner, void*) { EnterState(owner); }

void CAIGenericAttackState::EnterState(void*)
{
    m_pOwner->PlayAnim(m_attackAnim, FANIMLOOP_ONCE, 0, kAttackBlend, 1.0f);
    // Update only ever raises this flag. Without the reset a second attack would begin already
    // finished.
    m_finished = 0;
}

int CAIGenericAttackState::Update(void* owner)
{
    // The flag is settled before the base Update runs, so an enemy whose FinishAttackCondition
    // reads it can go back to the chase in the same update.
    m_pOwner->KeepInBounds();
    if (!m_pOwner->IsAnimSegOrTypePlaying(m_attackAnim))
        m_finished = 1;
    return CAIAttackState::Update(owner);
}

// -------------------------------------------------------------------- idle

CAIGenericIdleState::CAIGenericIdleState(CAIBase* owner, unsigned int idleAnim, unsigned int fidgetAnim, int unused,
                                         float a, float b)
    : CAIEntryState(owner, true), m_idleAnim(idleAnim), m_fidgetAnim(fidgetAnim), m_unused(unused), m_a(a), m_b(b)
{
}

float CAIGenericIdleState::FidgetTime() const { return m_b + AIRandom() * (m_b - m_a); }

void CAIGenericIdleState::EnterState(void* owner, void*) { EnterState(owner); }

// CAIEntryState::EnterState is deliberately not called, so idling does not suspend the bounds
// check. The inherited LeaveState still clears the entry flags.
void CAIGenericIdleState::EnterState(void*)
{
    m_pOwner->PlayAnim(m_idleAnim, FANIMLOOP_LOOP, 0, kIdleBlend, 1.0f);
    if (m_fidgetAnim)
        m_fidgetTimer = FidgetTime();
    m_stage = 0;
}

// With a fidget animation of 0 the timer is neither set nor counted, and the stage stays at 0 for
// good.
int CAIGenericIdleState::Update(void* owner)
{
    CAIBase* enemy = m_pOwner;
    if (m_stage == 0) {
        AIPlayIfNotPlaying(enemy, m_idleAnim, FANIMLOOP_LOOP, kIdleBlend, 1.0f);
        if (m_fidgetAnim) {
            m_fidgetTimer -= CFSystem::deltaTSeconds;
            if (m_fidgetTimer <= 0.0f) {
                enemy->PlayAnimOfType(m_fidgetAnim, FANIMLOOP_ONCE, FANIMIGNORE_NONE, 0, -1, kIdleBlend, 1.0f, 0.0f,
                                      nullptr);
                // Stage 1 keeps the idle call above from being made while the fidget plays.
                m_stage = 1;
            }
        }
    } else if (!enemy->IsAnimPlaying()) {
        enemy->PlayAnim(m_idleAnim, FANIMLOOP_LOOP, 0, kIdleBlend, 1.0f);
        // The timer is at or below 0 here. Without a new time the next update would fidget again
        // at once.
        m_fidgetTimer = FidgetTime();
        m_stage = 0;
    }
    // This state is built with chases allowed, so the base can break off a fidget as well as the
    // idle.
    return CAIEntryState::Update(owner);
}

// ---------------------------------------------------------------- confused

CAIGenericConfusedState::CAIGenericConfusedState(CAIBase* owner) : CAIState(owner) {}

// An enemy straight ahead gives an angle of 0, which is not below 0, so the rate is -1.0.
float CAIGenericConfusedState::SpinRate(const float* playerPosition, const float* playerOrientation,
                                        const float* enemyPosition)
{
    // Angles measured the game's way (utilGetAngleAroundYFromVector): negative with the enemy towards +x of a
    // player facing +z.
    float facing[4];
    bmQuatToDirection(facing, playerOrientation, nullptr);
    // The height difference is left out, so an enemy above or below the player spins by its ground
    // position alone.
    float towardsEnemy[4] = {enemyPosition[0] - playerPosition[0], 0.0f, enemyPosition[2] - playerPosition[2], 1.0f};
    return utilFindShortestAngleSigned(utilGetAngleAroundYFromVector(towardsEnemy),
                                       utilGetAngleAroundYFromVector(facing)) < 0.0f
               ? 1.0f
               : -1.0f;
}

// The rate is worked out afresh for each spin, so a change of side shows only when the next one
// starts. Without a player or a transform nothing plays, and Update tries again next time.
void CAIGenericConfusedState::PlayConfusedAnim()
{
    CAIBase* enemy = m_pOwner;
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform || !enemy->fTransform)
        return;
    const float rate =
        SpinRate(player->fTransform->fPosition, player->fTransform->fOrientation, enemy->fTransform->fPosition);
    enemy->PlayAnim(bkStringCRC("ribbonlooped", 0), FANIMLOOP_ONCE, 0, kSpinBlend, rate);
}

void CAIGenericConfusedState::EnterState(void* owner, void*) { EnterState(owner); }

void CAIGenericConfusedState::EnterState(void*) { PlayConfusedAnim(); }

int CAIGenericConfusedState::Update(void* owner)
{
    if (!m_pOwner->IsAnimSegOrTypePlaying(bkStringCRC("ribbonlooped", 0)))
        PlayConfusedAnim();
    return CAIState::Update(owner);
}

// -------------------------------------------------------- spline entrance

CAIGenericSplineEntranceState::CAIGenericSplineEntranceState(CAIBase* owner) : CAIEntryState(owner, false) {}

void CAIGenericSplineEntranceState::EvaluateNext()
{
    m_pSpline->EvalSpline(m_nextPoint, nullptr, m_distance, EPSE_SPLINE_DISTANCE, EPSE_SPLINE_CLAMP, 1, nullptr);
    m_nextPoint[3] = 1.0f;
}

void CAIGenericSplineEntranceState::EnterState(void* owner, void*) { EnterState(owner); }

void CAIGenericSplineEntranceState::EnterState(void* owner)
{
    CAIBase* enemy = m_pOwner;
    const TSpawnerEntrance entrance = SpawnerEntrance(enemy->m_pSpawnerNode);
    // The cast gives null for a missing entrance as well as for a node that is not a spline. Both
    // take the early way out below.
    m_pSpline = dynamic_cast<CWorldNodeSpline*>(entrance.spline);
    m_entranceAnim = entrance.animationCrc;
    // Called before the early return, so the entry flags are raised on both paths and LeaveState
    // has the same work to undo.
    CAIEntryState::EnterState(owner, nullptr);
    // A missing spline, or one of no length, has nothing to walk: the patrol starts at once.
    if (!m_pSpline || m_pSpline->segmentCount <= 0 || !(m_pSpline->length > 0.0f) || !enemy->fTransform) {
        // A null spline tells Update to skip the walk if it runs before the patrol takes over.
        m_pSpline = nullptr;
        enemy->RequestState(enemy->m_pPatrolState);
        return;
    }
    // A spline of length 50 gives steps of 5, so the targets lie at 5, 10, 15 and so on.
    m_step = m_pSpline->length / 10.0f;
    m_distance = m_step;
    EvaluateNext();
    m_evaluate = 1;
    // The first leg starts where the enemy stands, not at the spline's first knot.
    bmVectorCopy(m_previousPoint, enemy->fTransform->fPosition);
    if (m_entranceAnim)
        AIPlayIfNotPlaying(enemy, m_entranceAnim, FANIMLOOP_LOOP, kEntranceBlend, 1.0f);
}

int CAIGenericSplineEntranceState::Update(void* owner)
{
    CAIBase* enemy = m_pOwner;
    if (!m_pSpline || !enemy->fTransform)
        return CAIEntryState::Update(owner);
    if (enemy->GonePastPoint(m_previousPoint, m_nextPoint)) {
        bmVectorCopy(m_previousPoint, m_nextPoint);
        // With a length of 50, passing the point at 45 makes the distance 50, which is over the
        // limit of 49.9995. The patrol is therefore requested there, and no leg to the end point
        // is walked.
        m_distance += m_step;
        // Ten steps of a tenth reach the end, whatever the last step's rounding left over.
        if (m_distance >= m_pSpline->length * (1.0f - 1e-5f)) {
            enemy->RequestState(enemy->m_pPatrolState);
            return 0;
        }
        m_evaluate = 1;
    }
    if (m_evaluate) {
        EvaluateNext();
        m_evaluate = 0;
    }
    AIFacePoint(enemy, m_nextPoint);
    return CAIEntryState::Update(owner);
}
