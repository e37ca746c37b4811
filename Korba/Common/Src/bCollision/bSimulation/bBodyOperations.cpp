// The public operations through which game code drives a body: placing and
// turning it, its velocities, forces, torques and impulses, and its mass.
// Each wakes the body before changing it.
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bCollision/bSimulation/bSystem.h"

namespace {

// out = the vector in the space asked for (w 1); false for an unknown space.
bool bInSpace(const _TBBody* body, float* out, const float* vector, EBBodySpaceRefType space)
{
    // Stored vectors are in world space, so that case is a plain copy and body space needs the
    // inverse orientation. For an unknown space out is not written.
    if (space == BBODYSPACE_WORLD) {
        bmVectorCopy(out, vector);
    } else if (space == BBODYSPACE_BODY) {
        bmMatMultiply33Vector2(out, body->inverseOrientationMatrix, vector);
        out[3] = 1.0f;
    } else {
        return false;
    }
    return true;
}

}   // namespace

// Wakes the body, stops it if asked, places it by the reference point and then refreshes its
// contacts if it belongs to a simulation.
void bcBodySetPosition(_TBBody* body, const float* position, EBBodyPositionRefType ref, int resetPrevious, int stop)
{
    bcBodyEnable(body, 0);
    // Stopping must come before placing: bBodyStop copies the next position over the present one
    // and would undo the new placement.
    if (stop)
        bBodyStop(body);
    bBodySetPosition(body, position, ref, resetPrevious);
    if (body->simulation)
        bSimUpdateBodyContacts(body->simulation, body);
}

// An unknown reference still wakes the body, but bBodySetOrientation then returns without turning
// it.
void bcBodySetOrientation(_TBBody* body, const float* quaternion, EBBodyPositionRefType ref)
{
    bcBodyEnable(body, 0);
    bBodySetOrientation(body, quaternion, ref);
}

// The reference is ignored, since a rigid body has the same orientation about each of its points.
void bcBodyGetOrientation(const _TBBody* body, float* out, EBBodyPositionRefType)
{
    bmQuatCopy(out, body->orientation);
}

// The result of bInSpace is dropped, so with an unknown space out keeps its earlier content.
void bcBodyGetVelocity(const _TBBody* body, float* out, EBBodySpaceRefType space)
{
    bInSpace(body, out, body->velocity, space);
}

// Moves the world velocity the fraction t of the way to the target: from 2 towards 10 with t =
// 0.25 gives 4. t is not clamped, so values above 1 overshoot.
void bcBodyLerpToVelocity(_TBBody* body, const float* target, float t)
{
    bcBodyEnable(body, 0);
    for (int a = 0; a < 3; ++a)
        body->velocity[a] += (target[a] - body->velocity[a]) * t;
    bApplyDeadZone(body, body->velocity);
    bmVectorCopy(body->lastVelocity, body->velocity);
}

// Stores the angular velocity in world space and makes the last one equal to it. Unlike the linear
// velocity, it does not pass through the dead zone.
void bcBodySetAngularVelocity(_TBBody* body, const float* angularVelocity, EBBodySpaceRefType space)
{
    bcBodyEnable(body, 0);
    if (space == BBODYSPACE_WORLD)
        bmVectorCopy(body->angularVelocity, angularVelocity);
    else if (space == BBODYSPACE_BODY)
        bmMatMultiply33Vector2(body->angularVelocity, body->orientationMatrix, angularVelocity);
    else
        return;
    body->angularVelocity[3] = 1.0f;
    bmVectorCopy(body->lastAngularVelocity, body->angularVelocity);
}

void bcBodyGetAngularVelocity(const _TBBody* body, float* out, EBBodySpaceRefType space)
{
    bInSpace(body, out, body->angularVelocity, space);
}

// Clears the present and the last angular velocity without waking the body.
void bcBodyZeroAngularVelocity(_TBBody* body) { bZeroVectors({body->angularVelocity, body->lastAngularVelocity}); }

void bcBodyApplyForce(_TBBody* body, const float* force, const float* offset, int red, int green, int blue, int alpha)
{
    // Tested before the wake-up, so that a body which takes no forces is not roused by one.
    if (body->flags & BBODYFLAG_NOIMPULSES)
        return;
    // bBodyApplyForce ignores a sleeping body, so the force would be lost without this call.
    bcBodyEnable(body, 0);
    bBodyApplyForce(body, 1.0f, force, offset);
    // The colour arguments matter only here, for the record of the force; they have no effect on
    // the motion.
    if (bForceStore)
        bForceRecordNow(body, offset, force, red, green, blue, alpha);
}

// The torque is added as a world vector to the sum in which bBodyApplyForce also gathers its
// moments.
void bBodyApplyWorldTorque(_TBBody* body, const float* torque)
{
    bcBodyEnable(body, 0);
    bmVectorAdd(body->torque, torque);
}

// The wake-up has to come first, because bBodyApplyImpulse does nothing to a sleeping body.
void bcBodyApplyImpulse(_TBBody* body, float scale, const float* impulse, const float* offset)
{
    bcBodyEnable(body, 0);
    bBodyApplyImpulse(body, scale, impulse, offset);
}

// The direction serves both as the force and as the axis along which the result is measured, so a
// unit vector is expected: one of length 2 gives four times the value. A body without geometry
// gives 0.
float bBodyGetAccDueToForceAtOffset(_TBBody* body, const float* offset, const float* direction)
{
    TBVector acceleration = {0.0f, 0.0f, 0.0f, 1.0f};
    bBodyGetAccDueToForceAtOffset(body, acceleration, offset, direction);
    return bmVectorDot(acceleration, direction);
}

// Sets mass and inverse mass, then on request carries the change to the tensor and to the joints.
// A mass of 0 gets an inverse of 0.
void bcBodySetMass(_TBBody* body, float mass, int scaleInertia, int updateJoints)
{
    _TBCollisionGeometry* geom = body->geometry;
    if (!geom)
        return;
    const float previous = geom->mass;
    geom->mass = mass;
    geom->inverseMass = mass != 0.0f ? 1.0f / mass : 0.0f;
    // Inertia is proportional to mass, so going from 2 to 6 multiplies the tensor by 3. From a
    // mass of 0 there is no ratio, and the tensor stays as it is.
    if (scaleInertia && previous != 0.0f) {
        const float ratio = mass / previous;
        float factors[4] = {ratio, ratio, ratio, 1.0f};
        bcBodyScaleMomentOfInertia(body, factors);
    }
    _TBSimulation* sim = body->simulation;
    if (!updateJoints || !sim)
        return;
    _TBJoint* sentinel = sim->jointSentinel;
    // The list is a ring closed by the sentinel, so the walk ends on reaching it again, and an
    // empty list ends at once. A joint counts if the body is on either side of it.
    for (_TBJoint* joint = sentinel->next; joint != sentinel; joint = joint->next)
        if (joint->body1 == body || joint->body2 == body)
            bSimulationSetJointForce(sim, joint);
}

// The kind is kept beside the pointer, and a null system resets it to 0. Set both through here so
// that they agree.
void bBodySetSystem(_TBBody* body, _TBSimulationSystem* system)
{
    body->system = system;
    body->systemType = system ? uint32_t(system->kind) : 0u;
}

// Both out pointers may be null. Without geometry, data is set to null but kind is left unwritten,
// so test the returned pointer before reading it. Any space other than body gives the world copy.
_TBCollisionGeometry* bcBodyGetCollisionGeometry(_TBBody* body, void** data, EBBodyType* kind,
                                                 EBBodySpaceRefType space)
{
    _TBCollisionGeometry* geom = body->geometry;
    if (data)
        *data = !geom ? nullptr : space != BBODYSPACE_BODY ? body->worldGeometry.data : geom->data.data;
    if (kind && geom)
        *kind = geom->type;
    return geom;
}

// Places the world copy at the given pose, or at the body's own for each argument that is null.
// The body's position and orientation do not change, so the two can differ afterwards.
void bcBodySetWorldCollisionGeometry(_TBBody* body, float* position, float* orientation, int flags)
{
    _TBCollisionGeometry* geom = body->geometry;
    if (!geom || geom->type == BBODYTYPE_NOCOLLISION || geom->type == BBODYTYPE_ALWAYSCOLLIDE)
        return;
    // Bit 0 asks for the world copy to be set up anew from the geometry before it is placed.
    if (flags & 0x1)
        bBodyInitWorldCollisionGeometry(geom, body->worldGeometry);
    bBodySetWorldCollisionGeometry(body, geom, body->worldGeometry, position ? position : body->position,
                                   orientation ? orientation : body->orientation, nullptr, nullptr);
}

// Gives one length by kind: the radius for a sphere, the length and not the radius for the two
// capsules. Other kinds, a null body and missing data give 0.
float bcBodyPrimitiveSize(const _TBBody* body)
{
    const _TBCollisionGeometry* geometry = body ? body->geometry : nullptr;
    if (!geometry || !geometry->data.data)
        return 0.0f;
    switch (geometry->type) {
    case BBODYTYPE_SPHERE:
        return geometry->data.sphere->radius;
    case BBODYTYPE_AACAPSULE:
        return geometry->data.aaCapsule->length;
    case BBODYTYPE_CAPSULE:
        return geometry->data.capsule->length;
    default:
        return 0.0f;
    }
}
