/*
 * Spawns a single enemy at the spawner's own position and decides each frame whether to wait,
 * replace it or retire. PostLoadFixup prepares the flags, the slot and the simulation node that
 * the later spawn relies on. Update then chooses by m_hasSpawned, the first slot and
 * m_numReturned, in that order. SpawnEnemy sets m_hasSpawned on success, and Kill clears it, which
 * leads Update back to its first branch.
 */
#include "Enemies/COneOffSpawner.h"

#include "Enemies/CAIBase.h"
#include "Enemies/SpawnerEnemyTypes.h"
#include "Enemies/SpawnerPlacement.h"
#include "Framework/Main/GameNodeFactories.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMathsVector.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimulation.h"

COneOffSpawner::COneOffSpawner() { fPollingFlags |= FNODEPOLL_UPDATE; }

const CECSingleSpawner* COneOffSpawner::Class() const { return dynamic_cast<const CECSingleSpawner*>(fEntityClass); }

void COneOffSpawner::PostLoadFixup(CFMode_World* world, int pass)
{
    CRefPoint::PostLoadFixup(world, pass);
    const CECSingleSpawner* ec = Class();
    // Later passes only register the outline and leave, so the flags and slot from pass 0 are not
    // set up twice.
    if (pass != 0) {
        if (ec)
            RegisterWithOutline(this, ec->fAvoidanceSpline.node);
        return;
    }
    if (ec) {
        fFlags = ec->fStartsEnabled ? fFlags | FWORLDNODE_ENABLED : fFlags & ~FWORLDNODE_ENABLED;
        fFlags = ec->fStartsVisible ? fFlags | FWORLDNODE_SHOWN : fFlags & ~FWORLDNODE_SHOWN;
    }
    SetupSpawner(1);
    m_simulationNode = nullptr;
    // Stops at the nearest simulation node above; with none the pointer stays null, which
    // SpawnEnemy allows for.
    for (CFWorldNode* above = fParent; above && !m_simulationNode; above = above->fParent)
        if (above->fType == FWORLDNODETYPE_SIMULATION)
            m_simulationNode = above;
}

void COneOffSpawner::Update()
{
    // 1.
    CRefPoint::Update();
    RestoreLimbo();
    const EEnemyType type = SpawnedEnemyType(fEntityClass, SPAWNERKIND_ONEOFF);
    // 2. Whatever the spawn gave, one return is settled.
    if (!m_hasSpawned) {
        // The result needs no check: on failure m_hasSpawned stays 0 and the next frame tries
        // again.
        SpawnEnemy(type, this);
        if (m_numReturned > 0)
            m_numReturned--;
        return;
    }
    // 3.
    if (m_enemies && m_enemies[0])
        return;
    // A return is used up only by a successful spawn, so a failed one is retried next frame. With
    // one return left, the replacement brings it to 0, and the next empty slot retires the
    // spawner.
    if (m_numReturned > 0) {
        if (SpawnEnemy(type, this))
            m_numReturned--;
    } else {
        fFlags &= ~(FWORLDNODE_ENABLED | FWORLDNODE_SHOWN);
    }
}

CAIBase* COneOffSpawner::SpawnEnemy(EEnemyType type, CFWorldNode* node)
{
    // 1.
    CAIBase* enemy = CSpawnerBase::SpawnEnemy(type, node);
    if (!enemy)
        return nullptr;
    // 2.
    enemy->CopyAttributesFromSpawner(this);
    ShowSpawnedEnemy(enemy);
    // 3. Without a simulation node above the spawner, the body stays in the simulation of its own node, which
    // the pool put it back into.
    if (auto* simulation = dynamic_cast<CFWorldNodeSimulation*>(m_simulationNode))
        enemy->ChangeSimulation(&simulation->fSimulation);
    // 4.
    enemy->TeleportToNode(this, false, false);
    const float* at = fTransform->fPosition;
    // 5.
    if (const CECSingleSpawner* ec = Class())
        StartSpawnEffect(ec->fSpawnEffect, at, nullptr, fSector, enemy);
    // 6.
    _TBBody* body = enemy->fGetBody();
    if (enemy->fNextTransform)
        SpawnerGroundPoint(body ? body->simulation : nullptr, at, enemy->fNextTransform->fPosition);
    // 7.
    if (body) {
        // The body is disabled and stopped before it is moved, so no speed from its earlier use
        // carries over into the new place.
        ClearSpawnedBodyFlags(body);
        bcBodyEnable(body, 0);
        bBodyStop(body);
        if (enemy->fTransform)
            bBodySetPosition(body, enemy->fTransform->fPosition, BBODYPOSREF_ORIGIN, 1);
        // A moving body's world copy follows it only at its next step: placed now, the contacts are tested
        // where it stands, so that one it rested on where it was parked goes instead of pushing it up here.
        bcBodySetWorldCollisionGeometry(body, nullptr, nullptr, 0);
        if (body->simulation)
            bSimUpdateBodyContacts(body->simulation, body);
    }
    // 8.
    if (enemy->fTransform)
        bmVectorCopy(enemy->m_lastValidPosition, enemy->fTransform->fPosition);
    // 9.
    enemy->RestoreEnemy();
    // Set only once the enemy is fully placed; the early return for a null enemy leaves it
    // unchanged.
    m_hasSpawned = 1;
    return enemy;
}

void COneOffSpawner::Kill()
{
    // The slot array is tested on each turn because it may be null.
    for (int i = 0; i < m_numSlots && m_enemies; i++)
        if (CAIBase* enemy = m_enemies[i])
            TakeEnemyOutOfPlay(enemy);
    m_hasSpawned = 0;
    m_isDead = 0;
}

// Leaves the cursor untouched, matching SaveNode, which writes no data.
void COneOffSpawner::LoadNode(char**) { Kill(); }

int COneOffSpawner::SaveNode(char**) { return 1; }

CFWorldNode* NodeFactory_COneOffSpawner() { return new ("File", 0, BALLOC_GAME) COneOffSpawner; }
