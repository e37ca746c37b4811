// Placeholder until the robot rival's target-wave game is built: its manager
// node, with the won flag that the script tests, and the rival's calls into
// it and its start, which only count here. Its node factory is still a placeholder, so
// only code makes one.
#pragma once
#include <cstdint>

#include "Framework/Nodes/CRefPoint.h"

class CMekkoTargetManager : public CRefPoint {
public:
    // A fist or foot at the point with the reach: counted, with the last point and reach kept.
    void CheckCollisions(const float* point, float radius)
    {
        m_collisionChecks++;
        for (int i = 0; i < 3; i++)
            m_lastPoint[i] = point[i];
        m_lastRadius = radius;
    }
    // One more punch begins: counted.
    void MekkoStartPunch() { m_punches++; }
    // The target game starts: counted.
    void Start() { m_starts++; }

    int32_t m_won = 0;
    int32_t m_collisionChecks = 0;
    int32_t m_punches = 0;
    int32_t m_starts = 0;
    float m_lastPoint[3] = {};
    float m_lastRadius = 0.0f;
};
