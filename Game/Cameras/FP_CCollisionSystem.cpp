// The camera's line-of-sight and collision queries.
#include "Cameras/FP_CCollisionSystem.h"

#include <algorithm>

#include "Cameras/FP_CHintCamera.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/SBodyOwner.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Util/UtilQueries.h"
#include "Framework/Worlds/CBaseWorld.h"
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bCollide.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMathsVector.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// Answers whether lines through the level are clear and how far the camera's sphere can move
// before it meets something. Each query gathers the simulations around the character and the
// current room or sector, drops nulls and repeats, tests them in turn and keeps the earliest hit.
// Lines are cast as rays; movement is tested by sweeping the camera's own body against the others,
// and what is left of the motion is swept again along the surface met. Batched casts share one
// record buffer, so one must finish before another starts.
constexpr int RAY_TIME_AND_POINT = BCOLLREQ_TIME | BCOLLREQ_POINT;
constexpr int SWEEP_REQUEST = BCOLLREQ_TIME | BCOLLREQ_POINT | BCOLLREQ_NORMAL | BCOLLREQ_POSITION | BCOLLREQ_DEPTH;
constexpr int BATCH_MAXHITS = 5;
constexpr int SWEEP_MAXRECORDS = 5;
constexpr float SWEEP_NOHIT_TIME = 32000.0f;

// The batch's records: reused by every batched cast, never allocated.
_TBCollision s_batchHits[BATCH_MAXHITS];

// The simulations of one query, each once, in the order first named.
struct SSimulations {
    // Four is the most one query adds: CheckForCollisions names the rooms and the sectors of both
    // world and character. Add does not test for space, so a query that names more needs a longer
    // list.
    _TBSimulation* list[4] = {};
    int count = 0;

    void Add(_TBSimulation* simulation)
    {
        // A simulation listed twice would be tested twice, and LineOfSightMulti would count its
        // hits twice.
        if (!simulation || std::find(list, list + count, simulation) != list + count)
            return;
        list[count++] = simulation;
    }
    _TBSimulation** begin() { return list; }
    _TBSimulation** end() { return list + count; }
};

CFMode_World* CurrentWorld()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pCurrentWorld : nullptr;
}

// The simulation of the sector's (first) simulation node, when it has one.
_TBSimulation* SectorSimulation(CFWorldSector* sector)
{
    auto* node = sector ? dynamic_cast<CFWorldNodeSimulation*>(sector->fTypeRings[FWORLDNODETYPE_SIMULATION]) : nullptr;
    return node && node->fHasSimulation() ? &node->fSimulation : nullptr;
}

// A room's simulation is the one of the sector it lies in.
_TBSimulation* RoomSimulation(const CFWorldNodeRoom* room) { return room ? SectorSimulation(room->fSector) : nullptr; }

// The current room's simulation, else the current sector's.
_TBSimulation* CurrentRoomSimulation(const CFMode_World* world)
{
    _TBSimulation* simulation = RoomSimulation(world->fCurrentRoom);
    return simulation ? simulation : SectorSimulation(world->fCurrentSector);
}

CPropCharacter* Character() { return CCharacterManager::CurrentCharacter(); }

// The simulation holding the current character's body, or none.
_TBSimulation* CharacterSimulation()
{
    CPropCharacter* character = Character();
    _TBBody* body = character ? character->fGetBody() : nullptr;
    return body ? body->simulation : nullptr;
}

void MakePoint(float* v) { v[3] = 1.0f; }

bool Overlap(const _TBCollisionAABox& a, const _TBCollisionAABox& b)
{
    // Boxes that only touch count as overlapping: a maximum of 1 against a minimum of 1 passes on
    // to the exact test.
    for (int axis = 0; axis < 3; axis++)
        if (a.max[axis] < b.min[axis] || b.max[axis] < a.min[axis])
            return false;
    return true;
}

// Whether a body can stop the camera sphere: collideable, bounded, not in a
// group the camera passes through or the caller excludes.
bool Blocks(const _TBBody* body, int exclusion)
{
    // Overlap reads the body's bounds, so a body without a bounding box is turned away before that
    // test.
    if (!body->geometry || (body->flags & BBODYFLAG_NOCOLLISION) || !(body->flags & BBODYFLAG_AABOUNDINGBOX))
        return false;
    const _TBCollisionNode* node = body->collisionNode;
    // A body without a collision node has no group to be excluded by, so it blocks.
    return !node || !(node->group & (CAMERA_PASSTHROUGH_GROUP | uint32_t(exclusion)));
}

}   // namespace

int FP_CCollisionSystem::LineOfSight(float* from, float* to, int exclusion, float* fraction, CFWorldNodeRoom* room)
{
    float start[4] = {from[0], from[1], from[2], 1.0f};
    float vector[4];
    bmVectorSub(vector, to, from);
    MakePoint(vector);
    SSimulations simulations;
    simulations.Add(CharacterSimulation());
    if (CFMode_World* world = CurrentWorld())
        simulations.Add(CurrentRoomSimulation(world));
    if (room) {
        float at[4] = {from[0], from[1], from[2], 1.0f};
        CFWorldNodeRoom* end = nullptr;
        // The line may end in another room, whose bodies lie in a simulation of their own; that
        // one is added too, or a wall beyond the doorway would be missed.
        FindRoomFromPosRoomAndOffset(at, vector, room, &end);
        if (end && end != room) {
            _TBSimulation* simulation = RoomSimulation(end);
            simulations.Add(simulation ? simulation : SectorSimulation(end->fSector));
        }
    }
    int clear = 1;
    float nearest = 1.0f;
    for (_TBSimulation* simulation : simulations) {
        _TBCollision hit;
        if (bcSimulationCheckRayCollisions(simulation, start, vector, RAY_TIME_AND_POINT, nullptr, nullptr, 1, 0,
                                           exclusion, &hit, nullptr) > 0) {
            // The first hit replaces the starting value and later ones can only lower it: hits at
            // 0.6 and then 0.3 give 0.3.
            nearest = clear ? hit.time : std::min(nearest, hit.time);
            clear = 0;
        }
    }
    // On a clear line the fraction is left untouched, so a caller that reads it regardless must
    // set it beforehand.
    if (!clear && fraction)
        *fraction = nearest;
    return clear;
}

int FP_CCollisionSystem::LineOfSightMulti(int count, FP_CLineOfSightData* rays)
{
    // Reset first, because the loops below only ever lower the fraction and clear the flag.
    for (int i = 0; i < count; i++) {
        rays[i].m_clear = 1;
        rays[i].m_fraction = 1.0f;
    }
    SSimulations simulations;
    simulations.Add(CharacterSimulation());
    if (CFMode_World* world = CurrentWorld()) {
        // Room and sector are both added here, whereas LineOfSight takes the sector only when the
        // room has no simulation.
        simulations.Add(RoomSimulation(world->fCurrentRoom));
        simulations.Add(SectorSimulation(world->fCurrentSector));
    }
    m_pRays = rays;
    int hits = 0;
    for (_TBSimulation* simulation : simulations) {
        for (m_rayIndex = 0; m_rayIndex < count; m_rayIndex++) {
            FP_CLineOfSightData& ray = rays[m_rayIndex];
            float start[4] = {ray.m_start[0], ray.m_start[1], ray.m_start[2], 1.0f};
            float vector[4];
            bmVectorSub(vector, ray.m_end, ray.m_start);
            MakePoint(vector);
            // The nearest hit is asked for, which is why only the first record is read below.
            if (bcSimulationCheckRayCollisions(simulation, start, vector, RAY_TIME_AND_POINT | BSIMQUERY_NEAREST,
                                               LineOfSightCallback, this, BATCH_MAXHITS, 0, LOS_EXCLUSION,
                                               s_batchHits, nullptr) > 0) {
                ray.m_clear = 0;
                ray.m_fraction = std::min(ray.m_fraction, s_batchHits[0].time);
                // Counts hits by ray and simulation, not blocked rays: one ray stopped in two
                // simulations adds 2. Whether a given ray is blocked is told by its m_clear.
                hits++;
            }
        }
    }
    m_pRays = nullptr;
    return hits;
}

int FP_CCollisionSystem::LineOfSightCallback(_TBSimulation*, _TBBody* body, const float*, const float*, _TBCollision*,
                                             int, void*)
{
    const auto* owner = static_cast<const SBodyOwner*>(body->userData);
    const CFEntityClass* entityClass = owner && owner->node ? owner->node->fEntityClass : nullptr;
    // Answers 0 for a body whose node is of this class and 1 for the rest, including bodies
    // without an owner, a node or a class.
    return entityClass && entityClass->fId == FENTITYCLASSID_GULPO ? 0 : 1;
}

int FP_CCollisionSystem::CheckSimulationForCollisions(_TBSimulation* simulation, FP_CHintCamera* camera,
                                                      float* position, float* motion, float*, float* normal,
                                                      float* contact, float* impact, float& bestTime, int exclusion)
{
    // Works on a copy: the camera's sphere is centred relative to the camera, and adding the
    // position puts it in the world.
    _TBCollisionSphere placed = camera->m_sphere;
    bmVectorAdd(placed.centre, position);
    _TBCollisionAABox swept;
    // The bounds cover the sphere along its whole motion, so bodies far from the path are dropped
    // before the costly exact test.
    bcSphereGetBounds(&placed, &swept, motion, nullptr, nullptr);
    _TBCollision records[SWEEP_MAXRECORDS];
    int hit = 0;
    _TBBody* sentinel = simulation->bodySentinel;
    // The body list is a ring closed by the sentinel, so an empty simulation ends the loop at
    // once.
    for (_TBBody* body = sentinel->nextBody; body != sentinel; body = body->nextBody) {
        if (body == camera->m_pBody || !Blocks(body, exclusion) || !Overlap(body->bounds, swept))
            continue;
        // The pair tolerance would let the sphere sink into the body: none for the test.
        const float tolerance = body->collisionTolerance;
        body->collisionTolerance = 0.0f;
        const int count = bSimulationCollide(camera->m_pBody, body, motion, nullptr, nullptr, SWEEP_REQUEST, records,
                                             SWEEP_MAXRECORDS, 0);
        // Put back before the result is looked at, as the body belongs to the simulation and needs
        // its own tolerance for everything else.
        body->collisionTolerance = tolerance;
        // The best time is shared by all simulations of the query, so a hit counts only if it is
        // earlier than those found in previous ones; on a tie the first found stays.
        if (count > 0 && records[0].time < bestTime) {
            bestTime = records[0].time;
            bmVectorCopy(normal, records[0].normal);
            bmVectorCopy(contact, records[0].point);
            bmVectorCopy(impact, records[0].position);
            hit = 1;
        }
    }
    return hit;
}

int FP_CCollisionSystem::CheckForCollisions(FP_CHintCamera* camera, float* position, float* motion, float* stop,
                                            float* normal, int exclusion)
{
    // Starts above the time of a real hit, so that the first one found is taken.
    float bestTime = SWEEP_NOHIT_TIME;
    MakePoint(position);
    _TBBody* body = camera->m_pBody;
    // The camera's body is disabled, stopped and moved to the start of the sweep, then its
    // contacts and world geometry are brought up to date. The sweep uses that geometry, so
    // skipping this would test from wherever the body was last.
    bcBodyEnable(body, 0);
    bBodyStop(body);
    bBodySetPosition(body, position, BBODYPOSREF_ROTATION, 0);
    if (body->simulation)
        bSimUpdateBodyContacts(body->simulation, body);
    bcBodySetWorldCollisionGeometry(body, nullptr, nullptr, 0);

    SSimulations simulations;
    if (CFMode_World* world = CurrentWorld()) {
        CPropCharacter* character = Character();
        // The character's room is considered only when the world has a current room; the sectors
        // are added either way.
        if (world->fCurrentRoom) {
            simulations.Add(RoomSimulation(world->fCurrentRoom));
            if (character)
                simulations.Add(RoomSimulation(character->fRoom));
        }
        simulations.Add(SectorSimulation(world->fCurrentSector));
        if (character)
            simulations.Add(SectorSimulation(character->fSector));
    }
    float contact[4], impact[4];
    int hit = 0;
    for (_TBSimulation* simulation : simulations)
        hit |= CheckSimulationForCollisions(simulation, camera, position, motion, stop, normal, contact, impact,
                                            bestTime, exclusion);
    // Without a hit the motion, stop and normal are left as the caller passed them.
    if (!hit)
        return 0;
    // Stop in front of the surface and slide the rest of the way along it.
    bmVectorCMulAdd(stop, normal, g_collEpsilon, impact);
    MakePoint(stop);
    float rest[4];
    // Uses the position as it was at the start of the sweep, so it must run before the position is
    // overwritten with the stop below.
    bmVectorAdd(rest, position, motion);
    bmVectorSub(rest, impact);
    // Takes out the part of the remaining motion that points into the surface. With (3, -2, 0)
    // left and a normal of (0, 1, 0), the dot product is -2 and the new motion is (3, 0, 0).
    bmVectorCombine(motion, rest, 1.0f, normal, -bmVectorDot(rest, normal));
    bmVectorCopy(position, stop);
    return 1;
}

int FP_CCollisionSystem::CheckCameraCollision(FP_CHintCamera* camera, float* from, float* motion, float* to,
                                              float* normal)
{
    // Copies, because each sweep that hits rewrites its position and motion; the caller's start
    // and motion stay as they were.
    float position[4] = {from[0], from[1], from[2], 1.0f};
    float rest[4] = {motion[0], motion[1], motion[2], 1.0f};
    if (!CheckForCollisions(camera, position, rest, to, normal, 0))
        return 0;
    // Takes the normals of the later sweeps, so the caller keeps that of the first surface met.
    float later[4];
    // Starts at 1 because the sweep above was the first. Each pass goes on from the last stop with
    // the motion left over, and the fixed number of passes ends the search in a corner where every
    // slide meets another surface.
    for (int sweep = 1; sweep < CAMERA_COLLISION_SWEEPS; sweep++) {
        if (!CheckForCollisions(camera, position, rest, to, later, 0)) {
            // Nothing is in the way of the remaining slide, so all of it is taken.
            bmVectorAdd(to, position, rest);
            MakePoint(to);
            return 1;
        }
    }
    // The sweeps ran out: the result is the last stop, and the motion still left is dropped.
    return 1;
}

int FP_CCollisionSystem::CheckPointForObstructions(FP_CHintCamera* camera, float* point, int exclusion)
{
    float position[4] = {point[0], point[1], point[2], 1.0f};
    // With no motion the sphere is tested where it stands, so a hit means that something obstructs
    // the point itself. The stop and normal are thrown away, but the camera's body stays moved to
    // the point.
    float motion[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float stop[4], normal[4];
    return CheckForCollisions(camera, position, motion, stop, normal, exclusion);
}
