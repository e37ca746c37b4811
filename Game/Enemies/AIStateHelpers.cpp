/*
 * Answers what the enemy states ask about the player and carries out small steps they share. The
 * player is looked up afresh on each call, and without a placed one AIPlayerSeenInBounds and
 * AIPlayerLost both answer 0, so neither can stand in for the negation of the other.
 */
#include "Enemies/AIStateHelpers.h"

#include "Enemies/CEnemyManager.h"
#include "Enemies/CObstacleAvoider.h"
#include "Framework/Modes/CMode_Game.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsVector.h"

CEffectManager* AIEffects()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pEffectManager : nullptr;
}

void AIReleaseAsDead(CAIBase* enemy)
{
    if (enemy->m_pEnemyManager)
        enemy->m_pEnemyManager->SetDeathSubState_Dead(enemy);
    if (enemy->m_pSpawner)
        enemy->RemoveFromSpawner(SPAWNERREMOVE_DIED);
}

void AIStopBody(CAIBase* enemy)
{
    if (_TBBody* body = enemy->fGetBody())
        bcBodySetVelocity(body, bIdentityVector, BBODYSPACE_WORLD);
}

bool AIPlayerFlatDistanceSquared(const CAIBase* enemy, float* d2)
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform || !enemy->fTransform)
        return false;
    *d2 = AIFlatDistanceSquared(player->fTransform->fPosition, enemy->fTransform->fPosition);
    return true;
}

bool AIHasOutline(const CAIBase* enemy) { return enemy->m_pObstacleAvoider && enemy->m_pObstacleAvoider->m_pOutline; }

int AIPlayerSeenInBounds(CAIBase* enemy)
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform)
        return 0;
    const float* p = player->fTransform->fPosition;
    if (!enemy->InSight(p, (enemy->m_behaviourFlags & AIBEHAVIOUR_SIGHTCONE) != 0))
        return 0;
    // The outline is asked only after sight has succeeded; an enemy without one accepts the player
    // anywhere in sight.
    return !AIHasOutline(enemy) || enemy->m_pObstacleAvoider->CheckBounds(p, 0);
}

int AIPlayerLost(CAIBase* enemy)
{
    CPropPlayableCharacter* player = EnemyPlayer();
    if (!player || !player->fTransform)
        return 0;
    const float* p = player->fTransform->fPosition;
    // With an outline, sight plays no part: a player hidden but still inside it is neither seen
    // nor lost.
    if (AIHasOutline(enemy))
        return !enemy->m_pObstacleAvoider->CheckBounds(p, 0);
    return !enemy->InSight(p, (enemy->m_behaviourFlags & AIBEHAVIOUR_SIGHTCONE) != 0);
}
