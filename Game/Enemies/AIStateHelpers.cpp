#include "Enemies/AIStateHelpers.h"

#include "Enemies/CEnemyManager.h"
#include "Framework/Modes/CMode_Game.h"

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
