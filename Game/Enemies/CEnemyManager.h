// The level world's enemy manager (manager type 1): it owns one pool of
// enemies per enemy type and two lists shared by all enemies.
//
//  - Pools: at load, each sphere-bodied enemy node of a Master Enemy class
//    makes its type's pool from itself and poolSize - 1 replicas named
//    "<name>_1", "<name>_2", ...; all start free, hidden and disabled.
//    Spawners take enemies with GetEnemy (from a full pool, a parked one is
//    taken back from its spawner) and dead enemies return with
//    ReleaseEnemy.
//  - Attackers: the enemies in their chase state (at most 14 counted);
//    the state manager adds and removes them (CEnemyStateManager), and
//    ForceAttack hands the first attacker's slot to an enemy the player
//    walked into, for 3.5 seconds.
//  - The menace ring: up to 15 enemies waiting for an attacker slot circle
//    the player; each frame their ring points are spread evenly round the
//    player from the first one's direction (EvaluateMenacePositions).
//
// Checkpoints save nothing; loading one empties both lists.
#pragma once
#include <cstdint>

#include "Enemies/EEnemyType.h"
#include "Framework/Managers/CManagerBase.h"

class CAIBase;
struct TActorEventData;

constexpr int ENEMYMANAGER_ATTACKER_SLOTS = 15;
constexpr int ENEMYMANAGER_MAX_ATTACKERS = 14;
constexpr int ENEMYMANAGER_MENACE_SLOTS = 15;

class CEnemyManager : public CManagerBase {
public:
    struct SPool {
        CAIBase** enemies;
        int16_t size;
        int16_t used;
        int16_t last;
    };
    struct SMenace {
        float point[4];
        CAIBase* enemy;
        float radiusOffset;
    };

    CEnemyManager();
    // Frees the pool arrays (not the enemies, which are world nodes).
    ~CEnemyManager() override;

    // Makes the enemy's type's pool once, from the enemy and its replicas; the heap's free space.
    int CreatePool(CAIBase* enemy);
    // Whether the enemy is one of its type's pool: the placed node or one of its copies.
    bool InPool(const CAIBase* enemy) const;
    // A free enemy of the type (or, from a full pool, a parked one), made active; null when none.
    CAIBase* GetEnemy(EEnemyType type);
    // Gives the enemy back to its pool, free, hidden and disabled.
    void ReleaseEnemy(CAIBase* enemy);
    // The nearest active enemy that qualifies; null when none. The best squared distance goes to rangeSq.
    CAIBase* GetClosestEnemy(float* position, int includeDying, int skipEntering, float* facing, float minDot,
                             float* rangeSq);
    // The active enemy whose actor raised the event; null when none.
    CAIBase* FindEnemyFromEvent(TActorEventData* event);
    // The frame's timers, body visibility flags and menace ring.
    void Update();
    // A new random delay before a robotic grunt may block again.
    void RoboticGruntResetBlockDelay();
    // Appends the enemy to the attackers (the 15th overwrites the last, uncounted).
    void AddAttacker(CAIBase* enemy);
    // Takes the enemy out of the attackers.
    void RemoveAttacker(CAIBase* enemy);
    // Sends the enemy the player walked into to attack, taking the first attacker's slot.
    void ForceAttack(CAIBase* enemy);
    // Puts the enemy on the menace ring next to the slot nearest it.
    void AddMenace(CAIBase* enemy);
    // Takes the enemy off the menace ring.
    void RemoveMenace(CAIBase* enemy);
    // Places every ring point round the player.
    void EvaluateMenacePositions();
    // The end of a death: the enemy hidden, out of its simulation and back in its pool.
    void SetDeathSubState_Dead(CAIBase* enemy);

    // Nothing saved; 1.
    int SaveNode(char** cursor) override;
    // Empties the attackers and the menace ring.
    void LoadNode(char** cursor) override;

    int32_t m_roboticGruntCount = 0;
    float m_gruntBlockDelay = 4.0f;
    float m_forcedAttackTimer = 0.0f;
    CAIBase* m_pForcedAttacker = nullptr;
    SPool m_pools[ENEMYTYPE_COUNT] = {};
    int32_t m_attackerCount = 0;
    int32_t m_menaceCount = 0;
    SMenace m_menaceRing[ENEMYMANAGER_MENACE_SLOTS] = {};
    CAIBase* m_attackers[ENEMYMANAGER_ATTACKER_SLOTS] = {};

private:
    // Stores the slot in the enemy's menace state.
    static void SetRingIndex(CAIBase* enemy, int index);
};
