// Placeholder until obstacle avoidance is built: an enemy's outline keeper
// that holds its outline, clearance and owner and finds every point inside.
#pragma once

class CAIBase;
class CAvoidanceSpline;

class CObstacleAvoider {
public:
    CObstacleAvoider(CAvoidanceSpline* outline, float width, CAIBase* owner)
        : m_pOutline(outline), m_width(width), m_pOwner(owner)
    {
    }
    // Sets the outline.
    void AvoidSpline(CAvoidanceSpline* outline) { m_pOutline = outline; }
    // Whether the point lies in the allowed area: always yet.
    int IsPointValid(const float*) { return 1; }
    // Whether the point lies inside the outline: always yet.
    int CheckBounds(const float*, int) { return 1; }

    CAvoidanceSpline* m_pOutline;
    float m_width;
    CAIBase* m_pOwner;
};
