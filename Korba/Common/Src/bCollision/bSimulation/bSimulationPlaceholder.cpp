// Placeholder until the simulation world is built: a record holding an empty
// tree space, the rings of all and of awake bodies and a body register, and
// what bodies call of it. There are no contacts yet, and every material has
// drag factors of 1.
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bRenderGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"

namespace {

// Shares creationFlags with the caller's own flags, so callers must leave this bit clear: set on a
// record allocated here, it would keep bDropSimulation from freeing it.
constexpr uint32_t BSIM_CALLERMEMORY = 0x80000000;
constexpr uint32_t BSIM_DELETED = 0x40000000;
constexpr float BSIM_DRAGPERRADIUS = 18.849556f;

// Makes a ring's fixed end: a body linked to itself in both rings, so an empty ring is one whose
// sentinel is its own neighbour and walks need no null test. Null when the allocation fails.
_TBBody* bCreateSentinel()
{
    auto* sentinel = static_cast<_TBBody*>(bSimAllocate(sizeof(_TBBody)));
    if (sentinel) {
        *sentinel = _TBBody{};
        sentinel->prevBody = sentinel->nextBody = sentinel;
        sentinel->prevActive = sentinel->nextActive = sentinel;
    }
    return sentinel;
}

// Frees what the record owns but not the record. It also serves a half-built simulation, where
// some parts may be null.
void bFreeParts(_TBSimulation* sim)
{
    if (sim->collisionSpace)
        bCollisionSpaceDelete(sim->collisionSpace);
    bkHeapFree(sim->bodySentinel);
    bkHeapFree(sim->activeSentinel);
    bkHeapFree(sim->bodyRegister);
}

void bDropSimulation(_TBSimulation* sim)
{
    // The parts go first because they are reached through the record. A record in the caller's
    // memory is only marked as deleted and stays readable.
    bFreeParts(sim);
    if (sim->creationFlags & BSIM_CALLERMEMORY)
        sim->creationFlags |= BSIM_DELETED;
    else
        bkHeapFree(sim);
}

// A body is animated when an actor drives its mesh, its render geometry or
// the body itself.
bool bAnimated(const _TBBody* body)
{
    // The two NOTANIMATED flags silence only their own geometry; an actor instance on the body
    // itself counts regardless of them.
    const _TBCollisionGeometry* geom = body->geometry;
    const _TBRenderGeometry* render = body->renderGeometry;
    return (geom && geom->type == BBODYTYPE_MESH && geom->data.mesh->actorInstance &&
            !(geom->flags & BCOLGEOMFLAG_NOTANIMATED)) ||
           (render && render->type == BRENDERTYPE_ACTOR && !(render->flags & BRENDERGEOMFLAG_NOTANIMATED)) ||
           (body->actorData && body->actorData->instance);
}

}   // namespace

// Builds in the caller's memory when sim is given, else on the heap. Returns null for a negative
// registerSize or when an allocation fails.
_TBSimulation* bcSimulationCreate(_TBSimulation* sim, int, int flags, _TBMaterialPair*, int, int, int, void*, int,
                                  int registerSize)
{
    if (registerSize < 0)
        return nullptr;
    uint32_t stored = uint32_t(flags);
    const bool allocated = !sim;
    if (!allocated)
        stored |= BSIM_CALLERMEMORY;
    else if (!(sim = static_cast<_TBSimulation*>(bSimAllocate(sizeof(_TBSimulation)))))
        return nullptr;
    *sim = _TBSimulation{};
    sim->creationFlags = stored;
    sim->velocityDeadZone = 1e-10f;
    sim->bodySentinel = bCreateSentinel();
    sim->activeSentinel = bCreateSentinel();
    // One entry more than registerSize, so a size of 0 still allocates something. With 64, 65
    // entries are cleared but bcSimulationAddBody searches only 0 to 63.
    sim->bodyRegister =
        static_cast<_TBSimulationBodyEntry*>(bSimAllocate(sizeof(_TBSimulationBodyEntry) * size_t(registerSize + 1)));
    sim->registerSize = registerSize;
    sim->collisionSpace = bCollisionSpaceCreate(BCOLLSPACE_TREE);
    // All parts are tested together, before the register is first written. On failure the caller's
    // own memory is left to the caller.
    if (!sim->bodySentinel || !sim->activeSentinel || !sim->bodyRegister || !sim->collisionSpace) {
        bFreeParts(sim);
        if (allocated)
            bkHeapFree(sim);
        return nullptr;
    }
    std::memset(sim->bodyRegister, 0, sizeof(_TBSimulationBodyEntry) * size_t(registerSize + 1));
    return sim;
}

void bcSimulationDelete(_TBSimulation* sim)
{
    _TBBody* sentinel = sim->bodySentinel;
    for (_TBBody *body = sentinel->nextBody, *next; body != sentinel; body = next) {
        // Read before the removal, which unlinks the body, and before the body may be deleted.
        next = body->nextBody;
        bcSimulationRemoveBody(sim, body);
        // Bodies without the flag, or still kept by someone, outlive the simulation with their
        // simulation pointer cleared.
        if ((body->flags & BBODYFLAG_DELETEWITHSIMULATION) && body->keepCount == 0)
            bcBodyDelete(body, 1);
    }
    bDropSimulation(sim);
}

void bcSimulationAddBody(_TBSimulation* sim, _TBBody* body, _TBBody* parent, _TBCollisionNode* parentNode)
{
    ++sim->bodyCount;
    body->simulation = sim;
    bSimulationEnsureBodyPositionInList(sim, body);
    body->constraintGroup = 0;
    _TBCollisionNode* node = body->collisionNode;
    // A parent body takes precedence over parentNode.
    _TBCollisionNode* under = parent ? parent->collisionNode : parentNode;
    // A body that does not collide still gets its parent node but never enters the space here,
    // which is why removal tests node->space.
    if ((body->flags & BBODYFLAG_NOCOLLISION) || (body->geometry && body->geometry->type == BBODYTYPE_NOCOLLISION))
        node->parent = under;
    else
        bcCollisionNodeAdd(sim->collisionSpace, node, under);
    // Takes the first free entry. When the register is full the body is still part of the
    // simulation, only without an entry.
    for (int i = 0; i < sim->registerSize; ++i) {
        _TBSimulationBodyEntry& entry = sim->bodyRegister[i];
        if (entry.body)
            continue;
        entry = {body, body->flags, body->state, body->actorData ? body->actorData->flags : 0};
        body->simulationEntry = &entry;
        break;
    }
    if (!(body->flags & BBODYFLAG_MOVING))
        bcBodyDisable(body, 0, 0, 0);
}

void bcSimulationRemoveBody(_TBSimulation* sim, _TBBody* body)
{
    bcBodyEnable(body, 1);
    --sim->bodyCount;
    _TBCollisionNode* node = body->collisionNode;
    if (node->space)
        bcCollisionNodeRemove(node->space, node);
    bcSimulationRemoveBodyContacts(sim, body);
    // Unlinked after both bcBodyEnable calls, the second being in bcSimulationRemoveBodyContacts,
    // so that waking the body cannot leave it in a ring.
    bRingUnlink(BBODYRING_ALL, body);
    bRingUnlink(BBODYRING_AWAKE, body);
    body->simulation = nullptr;
    // Clearing the entry nulls its body, which marks it free for the next bcSimulationAddBody.
    if (body->simulationEntry)
        *body->simulationEntry = _TBSimulationBodyEntry{};
    body->simulationEntry = nullptr;
}

void bcSimulationRemoveBodyContacts(_TBSimulation*, _TBBody* body)
{
    bcBodyEnable(body, 0);
    for (_TBBodyContactSlot& slot : body->contacts)
        slot = {nullptr, -1};
    body->mainContact = nullptr;
    body->state &= ~uint32_t(0x180);
}

void bSimUpdateBodyContacts(_TBSimulation*, _TBBody*) {}

void bSimulationEnsureBodyPositionInList(_TBSimulation* sim, _TBBody* body)
{
    const bool animated = bAnimated(body);
    if (animated != bool(body->flags & BBODYFLAG_ANIMATED)) {
        // Setting the flag files the body again.
        bcBodySetFlags(body, BBODYFLAG_ANIMATED, animated ? uint32_t(BBODYFLAG_ANIMATED) : 0u);
        return;
    }
    // Taken out before being filed so that it is never linked twice; a disabled body stays out of
    // the awake ring.
    bRingUnlink(BBODYRING_ALL, body);
    bRingFile(BBODYRING_ALL, sim->bodySentinel, body);
    bRingUnlink(BBODYRING_AWAKE, body);
    if (!(body->state & BBODYSTATE_DISABLED))
        bRingFile(BBODYRING_AWAKE, sim->activeSentinel, body);
}

void bBodyDefaultDragCoefficient(_TBSimulation*, _TBBody* body, float*, float*, float* linear, float* angular)
{
    // Both factors get the same value: a radius of 2 gives about 37.7. The body must have
    // geometry, while either output may be null.
    const float k = body->geometry->radius * BSIM_DRAGPERRADIUS;
    if (linear)
        *linear = k;
    if (angular)
        *angular = k;
}
