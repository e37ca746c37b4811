// The spawners' common part: the slot array, the base spawn that takes an
// enemy from the level's pools into a free slot, and the restore of parked
// enemies while the spawner itself is updated.
#include "Enemies/CSpawnerBase.h"

#include "Enemies/CAIBase.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/SpawnerSettings.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Props/CAvoidanceSpline.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeAdvanced.h"

namespace {

// Where a spawned enemy takes its orientation from: the node, or the mid boss a node is attached to.
CFWorldNode* OrientationSource(CFWorldNode* node)
{
    auto* advanced = dynamic_cast<CFWorldNodeAdvanced*>(node);
    if (advanced && advanced->fAttachedTo && IsMidBossNode(advanced->fAttachedTo))
        return advanced->fAttachedTo;
    return node;
}

}   // namespace

CSpawnerBase::~CSpawnerBase()
{
    if (m_pOutline)
        m_pOutline->UnregisterSpawner(this);
    bkHeapFree(m_enemies);
}

int CSpawnerBase::SlotCapacity() const
{
    return m_enemies ? m_capacity : 0;
}

void CSpawnerBase::SetupSpawner(int count)
{
    if (count < 0)
        count = 0;
    if (!m_enemies && count > 0) {
        m_enemies = static_cast<CAIBase**>(bkHeapAlloc(unsigned(count) * sizeof(CAIBase*), "File", 0, BALLOC_GAME));
        m_capacity = m_enemies ? count : 0;
    }
    // A later call may not grow the array the first one made.
    SetSlotCount(count);
    for (int i = 0; i < m_numSlots; i++)
        m_enemies[i] = nullptr;
}

void CSpawnerBase::SetSlotCount(int count)
{
    const int capacity = SlotCapacity();
    m_numSlots = count < 0 ? 0 : count > capacity ? capacity : count;
}

CAIBase* CSpawnerBase::SpawnEnemy(EEnemyType type, CFWorldNode* node)
{
    // 1.
    if (m_numSlots <= 0 || m_numAlive == m_numSlots || !m_enemies)
        return nullptr;
    // 2.
    int slot = -1;
    for (int i = 0; i < m_numSlots && slot < 0; i++) {
        const int at = (m_lastSlot + i) % m_numSlots;
        if (!m_enemies[at])
            slot = at;
    }
    if (slot < 0)
        return nullptr;
    // 3.
    CGameMode_World* level = CGameMode_World::Current();
    CAIBase* enemy = level && level->m_pEnemyManager ? level->m_pEnemyManager->GetEnemy(type) : nullptr;
    if (!enemy)
        return nullptr;
    // 4. and 5.
    CFWorldNode* source = OrientationSource(node);
    if (source && source->fTransform)
        for (CFTransform* t : {enemy->fTransform, enemy->fNextTransform})
            if (t)
                bmQuatCopy(t->fOrientation, source->fTransform->fOrientation);
    if (_TBBody* body = enemy->fGetBody())
        bmVectorZero(body->velocity);
    // 6.
    enemy->AddToSpawner(this, slot);
    m_lastSlot = slot;
    enemy->m_pSpawnerNode = node;
    // 7.
    return enemy;
}

void CSpawnerBase::RestoreLimbo()
{
    for (int i = 0; i < m_numSlots && m_enemies; i++)
        if (m_enemies[i] && m_enemies[i]->m_poolState == ENEMYPOOL_PARKED)
            m_enemies[i]->m_poolState = ENEMYPOOL_ACTIVE;
}

void CSpawnerBase::Kill() {}
