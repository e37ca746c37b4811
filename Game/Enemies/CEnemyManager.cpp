/*
 * Hands out reusable enemies and keeps track of who presses the player and who circles him.
 * CreatePool must have run for a type before GetEnemy can return one of that type;
 * SetDeathSubState_Dead later ends a life and passes the enemy to ReleaseEnemy. Each enemy's pool
 * state and its pool's used count have to change together, because GetEnemy chooses its search by
 * comparing used with size. AddMenace and RemoveMenace change the ring's records, and the points
 * follow when Update next evaluates the ring from the player's current position.
 */
#include "Enemies/CEnemyManager.h"

#include <cmath>
#include <cstdio>

#include "Cameras/FP_CHintCamera.h"
#include "Characters/CPropGulpo.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CAIState.h"
#include "Enemies/CObstacleAvoider.h"
#include "Enemies/CAIGenericDeathState.h"
#include "Framework/Events/TActorEventData.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Props/PropAnims.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

constexpr float kTwoPi = 6.28318531f;
constexpr float kForcedAttackSeconds = 3.5f;
// As a cosine this is about 162 degrees, so two directions count as opposite when they are within
// some 18 degrees of a straight line.
constexpr float kBehindPlayerDot = -0.95f;
constexpr int kRingWalkSteps = 10;
// Extra steps taken after the first valid point, to bring the point in from the edge of the valid
// area.
constexpr int kRingInwardSteps = 3;
// The menace ring's slot estimate turns one radian further than the ring's step.
constexpr float kRingEstimateExtraTurn = 1.0f;
constexpr float kMenaceOffsetShare = 0.4f;
// A pool-copy mark in the engine prop's flags word.
constexpr uint32_t kPoolCopyFlag = 0x20000000;
constexpr int kReplicaFormatSize = 16;
// The body's copy of its node's found-visible bit.
constexpr uint32_t kBodyVisibleFlag = 0x00800000;

// The horizontal unit direction from one point to another (zero when they meet).
void FlatDirection(float* out, const float* from, const float* to)
{
    float v[4] = {to[0] - from[0], 0.0f, to[2] - from[2], 1.0f};
    bmVectorNorm(out, v);
}

// A free enemy is disabled and hidden, and its body is out of the simulation: left in, the free enemies would
// rest at their master's place pushing each other about. Shown again, the body goes back into the simulation
// its node lives under, where the spawner places it.
void SetShownEnabled(CAIBase* enemy, bool on)
{
    if (on) {
        enemy->fFlags |= FWORLDNODE_ENABLED | FWORLDNODE_SHOWN;
        // Only a body that was taken out is put back, so showing an enemy that is still simulated
        // leaves its body alone.
        if (enemy->fStateFlags & FSIMOBJ_EXCLUDED)
            enemy->ExcludeFromSimulation(0);
    } else {
        enemy->fFlags &= ~(FWORLDNODE_ENABLED | FWORLDNODE_SHOWN);
        enemy->ExcludeFromSimulation(1);
    }
}

// Nothing moves a free enemy: the clips of its last life stop, and so does what they and its body were moving.
void StopMoving(CAIBase* enemy)
{
    PropFlushAnims(enemy->fActorResource);
    // Only a moving transform has velocities to clear; for another kind the cast gives null and
    // the block is skipped.
    if (auto* moving = dynamic_cast<CFMovingTransform*>(enemy->fTransform)) {
        bmVectorZero(moving->fVelocity);
        bmVectorZero(moving->fAcceleration);
        bmVectorZero(moving->fDisplacement);
        // Spin is held as a rotation, so its rest value is the identity quaternion and not zero.
        bmQuatCopy(moving->fSpin, bIdentityQuaternion);
    }
    if (_TBBody* body = enemy->fGetBody()) {
        bmVectorZero(body->velocity);
        bmVectorZero(body->angularVelocity);
    }
}

// Null when there is no player or he has no transform, so callers must test it. The pointer leads
// into the live transform and is not a snapshot.
const float* PlayerPosition()
{
    CPropPlayableCharacter* player = EnemyPlayer();
    return player && player->fTransform ? player->fTransform->fPosition : nullptr;
}

}   // namespace

CEnemyManager::CEnemyManager() : CManagerBase(MANAGERTYPE_ENEMY) {}

CEnemyManager::~CEnemyManager()
{
    for (SPool& pool : m_pools)
        bkHeapFree(pool.enemies);
}

int CEnemyManager::CreatePool(CAIBase* enemy)
{
    // The type indexes m_pools, so it is checked against the range before anything is touched.
    const int type = enemy->m_enemyType;
    if (type < 0 || type >= ENEMYTYPE_COUNT)
        return bkHeapFreeSpace(nullptr);
    // The first enemy of a type makes the pool. A later one finds size set and returns at once,
    // neither added nor hidden.
    SPool& pool = m_pools[type];
    // 1.
    if (pool.size)
        return bkHeapFreeSpace(nullptr);
    // 2. A pool size of 0 still holds the placed node.
    if (type < 32)
        CAIBase::ms_enemiesInLevelMask |= 1u << type;
    pool.used = 0;
    pool.last = 0;
    int size = 1;
    // The class test has to come before the static_cast, since the pool size is read from a Master
    // Enemy class. An enemy of another class gets a pool of one.
    if (enemy->fEntityClass && enemy->IsClass(FENTITYCLASSID_MASTERENEMY))
        size = static_cast<CECMasterEnemy*>(enemy->fEntityClass)->fPoolSize;
    // Slot 0 is filled with the placed enemy whatever the class asks for, so a zero or negative
    // size must become 1.
    if (size < 1)
        size = 1;
    // 3.
    pool.enemies = static_cast<CAIBase**>(bkHeapAlloc(unsigned(size * sizeof(CAIBase*)), "File", 0, BALLOC_GAME));
    // On a failed allocation size is still 0, which GetEnemy, InPool and the pool walks treat as
    // having no enemies.
    if (!pool.enemies)
        return bkHeapFreeSpace(nullptr);
    pool.size = int16_t(size);
    // Done before the copying, as the loop below does not hide or disable the copies itself.
    SetShownEnabled(enemy, false);
    pool.enemies[0] = enemy;
    // 4.
    for (int n = 1; n < size; n++) {
        char format[kReplicaFormatSize];
        // The doubled percent sign leaves a "%s" in the result, so n = 2 gives "%s_2", a format
        // for the replica's name.
        std::snprintf(format, sizeof format, "%%s_%d", n);
        auto* copy =
            dynamic_cast<CAIBase*>(enemy->ReplicateNode(enemy, enemy->fSector, FATTACH_SIBLING, format, 0));
        if (copy)
            copy->fPropFlags |= kPoolCopyFlag;
        // A replica that fails or is no CAIBase leaves a null entry while size still counts it,
        // which is why the pool walks test each pointer.
        pool.enemies[n] = copy;
    }
    return bkHeapFreeSpace(nullptr);
}

bool CEnemyManager::InPool(const CAIBase* enemy) const
{
    // A type without a pool has size 0, so the loop does not run and the answer is false.
    const int type = enemy->m_enemyType;
    if (type < 0 || type >= ENEMYTYPE_COUNT)
        return false;
    const SPool& pool = m_pools[type];
    for (int i = 0; i < pool.size; i++)
        if (pool.enemies[i] == enemy)
            return true;
    return false;
}

CAIBase* CEnemyManager::GetEnemy(EEnemyType type)
{
    if (type < 0 || type >= ENEMYTYPE_COUNT)
        return nullptr;
    SPool& pool = m_pools[type];
    // This also protects the modulo below from a zero divisor.
    if (pool.size == 0)
        return nullptr;
    // 1.
    if (pool.used != pool.size) {
        // The search starts at the slot handed out last and wraps round: with size 4 and last 2 it
        // tries 2, 3, 0, 1. That slot is taken again first if its enemy has been freed meanwhile.
        for (int i = 0; i < pool.size; i++) {
            const int index = (pool.last + i) % pool.size;
            CAIBase* enemy = pool.enemies[index];
            if (enemy && enemy->m_poolState == ENEMYPOOL_FREE) {
                enemy->m_poolState = ENEMYPOOL_ACTIVE;
                SetShownEnabled(enemy, true);
                pool.last = int16_t(index);
                pool.used++;
                return enemy;
            }
        }
        return nullptr;
    }
    // 2.
    for (int index = 0; index < pool.size; index++) {
        CAIBase* enemy = pool.enemies[index];
        if (enemy && enemy->m_poolState == ENEMYPOOL_PARKED) {
            enemy->m_poolState = ENEMYPOOL_ACTIVE;
            SetShownEnabled(enemy, true);
            pool.last = int16_t(index);
            // A parked enemy may still belong to the spawner that took it; that tie is cut before
            // the new caller receives it.
            if (enemy->m_pSpawner)
                enemy->RemoveFromSpawner(SPAWNERREMOVE_REUSED);
            return enemy;
        }
    }
    return nullptr;
}

void CEnemyManager::ReleaseEnemy(CAIBase* enemy)
{
    // The enemy's own release runs first, while it still has its old pool state and is not yet
    // stopped by StopMoving.
    enemy->ReleaseEnemy();
    enemy->m_poolState = ENEMYPOOL_FREE;
    SetShownEnabled(enemy, false);
    StopMoving(enemy);
    // The count is kept from going below zero, and an enemy with a type out of range is released
    // without touching a pool.
    if (enemy->m_enemyType >= 0 && enemy->m_enemyType < ENEMYTYPE_COUNT && m_pools[enemy->m_enemyType].used > 0)
        m_pools[enemy->m_enemyType].used--;
}

CAIBase* CEnemyManager::GetClosestEnemy(float* position, int includeDying, int skipEntering, float* facing,
                                        float minDot, float* rangeSq)
{
    // 1.
    float best = rangeSq ? *rangeSq : 1e7f;
    // 2.
    CPropPlayableCharacter* player = EnemyPlayer();
    // Applies to an includeDying of exactly 1: for this player class, dying enemies stay in the
    // search only with damage kinds 6 and 7. Another non-zero value is left as given.
    if (includeDying == 1 && player && player->IsClass(FENTITYCLASSID_GULPO) && player->m_attackDamageKind != 6 &&
        player->m_attackDamageKind != 7)
        includeDying = 0;
    // 3.
    CAIBase* found = nullptr;
    for (const SPool& pool : m_pools)
        for (int i = 0; i < pool.size; i++) {
            // Free and parked enemies are both passed over here, because only the active state
            // qualifies.
            CAIBase* enemy = pool.enemies[i];
            if (!enemy || enemy->m_poolState != ENEMYPOOL_ACTIVE || !enemy->fTransform)
                continue;
            if ((!includeDying && enemy->InState(enemy->m_pDeathState)) || (skipEntering && enemy->m_inEntryState))
                continue;
            const float* at = enemy->fTransform->fPosition;
            const float d[4] = {at[0] - position[0], at[1] - position[1], at[2] - position[2], 1.0f};
            const float distanceSq = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            // The comparison is strict, so of two enemies at equal distance the earlier one in
            // pool order wins, and one exactly at the caller's limit is refused. With no rangeSq
            // the limit is 1e7 squared, about 3162 units.
            if (!(distanceSq < best))
                continue;
            // The cone test comes after the distance test, so the normalising is done only for
            // candidates that would win. A minDot of 0.5 accepts enemies within 60 degrees of a
            // unit facing.
            if (facing) {
                float direction[4];
                bmVectorNorm(direction, d);
                if (facing[0] * direction[0] + facing[1] * direction[1] + facing[2] * direction[2] < minDot)
                    continue;
            }
            best = distanceSq;
            found = enemy;
        }
    // 4.
    if (rangeSq && found)
        *rangeSq = best;
    return found;
}

CAIBase* CEnemyManager::FindEnemyFromEvent(TActorEventData* event)
{
    if (!event || !event->actorInstance)
        return nullptr;
    for (const SPool& pool : m_pools) {
        // Counts the enemies in use, so the walk can stop once used of them have been seen. Parked
        // enemies count and can match too.
        int seen = 0;
        for (int i = 0; i < pool.size && seen < pool.used; i++) {
            CAIBase* enemy = pool.enemies[i];
            if (!enemy || enemy->m_poolState == ENEMYPOOL_FREE)
                continue;
            seen++;
            if (enemy->fActorResource && enemy->fActorResource->fInstance == event->actorInstance)
                return enemy;
        }
    }
    return nullptr;
}

void CEnemyManager::Update()
{
    const float seconds = CFSystem::deltaTSeconds;
    // 1.
    m_forcedAttackTimer = m_forcedAttackTimer - seconds > 0.0f ? m_forcedAttackTimer - seconds : 0.0f;
    // 2.
    for (const SPool& pool : m_pools)
        for (int i = 0; i < pool.size; i++) {
            CAIBase* enemy = pool.enemies[i];
            // Free enemies are skipped, while parked ones still have their visible bit refreshed.
            _TBBody* body = enemy && enemy->m_poolState != ENEMYPOOL_FREE ? enemy->fGetBody() : nullptr;
            if (!body)
                continue;
            if (enemy->fPollingFlags & FNODEPOLL_VISIBLE)
                body->flags |= kBodyVisibleFlag;
            else
                body->flags &= ~kBodyVisibleFlag;
        }
    // 3.
    if (m_menaceCount > 0)
        EvaluateMenacePositions();
    // 4.
    m_gruntBlockDelay = m_gruntBlockDelay - seconds > 0.0f ? m_gruntBlockDelay - seconds : 0.0f;
}

// A draw of 0 gives 1.5 seconds and a draw of 32767 gives 4; Update counts the delay down to zero.
void CEnemyManager::RoboticGruntResetBlockDelay() { m_gruntBlockDelay = 1.5f + 2.5f * (float(bmRand()) / 32767.0f); }

void CEnemyManager::AddAttacker(CAIBase* enemy)
{
    // An enemy back in its chase from its own attack is listed already: once is enough, or the count would
    // outgrow the enemies and keep every other one on the menace ring.
    for (int i = 0; i < m_attackerCount; i++)
        if (m_attackers[i] == enemy)
            return;
    m_attackers[m_attackerCount] = enemy;
    // The count stops at 14, so the write above can reach index 14 at most, the last of the 15
    // slots.
    if (m_attackerCount < ENEMYMANAGER_MAX_ATTACKERS)
        m_attackerCount++;
    CGameMode_World* level = CGameMode_World::Current();
    if (m_attackerCount && level && level->m_pHintCamera)
        level->m_pHintCamera->InDanger(1);
}

void CEnemyManager::RemoveAttacker(CAIBase* enemy)
{
    for (int i = 0; i < m_attackerCount; i++) {
        if (m_attackers[i] != enemy)
            continue;
        // Clearing the record lets ForceAttack choose another enemy at once, even if the timer is
        // still running.
        if (enemy == m_pForcedAttacker)
            m_pForcedAttacker = nullptr;
        // Closing the gap keeps the order of arrival, which matters because ForceAttack displaces
        // the first entry.
        for (int j = i; j < ENEMYMANAGER_ATTACKER_SLOTS - 1; j++)
            m_attackers[j] = m_attackers[j + 1];
        m_attackers[ENEMYMANAGER_ATTACKER_SLOTS - 1] = nullptr;
        if (m_attackerCount > 0)
            m_attackerCount--;
        return;
    }
}

void CEnemyManager::ForceAttack(CAIBase* enemy)
{
    // 1.
    if (m_pForcedAttacker) {
        // A forced attack still under way blocks a new one; once its time is up, the old record is
        // dropped and the new enemy may follow.
        if (m_forcedAttackTimer > 0.0f)
            return;
        m_pForcedAttacker = nullptr;
    }
    // 2.
    if (enemy->InState(enemy->m_pChaseState) || enemy->InState(enemy->m_pAttackState))
        return;
    // 3.
    if (m_attackerCount > 0)
        for (CAIBase* attacker : m_attackers)
            if (attacker) {
                // Leaving the chase for the menace state frees an attacker place, so this must
                // come before the enemy's own chase request. With a limit of 2 and two attackers,
                // the count falls to 1 and the chase is not turned into a menace. The loop ends
                // here because RemoveAttacker shifts the array being walked.
                attacker->RequestState(attacker->m_pMenaceState ? attacker->m_pMenaceState : attacker->m_pChaseState);
                break;
            }
    // 4. Whatever the arbitration answers, the enemy is the forced attacker; only an enemy without a chase
    // state has nothing to be forced into.
    if (!enemy->m_pChaseState)
        return;
    enemy->RequestState(enemy->m_pChaseState);
    m_pForcedAttacker = enemy;
    m_forcedAttackTimer = kForcedAttackSeconds;
}

void CEnemyManager::SetRingIndex(CAIBase* enemy, int index)
{
    // An enemy whose menace state is absent or of another kind has no index to store, and the call
    // does nothing.
    if (auto* menace = dynamic_cast<CAIMenaceState*>(enemy->m_pMenaceState))
        menace->m_ringIndex = index;
}

void CEnemyManager::AddMenace(CAIBase* enemy)
{
    const int n = m_menaceCount;
    // 1.
    if (n > ENEMYMANAGER_MAX_ATTACKERS) {
        DebugMessage(255, 255, 255, 255, "CEnemyManager Error: There's too many enemies in a group (> %d)",
                     ENEMYMANAGER_MENACE_SLOTS);
        return;
    }
    // 2.
    int slot = 0;
    const float* player = PlayerPosition();
    if (n > 0 && player && enemy->fTransform) {
        const CAIBase* first = nullptr;
        // The first occupied record gives the zero angle, as in EvaluateMenacePositions.
        for (const SMenace& record : m_menaceRing)
            if (record.enemy) {
                first = record.enemy;
                break;
            }
        float anchor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (first && first->fTransform) {
            const float* at = first->fTransform->fPosition;
            float d[4] = {at[0] - player[0], at[1] - player[1], at[2] - player[2], 1.0f};
            bmVectorNorm(anchor, d);
        }
        float angle = 0.0f, bestSq = 0.0f;
        int winner = -1;
        for (int i = 0; i < ENEMYMANAGER_MENACE_SLOTS; i++) {
            if (!m_menaceRing[i].enemy)
                continue;
            float point[4];
            bmVectorRotateY(point, anchor, angle);
            const float distance = m_menaceRing[i].enemy->m_menaceDistance;
            const float* at = enemy->fTransform->fPosition;
            // Compares ground distance only, and uses the plain menace distance without the
            // record's random offset.
            const float dx = point[0] * distance + player[0] - at[0], dz = point[2] * distance + player[2] - at[2];
            if (winner < 0 || dx * dx + dz * dz < bestSq) {
                winner = i;
                bestSq = dx * dx + dz * dz;
            }
            angle += kTwoPi / float(n) + kRingEstimateExtraTurn;
        }
        // The new enemy goes just after the nearest one, and after slot 14 comes slot 0.
        slot = (winner + 1) % ENEMYMANAGER_MENACE_SLOTS;
    }
    // 3.
    if (m_menaceRing[slot].enemy) {
        // At most 14 records are in use at this point, so an empty slot is always found.
        int j = 0;
        while (j < ENEMYMANAGER_MENACE_SLOTS && m_menaceRing[j].enemy)
            j++;
        // Moves the hole back to the wanted slot one record at a time. With slot 2 wanted and 5
        // the first empty one, 4 goes to 5, 3 to 4 and 2 to 3. Each moved enemy is told its new
        // index, or its menace state would point at another's record.
        for (int k = j; k != slot;) {
            const int from = k == 0 ? ENEMYMANAGER_MENACE_SLOTS - 1 : k - 1;
            m_menaceRing[k].enemy = m_menaceRing[from].enemy;
            m_menaceRing[k].radiusOffset = m_menaceRing[from].radiusOffset;
            if (m_menaceRing[k].enemy)
                SetRingIndex(m_menaceRing[k].enemy, k);
            k = from;
        }
    }
    // 4.
    m_menaceRing[slot].enemy = enemy;
    // Between 0 and 40 percent is added to the distance, so an enemy with a menace distance of 10
    // circles at 10 to 14.
    m_menaceRing[slot].radiusOffset = float(bmRand()) / 32767.0f * enemy->m_menaceDistance * kMenaceOffsetShare;
    SetRingIndex(enemy, slot);
    m_menaceCount++;
}

void CEnemyManager::RemoveMenace(CAIBase* enemy)
{
    for (int i = 0; i < ENEMYMANAGER_MENACE_SLOTS; i++)
        if (m_menaceRing[i].enemy == enemy) {
            SetRingIndex(enemy, -1);
            // The hole stays where it is; ring walks skip empty records, and AddMenace can fill it
            // later.
            m_menaceRing[i].enemy = nullptr;
            m_menaceCount--;
            return;
        }
}

void CEnemyManager::EvaluateMenacePositions()
{
    const float* player = PlayerPosition();
    if (!player || m_menaceCount <= 0)
        return;
    // Four enemies stand 90 degrees apart. The angle advances per enemy and not per slot, so holes
    // in the array leave no gaps in the ring.
    const float step = kTwoPi / float(m_menaceCount);
    // 1. An anchor of no length (the enemy on the player) gives a zero direction: the ring collapses onto him.
    float anchor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (const SMenace& record : m_menaceRing)
        if (record.enemy) {
            if (record.enemy->fTransform) {
                const float* at = record.enemy->fTransform->fPosition;
                float d[4] = {at[0] - player[0], at[1] - player[1], at[2] - player[2], 1.0f};
                bmVectorNorm(anchor, d);
            }
            break;
        }
    // 2.
    float angle = 0.0f;
    for (SMenace& record : m_menaceRing) {
        CAIBase* enemy = record.enemy;
        if (!enemy)
            continue;
        float rotated[4];
        bmVectorRotateY(rotated, anchor, angle);
        const float radius = enemy->m_menaceDistance + record.radiusOffset;
        for (int i = 0; i < 3; i++)
            record.point[i] = rotated[i] * radius + player[i];
        record.point[3] = 1.0f;
        angle += step;
        if (!enemy->fTransform)
            continue;
        float a[4], b[4];
        FlatDirection(a, enemy->fTransform->fPosition, player);
        FlatDirection(b, record.point, player);
        // When the enemy and its point lie on opposite sides of the player, the point becomes the
        // enemy's own position, so it is not sent straight through him.
        if (a[0] * b[0] + a[2] * b[2] < kBehindPlayerDot) {
            bmVectorCopy(record.point, enemy->fTransform->fPosition);
            continue;
        }
        CObstacleAvoider* avoider = enemy->m_pObstacleAvoider;
        if (!avoider || avoider->IsPointValid(record.point))
            continue;
        float tenth[3];
        // The step is a tenth of the way to the player, so the tenth step would land on him. For a
        // point 10 away that is first valid after two steps, the walk stops at 8 and the inward
        // steps bring it to 5.
        for (int i = 0; i < 3; i++)
            tenth[i] = (player[i] - record.point[i]) / float(kRingWalkSteps);
        for (int s = 0; s < kRingWalkSteps; s++) {
            for (int i = 0; i < 3; i++)
                record.point[i] += tenth[i];
            if (avoider->IsPointValid(record.point)) {
                for (int i = 0; i < 3; i++)
                    record.point[i] += tenth[i] * float(kRingInwardSteps);
                break;
            }
        }
    }
}

void CEnemyManager::SetDeathSubState_Dead(CAIBase* enemy)
{
    // 1.
    if (enemy->fActorResource) {
        enemy->fActorResource->fAlpha = 0.0f;
        enemy->fActorResource->RefreshRenderPassFlags();
    }
    enemy->DropHealthPickup();
    // 2. A pooled enemy comes back: held as the target, it would never be shocked again.
    auto* hero = dynamic_cast<CPropGulpo*>(EnemyPlayer());
    if (hero && hero->IsClass(FENTITYCLASSID_GULPO) && hero->m_pLastShockedEnemy == enemy)
        hero->m_pLastShockedEnemy = nullptr;
    // 3.
    if (enemy->m_genericDeath) {
        auto* death = static_cast<CAIGenericDeathState*>(enemy->m_pDeathState);
        death->m_subState = 4;
        enemy->m_velocityBlend = death->m_savedVelocityBlend;
    }
    // 4.
    SetShownEnabled(enemy, false);
    // Clearing the body's simulation pointer after the removal keeps this block from removing the
    // same body twice.
    if (_TBBody* body = enemy->fGetBody(); body && body->simulation) {
        bcSimulationRemoveBody(body->simulation, body);
        body->simulation = nullptr;
    }
    enemy->m_outOfBounds = 0;
    enemy->m_boundsCheckSuspended = 0;
    // 5.
    enemy->SetSpawnerDeath();
    ReleaseEnemy(enemy);
}

int CEnemyManager::SaveNode(char**) { return 1; }

void CEnemyManager::LoadNode(char**)
{
    m_attackerCount = 0;
    m_menaceCount = 0;
    for (SMenace& record : m_menaceRing)
        record = {};
    for (CAIBase*& attacker : m_attackers)
        attacker = nullptr;
    // With no time left, the next ForceAttack is not held back by an attack from before the load.
    m_forcedAttackTimer = 0.0f;
}
