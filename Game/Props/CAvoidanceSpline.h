// An avoidance outline: a closed spline drawn on the ground, the area an
// enemy keeps to (class AvoidanceAreaSpline) or an island it goes round
// (AvoidanceObstacleSpline). All work is in the ground plane, x and z, over
// the segments' straight chords.
//
//  - Crossings: a line is tested against every chord once the outline's
//    bounds cannot rule it out; the record keeps the count and the nearest
//    and farthest crossing (fraction along the line, and segment).
//  - Detours: from a crossing record, a row of waypoints round the outline's
//    shorter side, each pushed out by the clearance (clearance x 100 plus
//    the class's own): the entry point, the corners passed, the exit point.
//  - Spawners of the outline register in a list (CSpawnerBase::m_nextSpawner);
//    whichever of an outline and its spawner goes first unlinks the other.
#pragma once
#include <cstdint>

#include "Props/CWorldNodeSpline.h"

class CSpawnerBase;

struct SSplineIntersectionData {
    int32_t crossings;
    int32_t nearestSegment;
    int32_t farthestSegment;
    float nearestT;    // along the tested line, 0 at its start, 1 at its end
    float farthestT;
};

class CAvoidanceSpline : public CWorldNodeSpline {
public:
    // Empty bounds, no buffer, no spawners; updated every frame.
    CAvoidanceSpline();
    // Frees the waypoint buffer; its spawners forget it.
    ~CAvoidanceSpline() override;
    // The spline's; on pass 0 the bounds and a buffer of segment count + 1 waypoints.
    void PostLoadFixup(CFMode_World* world, int pass) override;
    // The plain node update.
    void Update() override;

    // Widens the bounds over every knot.
    void GetBounds();
    // Puts the spawner at the head of the outline's list, and the outline in the spawner.
    void RegisterSpawner(CSpawnerBase* spawner);
    // Takes the spawner out of the list (a spawner that goes first).
    void UnregisterSpawner(CSpawnerBase* spawner);
    // The crossings of the line between two (x, z) pairs.
    void FindIntersects2d(const float* from, const float* to, SSplineIntersectionData* record);
    // The crossings of the line between two points (y ignored).
    void FindIntersects3d(const float* from, const float* to, SSplineIntersectionData* record);
    // 1 when the line between two points crosses any chord.
    int CheckForIntersects3d(const float* from, const float* to);
    // The detour for the record's crossing: the waypoint buffer of (x, z) pairs, its last index in *last.
    float* FindAvoidanceWaypoints(const SSplineIntersectionData* record, float clearance, int* last);
    // The knot pushed out by the clearance along its corner's bisector: (x, 0, z, 1).
    void AdjustKnot(int knot, float clearance, float* out);
    // Writes the corner's knot pushed out as waypoint index.
    void AdjustCorner(TFSplineKnot* knot, int index, float clearance);
    // Writes the point pushed off the segment's chord as waypoint index.
    void AdjustEdge(int segment, const float* point, int index, float clearance);

    float m_maxX = -3.4028235e38f, m_minX = 3.4028235e38f;
    float m_maxZ = -3.4028235e38f, m_minZ = 3.4028235e38f;
    float m_minY = 3.4028235e38f, m_maxY = -3.4028235e38f;
    float* m_pWaypoints = nullptr;
    CSpawnerBase* m_pSpawners = nullptr;

private:
    // Whether the bounds rule out a line whose ends have these x and z.
    bool OutsideBounds(float x0, float z0, float x1, float z1) const;
    // The clearance distance: clearance x 100 plus the class's.
    float ClearanceDistance(float clearance) const;
    // The (x, z) offset of the corner at knot k, scaled to the distance.
    void CornerOffset(int k, float distance, float* offset) const;
    // The crossings of the line, with the test of one chord given.
    template <class Test>
    void FindIntersects(float x0, float z0, float x1, float z1, SSplineIntersectionData* record, Test test);
};
