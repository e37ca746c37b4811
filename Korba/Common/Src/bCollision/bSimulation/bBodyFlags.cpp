// A body's flags with their effects, waking it and putting it to sleep.
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"

namespace {

// Group and exclusion bit 16 mark a sleeping body's node: sleeping bodies
// are not tested against each other.
constexpr int BBODY_ASLEEPGROUP = 16;

// Relies on the node's user pointer being the body, as bcBodyCreate passes it to
// bcCollisionNodeInit. A null node gives null, so a missing parent needs no check of its own.
_TBBody* bBodyOfNode(const _TBCollisionNode* node) { return node ? static_cast<_TBBody*>(node->user) : nullptr; }

bool bAsleep(const _TBBody* body) { return body->state & BBODYSTATE_DISABLED; }

// Needs a geometry. A mass of 4 gives an inverse mass of 0.25.
void bMakeMoving(_TBBody* body)
{
    _TBCollisionGeometry* geom = body->geometry;
    // A geometry without mass moves nothing: its inverse mass stays 0.
    geom->inverseMass = geom->mass != 0.0f ? 1.0f / geom->mass : 0.0f;
    TBMatrix tensor;
    // The tensor is read and set again unchanged so that the inverses, which bMakeStatic zeroes,
    // are worked out anew.
    bcCollisionGeometryGetMomentOfInertia(geom, tensor);
    bcBodySetMomentOfInertia(body, tensor, BBODYSPACE_BODY);
    // Set here, ahead of the merge in bcBodySetFlags, because bcBodyEnable ignores a body without
    // MOVING.
    body->flags |= BBODYFLAG_MOVING;
    bcBodyEnable(body, 0);
}

// The geometry loses its inverse mass and inertia for every body on it.
void bMakeStatic(_TBBody* body)
{
    _TBCollisionGeometry* geom = body->geometry;
    geom->inverseMass = 0.0f;
    bCopyMatrix(geom->inverseMomentOfInertia, bZeroMatrix);
    bCopyMatrix(body->worldInverseMomentOfInertia, bZeroMatrix);
    bBodyStop(body);
    const TBVector still = {0.0f, 0.0f, 0.0f, 1.0f};
    // With no displacement and no expansion, the node covers only the body at rest and no longer
    // its last motion.
    bcCollisionNodePosition(body->collisionNode, body->position, still, 0.0f);
}

// Takes the node out of the simulation's space or puts it back. Runs before the flag itself
// changes, and a sleeping body is woken either way.
void bSetNoCollision(_TBBody* body, bool on)
{
    _TBCollisionNode* node = body->collisionNode;
    _TBSimulation* sim = body->simulation;
    if (on && node->space)
        bcCollisionNodeRemove(node->space, node);
    else if (!on && sim && body->geometry && body->geometry->type != BBODYTYPE_NOCOLLISION)
        bcCollisionNodeAdd(sim->collisionSpace, node, node->parent);
    if (bAsleep(body))
        bcBodyEnable(body, 0);
}

}   // namespace

// Changes only the bits in mask: flags 0110 with mask 0011 and value 0001 become 0101. The effects
// of NOCOLLISION and MOVING run first, as they compare the old flags with the new value.
void bcBodySetFlags(_TBBody* body, unsigned mask, unsigned value)
{
    const uint32_t old = body->flags;
    if ((mask & BBODYFLAG_NOCOLLISION) && (old & BBODYFLAG_NOCOLLISION) != (value & BBODYFLAG_NOCOLLISION))
        bSetNoCollision(body, value & BBODYFLAG_NOCOLLISION);
    if ((mask & BBODYFLAG_MOVING) && body->geometry) {
        if (!(value & BBODYFLAG_MOVING))
            bMakeStatic(body);
        else if (!(old & BBODYFLAG_MOVING))
            bMakeMoving(body);
    }
    // Merges into the current flags rather than the saved old ones, since the calls above may have
    // changed them.
    body->flags = (body->flags & ~mask) | (value & mask);
    if (body->simulationEntry)
        body->simulationEntry->flags = body->flags;
    if ((mask & (BBODYFLAG_MOVING | BBODYFLAG_NODEFLAG1 | BBODYFLAG_NODEFLAG2)) && body->collisionNode) {
        const uint32_t flags = body->flags;
        // All three node bits are rewritten from the body's flags even if only one was in the
        // mask; a moving body with NODEFLAG2 gets 1 + 4 = 5.
        bcCollisionNodeSetFlags(body->collisionNode, 7,
                                ((flags & BBODYFLAG_MOVING) ? 1 : 0) | ((flags & BBODYFLAG_NODEFLAG1) ? 2 : 0) |
                                    ((flags & BBODYFLAG_NODEFLAG2) ? 4 : 0));
    }
    if ((mask & BBODYFLAG_ANIMATED) && body->simulation)
        bSimulationEnsureBodyPositionInList(body->simulation, body);
}

void bcBodySetMethodFlags(_TBBody* body, unsigned mask, unsigned value)
{
    body->methodFlags = (body->methodFlags & ~mask) | (value & mask);
}

// Wakes a sleeping body, its parent before it and its linked body after it. Force overrides only
// STAYASLEEP; a body without MOVING is never woken.
void bcBodyEnable(_TBBody* body, int force)
{
    if (!force && (body->state & BBODYSTATE_STAYASLEEP))
        return;
    if (!bAsleep(body) || !(body->flags & BBODYFLAG_MOVING))
        return;
    _TBSimulation* sim = body->simulation;
    if (sim) {
        _TBBody* parent = bBodyOfNode(body->collisionNode->parent);
        if (parent && bAsleep(parent))
            bcBodyEnable(parent, force);
        if (!bAsleep(body))   // woken with the parent, as its linked body
            return;
    }
    constexpr uint32_t asleep = BBODYSTATE_DISABLED | BBODYSTATE_READYTODISABLE | BBODYSTATE_RESTTIMER |
                                BBODYSTATE_STAYASLEEP;
    // The sleep bits must go before the linked body is woken below: two bodies linked to each
    // other would otherwise call back and forth without end.
    body->state = (body->state & ~asleep) | BBODYSTATE_JUSTWOKEN;
    if (body->simulationEntry)
        body->simulationEntry->state &= ~asleep;
    bcCollisionNodeSetCollisionGroups(body->collisionNode, BBODY_ASLEEPGROUP, 0, BBODY_ASLEEPGROUP, 0, 1, 1);
    if (sim)
        bRingFile(BBODYRING_AWAKE, sim->activeSentinel, body);
    if (body->linkedBody)
        bcBodyEnable(body->linkedBody, force);
}

// Puts a body to sleep and stops it. Force overrides NODISABLE but not KEEPAWAKE, and keepLink
// decides whether the linked body is still woken along with this one later.
void bcBodyDisable(_TBBody* body, int keepLink, int stayAsleep, int force)
{
    if (!force && (body->flags & BBODYFLAG_NODISABLE))
        return;
    if (body->state & (BBODYSTATE_DISABLED | BBODYSTATE_KEEPAWAKE))
        return;
    if (!keepLink)
        body->linkedBody = nullptr;
    _TBSimulation* sim = body->simulation;
    // In a simulation a body stays awake as long as a body directly under it is awake. The
    // children form a ring whose head is no child itself, so the walk starts behind the head and
    // ends on reaching it.
    if (sim && body->collisionNode->children) {
        _TBCollisionNode* ring = body->collisionNode->children;
        for (_TBCollisionNode* child = ring->next; child != ring; child = child->next) {
            const _TBBody* under = bBodyOfNode(child);
            if (under && !bAsleep(under))
                return;
        }
    }
    const uint32_t asleep = stayAsleep ? BBODYSTATE_DISABLED | BBODYSTATE_STAYASLEEP : BBODYSTATE_DISABLED;
    body->state |= asleep;
    if (body->simulationEntry)
        body->simulationEntry->state |= asleep;
    bcCollisionNodeSetCollisionGroups(body->collisionNode, BBODY_ASLEEPGROUP, BBODY_ASLEEPGROUP, BBODY_ASLEEPGROUP,
                                      BBODY_ASLEEPGROUP, 1, 1);
    body->constraintGroup = 0;
    body->mainContact = nullptr;
    if (sim)
        bRingUnlink(BBODYRING_AWAKE, body);
    // Cleared before the callback, which therefore receives the zeroed forces and torques, not
    // those that acted last. With the last pose equal to the present one, no leftover motion shows
    // on waking.
    bZeroVectors({body->velocity, body->angularVelocity, body->force, body->torque, body->lastForce, body->lastTorque});
    bmVectorCopy(body->lastPosition, body->position);
    bmQuatCopy(body->lastOrientation, body->orientation);
    if (body->disableCallback)
        body->disableCallback(sim, body, body->lastTorque, body->lastForce, body->torque, body->force,
                              body->lastPosition, body->angularVelocity);
    // A box update still owed is made up now, at the pose in which the body comes to rest.
    if ((body->state & BBODYSTATE_AABOXNEEDSUPDATE) && body->geometry)
        bBodySetWorldCollisionGeometry(body, body->geometry, body->worldGeometry, body->position, body->orientation,
                                       nullptr, nullptr);
}
