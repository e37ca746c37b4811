// The spawners' common part: the slots of the enemies a spawner has in play.
// Each enemy in a slot links back to the spawner (CAIBase::m_pSpawner) and
// leaves its slot only through CAIBase::RemoveFromSpawner; the avoidance
// outline a spawner registers with keeps its spawners in a list through
// m_nextSpawner.
#pragma once
#include <cstdint>

#include "Enemies/EEnemyType.h"

class CAIBase;
class CAvoidanceSpline;
class CFWorldNode;

class CSpawnerBase {
public:
    CSpawnerBase() = default;
    // Leaves its outline's list and frees the slot array.
    virtual ~CSpawnerBase();
    // Takes an enemy of the type from the level's pools into a free slot, facing as the node (or the
    // mid boss it is attached to), still, linked to this spawner and to the node; the enemy, or null
    // when the spawner is full or the pool has none.
    virtual CAIBase* SpawnEnemy(EEnemyType type, CFWorldNode* node);
    // Takes the spawner's enemies out of play; nothing here.
    virtual void Kill();

    // Sets the slot count and empties the slots; the first call with slots makes the array, and no
    // later call gets more slots than it made.
    void SetupSpawner(int count);
    // Sets every parked enemy in a slot active again, so that the pools do not hand it to another spawner.
    void RestoreLimbo();
    // Sets the slot count, kept within 0 and the slots the array holds.
    void SetSlotCount(int count);
    // The slots the array holds; 0 before the first set-up.
    int SlotCapacity() const;

    CAIBase** m_enemies = nullptr;
    int32_t m_numSlots = 0;
    int32_t m_numAlive = 0;
    int32_t m_numReturned = 0;
    int32_t m_lastSlot = 0;
    int32_t m_isDead = 0;
    CSpawnerBase* m_nextSpawner = nullptr;
    // The slots the first set-up made; every slot count is kept within it.
    int32_t m_capacity = 0;
    // The outline whose list holds this spawner, which it leaves when it goes.
    CAvoidanceSpline* m_pOutline = nullptr;
};
