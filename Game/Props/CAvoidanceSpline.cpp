/*
 * Treats a closed spline as the outline of an area and finds a way round it for a line that
 * crosses it. An intersection query fills a record with the nearest and farthest crossing;
 * FindAvoidanceWaypoints then uses that record to walk the shorter way round the outline, pushing
 * each point out by a clearance. The waypoints go into one buffer owned by the spline, allocated
 * in load pass 0 and overwritten by the next search. Spawners tied to the outline hang in a linked
 * list threaded through the spawners themselves.
 */
#include "Props/CAvoidanceSpline.h"

#include <cmath>

#include "Enemies/CSpawnerBase.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Util/UtilQueries.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsScalar.h"

namespace {

// The smallest normal float; anything shorter is treated as having no length, to avoid dividing by
// it.
constexpr float kTinyLength = 1.1754944e-38f;

// The unit ground direction from one knot to the next by the approximate root; zero when they meet (the
// approximate root of 0 is about 1e-19, not 0).
void ApproxDirection(const TFSplineKnot& from, const TFSplineKnot& to, float* out)
{
    const float dx = to.position[0] - from.position[0], dz = to.position[2] - from.position[2];
    const float length = bmSqrtApprox(dx * dx + dz * dz);
    out[0] = dx / length;
    out[1] = dz / length;
}

// The (x, z) vector scaled to the distance; unscaled when it has no length.
void ScaleTo(float* v, float distance)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (length < kTinyLength)
        return;
    v[0] *= distance / length;
    v[1] *= distance / length;
}

// Height is ignored, so slopes do not make a way round count as longer.
float GroundDistance(const float* a, const float* b)
{
    return std::hypot(b[0] - a[0], b[2] - a[2]);
}

}   // namespace

CAvoidanceSpline::CAvoidanceSpline() { fPollingFlags |= FNODEPOLL_UPDATE; }

CAvoidanceSpline::~CAvoidanceSpline()
{
    // The spawners outlive the list, so their pointers back to this outline are cleared before it
    // goes.
    for (CSpawnerBase* spawner = m_pSpawners; spawner; spawner = spawner->m_nextSpawner)
        spawner->m_pOutline = nullptr;
    bkHeapFree(m_pWaypoints);
}

void CAvoidanceSpline::PostLoadFixup(CFMode_World* world, int pass)
{
    CWorldNodeSpline::PostLoadFixup(world, pass);
    if (pass != 0)
        return;
    // The bounds are taken in the same pass as the buffer, before any query can rely on them.
    GetBounds();
    // Room for one (x, z) pair more than there are segments: the entry, at most n - 1 corners, and
    // the exit. Four segments need 5 pairs, or 10 floats.
    if (!m_pWaypoints)
        m_pWaypoints = static_cast<float*>(
            bkHeapAlloc(unsigned((segmentCount + 1) * 2 * sizeof(float)), "File", 0, BALLOC_GAME));
}

void CAvoidanceSpline::Update() { CFWorldNode::Update(); }

// Only widens the box, so it relies on the start values of the bounds. The knots are enough
// because the queries test straight chords between knots, not the curve.
void CAvoidanceSpline::GetBounds()
{
    for (int i = 0; i < knotCount; i++) {
        const float* p = knots[i].position;
        m_minX = std::fmin(m_minX, p[0]), m_maxX = std::fmax(m_maxX, p[0]);
        m_minY = std::fmin(m_minY, p[1]), m_maxY = std::fmax(m_maxY, p[1]);
        m_minZ = std::fmin(m_minZ, p[2]), m_maxZ = std::fmax(m_maxZ, p[2]);
    }
}

// The spawner goes in at the head and must not be in a list already, as its link is overwritten.
void CAvoidanceSpline::RegisterSpawner(CSpawnerBase* spawner)
{
    spawner->m_nextSpawner = m_pSpawners;
    spawner->m_pOutline = this;
    m_pSpawners = spawner;
}

void CAvoidanceSpline::UnregisterSpawner(CSpawnerBase* spawner)
{
    // Walking by the address of each link lets the head and later spawners be removed in the same
    // way.
    for (CSpawnerBase** link = &m_pSpawners; *link; link = &(*link)->m_nextSpawner)
        if (*link == spawner) {
            *link = spawner->m_nextSpawner;
            break;
        }
    // Cleared even when the spawner was not found above, so pass only spawners registered with
    // this outline.
    spawner->m_nextSpawner = nullptr;
    spawner->m_pOutline = nullptr;
}

// A quick refusal when both ends lie beyond the same side. It can let a miss through: for a box
// from 0 to 10, the line from (-5, 4) to (4, -5) passes the corner outside but is not refused, and
// the segment tests then decide.
bool CAvoidanceSpline::OutsideBounds(float x0, float z0, float x1, float z1) const
{
    return (x0 < m_minX && x1 < m_minX) || (z0 < m_minZ && z1 < m_minZ) || (x0 > m_maxX && x1 > m_maxX) ||
           (z0 > m_maxZ && z1 > m_maxZ);
}

// Shared by the 2D and 3D queries, which differ in the test they pass in; a negative result means
// no hit. Without a crossing the record keeps nearest 1, farthest 0 and segment 0, so check the
// crossings first. Hits at 0.75 on segment 0 and 0.25 on segment 2 give 2 crossings, nearest
// segment 2 and farthest segment 0.
template <class Test>
void CAvoidanceSpline::FindIntersects(float x0, float z0, float x1, float z1, SSplineIntersectionData* record,
                                      Test test)
{
    *record = {0, 0, 0, 1.0f, 0.0f};
    if (OutsideBounds(x0, z0, x1, z1))
        return;
    for (int s = 0; s < segmentCount; s++) {
        const float t = test(segments[s]);
        if (t < 0.0f)
            continue;
        record->crossings++;
        // Ties go to the later segment.
        if (t <= record->nearestT)
            record->nearestT = t, record->nearestSegment = s;
        if (t >= record->farthestT)
            record->farthestT = t, record->farthestSegment = s;
    }
}

// The ends are (x, z) pairs here, so index 1 is z; the 3D query takes z from index 2.
void CAvoidanceSpline::FindIntersects2d(const float* from, const float* to, SSplineIntersectionData* record)
{
    FindIntersects(from[0], from[1], to[0], to[1], record, [&](const TFSplineSegment& segment) {
        const float p[2] = {segment.start->position[0], segment.start->position[2]};
        const float q[2] = {segment.end->position[0], segment.end->position[2]};
        return utilLineIntersect2D(from, to, p, q);
    });
}

void CAvoidanceSpline::FindIntersects3d(const float* from, const float* to, SSplineIntersectionData* record)
{
    FindIntersects(from[0], from[2], to[0], to[2], record, [&](const TFSplineSegment& segment) {
        return utilLineIntersect3D(from, to, segment.start, segment.end);
    });
}

// Stops at the first hit, so it is cheaper than filling a record when only yes or no is needed.
int CAvoidanceSpline::CheckForIntersects3d(const float* from, const float* to)
{
    if (OutsideBounds(from[0], from[2], to[0], to[2]))
        return 0;
    for (int s = 0; s < segmentCount; s++)
        if (utilLineIntersect3D(from, to, segments[s].start, segments[s].end) >= 0.0f)
            return 1;
    return 0;
}

// The caller's clearance is scaled by 100 and the class's own is added as it stands: 0.5 with a
// class value of 20 gives 70. Without that class it gives 50.
float CAvoidanceSpline::ClearanceDistance(float clearance) const
{
    float own = 0.0f;
    if (fEntityClass && fEntityClass->HasClass(FENTITYCLASSID_AVOIDANCEAREASPLINE))
        own = static_cast<CECAvoidanceAreaSpline*>(fEntityClass)->fClearance;
    return clearance * 100.0f + own;
}

// Adds the directions into and out of the knot and turns the sum a quarter turn, from (x, z) to
// (-z, x). The knot order decides the side: going +Z and then +X gives (-1, 1), which lies outside
// that corner. The distance is measured from the knot along this diagonal.
void CAvoidanceSpline::CornerOffset(int k, float distance, float* offset) const
{
    // The neighbours wrap round, as the outline is closed.
    const int previous = k == 0 ? knotCount - 1 : k - 1;
    const int next = k + 1 >= knotCount ? 0 : k + 1;
    float u1[2], u2[2];
    ApproxDirection(knots[previous], knots[k], u1);
    ApproxDirection(knots[k], knots[next], u2);
    offset[0] = -(u1[1] + u2[1]);
    offset[1] = u1[0] + u2[0];
    ScaleTo(offset, distance);
}

void CAvoidanceSpline::AdjustKnot(int knot, float clearance, float* out)
{
    float offset[2];
    CornerOffset(knot, ClearanceDistance(clearance), offset);
    out[0] = knots[knot].position[0] + offset[0];
    out[1] = 0.0f;
    out[2] = knots[knot].position[2] + offset[1];
    out[3] = 1.0f;
}

void CAvoidanceSpline::AdjustCorner(TFSplineKnot* knot, int index, float clearance)
{
    // A knot that is not in this spline's array falls back to knot 0.
    const int k = knot >= knots && knot < knots + knotCount ? int(knot - knots) : 0;
    float offset[2];
    CornerOffset(k, ClearanceDistance(clearance), offset);
    m_pWaypoints[index * 2] = knots[k].position[0] + offset[0];
    m_pWaypoints[index * 2 + 1] = knots[k].position[2] + offset[1];
}

void CAvoidanceSpline::AdjustEdge(int segment, const float* point, int index, float clearance)
{
    const TFSplineSegment& chord = segments[segment];
    // The chord turned a quarter turn, to the same side as CornerOffset: a chord of (400, 0) with
    // a distance of 50 gives (0, 50). A chord without length gives no offset.
    float offset[2] = {-(chord.end->position[2] - chord.start->position[2]),
                       chord.end->position[0] - chord.start->position[0]};
    ScaleTo(offset, ClearanceDistance(clearance));
    m_pWaypoints[index * 2] = point[0] + offset[0];
    m_pWaypoints[index * 2 + 1] = point[2] + offset[1];
}

// Returns the spline's own buffer, which the caller must not free, and sets last to the index of
// the final pair, not to a count. An index of -1 means there is no way, and the pointer may then
// be null.
float* CAvoidanceSpline::FindAvoidanceWaypoints(const SSplineIntersectionData* record, float clearance, int* last)
{
    const int n = segmentCount;
    const int entrySegment = record->nearestSegment, exitSegment = record->farthestSegment;
    if (!m_pWaypoints || n <= 0) {
        *last = -1;
        return m_pWaypoints;
    }
    // 1. Both points at the nearest crossing's fraction of their chords.
    const TFSplineSegment& entry = segments[entrySegment];
    const TFSplineSegment& exit = segments[exitSegment];
    float entryPoint[3], exitPoint[3];
    for (int i = 0; i < 3; i++) {
        entryPoint[i] = entry.start->position[i] + record->nearestT * (entry.end->position[i] - entry.start->position[i]);
        exitPoint[i] = exit.start->position[i] + record->nearestT * (exit.end->position[i] - exit.start->position[i]);
    }
    // 2. and 3.
    float forward = GroundDistance(entryPoint, entry.end->position) + GroundDistance(exit.start->position, exitPoint);
    for (int s = (entrySegment + 1) % n; s != exitSegment && s != entrySegment; s = (s + 1) % n)
        forward += GroundDistance(segments[s].start->position, segments[s].end->position);
    float backward = GroundDistance(entryPoint, entry.start->position) + GroundDistance(exit.end->position, exitPoint);
    // Adding n before the 1 is taken off keeps the remainder from going negative at segment 0.
    for (int s = (entrySegment + n - 1) % n; s != exitSegment && s != entrySegment; s = (s + n - 1) % n)
        backward += GroundDistance(segments[s].start->position, segments[s].end->position);
    // On a square with sides of 100, entering halfway along segment 0 and leaving halfway along
    // segment 1 costs 100 forward and 300 backward. Forward wins, with one corner between entry
    // and exit, so last is 2. Equal lengths go backward.
    const bool goForward = forward < backward;
    // 4.
    AdjustEdge(entrySegment, entryPoint, 0, clearance);
    int index = 1;
    // A line that enters and leaves through the same segment needs no corners. Otherwise each
    // segment left behind adds the knot it is left by, and the index limit keeps a slot free for
    // the exit.
    if (entrySegment != exitSegment)
        for (int s = entrySegment; s != exitSegment && index < n; s = goForward ? (s + 1) % n : (s + n - 1) % n)
            AdjustCorner(goForward ? segments[s].end : segments[s].start, index++, clearance);
    AdjustEdge(exitSegment, exitPoint, index, clearance);
    *last = index;
    return m_pWaypoints;
}

// The node is allocated from the game heap, like the waypoint buffer.
CFWorldNode* NodeFactory_CAvoidanceSpline() { return new ("File", 0, BALLOC_GAME) CAvoidanceSpline; }
