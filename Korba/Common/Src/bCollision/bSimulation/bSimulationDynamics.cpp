// The dynamics of one body within a sub-step: the body update before
// anything acts on it, the default force callback (gravity, controllers) and
// the default integrate callback with its integrator types.
//
// The integrators write only velocities, accelerations, accumulators and the
// sub-step's new pose; bBodyMove makes that pose the body's own once
// collisions are resolved. Position Verlet (type 5) is the exception: it
// moves the position itself and makes the new pose the one it reached.
#include <cmath>

#include "bCollision/bSimulation/bController.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"

namespace {

enum : int {
    BINTEGRATOR_EULER = 0,       // semi-implicit Euler
    BINTEGRATOR_FIRSTORDER = 1,  // velocity follows force
    BINTEGRATOR_MIDPOINT = 3,    // Euler with the exact displacement of a constant force
    BINTEGRATOR_UNIMPLEMENTED = 4,
    BINTEGRATOR_VERLET = 5,      // position Verlet: the velocity field holds the previous position
};

// A woken body that merely rests under gravity stays put: its acceleration
// may be this much above that of gravity (squared).
constexpr float BWOKEN_GRAVITYMARGIN = 1.1f;

void bLimitSpeed(float* velocity, float limit)
{
    if (limit <= 0.0f)
        return;
    const float speed = bmVectorLen(velocity);
    if (speed > limit)
        bmVectorCMul(velocity, limit / speed);
}

// The body keeps its second axis as near as it can while its first axis is
// the reference body's, and only turns about that axis.
void bAlignToReference(_TBBody* body)
{
    const float* axis = body->alignBody->orientationMatrix[0];
    TBVector side = {0.0f, 0.0f, 0.0f, 1.0f}, up = {0.0f, 0.0f, 0.0f, 1.0f};
    bmVectorCross(side, axis, body->orientationMatrix[1]);
    if (bmVectorNorm(side, side) != 0.0f) {   // a reference along the second axis leaves the body turned as it is
        bmVectorCross(up, side, axis);
        bmVectorNorm(up, up);
        TBMatrix m = {{axis[0], axis[1], axis[2], 0.0f},
                      {up[0], up[1], up[2], 0.0f},
                      {side[0], side[1], side[2], 0.0f},
                      {0.0f, 0.0f, 0.0f, 1.0f}};
        TBQuaternion q;
        bmMatrixToQuat(q, m);
        bcBodyEnable(body, 0);
        bBodySetOrientation(body, q, BBODYPOSREF_ROTATION);
    }
    bmVectorCMul(body->angularVelocity, axis, bmVectorDot(axis, body->angularVelocity));
}

// Drag against the velocities, clamped so that it cannot reverse them within
// the sub-step.
void bApplyDrag(_TBSimulation* sim, _TBBody* body, float length)
{
    float linear = 0.0f, angular = 0.0f;
    body->dragCallback(sim, body, body->velocity, body->angularVelocity, &linear, &angular);
    const float viscosity = sim->airViscosity;
    const float limit = 1.0f / (viscosity * length);
    linear = std::fmin(linear, body->geometry->mass * limit);
    angular = std::fmin(angular, body->geometry->minMomentOfInertia * limit);
    bmVectorCMulAdd(body->force, body->velocity, -linear * viscosity);
    bmVectorCMulAdd(body->torque, body->angularVelocity, -angular * viscosity);
}

// Gravity turning a body about its second reference point: the part of the
// weight across the lever, as a torque.
void bHang(const _TBSimulation* sim, _TBBody* body, const float* weight)
{
    const _TBCollisionGeometry* geom = body->geometry;
    if ((body->flags & BBODYFLAG_NOROTATION) || bmVectorEqual(geom->centreOfMass, geom->centreOfRotation))
        return;
    TBVector lever = {0.0f, 0.0f, 0.0f, 1.0f}, local = {0.0f, 0.0f, 0.0f, 1.0f};
    bmVectorSub(local, geom->centreOfMass, geom->centreOfRotation);
    bmMatMultiply33Vector2(lever, body->orientationMatrix, local);
    TBVector across = {0.0f, 0.0f, 0.0f, 1.0f}, direction = {0.0f, 0.0f, 0.0f, 1.0f};
    bmVectorCross(across, lever, sim->gravity);
    bmVectorCross(direction, across, lever);
    bmVectorNorm(direction, direction);
    TBVector pull = {0.0f, 0.0f, 0.0f, 1.0f}, turn = {0.0f, 0.0f, 0.0f, 1.0f};
    bmVectorCMul(pull, direction, bmVectorDot(direction, weight));
    bmVectorCross(turn, pull, lever);
    bmVectorAdd(body->torque, turn);
}

// The new orientation after turning at the angular velocity for a sub-step.
void bIntegrateOrientation(_TBBody* body, float length)
{
    const TBQuaternion spin = {body->angularVelocity[0], body->angularVelocity[1], body->angularVelocity[2], 0.0f};
    TBQuaternion turn;
    bmQuatMultiply(turn, body->orientation, spin);
    const float half = length * 0.5f;
    for (int i = 0; i < 4; ++i)
        body->nextOrientation[i] = body->orientation[i] + half * turn[i];
    bmQuatNorm(body->nextOrientation, body->nextOrientation);
}

void bMoveBy(_TBBody* body)
{
    bmVectorAdd(body->nextPosition, body->position, body->displacement);
    body->nextPosition[3] = 1.0f;
}

void bIntegrateEuler(_TBBody* body, float length, bool midpoint)
{
    const float inverseMass = body->geometry->inverseMass;
    TBVector change = {0.0f, 0.0f, 0.0f, 1.0f};
    bmVectorCMul(body->acceleration, body->force, inverseMass);
    bmVectorCMul(change, body->acceleration, length);
    bmVectorAdd(body->velocity, change);
    const float minimum = body->minimumSpeed;
    if (minimum != 0.0f && bmVectorSquaredLen(body->velocity) < minimum * minimum) {
        bmVectorZero(body->displacement);
        bmVectorCopy(body->nextPosition, body->position);
    } else {
        bmVectorCMul(body->displacement, body->velocity, length);
        if (midpoint)
            bmVectorCMulAdd(body->displacement, change, -length * 0.5f);
        bMoveBy(body);
    }
    if (body->flags & BBODYFLAG_NOROTATION)
        return;
    bApplyWorldInverseInertia(body, body->angularAcceleration, body->torque);
    bmVectorCMulAdd(body->angularVelocity, body->angularAcceleration, length);
    bIntegrateOrientation(body, length);
}

void bIntegrateFirstOrder(_TBBody* body, float length)
{
    const _TBCollisionGeometry* geom = body->geometry;
    bmVectorCMul(body->velocity, body->force, geom->inverseMass);
    bmVectorCMul(body->displacement, body->velocity, length);
    bMoveBy(body);
    if (body->flags & BBODYFLAG_NOROTATION)
        return;
    TBMatrix inertia, inverse;
    bcBodyGetMomentOfInertia(body, inertia, BBODYSPACE_BODY);
    TBVector momentum = {0.0f, 0.0f, 0.0f, 1.0f}, total = {0.0f, 0.0f, 0.0f, 1.0f};
    bmMatMultiply33Vector2(momentum, inertia, body->angularVelocity);
    bmVectorCross(total, body->angularVelocity, momentum);
    bmVectorAdd(total, body->torque);
    bCopyMatrix(inverse, geom->inverseMomentOfInertia);
    if (geom->flags & BCOLGEOMFLAG_MOIVECTOR)
        inverse[0][1] = inverse[0][2] = 0.0f;
    bmMatMultiply33Vector2(body->angularAcceleration, inverse, total);
    bmVectorCMulAdd(body->angularVelocity, body->angularAcceleration, length);
    bIntegrateOrientation(body, length);
}

void bIntegrateVerlet(const _TBSimulation* sim, _TBBody* body, float length)
{
    bmVectorCMul(body->acceleration, body->force, body->geometry->inverseMass);
    TBVector step = {0.0f, 0.0f, 0.0f, 1.0f};
    bmVectorSub(step, body->position, body->velocity);
    bmVectorCopy(body->velocity, body->position);
    for (int a = 0; a < 3; ++a)
        if (std::fabs(body->velocity[a]) <= sim->velocityDeadZone)
            body->velocity[a] = 0.0f;
    bmVectorCMulAdd(step, body->acceleration, length * length);
    bmVectorAdd(body->position, step);
    bmVectorCopy(body->displacement, step);
    bmVectorCopy(body->nextPosition, body->position);
    bmQuatCopy(body->nextOrientation, body->orientation);
}

void bReportIntegrator(int type)
{
    if (!bSimVerbose())
        return;
    if (type == BINTEGRATOR_UNIMPLEMENTED)
        bPrintError("bSimulationIntegrate: Unimplemented integrator type: %d\n", type);
    else
        bPrintError("bSimulationIntegrate: Unknown integrator type: %d\n", type);
}

// A just-woken body under no other force than its weight stays at rest.
bool bRestsUnderGravity(const _TBSimulation* sim, _TBBody* body)
{
    bmVectorCMul(body->acceleration, body->force, body->geometry->inverseMass);
    const float scale = body->gravityScale;
    const float weight = BWOKEN_GRAVITYMARGIN * scale * scale * bmVectorSquaredLen(sim->gravity);
    return bmVectorIsZero(body->velocity) && bmVectorIsZero(body->angularVelocity) &&
           bmVectorIsZero(body->angularAcceleration) && bmVectorSquaredLen(body->acceleration) < weight;
}

void bClearAccumulators(_TBBody* body) { bZeroVectors({body->force, body->torque}); }

}   // namespace

int bUpdateBody(_TBSimulation* sim, _TBBody* body, void* length)
{
    _TBCollisionGeometry* geom = body->geometry;
    if (!(body->flags & BBODYFLAG_MOVING) || (body->state & BBODYSTATE_DISABLED) || !geom)
        return 1;
    const float h = *static_cast<const float*>(length);
    if (body->alignBody)
        bAlignToReference(body);
    if (geom->type != BBODYTYPE_NOCOLLISION && geom->type != BBODYTYPE_ALWAYSCOLLIDE)
        bBodySetWorldCollisionGeometry(body, geom, body->worldGeometry, body->position, body->orientation, nullptr,
                                       nullptr);
    bLimitSpeed(body->velocity, sim->maxSpeed);
    bLimitSpeed(body->angularVelocity, sim->maxAngularSpeed);
    if (body->updateCallback)
        body->updateCallback(sim, body, h);
    else if (sim->forceCallback)
        sim->forceCallback(sim, body, h);
    if (!(body->flags & (BBODYFLAG_NOIMPULSES | BBODYFLAG_NOUPDATE)) && !(sim->stepFlags & BSIMSTEP_NODRAG) &&
        body->dragCallback)
        bApplyDrag(sim, body, h);
    return 1;
}

void bSimulationCalculateForces(_TBSimulation* sim, _TBBody* body, float length)
{
    if (!(sim->stepFlags & BSIMSTEP_NOGRAVITY) && !(body->flags & (BBODYFLAG_NOIMPULSES | BBODYFLAG_NOGRAVITY)) &&
        body->geometry) {
        TBVector weight = {0.0f, 0.0f, 0.0f, 1.0f};
        bmVectorCMul(weight, sim->gravity, body->geometry->mass * body->gravityScale);
        if (body->state == BBODYSTATE_HANGING)
            bHang(sim, body, weight);
        else
            bmVectorAdd(body->force, weight);
    }
    for (_TBBodyController* controller = body->controllers; controller; controller = controller->next)
        bApplyControllerEffect(controller, length);
}

void bSimulationIntegrate(_TBSimulation* sim, _TBBody* body, float length, int fromStart)
{
    if (!body->geometry) {   // nothing to move
        bClearAccumulators(body);
        return;
    }
    if (fromStart) {
        if (body->state & BBODYSTATE_JUSTWOKEN) {
            body->state &= ~BBODYSTATE_JUSTWOKEN;
            if (bRestsUnderGravity(sim, body)) {
                bZeroVectors({body->force, body->torque, body->velocity, body->angularVelocity, body->lastVelocity,
                              body->lastAngularVelocity});
                return;
            }
        }
        bmVectorCopy(body->lastVelocity, body->velocity);
        bmVectorCopy(body->lastAngularVelocity, body->angularVelocity);
    } else {
        // Again from the sub-step's start, under the forces that acted then
        // (the first integration moved them to the last force and torque).
        bmVectorCopy(body->velocity, body->lastVelocity);
        bmVectorCopy(body->angularVelocity, body->lastAngularVelocity);
        bmVectorCopy(body->force, body->lastForce);
        bmVectorCopy(body->torque, body->lastTorque);
    }
    if (body->flags & BBODYFLAG_FROZEN) {
        bClearAccumulators(body);
        return;
    }
    switch (sim->integratorType) {
    case BINTEGRATOR_EULER:
    case BINTEGRATOR_MIDPOINT:
        bIntegrateEuler(body, length, sim->integratorType == BINTEGRATOR_MIDPOINT);
        break;
    case BINTEGRATOR_FIRSTORDER:
        bIntegrateFirstOrder(body, length);
        break;
    case BINTEGRATOR_VERLET:
        bIntegrateVerlet(sim, body, length);
        break;
    default:
        bReportIntegrator(sim->integratorType);
        break;
    }
    bmVectorCopy(body->lastForce, body->force);
    bmVectorCopy(body->lastTorque, body->torque);
    bClearAccumulators(body);
}
