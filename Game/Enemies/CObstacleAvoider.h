// An enemy's outline keeper: it keeps the enemy inside the avoidance outline
// its spawner names (a CAvoidanceSpline whose children are a safe point,
// known to be inside, and islands the enemy goes round). Inside and outside
// are told by counting the crossings of a line to the safe point: an odd
// count puts its two ends on different sides. The keeper also finds a
// detour waypoint round an island towards a target, and turns a target into
// a steering offset that keeps enemies of a pool apart.
#pragma once
#include <cstdint>

class CAIBase;
class CAvoidanceSpline;
class CFWorldNode;

// Per enemy type: the surrounding scale and the target scale of the steering.
struct SAvoidanceValues {
    float surroundingScale;
    float targetScale;
};
extern SAvoidanceValues g_avoidanceValues[24];
extern uint32_t g_avoidanceOverride;   // not 0: every type steers with the two scales below
extern float g_surroundingScale;
extern float g_targetScale;

class CObstacleAvoider {
public:
    // Keeps the outline (complaining when it has no child to be its safe point), clearance and owner.
    CObstacleAvoider(CAvoidanceSpline* outline, float width, CAIBase* owner);
    ~CObstacleAvoider() = default;

    // Sets the outline.
    void AvoidSpline(CAvoidanceSpline* outline);
    // 1 when the point lies in the allowed area (inside the outline, outside every island).
    int IsPointValid(const float* point);
    // 1 when the point is inside the outline and outside every enabled island, seen from the safe point,
    // within the owner's vertical reach; 1 when the outline has no safe point.
    int CheckBounds(const float* point, int unused);
    // 1 when the ground line crosses neither the outline nor an island.
    int LineOfSightWithinBounds(const float* from, const float* to);
    // The point to walk to on the way to the target; 0 when the target cannot be reached.
    int FindWaypoint(const float* from, const float* to, float* waypoint);
    // Turns the target into a steering offset that keeps the enemy off the player and its fellows.
    void AlterTarget(CAIBase* enemy, float* target, bool includePlayer);

    CAvoidanceSpline* m_pOutline;
    float m_width;
    CAIBase* m_pOwner;
};

// The outline's safe point: its first reference-point child of class AvoidSplineSafePoint; null when none.
CFWorldNode* AvoidanceSafePoint(CAvoidanceSpline* outline);
