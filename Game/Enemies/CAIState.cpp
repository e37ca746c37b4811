/*
 * Turns the enemy's conditions into state requests, asking them in a fixed order so that the first
 * one that holds wins. Enemy classes shape the behaviour by overriding the conditions and filling
 * the state slots, as CAncientDefender does. Derived states do their own step and then call these
 * Updates, so a flag they set is seen by the conditions in the same update. The entry and menace
 * bases also change the enemy or its manager on entry, which their LeaveState undoes.
 */
#include "Enemies/CAIState.h"

#include <cmath>

#include "Enemies/CAIBase.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CObstacleAvoider.h"
#include "Props/CAvoidanceSpline.h"
#include "feCore/CFTransform.h"

CAIState::CAIState(CAIBase* owner) : CState("AIState"), m_pOwner(owner) {}

int CAIState::Update(void*) { return 0; }

void CAIState::LeaveState(void*) {}

int CAIPatrolState::Update(void* owner)
{
    CAIState::Update(owner);
    CAIBase* enemy = m_pOwner;
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!PlayerEngages(enemy) || !player->fTransform || !enemy->fTransform)
        return 0;
    const float* at = enemy->fTransform->fPosition;
    const float* target = player->fTransform->fPosition;
    // A distance of 0 switches the auto-attack off. Height is ignored and the limit itself is
    // outside: with a distance of 100, an offset of 60 in x and 80 in z does not attack. This test
    // comes before the outline and chase tests, so neither can hold the attack back.
    if (enemy->m_autoAttackDistance != 0.0f &&
        std::hypot(target[0] - at[0], target[2] - at[2]) < enemy->m_autoAttackDistance) {
        enemy->RequestState(enemy->m_pAttackState);
        return 0;
    }
    // Without an avoider or an outline there is nothing to block the view, and EnterChaseCondition
    // decides alone.
    CAvoidanceSpline* outline = enemy->m_pObstacleAvoider ? enemy->m_pObstacleAvoider->m_pOutline : nullptr;
    if ((!outline || !outline->CheckForIntersects3d(at, target)) && enemy->EnterChaseCondition())
        enemy->RequestState(enemy->m_pChaseState);
    return 0;
}

int CAIChaseState::Update(void* owner)
{
    CAIState::Update(owner);
    CAIBase* enemy = m_pOwner;
    // Frustration comes first, so an enemy that qualifies for it does not attack even with the
    // player in reach.
    if (enemy->EnterFrustrationCondition())
        enemy->RequestState(enemy->m_pFrustrationState);
    else if (enemy->ExitChaseCondition())
        enemy->RequestState(enemy->m_pPatrolState);
    else if (enemy->AttackCondition())
        enemy->RequestState(enemy->m_pAttackState);
    return 0;
}

int CAIAttackState::Update(void* owner)
{
    CAIState::Update(owner);
    CAIBase* enemy = m_pOwner;
    if (enemy->EnterFrustrationCondition())
        enemy->RequestState(enemy->m_pFrustrationState);
    else if (enemy->FinishAttackCondition())
        enemy->RequestState(enemy->m_pChaseState);
    return 0;
}

// A derived attack state that overrides this without calling it leaves the harmful nodes as they
// are.
void CAIAttackState::LeaveState(void*) { m_pOwner->ResetHarmfulNodes(); }

int CAIHurtState::Update(void* owner)
{
    CAIState::Update(owner);
    // Patrol's own tests then decide whether to go on to a chase or an attack.
    if (m_pOwner->FinishHurtCondition())
        m_pOwner->RequestState(m_pOwner->m_pPatrolState);
    return 0;
}

CAIEntryState::CAIEntryState(CAIBase* owner, bool chaseAllowed) : CAIState(owner), m_chaseAllowed(chaseAllowed) {}

void CAIEntryState::EnterState(void*, void*)
{
    m_pOwner->m_boundsCheckSuspended = 1;
    m_pOwner->m_inEntryState = 1;
}

int CAIEntryState::Update(void* owner)
{
    CAIState::Update(owner);
    if (m_chaseAllowed && PlayerEngages(m_pOwner) && m_pOwner->EnterChaseCondition())
        m_pOwner->RequestState(m_pOwner->m_pChaseState);
    return 0;
}

void CAIEntryState::LeaveState(void*)
{
    // Entry does not touch this flag. It is cleared here so that the next state does not start out
    // marked as out of bounds.
    m_pOwner->m_outOfBounds = 0;
    m_pOwner->m_boundsCheckSuspended = 0;
    m_pOwner->m_inEntryState = 0;
}

int CAIFrustrationState::Update(void* owner)
{
    CAIState::Update(owner);
    CAIBase* enemy = m_pOwner;
    if (enemy->ExitFrustrationCondition())
        enemy->RequestState(enemy->m_pPatrolState);
    else if (PlayerEngages(enemy) && enemy->EnterChaseCondition())
        enemy->RequestState(enemy->m_pChaseState);
    return 0;
}

void CAIMenaceState::EnterState(void*, void*)
{
    // A derived menace state with its own entry must call this one, or the enemy never joins the
    // ring.
    if (m_pOwner->m_pEnemyManager)
        m_pOwner->m_pEnemyManager->AddMenace(m_pOwner);
}

int CAIMenaceState::Update(void* owner)
{
    CAIState::Update(owner);
    CAIBase* enemy = m_pOwner;
    CPropPlayableCharacter* player = EnemyPlayer();
    CObstacleAvoider* avoider = enemy->m_pObstacleAvoider;
    // Only a player known to be outside the outline leads to patrol. With no avoider, outline or
    // player the chase is requested instead.
    if (avoider && avoider->m_pOutline && player && player->fTransform &&
        !avoider->CheckBounds(player->fTransform->fPosition, 0))
        enemy->RequestState(enemy->m_pPatrolState);
    else
        enemy->RequestState(enemy->m_pChaseState);
    return 0;
}

void CAIMenaceState::LeaveState(void*)
{
    if (m_pOwner->m_pEnemyManager)
        m_pOwner->m_pEnemyManager->RemoveMenace(m_pOwner);
}
