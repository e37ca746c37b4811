// Systems as records: the common creator, the build from simulation data,
// the look-ups and deletion.
#include <cstring>

#include "bActor/bActorInstance.h"
#include "bActor/bActorTypes.h"
#include "bActor/bAnimation.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bController.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulationData.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bCollision/bSimulation/bFastConstraint.h"
#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMaths.h"

int bSystemRenderSegments = 15;
// Stamped on each new record by bSimulationSystemCreate and applied to the bodies at the end of
// bSystemCreate, so a change here affects systems built later, not those that already exist.
EBSimulationSystemAnimType bSimSystemDefaultAnimType = BSYSTEMANIM_RAGDOLL;

namespace {

// A group node of the system: in collision group bit 8 like the system node.
// Group nodes hold bodies, so pairs always descend into them: they never take
// LEAFINPAIRS, which would keep the bodies from every body outside.
_TBCollisionNode* bGroupNode(int flags)
{
    _TBCollisionNode* node = bcCollisionNodeInit(nullptr, flags & ~BCOLLNODE_LEAFINPAIRS, nullptr);
    if (node)
        bcCollisionNodeSetCollisionGroups(node, 8, 8, 0, 0, 1, 1);
    return node;
}

void bReleaseNode(_TBCollisionNode* node)
{
    // A system without bodies has no simulated or animated node, so null is an ordinary value
    // here.
    if (node)
        bcCollisionNodeDelete(node);
}

}   // namespace

// Makes the bare record with empty slots for bodies, joints and controllers; bSystemCreate fills
// them. With a null system the record comes from the heap; otherwise the caller's memory is used
// and must hold at least recordSize bytes, because that many are cleared. Null is returned when
// the record itself can't be allocated.
_TBSimulationSystem* bSimulationSystemCreate(_TBSimulationSystem* system, int kind, int recordSize,
                                             int kindAreaSize, int bodies, int joints, int controllers, int)
{
    const bool callers = system != nullptr;
    if (!system)
        system = static_cast<_TBSimulationSystem*>(bSimAllocate(size_t(recordSize)));
    if (!system)
        return nullptr;
    std::memset(static_cast<void*>(system), 0, size_t(recordSize));
    // Set after the clear, which would wipe it. bcSystemDelete reads this bit to decide whether
    // the record may be freed.
    system->flags = callers ? BSYSTEMFLAG_CALLERMEMORY : 0u;
    system->kind = EBSimulationSystemKind(kind);
    bZeroVectors({system->position, system->nodeBounds.min, system->nodeBounds.max, system->rootNodePosition,
                  system->rootOffset, system->torsoOffset, system->simulatedBounds.min, system->simulatedBounds.max,
                  system->animatedBounds.min, system->animatedBounds.max, system->attachOffset});
    bmQuatZero(system->orientation);
    bmQuatZero(system->attachOrientation);
    system->animType = bSimSystemDefaultAnimType;
    system->actorImpulseFraction = -1.0f;
    system->animMassMultiplier = 1.0f;
    system->scale = 1.0f;
    // One pointer array, cleared so that entries never built stay null.
    const size_t entries = size_t(bodies) + size_t(joints) + size_t(controllers);
    auto** array = entries ? static_cast<void**>(bSimAllocate(entries * sizeof(void*))) : nullptr;
    if (array)
        std::memset(array, 0, entries * sizeof(void*));
    // If the array could not be allocated the counts drop to 0, so loops over bodies, joints and
    // controllers do nothing instead of reading through a null pointer.
    system->bodyCount = array ? bodies : 0;
    system->jointCount = array ? joints : 0;
    system->controllerCount = array ? controllers : 0;
    system->bodies = reinterpret_cast<_TBBody**>(array);
    // The three lists lie end to end in the one block. With 3 bodies, 2 joints and 1 controller
    // there are 6 entries: bodies start at 0, joints at 3 and controllers at 5. Only the bodies
    // pointer is the start of the block, so it is the one to free.
    system->joints = array ? reinterpret_cast<_TBJoint**>(array + bodies) : nullptr;
    system->controllers = array ? reinterpret_cast<_TBBodyController**>(array + bodies + joints) : nullptr;
    if (kindAreaSize) {
        system->kindArea = bSimAllocate(size_t(kindAreaSize));
        if (system->kindArea)
            std::memset(system->kindArea, 0, size_t(kindAreaSize));
    }
    // Made even for a system with no bodies; the simulated and animated nodes that hang below it
    // are added by bSystemCreate when there are bodies to hold.
    system->systemNode = bGroupNode(0x1041);
    return system;
}

// Picks the record type from the kind of the data and lets bSystemCreate do the build. A caller
// that supplies its own memory must size it for that kind: the biped and damped records are
// cleared at their own sizes, not at that of the base record. Any other kind returns null before
// the record is touched.
_TBSimulationSystem* bcSystemCreate(_TBSimulationSystem* system, _TBSimulationData* data, int flags,
                                    float massScale, _TBActorInstance* actor, int material, void* user, float scale)
{
    switch (data->kind) {
    case BSIMDATAKIND_GENERIC:
        system = bSystemCreate(system, BSYSTEM_GENERIC, sizeof(_TBSimulationSystem), data, flags, massScale, actor,
                               material, user, scale);
        break;
    case BSIMDATAKIND_BIPED:
        system = bSystemCreate(system, BSYSTEM_BIPED, sizeof(_TBBiped), data, flags, massScale, actor, material,
                               user, scale);
        // The biped part needs the finished bodies and joints, so it is set up only after the
        // common build has succeeded.
        if (system)
            bBipedSetupFromSystem(static_cast<_TBBiped*>(system));
        break;
    case BSIMDATAKIND_DAMPED: {
        // A damped system is built at scale 1; the scale argument is not used for this kind.
        system = bSystemCreate(system, BSYSTEM_DAMPED, sizeof(_TBDampedSystem), data, flags, massScale, actor,
                               material, user, 1.0f);
        if (auto* damped = static_cast<_TBDampedSystem*>(system)) {
            damped->dampedFlags = BSIMDATAKIND_DAMPED;
            damped->damping = 1.0f;   // no operation sets it: full damping
        }
        break;
    }
    default:
        if (bVerbose(BDVERBOSEMODULE_COLLISION))
            bPrintError("bcSystemCreate: Unsupported system type: %d\n", int(data->kind));
        return nullptr;
    }
    if (system)
        system->userData = user;
    return system;
}

// Builds the whole system in a fixed order: record, group nodes, bodies, joints, controllers, root
// offsets, flags, placement, animation type and last the scale. The later steps read what the
// earlier ones leave in the record, so they can't be swapped freely.
_TBSimulationSystem* bSystemCreate(_TBSimulationSystem* system, int kind, int recordSize, _TBSimulationData* data,
                                   int flags, float massScale, _TBActorInstance* actor, int material, void* user,
                                   float scale)
{
    // Build at the bind pose at the origin, then move back to where the actor was.
    TBVector actorPosition;
    TBQuaternion actorOrientation;
    if (actor) {
        bmVectorCopy(actorPosition, actor->position);
        bmQuatCopy(actorOrientation, actor->orientation);
        // The node matrices are read further down as offsets from the actor, which holds only
        // while the actor stands unturned at the origin. The frame is forced and the instance
        // prepared here so that they match this pose.
        bmVectorSet(actor->position, 0.0f, 0.0f, 0.0f, 1.0f);
        bmQuatZero(actor->orientation);
        baForceNodeInstanceFrame(actor, actor->actor, 0);
        baPrepActorInstance(actor, 1);
    }
    const int bodies = bSimulationDataBodyCount(data);
    system = bSimulationSystemCreate(system, kind, recordSize, 0, bodies, bSimulationDataJointCount(data),
                                     data->controllerCount, 0);
    if (!system)
        return nullptr;
    if (system->bodyCount > 0) {
        system->simulatedNode = bGroupNode(0x1045);
        system->animatedNode = bGroupNode(0x1244);
    }
    system->actor = actor;
    // Bodies come first because a joint points at the bodies it connects.
    bSimulationSystemCreateBodies(system, data, flags, massScale, actor, material, user);
    bSimulationSystemCreateJoints(system, data, flags, actor, user);
    bSimulationSystemCreateControllers(system, data, flags, user);
    _TBBody* root = system->bodyCount > 0 ? system->bodies[0] : nullptr;
    if (root && actor && root->actorData) {
        // The actor's flag bit 0 selects which of the root body's two nodes the system is measured
        // from.
        const bool byParent = actor->actor && (actor->actor->flags & 1);
        const _TBActorNodeInstance* node = byParent ? root->actorData->secondNode : root->actorData->node;
        if (node) {
            TBVector position;
            bcBodyGetPosition(root, position, BBODYPOSREF_ORIGIN);
            bmVectorCopy(system->rootNodePosition, node->nodeMatrix[3]);
            system->rootNodePosition[3] = 1.0f;
            // Keeps the gap between the root body and its node in the bind pose. With the node at
            // (0, 1, 0) and the body's origin at (0, 1.2, 0), rootOffset is (0, 0.2, 0).
            // bcSystemGetPosition subtracts it again to get from the body back to the node.
            bmVectorSub(system->rootOffset, position, system->rootNodePosition);
            system->rootOffset[3] = 1.0f;
        }
    }
    bcSystemSetFlags(system, uint32_t(flags), uint32_t(flags));
    if (actor) {
        // Position goes before orientation: the turn is made about the system's origin, which by
        // then is the actor's old place. Both calls move the actor along with the bodies, and
        // animatedOnly is 0 so that no body stays behind.
        bcSystemSetPosition(system, actorPosition, BSYSTEMPOS_ORIGIN, 0, 0);
        bcSystemSetOrientation(system, actorOrientation, BSYSTEMPOS_ORIGIN, 0);
    }
    bcSystemSetAnimType(system, system->animType, nullptr);
    const int first = bSimulationDataFirstBody(data);
    // Bodies whose data carries its own animation type override the one just given to the system.
    // Slot i of the system belongs to entry first + i of the data. The call is skipped when the
    // body's wish equals the system's type.
    for (int i = 0; i < system->bodyCount; ++i) {
        const uint32_t own = data->bodies[first + i].flags;
        if (!(own & BSIMBODYFLAG_OWNANIMTYPE) || !system->bodies[i])
            continue;
        if (own & BSIMBODYFLAG_RAGDOLL && system->animType != BSYSTEMANIM_RAGDOLL)
            bcSystemSetAnimType(system, BSYSTEMANIM_RAGDOLL, system->bodies[i]);
        else if (!(own & BSIMBODYFLAG_RAGDOLL) && system->animType != BSYSTEMANIM_FOLLOW)
            bcSystemSetAnimType(system, BSYSTEMANIM_FOLLOW, system->bodies[i]);
    }
    // Scaling comes last because it resizes about system->position, which is final only after the
    // placement above. The record still has scale 1, so the ratio applied is the given scale
    // itself.
    if (scale != 1.0f)
        bSimulationSystemSetScale(system, scale);
    return system;
}

// Linear search by the id from the data, not by slot. Empty slots are passed over, the first match
// wins, and null means no body has that id.
_TBBody* bcSystemGetBody(const _TBSimulationSystem* system, unsigned int id)
{
    for (int i = 0; i < system->bodyCount; ++i)
        if (system->bodies[i] && system->bodies[i]->dataId == id)
            return system->bodies[i];
    return nullptr;
}

_TBBodyController* bcSystemGetController(const _TBSimulationSystem* system, unsigned int id)
{
    for (int i = 0; i < system->controllerCount; ++i)
        if (system->controllers[i] && uint32_t(system->controllers[i]->id) == id)
            return system->controllers[i];
    return nullptr;
}

// Takes the system out of its simulation first, so that nothing there still links to the records
// freed below. The delete callback runs next, while bodies, joints and controllers are still in
// place to be looked at.
void bcSystemDelete(_TBSimulationSystem* system)
{
    if (system->simulation)
        bcSimulationRemoveSystem(system->simulation, system);
    if (system->deleteCallback)
        system->deleteCallback(system);
    // The joint delete leaves a fast spring alone; the system made its
    // springs, out of the ring by now, and frees them.
    for (int i = 0; i < system->jointCount; ++i) {
        _TBJoint* joint = system->joints[i];
        if (joint && joint->type == BJOINTTYPE_FASTSPRING)
            bkHeapFree(joint);
        else if (joint)
            bcJointDelete(joint);
    }
    for (int i = 0; i < system->controllerCount; ++i) {
        _TBBodyController* controller = system->controllers[i];
        if (!controller)
            continue;
        bcControllerDetach(controller);
        // The graphs are freed only when the controller was flagged as their owner, and the type
        // is tested first because each kind keeps its graphs in its own part of the record.
        if (controller->flags & BCONTROLLERFLAG_DELETEGRAPHSWITHCONTROLLER) {
            if (controller->type == BCONTROLLER_WING) {
                bkHeapFree(controller->wing.liftGraph);
                bkHeapFree(controller->wing.dragGraph);
            } else if (controller->type == BCONTROLLER_GEARBOX) {
                bkHeapFree(controller->gearBox.torqueGraph);
            }
        }
        bkHeapFree(controller);
    }
    for (int i = 0; i < system->bodyCount; ++i) {
        _TBBody* body = system->bodies[i];
        if (!body)
            continue;
        if (body->actorData)
            bcBodySetActorFlags(body, BACTORFLAG_FOLLOW, BACTORFLAG_FOLLOW);
        bcBodyDelete(body, 1);
    }
    // The torso is held outside the body array, so the loop above did not reach it.
    if (system->torsoBody)
        bcBodyDelete(system->torsoBody, 1);
    if (system->solver)
        bcConstraintSolverDelete(system->solver);
    bkHeapFree(system->kindArea);
    bReleaseNode(system->systemNode);
    bReleaseNode(system->simulatedNode);
    bReleaseNode(system->animatedNode);
    // Joints and controllers point into this same block, so it can go only after all the loops
    // over them.
    bkHeapFree(system->bodies);   // the one pointer array
    // Memory from the caller is not freed, only marked, so the owner can see that the record is
    // finished with.
    if (system->flags & BSYSTEMFLAG_CALLERMEMORY)
        system->flags |= BSYSTEMFLAG_DELETED;
    else
        bkHeapFree(system);
}
