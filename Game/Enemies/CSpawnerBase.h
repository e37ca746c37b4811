// The spawners' common part: the slots of the enemies a spawner has in play.
// Each enemy in a slot links back to the spawner (CAIBase::m_pSpawner) and
// leaves its slot only through CAIBase::RemoveFromSpawner; the avoidance
// outline a spawner registers with keeps its spawners in a list through
// m_nextSpawner.
#pragma once
#include <cstdint>

#include "Enemies/EEnemyType.h"

class CAIBase;
class CFWorldNode;

class CSpawnerBase {
public:
    CSpawnerBase() = default;
    // Frees the slot array.
    virtual ~CSpawnerBase();
    // Puts an enemy of the type into play at the node; the enemy, or null.
    virtual CAIBase* SpawnEnemy(EEnemyType type, CFWorldNode* node);
    // Takes the spawner's enemies out of play; nothing here.
    virtual void Kill();

    CAIBase** m_enemies = nullptr;
    int32_t m_numSlots = 0;
    int32_t m_numAlive = 0;
    int32_t m_numReturned = 0;
    int32_t m_lastSlot = 0;
    int32_t m_isDead = 0;
    CSpawnerBase* m_nextSpawner = nullptr;
};
