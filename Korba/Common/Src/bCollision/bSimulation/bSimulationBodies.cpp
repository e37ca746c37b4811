// Bodies in a simulation: adding, filing (animated bodies first), removing
// and walking the awake ones.
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bRenderGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"

// Keeps each simulation's bodies in two rings, one of all its bodies and one of the awake ones,
// each headed by a sentinel. Adding a body files it in the rings, ties its collision node to a
// parent and takes a register entry; removal undoes this. While a step runs, removal only marks
// the body, and the end of the outermost step carries it out. The traversals walk the awake ring
// and depend on the filing order.
_TBBody* bcGUISelectedBody = nullptr;
_TBBody* bcGUISelectedBody2 = nullptr;

namespace {

// A body is animated when an actor drives its mesh, its render geometry or
// the body itself.
bool bAnimated(const _TBBody* body)
{
    const _TBCollisionGeometry* geom = body->geometry;
    const _TBRenderGeometry* render = body->renderGeometry;
    // The not-animated flags cancel the mesh and render cases only; an actor instance on the body
    // itself still counts.
    return (geom && geom->type == BBODYTYPE_MESH && geom->data.mesh->actorInstance &&
            !(geom->flags & BCOLGEOMFLAG_NOTANIMATED)) ||
           (render && render->type == BRENDERTYPE_ACTOR && !(render->flags & BRENDERGEOMFLAG_NOTANIMATED)) ||
           (body->actorData && body->actorData->instance);
}

// Takes the first entry without a body. When the register is full the body simply gets no entry,
// so removal tests simulationEntry before clearing it.
void bRegister(_TBSimulation* sim, _TBBody* body)
{
    for (int i = 0; i < sim->registerSize; ++i) {
        _TBSimulationBodyEntry& entry = sim->bodyRegister[i];
        if (entry.body)
            continue;
        entry = {body, body->flags, body->state, body->actorData ? body->actorData->flags : 0};
        body->simulationEntry = &entry;
        return;
    }
}

}   // namespace

void bcSimulationAddBody(_TBSimulation* sim, _TBBody* body, _TBBody* parent, _TBCollisionNode* parentNode)
{
    // A parent body takes precedence; parentNode is used only when parent is null.
    bcSimulationAddBodyAsChild(sim, body, parent ? parent->collisionNode : parentNode);
}

void bcSimulationAddBodyAsChild(_TBSimulation* sim, _TBBody* body, _TBCollisionNode* parentNode)
{
    ++sim->bodyCount;
    body->simulation = sim;
    bSimulationEnsureBodyPositionInList(sim, body);
    body->constraintGroup = 0;
    _TBCollisionNode* node = body->collisionNode;
    // A body that never collides records its parent but stays out of the collision space.
    if ((body->flags & BBODYFLAG_NOCOLLISION) || (body->geometry && body->geometry->type == BBODYTYPE_NOCOLLISION))
        node->parent = parentNode;
    else
        bcCollisionNodeAdd(sim->collisionSpace, node, parentNode);
    bRegister(sim, body);
    // The register entry already holds the state from before this call.
    if (!(body->flags & BBODYFLAG_MOVING))
        bcBodyDisable(body, 0, 0, 0);
}

void bcSimulationRemoveBody(_TBSimulation* sim, _TBBody* body)
{
    if (sim->stepDepth > 0)
        bSimulationLeaveAfterStep(sim, body, 0);
    else
        bSimulationRemoveBodyNow(sim, body);
}

void bSimulationLeaveAfterStep(_TBSimulation* sim, _TBBody* body, uint32_t also)
{
    // Counted on the first mark only, so a repeated request can add flags without counting the
    // body twice.
    if (!(body->state & BBODYSTATE_LEAVING))
        ++sim->leavingCount;
    body->state |= BBODYSTATE_LEAVING | also;
}

void bSimulationEndStep(_TBSimulation* sim)
{
    // With stepDepth at 2, the first call lowers it to 1 and returns; the second reaches 0 and
    // sweeps.
    if (--sim->stepDepth > 0 || sim->leavingCount == 0)
        return;
    sim->leavingCount = 0;
    _TBBody* sentinel = sim->bodySentinel;
    for (_TBBody* body = sentinel->nextBody; body != sentinel;) {
        // Read before the removal, which unlinks the body.
        _TBBody* next = body->nextBody;
        // The marks are cleared before removal, so the delete test needs this copy.
        const uint32_t state = body->state;
        if (state & BBODYSTATE_LEAVING) {
            body->state &= ~(BBODYSTATE_LEAVING | BBODYSTATE_DELETEWHENLEFT);
            bSimulationRemoveBodyNow(sim, body);
            if (state & BBODYSTATE_DELETEWHENLEFT)
                bcBodyDelete(body, 0);
        }
        body = next;
    }
}

void bSimulationRemoveBodyNow(_TBSimulation* sim, _TBBody* body)
{
    bcBodyEnable(body, 1);
    --sim->bodyCount;
    _TBCollisionNode* node = body->collisionNode;
    if (node->space)
        bcCollisionNodeRemove(node->space, node);
    bcSimulationRemoveBodyContacts(sim, body);
    bRingUnlink(BBODYRING_ALL, body);
    bRingUnlink(BBODYRING_AWAKE, body);
    body->simulation = nullptr;
    // An entry without a body is free for bRegister to hand out again.
    if (body->simulationEntry)
        *body->simulationEntry = _TBSimulationBodyEntry{};
    body->simulationEntry = nullptr;
    // A sleep chain may still name the body: waking the chain later must not
    // reach it.
    body->linkedBody = nullptr;
    _TBBody* sentinel = sim->bodySentinel;
    // Walks every remaining body, so the cost of a removal grows with the size of the simulation.
    for (_TBBody* other = sentinel->nextBody; other != sentinel; other = other->nextBody)
        if (other->linkedBody == body)
            other->linkedBody = nullptr;
    if (bcGUISelectedBody == body)
        bcGUISelectedBody = nullptr;
    if (bcGUISelectedBody2 == body)
        bcGUISelectedBody2 = nullptr;
}

void bSimulationEnsureBodyPositionInList(_TBSimulation* sim, _TBBody* body)
{
    const bool animated = bAnimated(body);
    if (animated != bool(body->flags & BBODYFLAG_ANIMATED)) {
        // Setting the flag files the body again.
        bcBodySetFlags(body, BBODYFLAG_ANIMATED, animated ? uint32_t(BBODYFLAG_ANIMATED) : 0u);
        return;
    }
    // Unlinking first keeps a refiled body from standing in a ring twice.
    bRingUnlink(BBODYRING_ALL, body);
    bRingFile(BBODYRING_ALL, sim->bodySentinel, body);
    bRingUnlink(BBODYRING_AWAKE, body);
    // A disabled body stays in the ring of all bodies only.
    if (!(body->state & BBODYSTATE_DISABLED))
        bRingFile(BBODYRING_AWAKE, sim->activeSentinel, body);
}

int bSimulationBodyTraverseEnabled(_TBSimulation* sim, TBSimBodyVisitor visit, void* data)
{
    return bForEachAwake(sim, [&](_TBBody* body) {
        if (bMarkedForRemoval(body)) {
            bSimulationRemoveBodyNow(sim, body);
            return true;
        }
        return visit(sim, body, data) != 0;
    });
}

int bSimulationBodyTraverseEnabledWithFlagCheck(_TBSimulation* sim, TBSimBodyVisitor visit, void* data, int mask,
                                                int value, int animatedOnly)
{
    const uint32_t wanted = uint32_t(value), bits = uint32_t(mask);
    bool ended = false;
    const bool all = bForEachAwake(sim, [&](_TBBody* body) {
        // Animated bodies come first, so the first other body ends the walk, and ended makes that
        // count as a complete one.
        if (animatedOnly && !(body->flags & BBODYFLAG_ANIMATED)) {
            ended = true;
            return false;
        }
        // A body that doesn't match is passed over and the walk goes on. With mask 6 and value 2,
        // flags 3 give 2 and are visited, while flags 7 give 6 and are not. A value with bits
        // outside the mask matches nothing.
        return (body->flags & bits) != wanted || visit(sim, body, data) != 0;
    });
    return all || ended;
}
