/*
 * Lets a generic spawner work just while the player is near it across the ground, and plays a
 * sound ahead of its destruction.
 */
#include "Enemies/CFloorBugSpawner.h"

#include "Enemies/CAIBase.h"
#include "Enemies/SpawnerPlacement.h"
#include "Framework/Main/GameNodeFactories.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFTransform.h"

void CFloorBugSpawner::Update()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    bool near = false;
    if (player && player->fTransform && fTransform) {
        const float dx = player->fTransform->fPosition[0] - fTransform->fPosition[0];
        const float dz = player->fTransform->fPosition[2] - fTransform->fPosition[2];
        // Height is ignored: 600 along x and 500 along z give 610000, below 640000, so the player
        // counts as near.
        near = dx * dx + dz * dz < FLOORBUG_SPAWN_RANGE * FLOORBUG_SPAWN_RANGE;
    }
    // Out of range the spawn countdown stands still and resumes from the same value.
    if (near)
        CGenericSpawner::Update();
    else
        CPropDestructableObject::Update();
}

void CFloorBugSpawner::DestroyObject()
{
    if (fTransform)
        PlaySpawnerSound(m_soundUser, "s_scrut_spawner_destroy.wav", fTransform->fPosition);
    CGenericSpawner::DestroyObject();
}

CFWorldNode* NodeFactory_CFloorBugSpawner() { return new ("File", 0, BALLOC_GAME) CFloorBugSpawner; }
