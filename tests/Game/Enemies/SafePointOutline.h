// An avoidance outline for the enemy tests that tells inside from outside:
// the square of half-width 3000 round the origin with its safe point at
// (1000, 0, 1000) as its child. Given to an enemy (an obstacle avoider made
// when it has none); the outline and its safe point go with this holder.
#pragma once
#include "Enemies/CAIBase.h"
#include "Enemies/CObstacleAvoider.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "Props/CAvoidanceSpline.h"
#include "frRuntime/CFWorldNodeSimple.h"

class CSafePointOutline {
public:
    static constexpr float kHalfWidth = 3000.0f;

    CSafePointOutline()
    {
        outline = LinearSplineThrough<CAvoidanceSpline>({{-kHalfWidth, 0, -kHalfWidth},
                                                         {kHalfWidth, 0, -kHalfWidth},
                                                         {kHalfWidth, 0, kHalfWidth},
                                                         {-kHalfWidth, 0, kHalfWidth},
                                                         {-kHalfWidth, 0, -kHalfWidth}});
        outline->PostLoadFixup(nullptr, 0);
        auto* safe = new ("File", 0, BALLOC_GAME) CFWorldNodeRefPoint;
        safe->fEntityClass = PropTest::NewClass<CECAvoidSplineSafePoint>();
        safe->InitNode();
        EnemyTest::Place(safe, 1000.0f, 0.0f, 1000.0f);
        // The outline's only child; deleting the outline deletes it.
        safe->fParent = outline;
        safe->fNextSibling = safe->fPrevSibling = safe;
        outline->fFirstChild = safe;
    }
    ~CSafePointOutline() { delete outline; }
    CSafePointOutline(const CSafePointOutline&) = delete;
    CSafePointOutline& operator=(const CSafePointOutline&) = delete;

    // The enemy keeps to the outline from now on.
    void GiveTo(CAIBase* enemy)
    {
        if (!enemy->m_pObstacleAvoider)
            enemy->m_pObstacleAvoider = new ("File", 0, BALLOC_GAME) CObstacleAvoider(nullptr, 0.5f, enemy);
        enemy->m_pObstacleAvoider->AvoidSpline(outline);
    }

    CAvoidanceSpline* outline = nullptr;
};
