// The motion operations the solvers, joints and controllers build on:
// setting the velocity and applying impulses, displacements and forces at an
// offset from the centre of mass. They allocate nothing, and the angular
// response takes the scalar path for a tensor that is a multiple of the
// identity.
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"

namespace {

// A body outside any simulation is never frozen.
bool bFrozen(const _TBBody* body)
{
    return body->simulation && (body->simulation->stepFlags & BSIMSTEP_FROZEN);
}

bool bAsleep(const _TBBody* body) { return body->state & BBODYSTATE_DISABLED; }

// The body's angular response to (scale x vector) applied at the offset.
void bAngularResponse(const _TBBody* body, float* out, float scale, const float* vector, const float* offset)
{
    TBVector scaled, moment;
    bmVectorCMul(scaled, vector, scale);
    // The vector comes first and the offset second, as in bBodyApplyForce. Swapping the two would
    // reverse the spin.
    bmVectorCross(moment, scaled, offset);
    bApplyWorldInverseInertia(body, out, moment);
}

}   // namespace

// Gives the acceleration of the point at the offset without changing the body: the linear part
// plus what the resulting spin adds at that point. It does not ask whether the body sleeps or is
// frozen.
void bBodyGetAccDueToForceAtOffset(_TBBody* body, float* out, const float* offset, const float* force)
{
    if (!body->geometry) {   // no mass to move
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    const float inverseMass = body->geometry->inverseMass;
    if (body->flags & BBODYFLAG_NOROTATION) {
        bmVectorCMul(out, force, inverseMass);
        return;
    }
    TBVector alpha, turn;
    bAngularResponse(body, alpha, 1.0f, force, offset);
    // The offset comes first here because alpha was built with the force first; the two orders
    // cancel. With unit inverse mass and inertia, a force (0,1,0) at (1,0,0) gives alpha (0,0,-1)
    // and a turn of (0,1,0), so the sum is (0,2,0).
    bmVectorCross(turn, offset, alpha);
    bmVectorCombine(out, force, inverseMass, turn, 1.0f);
}

// The velocity is stored in world space, so a body-space one is turned by the orientation. An
// unknown space still wakes the body but keeps its velocity.
void bcBodySetVelocity(_TBBody* body, const float* velocity, EBBodySpaceRefType space)
{
    bcBodyEnable(body, 0);
    if (space == BBODYSPACE_BODY) {
        bmVectorCopy(body->velocity, velocity);
        bmMatMultiply33Vector(body->orientationMatrix, body->velocity);
    } else if (space == BBODYSPACE_WORLD) {
        bmVectorCopy(body->velocity, velocity);
    } else {
        return;
    }
    // The dead zone comes before the copy, so that lastVelocity holds the same cleaned value.
    bApplyDeadZone(body, body->velocity);
    bmVectorCopy(body->lastVelocity, body->velocity);
}

// Changes the velocity at once by scale * impulse * inverse mass: scale 2, impulse 3 and inverse
// mass 0.5 add 3. A sleeping body ignores it, so callers that want it to act must wake the body
// first, as bcBodyApplyImpulse does.
void bBodyApplyImpulse(_TBBody* body, float scale, const float* impulse, const float* offset)
{
    if (bAsleep(body) || (body->flags & BBODYFLAG_NOIMPULSES) || bFrozen(body) || !body->geometry)
        return;
    TBVector change;
    bmVectorCMul(change, impulse, scale * body->geometry->inverseMass);
    bmVectorAdd(body->velocity, change);
    bmVectorAdd(body->lastVelocity, change);
    bApplyDeadZone(body, body->velocity);
    // A null offset stands for a push through the centre of mass, which causes no spin.
    if (!offset || (body->flags & BBODYFLAG_NOROTATION))
        return;
    bAngularResponse(body, change, scale, impulse, offset);
    bmVectorAdd(body->angularVelocity, change);
    bmVectorAdd(body->lastAngularVelocity, change);
}

// Works like an impulse, but on the pose instead of the velocity. Only position and orientation
// change; the matrices, the next pose and the world copy stay as they were.
void bBodyApplyDisplacement(_TBBody* body, float scale, const float* displacement, const float* offset)
{
    if (bAsleep(body) || bFrozen(body) || !body->geometry)
        return;
    bmVectorCMulAdd(body->position, displacement, scale * body->geometry->inverseMass);
    if (!offset || (body->flags & BBODYFLAG_NOROTATION))
        return;
    TBQuaternion theta, turn;
    bAngularResponse(body, theta, scale, displacement, offset);
    // A zero w makes the small turn a pure quaternion, as the first-order step q + 0.5 * q * theta
    // requires.
    theta[3] = 0.0f;
    bmQuatMultiply(turn, body->orientation, theta);
    for (int i = 0; i < 4; ++i)
        body->orientation[i] += 0.5f * turn[i];
    // The sum is slightly too long: a turn of 0.2 about z from the identity gives (0, 0, 0.1, 1),
    // of length about 1.005. Without this the error would grow with each call.
    bmQuatNorm(body->orientation, body->orientation);
}

// Only adds to the force and torque sums; mass and inertia play no part here and the velocity does
// not change yet.
void bBodyApplyForce(_TBBody* body, float scale, const float* force, const float* offset)
{
    if (bAsleep(body) || (body->flags & BBODYFLAG_NOIMPULSES))
        return;
    TBVector scaled;
    bmVectorCMul(scaled, force, scale);
    bmVectorAdd(body->force, scaled);
    if (!offset || (body->flags & BBODYFLAG_NOROTATION))
        return;
    TBVector moment;
    bmVectorCross(moment, scaled, offset);
    bmVectorAdd(body->torque, moment);
}
