// What each type of controller does to its body (or its wheels) in a
// sub-step.
#include <algorithm>
#include <cmath>

#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bController.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMaths.h"

namespace {

void bToWorld(float* out, const _TBBody* body, const float* v)
{
    // Callers pass the same vector as out and v, so the multiplication has to work in place.
    bmMatMultiply33Vector2(out, body->orientationMatrix, v);
    out[3] = 1.0f;
}

void bToBody(float* out, const _TBBody* body, const float* v)
{
    bmMatMultiply33Vector2(out, body->inverseOrientationMatrix, v);
    out[3] = 1.0f;
}

// Applies a world force at the controller's point, waking the body; nothing
// for a body that takes no forces.
void bPush(_TBBodyController* controller, const float* force)
{
    _TBBody* body = controller->body;
    TBVector offset;
    bToWorld(offset, body, controller->position);
    if (body->flags & BBODYFLAG_NOIMPULSES)
        return;
    // The body is woken only after the flag test, so a thruster on a body that takes no forces
    // does not disturb its sleep.
    bcBodyEnable(body, 0);
    bBodyApplyForce(body, 1.0f, force, offset);
    if (bForceStore)
        bForceRecordNow(body, offset, force, 0, 255, 0, 127);
}

// Constant power above unit speed along the direction, constant force below.
void bThrustForce(float* force, const _TBThrustParams& thrust, const float* velocity)
{
    TBVector v;
    bmVectorCopy(v, velocity);
    // For negative power the velocity is turned round, so s is the speed in the direction of the
    // push whichever way that is.
    if (thrust.power < 0.0f)
        bmVectorNegate(v);
    const float s = bmVectorDot(thrust.direction, v);
    // Power 100 gives a force of 5 at speed 20 and 100 at speed 0.5. The floor of 1 also keeps the
    // divisor away from zero and from negative speeds. The direction has to be of unit length for
    // s to be a speed.
    bmVectorCMul(force, thrust.direction, thrust.power / std::max(s, 1.0f));
    force[3] = 1.0f;
}

void bAddTorque(_TBBody* body, const float* axis, float amount)
{
    bmVectorCMulAdd(body->torque, axis, amount);
}

// The driven wheels of a gearbox: [first, last).
void bDrivenWheels(const _TBGearBoxParams& box, int* first, int* last)
{
    // With four wheels, 0 and 1 are the front pair and 2 and 3 the rear. Both bits give [0, 4),
    // front alone [0, 2), and without the front bit [2, 4). With another count the drive bits are
    // ignored and all wheels are driven.
    if (box.wheelCount == 4) {
        *first = box.gearFlags & BGEARBOX_FRONTDRIVE ? 0 : 2;
        *last = box.gearFlags & BGEARBOX_FRONTDRIVE && !(box.gearFlags & BGEARBOX_REARDRIVE) ? 2 : 4;
    } else {
        *first = 0;
        *last = box.wheelCount;
    }
}

float bWheelSpin(const _TBGearBoxParams& box, const float* axle, const _TBBody* wheel)
{
    // The sign is flipped in reverse, so a positive spin means turning the way the gear drives. A
    // wheel that stands still or turns the other way counts as 0.01, which keeps the engine speed
    // positive.
    float s = bmVectorDot(axle, wheel->angularVelocity);
    if (box.gear == 0)
        s = -s;
    return std::max(s, 0.01f);
}

float bSpinRpm(const _TBGearBoxParams& box, float spin)
{
    // The last factor is 60 / (2 pi), from radians a second to turns a minute. A spin of 10 with
    // ratio 3 and final drive 4 gives about 1146 rpm.
    return spin * box.gearRatios[box.gear] * box.finalDrive * 9.549296f;
}

}   // namespace

float bGetWingLiftDrag(const _TBBodyController* wing, float* lift, float* drag)
{
    const _TBBody* body = wing->body;
    const _TBWingParams& p = wing->wing;
    TBVector v, d, f, u, cross;
    // Works in the body's frame, where the wing's axes are given, and turns the two forces to
    // world space at the end.
    bToBody(v, body, body->velocity);
    const float speed = bmVectorNorm(d, v);
    bmVectorCopy(drag, d);
    // At rest there is no direction of flow. Lift is left as the caller set it, so it has to be
    // initialised before the call.
    if (speed == 0.0f)
        return 0.0f;
    // From here d points against the motion, which is the way drag pushes.
    bmVectorNegate(d);
    TBMatrix m;
    bmQuatToMatrix(m, wing->orientation);
    bmMatMultiply33Vector2(f, m, p.forwardAxis);
    bmMatMultiply33Vector2(u, m, p.liftAxis);
    const float vf = bmVectorDot(v, f);
    // The double cross product gives u minus its part along d, so lift is perpendicular to the
    // flow. It is not normalised: its length falls with the cosine of the angle of attack.
    bmVectorCross(cross, d, u);
    bmVectorCross(lift, cross, d);
    // The clamp keeps rounding from pushing the dot product past 1, where asin gives NaN. With
    // lift axis y, forward axis z and velocity (0, -1, 10), d . u is 1 / sqrt(101) and alpha about
    // 0.1 radians.
    const float alpha = std::asin(std::clamp(bmVectorDot(d, u), -1.0f, 1.0f));
    // Only the speed along the forward axis builds pressure, so sideways flow adds none. A
    // pressure factor of 1.2 and vf = 10 give 120.
    const float q = p.pressureFactor * vf * vf;
    // The graphs are read without clamping, so a point graph gives no force at an angle outside
    // its points.
    bmVectorCMul(lift, bcControlGraphGetValue(p.liftGraph, alpha, 0) * q);
    bmVectorCMul(drag, d, bcControlGraphGetValue(p.dragGraph, alpha, 0) * q);
    bToWorld(lift, body, lift);
    bToWorld(drag, body, drag);
    return alpha;
}

void bApplyThrustControllerEffect(_TBBodyController* controller, float)
{
    TBVector v, force;
    // The direction is in body space, so the velocity is brought there for the dot product and the
    // force is turned back before it is pushed.
    bToBody(v, controller->body, controller->body->velocity);
    bThrustForce(force, controller->thrust, v);
    bToWorld(force, controller->body, force);
    bPush(controller, force);
}

void bApplyWorldThrustControllerEffect(_TBBodyController* controller, float)
{
    TBVector force;
    bThrustForce(force, controller->thrust, controller->body->velocity);
    bPush(controller, force);
}

void bApplyMotorControllerEffect(_TBBodyController* controller, float)
{
    _TBBody* body = controller->body;
    TBVector w, a;
    bmVectorCopy(w, body->angularVelocity);
    // The thrust rule applied to rotation: the torque is power over the spin about the axis, with
    // the same floor of 1. Power 50 gives a torque of 5 at 10 radians a second.
    if (controller->thrust.power < 0.0f)
        bmVectorNegate(w);
    bToWorld(a, body, controller->thrust.direction);
    const float s = bmVectorDot(a, w);
    bcBodyEnable(body, 0);
    bAddTorque(body, a, controller->thrust.power / std::max(s, 1.0f));
}

void bApplyGearBoxControllerEffect(_TBBodyController* controller, float)
{
    _TBGearBoxParams& box = controller->gearBox;
    int first, last;
    bDrivenWheels(box, &first, &last);
    if (first >= last)
        return;
    TBVector axles[BCONTROLLER_MAXWHEELS];
    // All driven wheels are checked before anything is changed, so one empty entry stops the whole
    // gearbox for the sub-step, rpm and gear included.
    for (int i = first; i < last; ++i)
        if (!box.wheels[i])
            return;
    for (int i = first; i < last; ++i)
        bToWorld(axles[i], box.wheels[i], box.axles[i]);
    // The spin is measured on the first driven wheel, whose axle is in world terms.
    const float spin = bWheelSpin(box, axles[first], box.wheels[first]);
    if (box.gearFlags & BGEARBOX_SPEEDRPM) {
        const float radius = box.wheels[0]->geometry ? box.wheels[0]->geometry->radius : 0.0f;
        // Speed over the wheel's circumference is turns a second, and 60 makes it turns a minute.
        // Speed 20, radius 0.3, ratio 3 and final drive 4 give about 7639 rpm.
        box.engineRpm = bmVectorLen(controller->body->velocity) / (2.0f * float(M_PI) * radius) *
                        box.gearRatios[box.gear] * box.finalDrive * 60.0f;
    } else {
        box.engineRpm = bSpinRpm(box, spin);
    }
    if (box.gearFlags & BGEARBOX_AUTOMATIC) {
        auto canUpshift = [&box] { return box.gear != 0 && box.gear < box.gearCount - 1; };
        // Several gears can change in one sub-step, as the rpm is recomputed after each. Going
        // from ratio 3 to ratio 2 takes 6600 rpm to 4400. The downshift threshold has to lie below
        // that, or the second loop undoes the shift. Reverse does not shift up, and gearCount - 1
        // is the top gear.
        while (box.engineRpm > box.upshiftRpm && canUpshift()) {
            ++box.gear;
            box.engineRpm = bSpinRpm(box, spin);
        }
        // Stops at gear 1, so the automatic never drops into reverse by itself.
        while (box.engineRpm < box.downshiftRpm && box.gear > 1) {
            --box.gear;
            box.engineRpm = bSpinRpm(box, spin);
        }
    }
    // Rpm and gear are already updated by now, so they follow a coasting vehicle. The flag lets
    // the wheels be woken once and then fall asleep; bcControllerSetPower clears it when the
    // throttle changes.
    if (box.throttle == 0.0f) {
        if (!(box.gearFlags & BGEARBOX_WOKEN)) {
            box.gearFlags |= BGEARBOX_WOKEN;
            for (int i = first; i < last; ++i)
                bcBodyEnable(box.wheels[i], 0);
        }
        return;
    }
    // A graph value of 200 at half throttle with ratio 3 and final drive 4 gives 1200. Each driven
    // wheel gets this full amount; it is not divided among them.
    float torque = bcControlGraphGetValue(box.torqueGraph, box.engineRpm, 0) * box.throttle *
                   box.gearRatios[box.gear] * box.finalDrive;
    if (box.gear == 0)
        torque = -torque;
    float share[BCONTROLLER_MAXWHEELS];
    std::fill_n(share, BCONTROLLER_MAXWHEELS, torque);
    if (box.wheelCount > 1 && box.gearFlags & BGEARBOX_DIFFERENTIAL) {
        float spins[BCONTROLLER_MAXWHEELS], mean = 0.0f;
        for (int i = first; i < last; ++i)
            mean += spins[i] = bWheelSpin(box, axles[i], box.wheels[i]);
        mean /= float(last - first);
        // Wheels faster than the mean get less and the others more. With torque 100, differential
        // 2 and spins 10 and 20, the mean is 15: the slower wheel gets 200 and the faster 50. At
        // equal spins none is above the mean, so all are multiplied.
        for (int i = first; i < last; ++i)
            share[i] = spins[i] > mean ? torque / box.differential : torque * box.differential;
    }
    if (box.wheelCount <= 1)
        last = first + 1;
    for (int i = first; i < last; ++i) {
        _TBBody* wheel = box.wheels[i];
        const _TBSimulationContact* contact = wheel->mainContact;
        if (box.gearFlags & BGEARBOX_NEEDCONTACT && !contact)
            continue;
        // A wheel without contact passes this test, so only the need-contact flag holds torque
        // back from a wheel in the air.
        if (box.gearFlags & BGEARBOX_MAXGROUNDSPEED && contact &&
            bmVectorLen(contact->relativeVelocity) > box.maxGroundSpeed)
            continue;
        bcBodyEnable(wheel, 0);
        bAddTorque(wheel, axles[i], share[i]);
    }
}

void bApplySteeringControllerEffect(_TBBodyController* controller, float dt)
{
    _TBSteeringParams& s = controller->steering;
    const float old = s.angle;
    if (s.steerFlags & 1) {
        s.targetAngle = s.centreAngle + s.angleRange * s.power;
        // The angle moves at most this far in a sub-step: at rate 2 and dt 0.01 that is 0.02
        // radians, so a target 0.5 away takes 25 sub-steps.
        const float limit = dt * s.rate;
        s.angle += std::clamp(s.targetAngle - s.angle, -limit, limit);
    } else {
        s.angle = s.centreAngle + s.angleRange * s.power;
    }
    // The joints are told only of a changed angle, so steering held still does not touch them.
    if (s.angle != old)
        for (int i = 0; i < s.wheelJointCount; ++i)
            if (s.wheelJoints[i])
                bcJointSetWheelAngle(s.wheelJoints[i], s.angle);
    const _TBBody* body = controller->body;
    // Bodies turned directly are set again even when the angle is unchanged, because the steered
    // body itself may have turned. Only an unchanged angle on a disabled body lets this be
    // skipped.
    if (s.bodyCount <= 0 || (s.angle == old && body->state & BBODYSTATE_DISABLED))
        return;
    TBVector d, x, z;
    // Turns the body's first axis by the angle within the plane of its first and third axes; at
    // angle 0, d is the first axis itself.
    bmVectorCMul(x, body->orientationMatrix[0], std::cos(s.angle));
    bmVectorCMul(z, body->orientationMatrix[2], std::sin(s.angle));
    bmVectorSub(d, x, z);
    d[3] = 1.0f;
    for (int i = 0; i < s.bodyCount; ++i) {
        _TBBody* turned = s.bodies[i];
        if (!turned)
            continue;
        TBMatrix rows = {};
        // Builds a right-angled frame with d as its first axis that stays as near as possible to
        // the turned body's own second axis, so the body keeps its roll about d.
        bmVectorCross(rows[2], d, turned->orientationMatrix[1]);
        bmVectorNorm(rows[2], rows[2]);
        bmVectorCross(rows[1], rows[2], d);
        bmVectorNorm(rows[1], rows[1]);
        bmVectorCopy(rows[0], d);
        rows[0][3] = rows[1][3] = rows[2][3] = 0.0f;
        rows[3][3] = 1.0f;
        TBQuaternion q;
        bmMatrixToQuat(q, rows);
        bcBodyEnable(turned, 0);
        bBodySetOrientation(turned, q, BBODYPOSREF_ROTATION);
        // Only the spin about d survives, as any other would turn the body out of the direction
        // just set. With d = (1, 0, 0), a spin of (3, 4, 0) becomes (3, 0, 0).
        bmVectorCMul(turned->angularVelocity, d, bmVectorDot(d, turned->angularVelocity));
        turned->angularVelocity[3] = 1.0f;
    }
}

void bApplyBrakeControllerEffect(_TBBodyController* controller, float)
{
    const _TBBrakeParams& brake = controller->brake;
    if (brake.power <= 0.0f)
        return;
    for (int i = 0; i < brake.wheelCount; ++i) {
        _TBBody* wheel = brake.wheels[i];
        if (!wheel)
            continue;
        TBVector rel, a;
        bmVectorCopy(rel, wheel->angularVelocity);
        // Braking against a reference body slows the wheel to that body's spin rather than to a
        // standstill in the world.
        if (brake.referenceBody)
            bmVectorSub(rel, brake.referenceBody->angularVelocity);
        bToWorld(a, wheel, brake.axles[i]);
        // Factor 0.5, a relative spin of 20 and power 0.4 give 4.
        float b = brake.factor * bmVectorDot(a, rel) * brake.power;
        if (brake.maxBrake != 0.0f && brake.maxBrake <= b)
            b = brake.maxBrake;
        if (brake.mode == 0) {
            bcBodyEnable(wheel, 0);
            // Mode 0 changes the spin directly and does not scale with dt. Without a maximum,
            // factor times power of 1 removes the whole relative spin about the axle in one
            // sub-step, and more than 1 reverses it.
            bmVectorCMulAdd(wheel->angularVelocity, a, -b);
            wheel->angularVelocity[3] = 1.0f;
            // The stored last spin is changed along with the current one, so the two agree after
            // the brake's direct change.
            bmVectorCopy(wheel->lastAngularVelocity, wheel->angularVelocity);
        } else if (brake.mode == 1) {
            bcBodyEnable(wheel, 0);
            bAddTorque(wheel, a, -b);
        }
    }
}
