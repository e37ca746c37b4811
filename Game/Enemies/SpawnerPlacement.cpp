/*
 * Helper steps around an enemy's appearance and removal, written as free functions that keep no
 * state of their own. They find the ground, start the effect and sound, change node and body
 * flags, and undo the enemy's links to simulation, pool and spawner. Most of them skip a part
 * whose object is missing instead of failing.
 */
#include "Enemies/SpawnerPlacement.h"

#include "Effects/CEffectManager.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CSpawnerBase.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Props/CAvoidanceSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"

namespace {

constexpr float kProbeRise = 100.0f;
// Measured from the raised start, so the ray ends 200 below the spawner: at height 10 it runs from
// 110 down to -190.
constexpr float kProbeLength = 300.0f;
constexpr int kProbeFlags = 0x103;   // time and point of the nearest body's hits
constexpr int kProbeHits = 5;
constexpr int kProbeExclusion = 0x04340000;
constexpr uint32_t kSpawnedBodyFlags = 0x2 | 0x100;   // out of the collision space; no gravity
constexpr int kSoundVolume = 255;
constexpr unsigned int kSoundPlayFlags = 0xC0000000;
constexpr float kSoundNear = 50.0f;
constexpr float kSoundFar = 5000.0f;

}   // namespace

void SpawnerGroundPoint(_TBSimulation* simulation, const float* spawnerPosition, float* out)
{
    // Written first as the fallback, so a missing simulation or a ray without hits still gives a
    // usable point.
    bmVectorCopy(out, spawnerPosition);
    out[3] = 1.0f;
    if (!simulation)
        return;
    float start[4] = {spawnerPosition[0], spawnerPosition[1] + kProbeRise, spawnerPosition[2], 1.0f};
    float down[4] = {0.0f, -kProbeLength, 0.0f, 0.0f};
    _TBCollision hits[kProbeHits] = {};
    const int count = bcSimulationCheckRayCollisions(simulation, start, down, kProbeFlags, nullptr, nullptr,
                                                     kProbeHits, 0, kProbeExclusion, hits, nullptr);
    const _TBCollision* nearest = nullptr;
    // The earliest hit is searched for, so the order of the results does not matter. The second
    // bound keeps the loop inside the array whatever count comes back.
    for (int i = 0; i < count && i < kProbeHits; i++)
        if (!nearest || hits[i].time < nearest->time)
            nearest = &hits[i];
    if (nearest) {
        bmVectorCopy(out, nearest->point);
        out[3] = 1.0f;
    }
}

void StartSpawnEffect(uint32_t effectCrc, const float* at, const float* orientation, CFWorldSector* sector,
                      CAIBase* enemy)
{
    // A CRC of 0 skips the sound as well as the effect.
    if (!effectCrc)
        return;
    CMode_Game* game = CMode_Game::Get();
    if (game && game->m_pEffectManager)
        game->m_pEffectManager->StartEffect(effectCrc, at, orientation, nullptr, sector);
    // The sound does not depend on the game mode or its effect manager, and it is placed at the
    // enemy, not at the effect's point.
    if (enemy->fTransform)
        PlaySpawnerSound(enemy->m_soundUser, "s_ge_teleport.wav", enemy->fTransform->fPosition);
}

void PlaySpawnerSound(CSoundUser& user, const char* name, float* at)
{
    user.PlaySoundPositional(bkStringCRC(name, 0), at, kSoundNear, kSoundFar, kSoundVolume, kSoundPlayFlags);
}

// The bits are added, so the node's other flags stay as they are.
void ShowSpawnedEnemy(CAIBase* enemy) { enemy->fFlags |= FWORLDNODE_ENABLED | FWORLDNODE_SHOWN; }

void ClearSpawnedBodyFlags(_TBBody* body)
{
    // The first value picks the bits to change and the second gives their new state, so just these
    // two are cleared.
    if (body)
        bcBodySetFlags(body, kSpawnedBodyFlags, 0);
}

void TakeEnemyOutOfPlay(CAIBase* enemy)
{
    if (_TBBody* body = enemy->fGetBody(); body && body->simulation) {
        bcSimulationRemoveBody(body->simulation, body);
        // Nulled so that a second call does not remove the body again.
        body->simulation = nullptr;
    }
    CGameMode_World* level = CGameMode_World::Current();
    // The current level's manager comes first; the enemy's own pointer serves when there is no
    // level or it has no manager.
    CEnemyManager* manager = level && level->m_pEnemyManager ? level->m_pEnemyManager : enemy->m_pEnemyManager;
    if (manager)
        manager->ReleaseEnemy(enemy);
    // Read after the release, so a link already cleared by then is not removed a second time.
    if (enemy->m_pSpawner)
        enemy->RemoveFromSpawner(SPAWNERREMOVE_REUSED);
}

void RegisterWithOutline(CSpawnerBase* spawner, CFWorldNode* outline)
{
    auto* spline = dynamic_cast<CAvoidanceSpline*>(outline);
    if (!spline)
        return;
    // The list runs through the spawners' own next pointers, so adding one twice would damage the
    // chain. For the same reason a spawner can stand in only one such list at a time.
    for (CSpawnerBase* listed = spline->m_pSpawners; listed; listed = listed->m_nextSpawner)
        if (listed == spawner)
            return;
    spline->RegisterSpawner(spawner);
}
