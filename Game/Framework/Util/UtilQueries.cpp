/*
 * Answers geometric questions about a level: what a ray hits, which room a move ends in, where the
 * ground is, and whether a point is inside an outline. A ray query walks the simulation nodes of a
 * room's sector, and each cast reports its hits through a callback into one array and one hit
 * count shared by the whole walk. The ground query uses its own callback, which keeps a single
 * best hit. The outline test reduces to 2D segment crossings in x and z, and the room queries
 * follow portals instead of casting rays.
 */
#include "Framework/Util/UtilQueries.h"

#include <cmath>

#include "Framework/Nodes/SBodyOwner.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeSpline.h"
#include "frRuntime/CFWorldSector.h"
#include "feCore/CFTransform.h"
#include "GameSchema/fEntityClasses.h"

namespace {

// What the ray cast hands its callback.
struct SRayKeep {
    SIntersectInfo* info;
    int* count;
    int mode;
};

// The best ground hit so far.
struct SGround {
    float* point;
    float* normal;
    bool found;
};

// Writes straight into the caller's point and normal, so the height already in point[1] is the one
// to beat. Hits at heights 2, 5 and 3 store 2, then 5, and skip 3. Returning 0 lets the cast go on
// to bodies that may be higher.
int GroundCallback(_TBSimulation*, _TBBody* body, const float*, const float*, _TBCollision* hits, int count,
                   void* user)
{
    auto* ground = static_cast<SGround*>(user);
    const auto* owner = static_cast<const SBodyOwner*>(body->userData);
    // Bodies without an owner record, or with an owner of another kind, don't count as ground.
    if (!owner || owner->kind != 0)
        return 0;
    const bool mesh = body->geometry && body->geometry->type == BBODYTYPE_MESH;
    const CFEntityClass* const entityClass = owner->node ? owner->node->fEntityClass : nullptr;
    const bool propBody =
        entityClass && const_cast<CFEntityClass*>(entityClass)->HasParentClass(FENTITYCLASSID_PROPBODYBASE);
    if (!mesh && !propBody)
        return 0;
    for (int i = 0; i < count; i++) {
        if (hits[i].point[1] <= ground->point[1])
            continue;
        for (int a = 0; a < 3; a++) {
            ground->point[a] = hits[i].point[a];
            ground->normal[a] = hits[i].normal[a];
        }
        ground->found = true;
    }
    return 0;
}

}   // namespace

void IntersectRayAddInfo(_TBSimulation* simulation, _TBBody* body, SIntersectInfo* info, int* count, int mode,
                         _TBCollision* hit)
{
    // The collision is copied, so the record doesn't depend on the hit array handed to the
    // callback.
    const SIntersectInfo kept = {simulation, body, *hit};
    if (mode <= 1) {
        // Only a strictly earlier hit replaces record 0, so on equal times the first one reported
        // stays.
        if (*count == 0 || hit->time < info[0].hit.time)
            info[0] = kept;
        *count = 1;
        return;
    }
    // A full array drops its last record to make room, unless the new hit is later than that one.
    // In mode 3 with times 0.2, 0.5 and 0.8, a hit at 0.4 drops 0.8, moves 0.5 up and leaves 0.2,
    // 0.4, 0.5.
    if (*count >= mode) {
        if (hit->time > info[mode - 1].hit.time)
            return;
        *count = mode - 1;
    }
    int at = *count;
    // Records of equal time move up too, so here the newest of equals comes first, unlike in mode
    // 1.
    while (at > 0 && info[at - 1].hit.time >= hit->time) {
        info[at] = info[at - 1];
        at--;
    }
    info[at] = kept;
    (*count)++;
}

int IntersectRayCollisionCallback(_TBSimulation* simulation, _TBBody* body, const float*, const float*,
                                  _TBCollision* hits, int count, void* user)
{
    const auto* keep = static_cast<const SRayKeep*>(user);
    for (int i = 0; i < count; i++)
        IntersectRayAddInfo(simulation, body, keep->info, keep->count, keep->mode, &hits[i]);
    return 0;
}

int IntersectRaySimulation(SRay* ray, CFWorldNodeSimulation* simulation, int flags, int filter,
                           SIntersectInfo* info, int* count, int mode, int extra)
{
    if (!simulation || !simulation->fHasSimulation())
        return 0;
    // The callback's data lives on this stack frame, so it is valid only while the cast runs.
    // Without info there is no callback and only the cast's own result counts.
    SRayKeep keep = {info, count, mode};
    return bcSimulationCheckRayCollisions(&simulation->fSimulation, ray->start, ray->vector, flags | 3,
                                          info ? IntersectRayCollisionCallback : nullptr, info ? &keep : nullptr,
                                          extra, 0, filter, nullptr, nullptr) > 0;
}

int IntersectRayRoom(SRay* ray, const CFWorldNodeRoom* room, int flags, int filter, SIntersectInfo* info, int mode,
                     int extra)
{
    if (!room || !room->fSector)
        return 0;
    if (std::fabs(ray->vector[0]) < bcMinimumMotion && std::fabs(ray->vector[1]) < bcMinimumMotion &&
        std::fabs(ray->vector[2]) < bcMinimumMotion)
        return 0;
    ray->start[3] = 1.0f;
    ray->vector[3] = 1.0f;
    // One count runs through all simulations, so hits from different ones compete for the same
    // records. Their times compare directly because the ray is the same.
    int count = 0;
    bool hit = false;
    room->fSector->fWalkType(FWORLDNODETYPE_SIMULATION, [&](CFWorldNode* node) {
        // The walk has no early end, so after the first hit the remaining nodes are passed over
        // here when no records are wanted.
        if (hit && !info)
            return;
        auto* simulation = dynamic_cast<CFWorldNodeSimulation*>(node);
        if (IntersectRaySimulation(ray, simulation, flags, filter, info, &count, mode, extra) && !info) {
            hit = true;
            count = 1;
        }
    });
    return count;
}

void FindRoomFromPosRoomAndOffset(float* pos, const float* offset, CFWorldNodeRoom* room, CFWorldNodeRoom** out)
{
    if (!out)
        return;
    *out = room;
    // The room itself is already in *out, so each early return below still leaves the caller an
    // answer.
    if (!room || room->fPortalCount == 0)
        return;
    const CFMode_World* world = room->fGetWorld();
    if (!world || !(world->fWorldFlags & FWORLDFLAG_ROOMS))
        return;
    pos[3] = 1.0f;
    const float end[4] = {pos[0] + offset[0], pos[1] + offset[1], pos[2] + offset[2], 1.0f};
    if (CFWorldNodeRoom* beyond = room->TestPortals(pos, end, nullptr))
        *out = beyond;
}

void FindRoomFromNodeAndOffset(CFWorldNode* node, const float* offset, CFWorldNodeRoom** out)
{
    if (!out)
        return;
    // Without a transform there is no position to move from, so the node's own room is the answer,
    // or null for a null node.
    if (!node || !node->GetSafeTransform()) {
        *out = node ? node->fRoom : nullptr;
        return;
    }
    // Works on a copy, because the callee writes w into the position it is given.
    float pos[4];
    const float* at = node->GetSafeTransform()->fPosition;
    for (int a = 0; a < 3; a++)
        pos[a] = at[a];
    pos[3] = 1.0f;
    FindRoomFromPosRoomAndOffset(pos, offset, node->fRoom, out);
}

CFWorldNodeSimulation* UtilSectorSimulation(CFWorldSector* sector)
{
    // Only the head of the type ring is looked at.
    auto* simulation =
        sector ? dynamic_cast<CFWorldNodeSimulation*>(sector->fTypeRings[FWORLDNODETYPE_SIMULATION]) : nullptr;
    return simulation && simulation->fHasSimulation() ? simulation : nullptr;
}

// Without a simulation, point stays untouched. Otherwise point[1] is overwritten before the cast,
// so point must not share its array with from.
int UtilFindGround(float* point, float* normal, float* from, CFWorldSector* sector)
{
    CFWorldNodeSimulation* simulation = UtilSectorSimulation(sector);
    if (!simulation)
        return 0;
    // Lower than the ray can reach from ordinary heights, so the first accepted hit always wins:
    // from height 10 the ray ends at -99989.
    point[1] = -999999.0f;
    SGround ground = {point, normal, false};
    float down[4] = {0.0f, -99999.0f, 0.0f, 0.0f};
    bcSimulationCheckRayCollisions(&simulation->fSimulation, from, down, 0x107, GroundCallback, &ground, 8, 0,
                                   0x05240000, nullptr, nullptr);
    if (!ground.found)
        return 0;
    point[3] = normal[3] = 1.0f;
    return 1;
}

// Solves both segments for their crossing with one shared denominator. For a (0,0), b (4,0), p
// (1,-1), q (1,1), den is 8, na is 2 and nb is 4, so the result is 2/8 = 0.25 along a-b.
float utilLineIntersect2D(const float* a, const float* b, const float* p, const float* q)
{
    const float den = (q[1] - p[1]) * (b[0] - a[0]) - (q[0] - p[0]) * (b[1] - a[1]);
    // Zero for parallel segments, overlapping ones included, and for a segment without length.
    if (den == 0.0f)
        return -1.0f;
    const float e = a[1] - p[1], f = a[0] - p[0];
    const float na = (q[0] - p[0]) * e - (q[1] - p[1]) * f;
    const float nb = (b[0] - a[0]) * e - (b[1] - a[1]) * f;
    // Checks that n/den lies from 0 to 1, ends included, before dividing. A negative den turns the
    // comparisons round.
    const auto within = [den](float n) { return den > 0.0f ? (n >= 0.0f && n <= den) : (n <= 0.0f && n >= den); };
    if (!within(na) || !within(nb))
        return -1.0f;
    return na / den;
}

float utilLineIntersect3D(const float* a, const float* b, const TFSplineKnot* p, const TFSplineKnot* q)
{
    const float a2[2] = {a[0], a[2]}, b2[2] = {b[0], b[2]};
    const float p2[2] = {p->position[0], p->position[2]}, q2[2] = {q->position[0], q->position[2]};
    return utilLineIntersect2D(a2, b2, p2, q2);
}

int IsPointWithinSpline2D_Fast(const float* p, CFWorldNodeSpline* spline)
{
    if (!spline || spline->knotCount <= 0 || !spline->knots)
        return 0;
    // Stands in for infinity: the outline must not reach farther than this in x.
    const float far[3] = {p[0] + 100000000.0f, p[1], p[2]};
    const int n = spline->knotCount;
    int crossings = 0;
    // The modulo joins the last knot to the first. From (1,1) in a square from (0,0) to (2,2) the
    // ray crosses one edge, so the point is inside; from (-1,1) it crosses two, so it is outside.
    for (int i = 0; i < n; i++)
        if (utilLineIntersect3D(p, far, &spline->knots[i], &spline->knots[(i + 1) % n]) >= 0.0f)
            crossings++;
    return crossings % 2;
}

bool UtilNearerInFront(const float* point, const float* position, float& rangeSquared, const float* facing,
                       float cosLimit)
{
    const float d[3] = {point[0] - position[0], point[1] - position[1], point[2] - position[2]};
    const float distanceSquared = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // Written as a negated comparison so that a NaN distance is refused as well.
    if (!(distanceSquared < rangeSquared))
        return false;
    // The quotient is a cosine only if facing has unit length. An offset of (3,0,4) with facing
    // (0,0,1) gives 4/5 = 0.8, which passes a limit of 0.7 and fails 0.9.
    if (facing && distanceSquared > 0.0f &&
        (d[0] * facing[0] + d[1] * facing[1] + d[2] * facing[2]) / std::sqrt(distanceSquared) < cosLimit)
        return false;
    // Narrowed only after both tests pass, so a caller looping over points with one range ends
    // with the nearest accepted point.
    rangeSquared = distanceSquared;
    return true;
}
