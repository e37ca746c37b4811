// The collision phase of a sub-step: the awake bodies placed for it, the
// walk over the collision space, the rules that let a pair collide, and the
// test of one pair that refreshes its contact or fills collision records.
#include <cmath>
#include <utility>

#include "bActor/bActorTypes.h"
#include "bCollision/bCollide.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bCollision/bSimulation/bSystem.h"

namespace {

// Request flags of a new pair: time, point, normal, depth, the triangle's
// user word and every contact of a face.
constexpr int BSIMCHECK_REQUEST = BCOLLREQ_TIME | BCOLLREQ_POINT | BCOLLREQ_NORMAL | BCOLLREQ_DEPTH |
                                  BCOLLREQ_USERWORD | BCOLLREQ_ALLCONTACTS;

bool bDynamic(const _TBBody* body) { return body->flags & BBODYFLAG_MOVING; }

// The space walk's time and the pair tests' time, kept apart while
// profiling: the walk's stopwatch pauses while a pair is tested.
struct TBCollisionWatches {
    _TBStopwatch* space;
    _TBStopwatch* tests;
};

TBCollisionWatches bWatches(_TBSimulation* sim)
{
    if (!(sim->stepFlags & BSIMSTEP_PROFILE))
        return {nullptr, nullptr};
    return {&sim->stopwatches[BSIMWATCH_SPACE], &sim->stopwatches[BSIMWATCH_PRIMTESTS]};
}

// Moves the running time from one watch to the other.
void bHandOver(_TBStopwatch* from, _TBStopwatch* to)
{
    if (!from)
        return;
    const uint64_t now = bkTimerRead();
    from->accumulated += bkTimerDelta(from->start, now);
    to->start = now;
}

// Brings a body up to date for the collision phase: its last pose, its
// matrices, its world primitive at the pose it is tested at and its node.
void bPlaceForCollision(_TBSimulation* sim, _TBBody* body)
{
    if (!(sim->stepFlags & BSIMSTEP_FROZEN)) {
        bmVectorCopy(body->lastPosition, body->position);
        bmQuatCopy(body->lastOrientation, body->orientation);
    }
    body->nodeExpansion = bmVectorLen(body->displacement);
    body->state &= ~BBODYSTATE_KEEPAWAKE;
    body->flags &= ~BBODYFLAG_NOIMPACTMOVE;
    if (!(body->flags & (BBODYFLAG_MATRICES | BBODYFLAG_NOROTATION)))
        bBodyComputeMatrices(body);
    _TBCollisionGeometry* geom = body->geometry;
    if ((body->flags & BBODYFLAG_NOCOLLISION) || !geom)
        return;
    const bool current = (body->flags & BBODYFLAG_PERSISTENT) && !(sim->stepFlags & BSIMSTEP_NOSWEEP);
    bBodySetWorldCollisionGeometry(body, geom, body->worldGeometry, current ? body->position : body->nextPosition,
                                   current ? body->orientation : body->nextOrientation, nullptr, nullptr);
    bcCollisionNodePosition(body->collisionNode, body->position, body->displacement, body->nodeExpansion);
    bBodySetNodeBounds(body);
}

// Every pair of a flat list's ring that its groups, bounds and flags allow.
void bCheckList(_TBCollisionSpace* space, _TBSimulation* sim)
{
    _TBCollisionNode* ring = space->root;
    for (_TBCollisionNode* a = ring->next; a != ring; a = a->next)
        for (_TBCollisionNode* b = a->next; b != ring; b = b->next) {
            if ((a->group & b->exclusion) || (b->group & a->exclusion))
                continue;
            const uint32_t flags = a->flags | b->flags;
            if (!(flags & BCOLLNODE_NOBOUNDSTEST) && bCollisionSpaceBoundsCheck(space, a, b) <= 0)
                continue;
            if (!(flags & BCOLLNODE_NOCALLBACK) && bCheckGeometryCollisions(space, a, b, sim) == -1)
                return;
        }
}

// Whether two bodies hang on adjacent actor nodes.
bool bAdjacentNodes(const _TBBodyActorData* a, const _TBBodyActorData* b)
{
    const _TBActorNodeInstance *c1 = a->node, *p1 = a->secondNode, *c2 = b->node, *p2 = b->secondNode;
    if (p1 == p2 || (c1 && c1 == p2) || (p1 && p1 == c2))
        return true;
    return p1 && p2 && (p1->parent == p2 || p2->parent == p1);
}

// Tells the two bodies' contact callbacks of a refreshed contact.
void bTellContact(_TBSimulation* sim, _TBBody* first, _TBBody* second, _TBSimulationContact* contact)
{
    if (first->contactCallback)
        first->contactCallback(sim, first, second, contact, contact->count);
    if (second->contactCallback && second->contactCallback != first->contactCallback)
        second->contactCallback(sim, second, first, contact, contact->count);
}

// Refreshes a pair's contact found by the collision space: 1 when it still
// holds.
int bRefreshContact(_TBSimulation* sim, _TBBody* first, _TBBody* second, _TBSimulationContact* contact)
{
    if (first->collisionNode->flags & BCOLLNODE_SWEPT)
        return 0;
    _TBSimulationContact* refreshed = bUpdateContact(sim, contact);
    if (!refreshed)
        return 0;
    _TBSimulationContact* c = refreshed;
    for (int i = 0; i < refreshed->count; ++i, c = c->next)
        c->flags |= BSIMCONTACT_CONFIRMED;
    bTellContact(sim, first, second, refreshed);
    return 1;
}

// The pair's contact, when both bodies are in contact with something and
// the pair can be one.
_TBSimulationContact* bExistingContact(_TBSimulation* sim, _TBBody* first, _TBBody* second)
{
    if (!sim->contacts || !(first->state & BBODYSTATE_CONTACT) || !(second->state & BBODYSTATE_CONTACT))
        return nullptr;
    const bool bothDynamic = bDynamic(first) && bDynamic(second);
    if (bothDynamic && !(first->state & second->state & BBODYSTATE_DYNAMICCONTACT))
        return nullptr;
    return bSimIsBodyInContactWithBody(sim, first, second);
}

// Copies the pair test's results into the sub-step's records while they
// are no later than the first; the count copied, or -1 when the records
// ran out.
int bRecord(_TBSimulation* sim, _TBBody* first, _TBBody* second, const _TBCollision* results, int count)
{
    const float earliest = results[0].time;
    int made = 0;
    for (int i = 0; i < count && results[i].time <= earliest; ++i) {
        if (sim->collisionCount == sim->collisionCapacity)
            return -1;
        _TBSimulationCollision& record = sim->collisions[sim->collisionCount++];
        record.collision = results[i];
        record.body1 = first;
        record.body2 = second;
        record.flags = BSIMCOLLFLAG_NEW;
        bGetRelativeVelocity(record.relativeVelocity, sim, first, second, record.collision.point,
                             record.collision.side[0].mesh, record.collision.side[1].mesh);
        ++made;
    }
    return made;
}

// The bodies' collision callbacks of new records: false when either
// rejects them.
bool bAcceptCollision(_TBSimulation* sim, _TBBody* first, _TBBody* second, _TBSimulationCollision* records, int count)
{
    if (first->collisionCallback && !first->collisionCallback(sim, first, second, records, count))
        return false;
    return !second->collisionCallback || second->collisionCallback == first->collisionCallback ||
           second->collisionCallback(sim, second, first, records, count);
}

}   // namespace

void bCheckCollisions(_TBSimulation* sim)
{
    bForEachAwake(sim, [sim](_TBBody* body) {
        bPlaceForCollision(sim, body);
        return true;
    });
    _TBCollisionSpace* space = sim->collisionSpace;
    if (sim->stepFlags & BSIMSTEP_NOSWEEP)
        space->flags |= BCOLLSPACEFLAG_NOSWEEP;
    else
        space->flags &= ~BCOLLSPACEFLAG_NOSWEEP;
    bCollisionSpaceAutoUpdate(space);
    for (int i = 0; i < sim->collisionCount; ++i)
        sim->collisions[i].flags = 0;
    sim->collisionCount = 0;
    const TBCollisionWatches watches = bWatches(sim);
    if (watches.space)
        watches.space->start = watches.tests->start = bkTimerRead();
    if (space->kind == BCOLLSPACE_TREE)
        bCollisionSpaceCheckTree(space, bCheckGeometryCollisions, sim);
    else if (space->kind == BCOLLSPACE_FLATLIST)
        bCheckList(space, sim);
    if (watches.space) {
        bkStopStopwatchEnd(watches.space);
        watches.tests->start = bkTimerRead();
        bkStopStopwatchEnd(watches.tests);
    }
}

int bCheckGeometryCollisions(_TBCollisionSpace*, _TBCollisionNode* node1, _TBCollisionNode* node2, void* data)
{
    auto* sim = static_cast<_TBSimulation*>(data);
    auto* body1 = static_cast<_TBBody*>(node1->user);
    auto* body2 = static_cast<_TBBody*>(node2->user);
    if (!body1 || !body2 || ((body1->state | body2->state) & BBODYSTATE_LEAVING) || !bAllowCollision(body1, body2))
        return 0;
    if (sim->collisionCheckCallback && !sim->collisionCheckCallback(body1, body2))
        return 0;
    if (bDynamic(body2) && (!bDynamic(body1) || body2 < body1))
        std::swap(body1, body2);
    const TBCollisionWatches watches = bWatches(sim);
    bHandOver(watches.space, watches.tests);
    const int result = bCheckCollision(sim, body1, body2);
    bHandOver(watches.tests, watches.space);
    return result;
}

int bAllowCollision(const _TBBody* body1, const _TBBody* body2)
{
    const uint32_t flags = body1->flags | body2->flags;
    if ((flags & BBODYFLAG_EXCLUSIONID) && body1->collisionExclusionId &&
        body1->collisionExclusionId == body2->collisionExclusionId)
        return 0;
    if (body1->systemType != body2->systemType || !body1->system)
        return 1;
    if (flags & BBODYFLAG_NOCOLLISIONWITHSYSTEMTYPE)
        return 0;
    if (body1->system != body2->system)
        return 1;
    if (flags & BBODYFLAG_NOCOLLISIONWITHSYSTEM)
        return 0;
    const _TBBodyActorData *a = body1->actorData, *b = body2->actorData;
    if (!a || !b)
        return 1;
    if ((a->flags & BACTORFLAG_FOLLOW) && (b->flags & BACTORFLAG_FOLLOW))
        return 0;
    if (!(body1->system->flags & BSYSTEMFLAG_ADJACENTAPART))
        return 1;
    return bAdjacentNodes(a, b) ? 0 : 1;
}

int bCheckCollision(_TBSimulation* sim, _TBBody* first, _TBBody* second)
{
    const bool plane = second->geometry && second->geometry->type == BBODYTYPE_PLANE;
    const int options = BSIMCOLLIDE_RECORDDUPLICATES | BSIMCOLLIDE_CONTACTDUPLICATES | (plane ? BSIMCOLLIDE_INBOUNDS : 0);
    if (sim->collisionCount == sim->collisionCapacity)
        return 0;
    int flags = ((first->methodFlags | second->methodFlags) & BBODYMETHOD_DETECTIONONLY) ? 0 : BSIMCHECK_REQUEST;
    if (_TBSimulationContact* contact = bExistingContact(sim, first, second))
        return bRefreshContact(sim, first, second, contact);

    _TBCollision* scratch = sim->collisionScratch;
    int count;
    if (first->collisionNode->flags & BCOLLNODE_SWEPT) {
        TBVector motion = {0.0f, 0.0f, 0.0f, 1.0f};
        bmVectorSub(motion, first->displacement, second->displacement);
        const bool still = std::fabs(motion[0]) < bcMinimumMotion && std::fabs(motion[1]) < bcMinimumMotion &&
                           std::fabs(motion[2]) < bcMinimumMotion;
        count = bSimulationCollide(first, second, still ? nullptr : motion, nullptr, nullptr, flags, scratch,
                                   sim->pointsPerContact, options);
    } else {
        flags &= ~BCOLLREQ_TIME;
        count = bSimulationCollide(first, second, nullptr, nullptr, nullptr, flags, scratch, sim->pointsPerContact,
                                   options);
        for (int i = 0; i < count; ++i)
            scratch[i].time = 1.0f;
    }
    if (count == 0 || flags == 0)
        return count;

    const int start = sim->collisionCount;
    const int made = bRecord(sim, first, second, scratch, count);
    const bool callbacksOnly = (first->methodFlags | second->methodFlags) & BBODYMETHOD_CALLBACKSONLY;
    if (!bAcceptCollision(sim, first, second, &sim->collisions[start], sim->collisionCount - start) ||
        callbacksOnly) {
        sim->collisionCount = start;
        return 0;
    }
    return made;
}
