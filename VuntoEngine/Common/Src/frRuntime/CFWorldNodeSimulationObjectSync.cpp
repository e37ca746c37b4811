// The simulation object and its simulation: joining and leaving it, pushing
// script moves into the body, pulling the body back, pausing.
#include <cstdint>

#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bDisplay/bDisplay.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// Body-velocity seconds into transform sixtieths.
constexpr float FSIM_PERSIXTIETH = 1.0f / 60;

// The simulation node's simulation, or null when it made none.
_TBSimulation* fSimulationOf(CFWorldNode* node)
{
    // The cast is unchecked, so the caller must pass null or a node of type
    // FWORLDNODETYPE_SIMULATION. The result points into the node itself and is good only while the
    // node lives.
    auto* simulation = static_cast<CFWorldNodeSimulation*>(node);
    return simulation && simulation->fHasSimulation() ? &simulation->fSimulation : nullptr;
}

// Calls the operation on every body of the system and on its torso body.
template <class Operation>
void fForEachSystemBody(_TBSimulationSystem* system, Operation operation)
{
    // Slots in the bodies array may be null. A torso that also stands in the array gets the
    // operation twice, so an operation must do no harm when repeated, as setting or clearing flags
    // does not.
    for (int i = 0; i < system->bodyCount; i++)
        if (system->bodies[i])
            operation(system->bodies[i]);
    if (system->torsoBody)
        operation(system->torsoBody);
}

}   // namespace

CFWorldNodeSimulation* frGlobalSimulationNode(CFWorldNode* node)
{
    // A missing link anywhere between the node and the global sector gives null. The result is the
    // head of the ring; whether it holds a simulation is left to the caller to check.
    CFWorldSector* sector = node ? node->fSector : nullptr;
    CFMode_World* world = sector ? sector->fWorld : nullptr;
    CFWorldSector* global = world ? world->fGlobalSector : nullptr;
    return global ? static_cast<CFWorldNodeSimulation*>(global->fTypeRings[FWORLDNODETYPE_SIMULATION]) : nullptr;
}

CFWorldNodeSimulation* frNearestSimulationNode(CFWorldNode* start, CFWorldNode* self)
{
    // The search begins at start itself, so a simulation node passed in finds itself before any
    // parent.
    CFWorldNode* target = start;
    while (target && target->fType != FWORLDNODETYPE_SIMULATION)
        target = target->fParent;
    // With no simulation node up the chain, the global one is taken through start's sector, or
    // through self's when start is null or in no sector.
    if (!target)
        target = frGlobalSimulationNode(start && start->fSector ? start : self);
    // A node whose simulation could not be made takes nobody in.
    return fSimulationOf(target) ? static_cast<CFWorldNodeSimulation*>(target) : nullptr;
}

void frDeleteSimulationSystem(_TBSimulationSystem* system)
{
    if (system->simulation)
        bcSimulationRemoveSystem(system->simulation, system);
    bcSystemDelete(system);
}

_TBSimulation* CFWorldNodeSimulationObject::fGetSimulation() const
{
    if (_TBBody* body = fGetBody())
        return body->simulation;
    if (_TBSimulationSystem* system = fGetSystem())
        return system->simulation;
    return nullptr;
}

void CFWorldNodeSimulationObject::fLeaveSimulation()
{
    // The anchor joint goes before the body, the reverse of the order in fSwitchSimulation. The
    // else branch can rely on a system being there, since current was read from it.
    if (_TBSimulation* const current = fGetSimulation()) {
        if (_TBBody* const body = fGetBody()) {
            if (fAnchor)
                bcSimulationRemoveJoint(current, fAnchor);
            bcSimulationRemoveBody(current, body);
        } else {
            bcSimulationRemoveSystem(current, fGetSystem());
        }
    }
    fCurrentSimulationNode = nullptr;
    for (CFTransform* transform : {fTransform, fNextTransform})
        if (transform)
            transform->SetFlags(0, FTRANSFORM_EXTERNAL);
}

int CFWorldNodeSimulationObject::fSwitchSimulation(CFWorldNode* start)
{
    // The current node is read afresh from the simulation's userData, so an object whose body or
    // system is in no simulation counts as outside, whatever fCurrentSimulationNode held. A system
    // built after the node was recorded therefore still gets added.
    _TBSimulation* const current = fGetSimulation();
    fCurrentSimulationNode = current ? static_cast<CFWorldNode*>(current->userData) : nullptr;
    CFWorldNode* target = nullptr;
    // An excluded object, or one paused by exclusion, keeps a null target and is taken out below.
    // The other pause types leave it in its simulation.
    if (!(fStateFlags & FSIMOBJ_EXCLUDED) && !((fStateFlags & FSIMOBJ_PAUSED) && fPauseType == FSIMOBJECTPAUSE_EXCLUDE)) {
        target = frNearestSimulationNode(start, this);
    }
    const auto mark = [this](bool driven) {
        for (CFTransform* transform : {fTransform, fNextTransform})
            if (transform)
                transform->SetFlags(driven ? uint32_t(FTRANSFORM_EXTERNAL) : 0u, FTRANSFORM_EXTERNAL);
    };
    // On the same node nothing is removed or added again; only the transform flags are renewed.
    if (target == fCurrentSimulationNode) {
        mark(target != nullptr);
        return target != nullptr;
    }
    // Leaving clears both the node and the external flags, so it has to come before they are set
    // for the new target.
    fLeaveSimulation();
    fCurrentSimulationNode = target;
    mark(target != nullptr);
    if (!target)
        return 0;
    // This cannot be null here: frNearestSimulationNode returns only nodes that have a simulation.
    _TBSimulation* const simulation = fSimulationOf(target);
    if (fKind == FSIMOBJKIND_BODY && fBody) {
        bcSimulationAddBody(simulation, fGetBody(), nullptr, fCollisionParent);
        if (fAnchor)
            bcSimulationAddJoint(simulation, fAnchor, 0);
    } else if (fKind == FSIMOBJKIND_SYSTEM && fBody) {
        bcSimulationAddSystem(simulation, fGetSystem(), nullptr, fCollisionParent);
    }
    return 1;
}

void CFWorldNodeSimulationObject::ExcludeFromSimulation(int exclude)
{
    // The flag must change before the switch, which reads it to choose between leaving and
    // joining. Clearing it does not bring back an object that is still paused by exclusion.
    fStateFlags = exclude ? fStateFlags | FSIMOBJ_EXCLUDED : fStateFlags & ~FSIMOBJ_EXCLUDED;
    fSwitchSimulation(fParent);
}

void CFWorldNodeSimulationObject::UpdatePositionInSimulation(int position, int orientation)
{
    // The arguments are only switches; the pose itself comes from fNextTransform, so that must be
    // up to date before the call.
    if (!fBody || !fNextTransform)
        return;
    if (_TBSimulationSystem* system = fGetSystem()) {
        if (position)
            bcSystemSetPosition(system, fNextTransform->fPosition, EBSimulationSystemPositionRefType(0), 1, 1);
        if (orientation)
            bcSystemSetOrientation(system, fNextTransform->fOrientation, EBSimulationSystemPositionRefType(0), 1);
        return;
    }
    _TBBody* body = fGetBody();
    if (!body)
        return;
    if (position)
        bcBodySetPosition(body, fNextTransform->fPosition, BBODYPOSREF_ORIGIN, 0, 0);
    if (orientation)
        bcBodySetOrientation(body, fNextTransform->fOrientation, BBODYPOSREF_ORIGIN);
    // Outside a simulation the new pose is all there is to set: no bounds to refresh and nothing
    // to wake.
    if (!body->simulation)
        return;
    _TBCollisionNode* node = body->collisionNode;
    if (!(body->flags & BBODYFLAG_MOVING)) {
        // A static body is never woken: only the bounds it sits under change.
        if (node && node->space && node->parent) {
            // The mode is passed as the pointer's value: bounds (1) and parents (4).
            bCollisionNodeAutoUpdate(node->space, node->parent, reinterpret_cast<void*>(uintptr_t(5)));
        }
    } else {
        bcBodyEnable(body, 0);
    }
}

void CFWorldNodeSimulationObject::PostSimulation()
{
    _TBSimulation* const simulation = fGetSimulation();
    // The flip count lets the pull happen once per frame; further calls in the same frame do
    // nothing, for a body and a system alike.
    if (!simulation || fLastSyncFrame == int32_t(bFlipCount))
        return;
    fLastSyncFrame = int32_t(bFlipCount);
    if (fKind == FSIMOBJKIND_SYSTEM) {
        fPostSimulationSystem();
        return;
    }
    _TBBody* body = fGetBody();
    if ((fFlags & FWORLDNODE_STATIC) || !fNextTransform || !fTransform)
        return;
    TBVector position;
    TBQuaternion orientation;
    bcBodyGetPosition(body, position, BBODYPOSREF_ORIGIN);
    bcBodyGetOrientation(body, orientation, BBODYPOSREF_ORIGIN);
    fNextTransform->SetPosition(position);
    fNextTransform->SetOrientation(orientation);
    // The flag is what makes the cast valid: only a moving transform has a velocity to fill.
    if (fTransform->fFlags & FTRANSFORM_MOVING) {
        auto* moving = static_cast<CFMovingTransform*>(fTransform);
        TBVector velocity;
        bcBodyGetVelocity(body, velocity, BBODYSPACE_WORLD);
        // A body moving at 3 units a second gives 3 / 60 = 0.05 units per sixtieth.
        bmVectorCMul(moving->fVelocity, velocity, FSIM_PERSIXTIETH);
        moving->fVelocity[3] = 0.0f;
    }
    // After a teleport the current transform takes the new pose too, so it does not trail behind
    // the next one.
    if (fTransform->fFlags & FTRANSFORM_TELEPORTED) {
        fTransform->SetPosition(position);
        fTransform->SetOrientation(orientation);
    }
}

void CFWorldNodeSimulationObject::Pause(int pause, EFSimObjectPauseType type)
{
    // Both sides are reduced to yes or no, so a second pause is ignored even if it names another
    // type. Unpausing works by the type passed in, not by fPauseType, so callers must give the
    // type they paused with.
    if (!pause == !(fStateFlags & FSIMOBJ_PAUSED))
        return;
    if (pause) {
        // Sleep is noted before the pause touches any body. The note stays in fStateFlags until
        // the next pause, which is how unpausing knows to leave a sleeper asleep.
        _TBBody* const main = GetMainBody();
        const bool asleep = main && (main->state & BBODYSTATE_DISABLED);
        fStateFlags = (fStateFlags & ~FSIMOBJ_WASASLEEP) | FSIMOBJ_PAUSED | (asleep ? FSIMOBJ_WASASLEEP : 0u);
        fPauseType = type;
    } else {
        fStateFlags &= ~FSIMOBJ_PAUSED;
    }
    const bool wasAsleep = fStateFlags & FSIMOBJ_WASASLEEP;
    if (type == FSIMOBJECTPAUSE_EXCLUDE) {
        if (pause) {
            // An object already excluded was not put out by this pause, so the mark is cleared and
            // unpausing will not bring it back in.
            if (fStateFlags & FSIMOBJ_EXCLUDED) {
                fStateFlags &= ~FSIMOBJ_PAUSEEXCLUDED;
            } else {
                fStateFlags |= FSIMOBJ_PAUSEEXCLUDED;
                ExcludeFromSimulation(1);
            }
        } else if ((fStateFlags & FSIMOBJ_EXCLUDED) && (fStateFlags & FSIMOBJ_PAUSEEXCLUDED)) {
            // FSIMOBJ_PAUSED is already cleared above, otherwise fSwitchSimulation would still
            // refuse the object a simulation.
            ExcludeFromSimulation(0);
        }
        return;
    }
    // The same steps for a body and for a system, whose every body (and torso) takes the flags.
    const auto apply = [&](auto sleep, auto wake, auto eachBody) {
        switch (type) {
        case FSIMOBJECTPAUSE_SLEEP:
            // A body that slept before the pause needs no change either way.
            if (wasAsleep)
                break;
            if (pause)
                sleep(0);
            else
                wake(0);
            break;
        case FSIMOBJECTPAUSE_STAYASLEEP:
            // A sleeper only gains or loses the stay-asleep bit, so unpausing does not wake it.
            // One that was awake is put to sleep and woken with the argument 1 instead of 0.
            if (wasAsleep)
                eachBody([pause](_TBBody* body) {
                    body->state = pause ? body->state | BBODYSTATE_STAYASLEEP : body->state & ~BBODYSTATE_STAYASLEEP;
                });
            else if (pause)
                sleep(1);
            else
                wake(1);
            break;
        case FSIMOBJECTPAUSE_NOCOLLIDE:
            eachBody([pause](_TBBody* body) {
                bcBodySetFlags(body, BBODYFLAG_NOCOLLISION, pause ? uint32_t(BBODYFLAG_NOCOLLISION) : 0u);
            });
            // Pausing puts even a sleeper to sleep again, but unpausing wakes only what was awake
            // before. The collision flag is restored before the waking.
            if (pause)
                sleep(0);
            else if (!wasAsleep)
                wake(0);
            break;
        default: break;
        }
    };
    if (_TBSimulationSystem* const system = fGetSystem())
        apply([system](int stay) { bcSystemDisable(system, stay, 1); },
              [system](int force) { bcSystemEnable(system, force); },
              [system](auto operation) { fForEachSystemBody(system, operation); });
    else if (_TBBody* const body = fGetBody())
        apply([body](int stay) { bcBodyDisable(body, 0, stay, 1); }, [body](int force) { bcBodyEnable(body, force); },
              [body](auto operation) { operation(body); });
}

void CFWorldNodeSimulationObject::PostUpdate()
{
    CFWorldNodeAdvanced::PostUpdate();
    if (!fTransform || !fNextTransform || fTransform == fNextTransform)
        return;
    // The two halves are compared apart, so a node that only turned does not have its position
    // written to the body as well.
    const bool moved = !bmVectorEqual(fTransform->fPosition, fNextTransform->fPosition);
    const bool turned = !bmVectorEqual(fTransform->fOrientation, fNextTransform->fOrientation);
    if (moved || turned)
        UpdatePositionInSimulation(moved, turned);
}

_TBSimulationContact* CFWorldNodeSimulationObject::IsInContactWithBody(_TBBody* other)
{
    _TBSimulation* const simulation = fGetSimulation();
    if (!simulation)
        return nullptr;
    if (_TBBody* body = fGetBody())
        return bSimIsBodyInContactWithBody(simulation, body, other);
    // The roles are swapped: the other body is tested against this object's whole system.
    return bSimIsBodyInContactWithSystem(simulation, other, fGetSystem());
}

_TBSimulationContact* CFWorldNodeSimulationObject::IsInContactWithSystem(_TBSimulationSystem* other)
{
    _TBSimulation* const simulation = fGetSimulation();
    if (!simulation)
        return nullptr;
    if (_TBBody* body = fGetBody())
        return bSimIsBodyInContactWithSystem(simulation, body, other);
    _TBSimulationSystem* const system = fGetSystem();
    // A torso that is in a simulation answers for the whole system, and the bodies are then not
    // tried. Otherwise the first body in array order with a contact decides.
    if (system->torsoBody && system->torsoBody->simulation)
        return bSimIsBodyInContactWithSystem(simulation, system->torsoBody, other);
    for (int i = 0; i < system->bodyCount; i++)
        if (system->bodies[i])
            if (_TBSimulationContact* contact = bSimIsBodyInContactWithSystem(simulation, system->bodies[i], other))
                return contact;
    // No body of the system touches the other one: no contact.
    return nullptr;
}
