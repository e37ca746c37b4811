// Placing a system as a whole: its position by reference, orientation,
// velocity and scale; its torso's shape, sleep, joint settings, the body it
// follows and its fast solver.
#include "bActor/bActorInstance.h"
#include "bActor/bActorTypes.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bController.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bRenderGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bCollision/bSimulation/bFastConstraint.h"
#include "bMaths/bMaths.h"

namespace {

// True whenever the torso is flagged into the simulation, also when the bodies are in it too.
// Position and orientation are then taken from the torso's side and not from the first body.
bool bTorsoStandsIn(const _TBSimulationSystem* system)
{
    return system->torsoBody && system->flags & BSYSTEMFLAG_TORSOINSIM;
}

// The same test as in bSystemMembership.cpp, where it chooses the group node. Keep the two alike,
// or animatedOnly would move a different set of bodies from the one under the animated node.
bool bAnimated(const _TBBody* body)
{
    return body->actorData && (body->actorData->flags & 0x12) == BACTORFLAG_FOLLOW;
}

// Moves a body's centre of mass by the shift, stopping it when asked.
void bShiftBody(_TBBody* body, const float* shift, int stop)
{
    TBVector at;
    bmVectorAdd(at, body->position, shift);
    at[3] = 1.0f;
    bcBodyEnable(body, 0);
    if (stop)
        bBodyStop(body);
    bcBodySetPosition(body, at, BBODYPOSREF_MASS, 1, stop);
    bcBodyEnable(body, 0);
}

// Calls visit for the filled slots of the body array, or just the animated ones. The torso is not
// in that array, so callers handle it themselves.
template <typename F> void bEachBody(_TBSimulationSystem* system, bool animatedOnly, F&& visit)
{
    for (int i = 0; i < system->bodyCount; ++i)
        if (system->bodies[i] && (!animatedOnly || bAnimated(system->bodies[i])))
            visit(system->bodies[i]);
}

}   // namespace

// Gives one of three points. REFERENCE is the stored position, ROOT is the root node and ORIGIN is
// the actor's origin. A system with neither a first body nor a torso standing in has only the
// stored position to offer, whatever was asked.
void bcSystemGetPosition(const _TBSimulationSystem* system, float* out, EBSimulationSystemPositionRefType ref)
{
    const _TBBody* first = system->bodyCount > 0 ? system->bodies[0] : nullptr;
    const _TBActorInstance* actor = system->actor;
    if (ref == BSYSTEMPOS_REFERENCE || (!first && !bTorsoStandsIn(system))) {
        bmVectorCopy(out, system->position);
        return;
    }
    if (bTorsoStandsIn(system)) {
        // Without an actor the torso itself stands for the origin.
        if (ref == BSYSTEMPOS_ORIGIN && actor)
            bmVectorCopy(out, actor->position);
        else
            bcBodyGetPosition(system->torsoBody, out, BBODYPOSREF_ORIGIN);
        return;
    }
    bcBodyGetPosition(first, out, BBODYPOSREF_ORIGIN);
    if (!actor)
        return;
    TBVector turned;
    // Walks back from the first body. With no turning, a body at (5, 1.2, 0), rootOffset (0, 0.2,
    // 0) and rootNodePosition (0, 1, 0), ROOT gives (5, 1, 0) and ORIGIN gives (5, 0, 0). The
    // first offset turns with the body, the second with the actor.
    bmMatMultiply33Vector2(turned, first->orientationMatrix, system->rootOffset);
    bmVectorSub(out, turned);
    if (ref == BSYSTEMPOS_ORIGIN) {
        bmQuatRotateVector2(turned, actor->orientation, system->rootNodePosition);
        bmVectorSub(out, turned);
    }
    out[3] = 1.0f;
}

// Moves the system by the difference between the wanted and the present position, so the bodies
// keep their places relative to each other. Returns 0 if the move callback refuses, with nothing
// changed, and 1 otherwise.
int bcSystemSetPosition(_TBSimulationSystem* system, const float* position, EBSimulationSystemPositionRefType ref,
                        int stop, int animatedOnly)
{
    // A ragdoll moves as a whole: shifting just some of its bodies would pull it apart at the
    // joints.
    if (system->animType == BSYSTEMANIM_RAGDOLL)
        animatedOnly = 0;
    if (system->moveCallback && !system->moveCallback(system, position, ref))
        return 0;
    // The reference point is only a stored value; setting it moves no body and no actor.
    if (ref == BSYSTEMPOS_REFERENCE) {
        bmVectorCopy(system->position, position);
        return 1;
    }
    _TBActorInstance* actor = system->actor;
    TBVector actorAt, now, shift;
    bmVectorCopy(actorAt, position);
    // The target is where the root node should be, but the actor is placed by its origin. For a
    // target of (5, 1, 0) with the node at (0, 1, 0) in an unturned actor, the actor goes to (5,
    // 0, 0).
    if (ref == BSYSTEMPOS_ROOT && actor) {
        TBVector turned;
        bmQuatRotateVector2(turned, actor->orientation, system->rootNodePosition);
        bmVectorSub(actorAt, turned);
        actorAt[3] = 1.0f;
    }
    // Must be read before anything moves, since it is worked out from the first body, the torso or
    // the actor.
    bcSystemGetPosition(system, now, ref);
    bmVectorSub(shift, position, now);
    shift[3] = 1.0f;
    bEachBody(system, animatedOnly, [&](_TBBody* body) { bShiftBody(body, shift, stop); });
    if (system->torsoBody)
        bShiftBody(system->torsoBody, shift, stop);
    if (actor && !bmVectorEqual(actor->position, actorAt)) {
        bmVectorCopy(actor->position, actorAt);
        baPrepActorInstance(actor, 1);
    }
    for (int i = 0; i < system->jointCount; ++i) {
        _TBJoint* joint = system->joints[i];
        if (!joint || joint->type == BJOINTTYPE_FASTSPRING)
            continue;
        // An end without a body is fixed in the world and would stay behind, stretching the joint,
        // so it gets the same shift. Fast springs are skipped here and below because they are a
        // smaller record.
        if (!joint->body1)
            bJointAdjustOffsets(joint, shift, nullptr);
        else if (!joint->body2)
            bJointAdjustOffsets(joint, nullptr, shift);
    }
    bmVectorCopy(system->position, position);
    return 1;
}

// Turns the system rigidly about its origin by the rotation that leads from the present
// orientation to the wanted one. The callback can refuse with 0 as in bcSystemSetPosition, and
// REFERENCE again only stores the value.
int bcSystemSetOrientation(_TBSimulationSystem* system, const float* orientation,
                           EBSimulationSystemPositionRefType ref, int animatedOnly)
{
    if (system->animType == BSYSTEMANIM_RAGDOLL)
        animatedOnly = 0;
    if (system->rotateCallback && !system->rotateCallback(system, orientation, ref))
        return 0;
    if (ref == BSYSTEMPOS_REFERENCE) {
        bmQuatCopy(system->orientation, orientation);
        return 1;
    }
    TBQuaternion current, inverse, turn;
    const _TBBody* first = system->bodyCount > 0 ? system->bodies[0] : nullptr;
    // The present orientation comes from the best source at hand: the stored one while the torso
    // stands in, else the actor, else the first body, else the stored one.
    if (bTorsoStandsIn(system))
        bmQuatCopy(current, system->orientation);
    else if (system->actor)
        bmQuatCopy(current, system->actor->orientation);
    else if (first)
        bmQuatCopy(current, first->orientation);
    else
        bmQuatCopy(current, system->orientation);
    bmQuatInverse(inverse, current);
    // The turn is what must be multiplied on the right of the present orientation to give the
    // wanted one. Going from 30 to 90 degrees about one axis makes it 60, so a body at 50 degrees
    // ends at 110 and keeps its 20 degrees of lead.
    bmQuatMultiply(turn, inverse, orientation);
    TBVector pivot;
    // The pivot is the origin for ROOT as well. It is taken once, before the first body moves, or
    // later bodies would turn about a shifted point.
    bcSystemGetPosition(system, pivot, BSYSTEMPOS_ORIGIN);
    auto place = [&](_TBBody* body, bool turnBody) {
        TBVector offset, moved;
        bmVectorSub(offset, body->position, pivot);
        bmQuatRotateVector2(moved, turn, offset);
        bmVectorAdd(moved, pivot);
        moved[3] = 1.0f;
        bcBodyEnable(body, 0);
        bcBodySetPosition(body, moved, BBODYPOSREF_MASS, 1, 0);
        if (turnBody) {
            TBQuaternion q;
            bmQuatMultiply(q, body->orientation, turn);
            // Normalised again so that rounding from repeated turns does not build up in the
            // quaternion.
            bmVectorNorm4(q, q);
            bBodySetOrientation(body, q, BBODYPOSREF_MASS);
        }
    };
    // While the torso alone is in a simulation, the bodies and joints are left as they are.
    if (system->flags & BSYSTEMFLAG_BODIESINSIM || !system->simulation) {
        bEachBody(system, animatedOnly, [&](_TBBody* body) { place(body, true); });
        for (int i = 0; i < system->jointCount; ++i) {
            _TBJoint* joint = system->joints[i];
            if (!joint || joint->type == BJOINTTYPE_FASTSPRING)
                continue;
            bJointRotateInWorld(joint, turn, pivot);
            _TBJoint* head = bJointGetFirst(joint);
            for (int s = 0; s < bJointGetNoof(head); ++s)
                initJointWorldSpaceVectors(head + s);
        }
    }
    // The torso is carried round the pivot but keeps its own orientation.
    if (system->torsoBody)
        place(system->torsoBody, false);
    if (_TBActorInstance* actor = system->actor; actor && !bmVectorEqual(actor->orientation, orientation)) {
        bmQuatCopy(actor->orientation, orientation);
        baPrepActorInstance(actor, 1);
    }
    bmQuatCopy(system->orientation, orientation);
    return 1;
}

// With relative set, the bodies keep their motion against each other. If the root moves at 2,
// another body at 3 and the wanted velocity is 10, the change is 8 and they end at 10 and 11.
// Otherwise all get the velocity as given.
void bcSystemSetVelocity(_TBSimulationSystem* system, const float* velocity, int zeroAngular, int relative)
{
    TBVector change;
    // Worked out once, before any body is changed, because the root body is usually among those
    // about to be written.
    bmVectorCopy(change, velocity);
    if (relative && system->rootBody)
        bmVectorSub(change, system->rootBody->velocity);
    auto set = [&](_TBBody* body, bool add) {
        TBVector v;
        if (add)
            bmVectorAdd(v, body->velocity, change);
        else
            bmVectorCopy(v, velocity);
        v[3] = 1.0f;
        bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
        if (zeroAngular) {
            bmVectorZero(body->angularVelocity);
            bmVectorZero(body->lastAngularVelocity);
        }
    };
    bEachBody(system, false, [&](_TBBody* body) { set(body, relative); });
    // The torso gets the plain velocity in both modes.
    if (system->torsoBody)
        set(system->torsoBody, false);
}

// Takes an absolute scale and applies its ratio to the present one, as the bodies already carry
// the earlier scaling: going from 2 to 3 gives r = 1.5. A scale below 1e-7, zero and negative ones
// included, is ignored; it would collapse the shapes or turn them inside out.
void bSimulationSystemSetScale(_TBSimulationSystem* system, float scale)
{
    if (scale == system->scale || scale < 1e-7f)
        return;
    const float r = scale / system->scale;
    system->scale = scale;
    if (scale != 1.0f)
        system->flags |= BSYSTEMFLAG_SCALED;
    auto resize = [&](_TBBody* body) {
        bBodyScale(body, r);
        TBVector at;
        // The distance from the system's position is stretched along with the body. With the
        // system at 1 and a body at 4, r = 1.5 puts the body at 1 + 3 * 1.5 = 5.5.
        bmVectorSub(at, body->position, system->position);
        bmVectorCMul(at, r);
        bmVectorAdd(at, system->position);
        at[3] = 1.0f;
        bcBodyEnable(body, 0);
        bcBodySetPosition(body, at, BBODYPOSREF_MASS, 0, 1);
    };
    bEachBody(system, false, resize);
    if (system->torsoBody)
        resize(system->torsoBody);
    for (int i = 0; i < system->jointCount; ++i) {
        _TBJoint* joint = system->joints[i];
        if (!joint || joint->type == BJOINTTYPE_FASTSPRING)
            continue;
        _TBJoint* head = bJointGetFirst(joint);
        for (int s = 0; s < bJointGetNoof(head); ++s)
            bJointScaleSubJoint(head + s, r);
        for (int side = 0; side < 2; ++side) {
            if ((side == 0 ? joint->body1 : joint->body2) != nullptr)
                continue;
            TBVector p, delta;
            bJointGetWorldPosition(joint, p, side, 1);
            bmVectorCMul(delta, p, r - 1.0f);
            delta[3] = 1.0f;
            bJointAdjustOffsets(joint, side == 0 ? delta : nullptr, side == 1 ? delta : nullptr);
        }
    }
    for (int i = 0; i < system->controllerCount; ++i) {
        _TBBodyController* controller = system->controllers[i];
        if (controller && controller->type == BCONTROLLER_MOTOR)
            controller->thrust.power *= r * r;
        else if (controller && controller->type == BCONTROLLER_GEARBOX && controller->gearBox.torqueGraph)
            controller->gearBox.torqueGraph->scale *= r * r;
    }
    // bcSystemGetPosition subtracts these from the enlarged body's position, so they have to grow
    // with it. The multiply may touch w too, which is why it is put back to 1.
    bmVectorCMul(system->rootOffset, r);
    bmVectorCMul(system->rootNodePosition, r);
    system->rootOffset[3] = system->rootNodePosition[3] = 1.0f;
    bSystemRebuildSolver(system);
}

// Gives the first body with a COMBINED geometry a single capsule instead. That body comes from the
// array; it is not system->torsoBody. If none is found, or the capsule can't be made, the bodies
// stay as they are and only the solver is rebuilt.
void bcSystemReplaceTorso(_TBSimulationSystem* system, float radius, float length, const float* centre)
{
    _TBBody* body = nullptr;
    for (int i = 0; i < system->bodyCount && !body; ++i)
        if (system->bodies[i] && system->bodies[i]->geometry &&
            system->bodies[i]->geometry->type == BBODYTYPE_COMBINED)
            body = system->bodies[i];
    if (body) {
        TBVector before, origin, after;
        // Both points are read while the old shape is still on: the centre of mass to measure its
        // shift later, the origin to attach the new shape at the same place.
        bcBodyGetPosition(body, before, BBODYPOSREF_MASS);
        bcBodyGetPosition(body, origin, BBODYPOSREF_ORIGIN);
        _TBCollisionCapsule capsule = {};
        bmVectorCopy(capsule.base, centre);
        capsule.base[3] = 1.0f;
        bmQuatZero(capsule.orientation);
        capsule.radius = radius;
        capsule.length = length;
        _TBCollisionGeometry* old = body->geometry;
        // The capsule is a local variable, so the geometry must copy it and own the copy. The mass
        // is taken over from the old shape.
        _TBCollisionGeometry* shape = bcCollisionGeometryCreate(
            nullptr, BBODYTYPE_CAPSULE, &capsule, old->mass, old->userData,
            BCOLGEOMFLAG_DELETEDATAWITHGEOM | BCOLGEOMFLAG_MAKECOPYOFDATA);
        if (shape) {
            _TBCollisionGeometry* removed = nullptr;
            bBodyRemoveCollisionGeometry(body, &removed);
            bBodyAddCollisionGeometry(body, shape, origin);
            if (removed)
                bcCollisionGeometryDelete(removed, 0);   // the shapes it replaces go with it
            if (_TBRenderGeometry* render = bSimulationSystemCreateTorsoRenderGeometry(
                    int(system->flags), radius, length, capsule.base)) {
                if (body->renderGeometry)
                    bReleaseRenderGeometry(body);
                body->renderGeometry = render;
                render->useCount++;
            }
            bcBodyGetPosition(body, after, BBODYPOSREF_MASS);
            TBVector delta;
            // The new shape can shift the centre of mass. If it rises from 1.0 to 1.2, delta is
            // -0.2, and the joints on this body are corrected by it on the side that holds the
            // body.
            bmVectorSub(delta, before, after);
            delta[3] = 1.0f;
            const TBVector none = {0.0f, 0.0f, 0.0f, 1.0f};
            for (int i = 0; i < system->jointCount; ++i) {
                _TBJoint* joint = system->joints[i];
                if (!joint || joint->type == BJOINTTYPE_FASTSPRING)
                    continue;
                if (joint->body1 == body)
                    bJointAdjustOffsets(joint, delta, none);
                else if (joint->body2 == body)
                    bJointAdjustOffsets(joint, none, delta);
            }
        }
    }
    bSystemRebuildSolver(system);
}

void bcSystemSetupFastConstraintSolver(_TBSimulationSystem* system, int iterations)
{
    if (system->solver)   // set up again: the old solver would be lost
        bcConstraintSolverDelete(system->solver);
    system->solver = bcConstraintSolverCreate(nullptr, system->joints, system->jointCount, iterations, nullptr);
    // Each sub-joint is marked, not only the head of its joint.
    for (int i = 0; i < system->jointCount; ++i) {
        _TBJoint* joint = system->joints[i];
        if (!joint || joint->type == BJOINTTYPE_FASTSPRING)
            continue;
        _TBJoint* head = bJointGetFirst(joint);
        for (int s = 0; s < bJointGetNoof(head); ++s)
            head[s].flags |= BJOINTFLAG_NOCONSTRAINTSOLVER;
    }
}

void bcSystemEnable(_TBSimulationSystem* system, int force)
{
    bEachBody(system, false, [force](_TBBody* body) { bcBodyEnable(body, force); });
    if (system->torsoBody)
        bcBodyEnable(system->torsoBody, force);
}

// Works in two passes: the first links the bodies that are awake, the second puts them to sleep.
// In one pass, the disabled state tested here would change while the ring was still being built.
void bcSystemDisable(_TBSimulationSystem* system, int stayAsleep, int force)
{
    _TBBody* first = nullptr;
    _TBBody* last = nullptr;
    int awake = 0;
    bEachBody(system, false, [&](_TBBody* body) {
        if (body->state & BBODYSTATE_DISABLED)
            return;
        if (last)
            last->linkedBody = body;
        else
            first = body;
        last = body;
        ++awake;
    });
    // With A and C awake and B asleep, A links to C and C back to A, while B keeps whatever link
    // it had. A single body is not closed onto itself.
    if (awake > 1)
        last->linkedBody = first;   // a ring: waking one wakes them all
    bEachBody(system, false, [&](_TBBody* body) {
        if (!(body->state & BBODYSTATE_DISABLED))
            bcBodyDisable(body, 1, stayAsleep, force);
    });
    if (system->torsoBody)
        bcBodyDisable(system->torsoBody, 0, stayAsleep, force);
}

void bcSystemSetJointFriction(_TBSimulationSystem* system, float friction)
{
    for (int i = 0; i < system->jointCount; ++i)
        if (system->joints[i] && system->joints[i]->type != BJOINTTYPE_FASTSPRING)
            bcJointSetFriction(system->joints[i], friction, 0.0f);
}

void bcSystemSetJointSpringFactors(_TBSimulationSystem* system, float spring, float damping, float coneSpring,
                                   float coneDamping, float twistSpring, float twistDamping)
{
    for (int i = 0; i < system->jointCount; ++i)
        if (system->joints[i] && system->joints[i]->type != BJOINTTYPE_FASTSPRING)
            bcJointSetSpringFactors(system->joints[i], spring, damping, coneSpring, coneDamping, twistSpring,
                                    twistDamping);
}

// Only records the attachment; nothing is moved here. A null body detaches and leaves the old
// offset and orientation in the record, while a null offset with a body means no offset.
void bcSystemAttachToBody(_TBSimulationSystem* system, _TBBody* body, float* offset, float* orientation)
{
    system->attachedBody = body;
    if (!body)
        return;
    if (offset)
        bmVectorCopy(system->attachOffset, offset);
    else
        bmVectorZero(system->attachOffset);
    if (orientation)
        bmQuatCopy(system->attachOrientation, orientation);
    else
        bmVectorZero(system->attachOrientation);
}

// The user pointer must be a _TBBiped, as the cast can't check it. Any reason other than FINISHED
// leaves the state alone and returns 0.
int bBipedGotUpCallback(EBQueueCallbackReason reason, _TBActorInstance*, _TBActorAnimSegment*, void* system)
{
    if (reason != BQUEUECALLBACK_FINISHED)
        return 0;
    static_cast<_TBBiped*>(system)->state = 0;
    return 1;
}
