// Body controllers: curves, parameters and each type's effect on its body.
#include <cmath>
#include <cstring>

#include "bCollision/bSimulation/bController.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bSimulationTestEnv.h"

namespace {

// Each controller test fills a parameter record, has Make copy it into an active controller on a
// moving body, applies the effect with a step of 0.1 and compares the force, torque, spin or
// steering angle left behind. Curves are tried first without a body, since the gearbox and wing
// read theirs through the same graph type. State set on a body or controller carries over between
// the steps of a test, so the order of its blocks matters.
class Controllers : public SimTest {
protected:
    // A controller of the type on the body, made active with its parameters.
    _TBBodyController* Make(int type, _TBBody* body, const _TBBodyController& params)
    {
        // The type goes in before the parameters because bcControllerSetParams chooses by type
        // what to copy. The wing address stands for whichever parameter set the caller filled.
        _TBBodyController* controller = Keep(_TBBodyController{});
        controller->type = type;
        controller->flags = BCONTROLLERFLAG_ACTIVE;
        bcControllerSetParams(controller, &params.wing);
        bControllerAttach(controller, body);
        return controller;
    }

    _TBBody* Moving(std::initializer_list<float> at = {0, 0, 0}) { return Body(Sphere(0, 0, 0, 0.5f, 1), at, nullptr, BBODYFLAG_MOVING); }
};

_TBControlGraph EngineCurve()
{
    return {1.0f, 0, {13}, {&engineTorqueData[0][0]}, -1, 100000, 0, 550};
}

TEST_F(Controllers, GraphValues)
{
    const _TBControlGraph engine = EngineCurve();
    EXPECT_FLOAT_EQ(bcControlGraphGetValue(&engine, 4250, 0), 537.5f);
    EXPECT_FLOAT_EQ(bcControlGraphGetValue(&engine, 200, 0), 400.0f);   // the first segment holding it
    static const float points[] = {0, 1, 10, 3};
    // The first value scales the curve: at x = 5 the points give 2, and 2 x 2 is 4. The last four
    // values are the x range and the scaled y range.
    const _TBControlGraph two = {2.0f, 0, {2}, {points}, 0, 10, 2, 6};
    struct Case {
        float x;
        int clamp;
        float y;
    };
    // Outside 0 to 10 an unclamped read gives 0, not the end value; clamped reads give the ends, 2
    // x 1 = 2 and 2 x 3 = 6.
    for (const Case& c : {Case{5, 0, 4}, Case{20, 0, 0}, Case{20, 1, 6}, Case{-1, 0, 0}, Case{-1, 1, 2}})
        EXPECT_FLOAT_EQ(bcControlGraphGetValue(&two, c.x, c.clamp), c.y) << c.x << " clamp " << c.clamp;
    _TBControlGraph function = {};
    function.flags = BCONTROLGRAPH_FUNCTION;
    // The scale of this graph is zero, yet 2 x 10 + 1 = 21 comes back whole, so a function's
    // result is not multiplied by it.
    function.function = [](void*, int clamp, float x) { return x * 10 + float(clamp); };
    EXPECT_EQ(bcControlGraphGetValue(&function, 2, 1), 21.0f);
}

TEST_F(Controllers, ParametersAreCopiedAndClamped)
{
    _TBBodyController params{};
    params.wing.k1 = 2;
    params.wing.k2 = 3;
    _TBBody* body = Moving();
    // The factor is worked out once when parameters are set: 0.5 x 2 x 3 = 3.
    EXPECT_EQ(Make(BCONTROLLER_WING, body, params)->wing.pressureFactor, 3.0f);
    params = {};
    params.gearBox.gear = 12;
    params.gearBox.gearCount = 40;
    params.gearBox.wheelCount = 9;
    _TBBodyController* box = Make(BCONTROLLER_GEARBOX, body, params);
    // A gear is an index, so its top is 7 where the count's top is 8.
    EXPECT_EQ(box->gearBox.gear, 7);
    EXPECT_EQ(box->gearBox.gearCount, 8);
    EXPECT_EQ(box->gearBox.wheelCount, 4);
    // No drive flag was given, and setting parameters then turns on both pairs.
    EXPECT_EQ(box->gearBox.gearFlags, BGEARBOX_FRONTDRIVE | BGEARBOX_REARDRIVE);
    params = {};
    params.gearBox.gear = -3;
    EXPECT_EQ(Make(BCONTROLLER_GEARBOX, body, params)->gearBox.gear, 0);
    params = {};
    params.steering.wheelJointCount = 6;
    params.steering.bodyCount = -1;
    _TBBodyController* steering = Make(BCONTROLLER_STEERING, body, params);
    EXPECT_EQ(steering->steering.wheelJointCount, 4);
    EXPECT_EQ(steering->steering.bodyCount, 0);
    LogCapture log;
    _TBBodyController* odd = Make(9, body, params);
    EXPECT_EQ(log.Count("bcControllerSetParams: Unsupported controller type 9"), 1);
    EXPECT_EQ(odd->steering.wheelJointCount, 0);   // nothing copied
    bApplyControllerEffect(odd, 0.1f);
    EXPECT_EQ(log.Count("bControllerEffect: Unsupported controller type 9"), 1);
    // The body's list, newest first, and detaching.
    EXPECT_EQ(body->controllers, odd);
    // Five controllers were made, and this one sits second from the head, so the unlinking happens
    // inside the list and must leave the other four reachable.
    bcControllerDetach(steering);
    EXPECT_EQ(steering->body, nullptr);
    int count = 0;
    for (_TBBodyController* c = body->controllers; c; c = c->next)
        ++count;
    EXPECT_EQ(count, 4);
}

TEST_F(Controllers, ThrustIsConstantPowerAboveUnitSpeed)
{
    struct Case {
        float speed, force;
    };
    // Force is power over speed, 100 / 4 = 25, but a speed below 1 counts as 1: at 0.5 the force
    // is 100, not 200, and a body at rest causes no division by zero.
    for (const Case& c : {Case{0.5f, 100}, Case{4, 25}}) {
        _TBBody* body = Moving();
        _TBBodyController params{};
        bmVectorSet(params.thrust.direction, 1, 0, 0, 1);
        params.thrust.power = 100;
        _TBBodyController* thrust = Make(BCONTROLLER_THRUST, body, params);
        bmVectorSet(body->velocity, c.speed, 0, 0, 1);
        bmVectorZero(body->force);
        bApplyControllerEffect(thrust, 0.1f);
        ExpectFloats(body->force, {c.force, 0, 0}, 1e-4f);
        thrust->flags = 0;   // inactive: nothing more
        bApplyControllerEffect(thrust, 0.1f);
        EXPECT_NEAR(body->force[0], c.force, 1e-4f);
    }
}

TEST_F(Controllers, AWingAtRestPushesNothing)
{
    static const float flat[] = {-10, 1, 10, 1};
    _TBControlGraph graph = {1, 0, {2}, {flat}, -10, 10, 1, 1};
    _TBBody* body = Moving();
    _TBBodyController params{};
    // One flat curve serves both, so lift and drag come out equal in size and differ only in
    // direction.
    params.wing.liftGraph = params.wing.dragGraph = &graph;
    params.wing.k1 = params.wing.k2 = 1;
    bmVectorSet(params.wing.liftAxis, 0, 1, 0, 1);
    bmVectorSet(params.wing.forwardAxis, 0, 0, 1, 1);
    _TBBodyController* wing = Make(BCONTROLLER_WING, body, params);
    bmQuatZero(wing->orientation);
    bmVectorZero(body->force);
    bApplyControllerEffect(wing, 0.1f);
    ExpectFloats(body->force, {0, 0, 0});
    // Moving forward, it lifts along its lift axis and drags backwards.
    bmVectorSet(body->velocity, 0, 0, 2, 1);
    TBVector lift, drag;
    EXPECT_FLOAT_EQ(bGetWingLiftDrag(wing, lift, drag), 0.0f);
    ExpectFloats(lift, {0, 2, 0}, 1e-5f);   // 0.5 x 1 x 1 x 2^2 x 1
    ExpectFloats(drag, {0, 0, -2}, 1e-5f);
}

TEST_F(Controllers, AMotorTurnsAboutItsAxis)
{
    _TBBody* body = Moving();
    _TBBodyController params{};
    bmVectorSet(params.thrust.direction, 0, 0, 1, 1);
    // A motor reads the thrust parameters, with the direction as its axis. The sign of the power
    // sets the way it drives, and the spin only divides it.
    params.thrust.power = -8;
    _TBBodyController* motor = Make(BCONTROLLER_MOTOR, body, params);
    bmVectorSet(body->angularVelocity, 0, 0, -4, 1);
    bApplyControllerEffect(motor, 0.1f);
    ExpectFloats(body->torque, {0, 0, -2}, 1e-5f);   // -8 / 4: spinning the way it drives
}

// Four wheels on a car body; the gearbox drives the pairs asked.
struct Car {
    _TBBody* body;
    _TBBody* wheels[4];
    _TBBodyController* box;
};

TEST_F(Controllers, AGearboxClimbsGearsAndDrivesItsWheels)
{
    static _TBControlGraph engine = EngineCurve();
    Car car;
    car.body = Moving();
    _TBBodyController params{};
    for (int i = 0; i < 4; ++i) {
        car.wheels[i] = Moving({float(i), 0, 0});
        params.gearBox.wheels[i] = car.wheels[i];
        bmVectorSet(params.gearBox.axles[i], 1, 0, 0, 1);
    }
    params.gearBox.wheelCount = 4;
    params.gearBox.gearCount = 5;
    params.gearBox.gear = 1;
    params.gearBox.gearFlags = BGEARBOX_AUTOMATIC;
    params.gearBox.finalDrive = 1;
    params.gearBox.upshiftRpm = 5000;
    params.gearBox.downshiftRpm = 1000;
    params.gearBox.throttle = 1;
    params.gearBox.torqueGraph = &engine;
    // Index 0 is reverse, hence the negative ratio; forward gears start at 1.
    const float ratios[5] = {-3, 4, 2, 1, 0.5f};
    std::copy(ratios, ratios + 5, params.gearBox.gearRatios);
    car.box = Make(BCONTROLLER_GEARBOX, car.body, params);
    // Spin 300 rad/s: first gear gives 11459 rpm; it climbs to gear 3 (2865)
    // in one step and stops below gearCount - 1.
    for (_TBBody* wheel : car.wheels)
        bmVectorSet(wheel->angularVelocity, 300, 0, 0, 1);
    // Second gear would still give 5730 rpm, above the upshift limit of 5000, so one call has to
    // shift twice.
    bApplyControllerEffect(car.box, 0.1f);
    EXPECT_EQ(car.box->gearBox.gear, 3);
    EXPECT_NEAR(car.box->gearBox.engineRpm, 300 * 9.549296f, 0.01f);
    // This comes to about 496.6, and each wheel gets all of it, not a quarter.
    const float torque = 475 + 25 * (300 * 9.549296f - 2000) / 1000;   // the curve between 2000 and 3000, ratio 1
    for (_TBBody* wheel : car.wheels)
        EXPECT_NEAR(wheel->torque[0], torque, 0.05f);
    // Reverse never shifts.
    car.box->gearBox.gear = 0;
    // Negative spin times the ratio of -3 gives about 8594 rpm, well past the upshift limit, so
    // only the rule for reverse holds the gear at 0.
    for (_TBBody* wheel : car.wheels)
        bmVectorSet(wheel->angularVelocity, -300, 0, 0, 1);
    bApplyControllerEffect(car.box, 0.1f);
    EXPECT_EQ(car.box->gearBox.gear, 0);
    // Only the rear pair driven: the spin is read on wheel 2.
    car.box->gearBox.gear = 3;
    car.box->gearBox.gearFlags = 0;
    bmVectorSet(car.wheels[0]->angularVelocity, 0, 0, 0, 1);
    // Wheel 0 stands still, so reading it would give 0 rpm. The 955 rpm expected lies under the
    // downshift limit of 1000, but with the automatic flag cleared gear 3 stays.
    bmVectorSet(car.wheels[2]->angularVelocity, 100, 0, 0, 1);
    bApplyControllerEffect(car.box, 0.1f);
    EXPECT_NEAR(car.box->gearBox.engineRpm, 100 * 9.549296f, 0.01f);
    // With the throttle at 0 the wheels are woken once, then left alone.
    bcControllerSetPower(car.box, 0);
    for (_TBBody* wheel : car.wheels)
        bmVectorZero(wheel->torque);
    bApplyControllerEffect(car.box, 0.1f);
    EXPECT_TRUE(car.box->gearBox.gearFlags & BGEARBOX_WOKEN);
    // The wheel is put to sleep only after the first pass has set the woken flag. Waking on each
    // step would keep a car with no throttle from ever coming to rest.
    bcBodyDisable(car.wheels[2], 0, 0, 1);
    bApplyControllerEffect(car.box, 0.1f);
    EXPECT_TRUE(car.wheels[2]->state & BBODYSTATE_DISABLED);
    ExpectFloats(car.wheels[2]->torque, {0, 0, 0});
}

TEST_F(Controllers, ARateLimitedSteeringMovesAtItsRate)
{
    _TBBody* body = Moving();
    _TBBodyController params{};
    params.steering.steerFlags = 1;
    params.steering.angleRange = 1;
    params.steering.rate = 2;
    params.steering.power = 1;
    _TBBodyController* steering = Make(BCONTROLLER_STEERING, body, params);
    // The target is power x range = 1, and one step may move the angle by 2 x 0.1 = 0.2.
    bApplyControllerEffect(steering, 0.1f);
    EXPECT_NEAR(steering->steering.angle, 0.2f, 1e-6f);
    EXPECT_EQ(steering->steering.targetAngle, 1.0f);
    steering->steering.power = 0.25f;
    // The first step has 0.05 left to go and must stop at the target; a full step would overshoot
    // to 0.4.
    for (int i = 0; i < 3; ++i)
        bApplyControllerEffect(steering, 0.1f);
    EXPECT_NEAR(steering->steering.angle, 0.25f, 1e-6f);
    // A body turned directly keeps its up axis and faces the steered direction.
    _TBBody* turned = Moving();
    steering->steering.steerFlags = 0;
    steering->steering.bodies[0] = turned;
    steering->steering.bodyCount = 1;
    // Without the rate flag the angle jumps from 0.25 to 0.5 in one step, where the limit would
    // have stopped it at 0.45.
    steering->steering.power = 0.5f;
    bApplyControllerEffect(steering, 0.1f);
    ExpectFloats(turned->orientationMatrix[0], {std::cos(0.5f), 0, -std::sin(0.5f)}, 1e-5f);
    ExpectFloats(turned->orientationMatrix[1], {0, 1, 0}, 1e-5f);
}

TEST_F(Controllers, ABrakeIsCappedAtItsMaximum)
{
    _TBBody* body = Moving();
    _TBBody* wheel = Moving({2, 0, 0});
    _TBBodyController params{};
    params.brake.wheels[0] = wheel;
    params.brake.wheelCount = 1;
    bmVectorSet(params.brake.axles[0], 1, 0, 0, 1);
    params.brake.factor = 1;
    params.brake.power = 1;
    params.brake.maxBrake = 1;
    _TBBodyController* brake = Make(BCONTROLLER_BRAKE, body, params);
    // Only the spin about the axle is braked. The cap lets 1 of the 3 go, and the 0.5 across the
    // axle has to survive.
    bmVectorSet(wheel->angularVelocity, 3, 0.5f, 0, 1);
    bApplyControllerEffect(brake, 0.1f);
    ExpectFloats(wheel->angularVelocity, {2, 0.5f, 0}, 1e-6f);
    ExpectFloats(wheel->lastAngularVelocity, {2, 0.5f, 0}, 1e-6f);
    // In torque mode it pushes against the spin; without power nothing.
    brake->brake.mode = 1;
    // A maximum of 0 means no cap here: the whole remaining spin of 2 becomes the torque, and the
    // velocity is left for the integration to change.
    brake->brake.maxBrake = 0;
    bApplyControllerEffect(brake, 0.1f);
    ExpectFloats(wheel->torque, {-2, 0, 0}, 1e-6f);
    bcControllerSetPower(brake, 0);
    bApplyControllerEffect(brake, 0.1f);
    ExpectFloats(wheel->torque, {-2, 0, 0}, 1e-6f);
}

}   // namespace
