/*
 * Looks up spawner settings in the entity class behind a spawner node and hands them to the enemy
 * code. One template finds out which of two class layouts the node has and runs a generic lambda
 * on it, so each getter is written once by field name and compiled for both. A null node, a node
 * without a class and a class of neither kind end in the fallback the getter passes in. The
 * attribute copy takes the same route but writes into the enemy instead of returning a value.
 */
#include "Enemies/SpawnerSettings.h"

#include "Enemies/CAIBase.h"
#include "Enemies/CObstacleAvoider.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CAvoidanceSpline.h"
#include "frRuntime/CFWorldNode.h"

namespace {

// The value `read` takes from the spawner node's class of either family, or the fallback.
template <class Value, class Read>
Value FromSpawnerClass(const CFWorldNode* spawner, Value fallback, Read read)
{
    CFEntityClass* entityClass = spawner ? spawner->fEntityClass : nullptr;
    // The casts below are unchecked, so the class id test is what guarantees that the fields are
    // read from the right layout.
    if (entityClass && entityClass->HasClass(FENTITYCLASSID_GENERICSPAWNER))
        return read(*static_cast<const CECGenericSpawner*>(entityClass));
    if (entityClass && entityClass->HasClass(FENTITYCLASSID_SINGLESPAWNER))
        return read(*static_cast<const CECSingleSpawner*>(entityClass));
    return fallback;
}

}   // namespace

int SpawnerLimboRadius(const CFWorldNode* spawner)
{
    return FromSpawnerClass(spawner, kSpawnerDefaultLimboDistance,
                            [](const auto& c) { return int(c.fLimboDistance); });
}

TSpawnerEntrance SpawnerEntrance(const CFWorldNode* spawner)
{
    return FromSpawnerClass(spawner, TSpawnerEntrance{}, [](const auto& c) {
        return TSpawnerEntrance{c.fEntrance, c.fEntranceSpline.crc, c.fEntranceSpline.node, c.fEntranceAnimation};
    });
}

int SpawnerDotCount(const CFWorldNode* spawner)
{
    // The generic spawner keeps the destructible object's dot count; the single spawner has its own field.
    return FromSpawnerClass(spawner, 0, [](const auto& c) {
        // Decided separately for each layout at compile time; the branch naming a field that the
        // layout lacks is discarded, so both compile.
        if constexpr (requires { c.fDotCount; })
            return int(c.fDotCount);
        else
            return int(c.fValue26);
    });
}

int SpawnerHitPoints(const CFWorldNode* spawner, int fallback)
{
    return FromSpawnerClass(spawner, fallback, [](const auto& c) { return int(c.fHitPoints); });
}

uint32_t SpawnerDropCollectible(const CFWorldNode* spawner)
{
    return FromSpawnerClass(spawner, uint32_t(0), [](const auto& c) { return c.fCollectible.crc; });
}

namespace {

bool NodeHasClass(const CFWorldNode* node, EFEntityClassId id)
{
    return node && node->fEntityClass && node->fEntityClass->HasClass(id);
}

}   // namespace

bool IsGenericSpawnerNode(const CFWorldNode* spawner) { return NodeHasClass(spawner, FENTITYCLASSID_GENERICSPAWNER); }

bool IsMidBossNode(const CFWorldNode* node) { return NodeHasClass(node, FENTITYCLASSID_MIDGAMEBOSS); }

void SpawnerCopyAttributes(CAIBase* enemy, const CFWorldNode* spawner)
{
    // The 0 passed in and returned only satisfies the template, which needs a value; for a node of
    // neither family the lambda never runs and the enemy keeps what it had.
    FromSpawnerClass(spawner, 0, [enemy](const auto& c) {
        if (enemy->m_pObstacleAvoider)
            enemy->m_pObstacleAvoider->AvoidSpline(dynamic_cast<CAvoidanceSpline*>(c.fAvoidanceSpline.node));
        enemy->m_pPatrolSpline = dynamic_cast<CWorldNodeSpline*>(c.fPatrolSpline.node);
        enemy->m_pSecondPathNode = c.fWalkToNode.node;
        // The four bits taken from the spawner are cleared first, so a setting the class lacks
        // goes off instead of lingering; the enemy's other bits survive. An enemy holding PATHA
        // whose class has only PATHB ends with PATHB.
        uint32_t flags = enemy->m_behaviourFlags &
                         ~(AIBEHAVIOUR_PATHA | AIBEHAVIOUR_PATHB | AIBEHAVIOUR_SIGHTCONE | AIBEHAVIOUR_LIMITATTACKERS);
        flags |= c.fAttributeBools & (AIBEHAVIOUR_PATHA | AIBEHAVIOUR_PATHB);
        if (c.fUsesSightCone)
            flags |= AIBEHAVIOUR_SIGHTCONE;
        if (c.fLimitAttackers)
            flags |= AIBEHAVIOUR_LIMITATTACKERS;
        enemy->m_behaviourFlags = flags;
        enemy->m_patrolParameter = c.fKnotPause;
        enemy->m_attackerLimit = c.fAttackerLimit;
        enemy->m_menaceDistance = c.fMenaceDistance;
        enemy->m_hearingRadius = c.fNearRadius;
        enemy->m_sightRange = c.fSightDistance;
        return 0;
    });
}
