/*
 * Answers whether an enemy may stand at a point or walk a line within an avoidance outline, and
 * works out where it should head instead. The point and line tests share AnyIsland, which stops at
 * the first island that objects, while FindWaypoint uses the same walk to gather the crossing with
 * the smallest nearestT. These tests read m_pOutline, so AvoidSpline decides what they work
 * against. AlterTarget stands apart: it ignores the outline and steers by the player and the enemy
 * pools alone.
 */
#include "Enemies/CObstacleAvoider.h"

#include <cmath>

#include "Enemies/CAIBase.h"
#include "Enemies/CEnemyManager.h"
#include "Framework/Player/DebugMessage.h"
#include "Framework/Util/UtilQueries.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CAvoidanceSpline.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"

// Indexed by m_enemyType. The second number times 100 is the radius in which neighbours matter,
// the first is the share of the overlap turned into push: with {0.2, 4.0} a neighbour 300 away is
// 100 inside the radius of 400 and pushes by 20.
SAvoidanceValues g_avoidanceValues[24] = {
    {0.2f, 4.0f},   {0.2f, 4.0f},   {0.2f, 4.0f},   {0.2f, 4.0f},   {0.2f, 4.0f},   {0.3f, 8.0f},
    {0.3f, 8.0f},   {0.3f, 8.0f},   {0.3f, 8.0f},   {0.65f, 12.0f}, {0.65f, 12.0f}, {0.65f, 12.0f},
    {0.3f, 8.0f},   {0.3f, 8.0f},   {0.3f, 8.0f},   {0.4f, 10.0f},  {0.4f, 10.0f},  {0.4f, 10.0f},
    {0.3f, 8.0f},   {0.3f, 8.0f},   {0.3f, 12.0f},  {0.88f, 12.0f}, {0.88f, 12.0f}, {0.4f, 10.0f},
};
uint32_t g_avoidanceOverride = 0;
float g_surroundingScale = 0.3f;
float g_targetScale = 8.0f;

namespace {

// The outline's vertical span is widened by this for IsPointValid.
constexpr float kValidSpanMargin = 1000.0f;

bool IslandSkipped(CFWorldNode* island)
{
    // The unchecked cast relies on AnyIsland having tested the entity class before it hands an
    // island to its visitor.
    auto* data = static_cast<CECAvoidanceAreaSpline*>(island->fEntityClass);
    return data->fIgnoreForPathing != 0;
}

// Calls the visitor with each island child of the outline (enabled ones only when asked) until it answers true.
template <class Visit>
bool AnyIsland(CAvoidanceSpline* outline, bool enabledOnly, Visit visit)
{
    CFWorldNode* first = outline->fFirstChild;
    // The siblings may form a ring, so the walk ends on coming back to the first child as well as
    // on null.
    for (CFWorldNode* child = first; child;) {
        auto* island = dynamic_cast<CAvoidanceSpline*>(child);
        if (island && child->fType == FWORLDNODETYPE_SPLINE && child->fEntityClass &&
            child->fEntityClass->HasClass(FENTITYCLASSID_AVOIDANCEOBSTACLESPLINE) &&
            (!enabledOnly || (child->fFlags & FWORLDNODE_ENABLED)) && visit(island))
            return true;
        child = child->fNextSibling;
        if (child == first)
            break;
    }
    return false;
}

// Adds the push away from a neighbour within the radius to the offset.
void PushAway(float* offset, const float* from, const float* neighbour, float radius, float surroundingScale)
{
    // Nearness is measured on the ground plane, but the direction below includes height, so a
    // neighbour well above or below pushes less sideways.
    const float distance = std::hypot(neighbour[0] - from[0], neighbour[2] - from[2]);
    // Written as a negation so that a distance that is not a number also gives no push.
    if (!(distance < radius))
        return;
    float v[4] = {neighbour[0] - from[0], neighbour[1] - from[1], neighbour[2] - from[2], 1.0f};
    bmVectorNorm(v, v);
    const float push = std::fabs(distance - radius) * surroundingScale;
    for (int i = 0; i < 3; i++)
        offset[i] -= v[i] * push;
}

}   // namespace

CFWorldNode* AvoidanceSafePoint(CAvoidanceSpline* outline)
{
    CFWorldNode* first = outline ? outline->fFirstChild : nullptr;
    for (CFWorldNode* child = first; child;) {
        if (child->fType == FWORLDNODETYPE_REFPOINT && child->fEntityClass &&
            child->fEntityClass->HasClass(FENTITYCLASSID_AVOIDSPLINESAFEPOINT))
            return child;
        child = child->fNextSibling;
        if (child == first)
            break;
    }
    return nullptr;
}

CObstacleAvoider::CObstacleAvoider(CAvoidanceSpline* outline, float width, CAIBase* owner)
    : m_pOutline(nullptr), m_width(width), m_pOwner(owner)
{
    // Goes through AvoidSpline so that a childless outline is reported at construction too.
    AvoidSpline(outline);
}

void CObstacleAvoider::AvoidSpline(CAvoidanceSpline* outline)
{
    m_pOutline = outline;
    if (outline && !outline->fFirstChild)
        DebugMessage("ERROR: No Safe Point found on spline %s\n", outline->fName);
}

int CObstacleAvoider::IsPointValid(const float* point)
{
    if (!m_pOutline)
        return 0;
    if (point[1] < m_pOutline->m_minY - kValidSpanMargin || point[1] > m_pOutline->m_maxY + kValidSpanMargin)
        return 0;
    if (!IsPointWithinSpline2D_Fast(point, m_pOutline))
        return 0;
    // Disabled islands count here, unlike in the other tests; only those flagged to be ignored for
    // pathing are passed over.
    return !AnyIsland(m_pOutline, false, [&](CAvoidanceSpline* island) {
        return !IslandSkipped(island) && IsPointWithinSpline2D_Fast(point, island);
    });
}

int CObstacleAvoider::CheckBounds(const float* point, int)
{
    // With a sight height of 150, a point more than 300 above or below the owner is refused before
    // any crossing is counted.
    if (m_pOwner && m_pOwner->fTransform &&
        std::fabs(point[1] - m_pOwner->fTransform->fPosition[1]) > 2.0f * m_pOwner->m_sightHeight)
        return 0;
    CFWorldNode* safe = AvoidanceSafePoint(m_pOutline);
    if (!safe || !safe->fTransform)
        return 1;
    const float* inside = safe->fTransform->fPosition;
    SSplineIntersectionData record;
    m_pOutline->FindIntersects3d(point, inside, &record);
    // One crossing means the point is on the other side from the safe point; two mean the line
    // left the outline and came back, so the point is still inside.
    if (record.crossings & 1)
        return 0;
    // The safe point has to lie outside the enabled islands: an odd count is then read as the
    // point being within one. Islands ignored for pathing still count here.
    return !AnyIsland(m_pOutline, true, [&](CAvoidanceSpline* island) {
        island->FindIntersects3d(point, inside, &record);
        return (record.crossings & 1) != 0;
    });
}

int CObstacleAvoider::LineOfSightWithinBounds(const float* from, const float* to)
{
    if (!m_pOutline || m_pOutline->CheckForIntersects3d(from, to))
        return 0;
    // Any crossing blocks the line, even an even number that ends on the same side.
    return !AnyIsland(m_pOutline, true, [&](CAvoidanceSpline* island) {
        return !IslandSkipped(island) && island->CheckForIntersects3d(from, to);
    });
}

int CObstacleAvoider::FindWaypoint(const float* from, const float* to, float* waypoint)
{
    // 1.
    bmVectorCopy(waypoint, to);
    // The target was copied first, so without an outline the enemy heads straight for it.
    if (!m_pOutline)
        return 1;
    // 2.
    SSplineIntersectionData nearest;
    m_pOutline->FindIntersects3d(from, to, &nearest);
    if (nearest.crossings & 1)
        return 0;
    int total = nearest.crossings;
    CAvoidanceSpline* blocking = m_pOutline;
    // 3.
    AnyIsland(m_pOutline, true, [&](CAvoidanceSpline* island) {
        if (IslandSkipped(island))
            return false;
        SSplineIntersectionData record;
        island->FindIntersects3d(from, to, &record);
        total += record.crossings;
        // The total counts crossings of all the visited islands, but the detour goes round just
        // one spline: an island met at 0.2 replaces an outline met at 0.6.
        if (record.crossings && record.nearestT < nearest.nearestT) {
            nearest = record;
            blocking = island;
        }
        // Answering false keeps the walk going, so no later island is missed.
        return false;
    });
    // 4.
    if (total == 0)
        return 1;
    // The outline's own count is even here, so an odd total means some island holds one end of the
    // line but not the other.
    if (total & 1)
        return 0;
    // 5.
    int last = 0;
    // The route is a list of x and z pairs, with last as the index of its final pair.
    const float* route = blocking->FindAvoidanceWaypoints(&nearest, m_width, &last);
    if (!route || last < 0)
        return 0;
    int reached = 0;
    // Skips ahead to the last point in a row that can be reached straight from the start. With
    // last 3 and only point 3 hidden behind the spline, reached stops at 2 and the waypoint is
    // route[4], route[5].
    while (reached < last) {
        const float next[4] = {route[(reached + 1) * 2], to[1], route[(reached + 1) * 2 + 1], 1.0f};
        if (blocking->CheckForIntersects3d(from, next))
            break;
        reached++;
    }
    // The height stays the target's own, from the copy made at the start.
    waypoint[0] = route[reached * 2];
    waypoint[2] = route[reached * 2 + 1];
    return 1;
}

void CObstacleAvoider::AlterTarget(CAIBase* enemy, float* target, bool includePlayer)
{
    if (!enemy->fTransform)
        return;
    // A type outside the table uses row 0 instead of reading past the end.
    const int type = enemy->m_enemyType >= 0 && enemy->m_enemyType < ENEMYTYPE_COUNT ? enemy->m_enemyType : 0;
    const float surrounding = g_avoidanceOverride ? g_surroundingScale : g_avoidanceValues[type].surroundingScale;
    const float scale = g_avoidanceOverride ? g_targetScale : g_avoidanceValues[type].targetScale;
    const float* at = enemy->fTransform->fPosition;
    // 1.
    const float radius = scale * 100.0f;
    // The pull towards the target has the length of the radius however far the target is, which
    // keeps it in proportion to the pushes.
    float offset[4] = {target[0] - at[0], 0.0f, target[2] - at[2], 1.0f};
    bmVectorNorm(offset, offset);
    for (int i = 0; i < 3; i++)
        offset[i] *= radius;
    // 2.
    CPropPlayableCharacter* player = EnemyPlayer();
    if (includePlayer && player && player->fTransform)
        PushAway(offset, at, player->fTransform->fPosition, radius, surrounding);
    // 3.
    if (CEnemyManager* manager = enemy->m_pEnemyManager)
        for (const CEnemyManager::SPool& pool : manager->m_pools)
            for (int i = 0; i < pool.used && i < pool.size; i++) {
                CAIBase* other = pool.enemies[i];
                // The enemy is in a pool itself and must not be pushed away from its own position.
                if (other && other != enemy && other->fTransform)
                    PushAway(offset, at, other->fTransform->fPosition, radius, surrounding);
            }
    // 4.
    target[0] = offset[0];
    // The result is relative to the enemy, no longer a world position, and any height the pushes
    // added is dropped.
    target[1] = 0.0f;
    target[2] = offset[2];
}
