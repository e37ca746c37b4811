#include "Enemies/SpawnerQueries.h"

#include "Enemies/CGenericSpawner.h"
#include "Enemies/COneOffSpawner.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CAvoidanceSpline.h"

namespace {

// The node as a generic spawner, by its class and its kind; null for anything else.
CGenericSpawner* GenericSpawnerOf(CFWorldNode* node)
{
    if (!node || !node->fEntityClass || !node->fEntityClass->HasClass(FENTITYCLASSID_GENERICSPAWNER))
        return nullptr;
    return dynamic_cast<CGenericSpawner*>(node);
}

// The node as a one-off spawner, by its class and its kind; null for anything else.
COneOffSpawner* OneOffSpawnerOf(CFWorldNode* node)
{
    if (!node || !node->fEntityClass || !node->fEntityClass->HasClass(FENTITYCLASSID_SINGLESPAWNER))
        return nullptr;
    return dynamic_cast<COneOffSpawner*>(node);
}

}   // namespace

bool IsSpawnerDead(CFWorldNode* node)
{
    if (CGenericSpawner* generic = GenericSpawnerOf(node))
        return generic->m_isDead != 0;
    if (COneOffSpawner* oneOff = OneOffSpawnerOf(node))
        return oneOff->m_isDead != 0;
    return true;
}

bool AreAllSpawnersDeadInSpline(CFWorldNode* outline)
{
    auto* spline = dynamic_cast<CAvoidanceSpline*>(outline);
    if (!spline)
        return false;
    for (CSpawnerBase* spawner = spline->m_pSpawners; spawner; spawner = spawner->m_nextSpawner)
        if (!spawner->m_isDead)
            return false;
    return true;
}

void KillAllSpawnersInSpline(CFWorldNode* outline)
{
    auto* spline = dynamic_cast<CAvoidanceSpline*>(outline);
    for (CSpawnerBase* spawner = spline ? spline->m_pSpawners : nullptr; spawner; spawner = spawner->m_nextSpawner)
        if (!spawner->m_isDead)
            spawner->Kill();
}

void ReEnableSpawner(CFWorldNode* node)
{
    if (CGenericSpawner* generic = GenericSpawnerOf(node))
        generic->ReEnable();
}
