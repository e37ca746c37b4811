// A four-wheeled vehicle from simulation data: a box on four wheel joints
// with a gear box, steering on the front pair and brakes, driven over a
// floor through its controllers.
#include <cmath>

#include "bCollision/bSimulation/bController.h"
#include "bSystemTestEnv.h"

namespace {

// Car() writes the simulation data, and the test loads it through SystemTest, stands it on a floor
// and drives it by setting controller powers. The controllers are found by the ids 1 to 3 given in
// Car(); body 0 is the chassis and bodies 1 to 4 are the wheels, in the order of the corner table.
// The test is one sequence of settling, throttle, steering and braking. Each phase starts from the
// motion the last one left, so several checks compare with values sampled just before.
class Vehicle : public SystemTest {
protected:
    static SimdFile Car()
    {
        SimdFile file;
        file.shapes = {simdBox(10, 1, 0.2f, 0.5f), simdSphere(1, 0.3f)};
        SimdBody chassis;
        chassis.position = {0, 0.7f, 0, 1};
        file.bodies.push_back(chassis);
        const float corners[4][2] = {{0.8f, -0.7f}, {0.8f, 0.7f}, {-0.8f, -0.7f}, {-0.8f, 0.7f}};   // front pair first
        for (int i = 0; i < 4; ++i) {
            SimdBody wheel;
            wheel.shape = 1;
            // The centre's height equals the sphere's radius, 0.3, so each wheel's lowest point
            // starts at y = 0.
            wheel.position = {corners[i][0], 0.3f, corners[i][1], 1};
            wheel.id = uint32_t(i + 1);
            file.bodies.push_back(wheel);
            SimdJoint joint;
            joint.kind = BJOINTTYPE_WHEEL;
            joint.body1 = 0;
            // Joints name bodies by index from 0, unlike the controllers' body numbers below.
            joint.body2 = i + 1;
            joint.anchor1 = joint.anchor2 = wheel.position;
            joint.order = i + 1;
            const float params[13] = {0, 0, 1, 1, 0, 1, 0, 1, 0, 0, -0.05f, 0.05f, 0};
            std::copy(params, params + 13, joint.params.begin());
            file.joints.push_back(joint);
        }
        SimdController gear;
        gear.kind = BSIMCONTROLLER_GEARBOX;
        gear.body = 1;
        gear.id = 1;
        for (int w = 0; w < 4; ++w) {
            // Four floats a wheel: w = 3 sets floats 14 and 15.
            gear.setFloat(4 * w + 2, 1);   // the axles: spinning about z rolls along +x
            gear.setFloat(4 * w + 3, 1);
            // Body numbers in a controller start at 1: w = 3 stores 5, which the test finds again
            // as bodies[4] in gearBox.wheels[3].
            gear.words[size_t(24 + w)] = uint32_t(w + 2);
        }
        gear.words[17] = 2;   // reverse and first
        gear.words[18] = 1;
        gear.setFloat(20, 1);
        gear.setFloat(28, 0.02f);
        gear.words[30] = 4;
        gear.setFloat(32, -1);
        gear.setFloat(33, 1);
        file.controllers.push_back(gear);
        SimdController steering;
        steering.kind = BSIMCONTROLLER_STEERING;
        steering.body = 1;
        steering.id = 2;
        // The number of wheel joints listed from word 8, read back by the test as wheelJointCount.
        steering.words[1] = 2;
        steering.setFloat(4, 0.4f);   // the angle range
        steering.words[8] = 1;   // the front wheels' joints
        steering.words[9] = 2;
        file.controllers.push_back(steering);
        SimdController brake;
        brake.kind = BSIMCONTROLLER_BRAKE;
        brake.body = 1;
        brake.id = 3;
        for (int w = 0; w < 4; ++w) {
            brake.setFloat(4 * w + 2, 1);
            brake.setFloat(4 * w + 3, 1);
            // The same numbering from 1 as in the gear box, but starting at word 16 instead of 24.
            brake.words[size_t(16 + w)] = uint32_t(w + 2);
        }
        brake.words[23] = 4;
        brake.setFloat(26, 0.5f);   // half the spin each sub-step
        file.controllers.push_back(brake);
        return file;
    }
};

TEST_F(Vehicle, AcceleratesTurnsAndBrakes)
{
    _TBSimulation* sim = World(BSIMCREATE_NEVERSLEEP);
    bcSimulationSetMethod(sim, BSIMMETHOD_PENALTY, 1, 0, 0, 1.0f / 240);
    sim->velocityDeadZone = 0;
    Floor(sim);
    _TBSimulationSystem* car = Make(Load(Car()));
    ASSERT_NE(car, nullptr);
    _TBBodyController* gear = bcSystemGetController(car, 1);
    _TBBodyController* steering = bcSystemGetController(car, 2);
    _TBBodyController* brake = bcSystemGetController(car, 3);
    // A null must end the test here, because the lines below read through these pointers.
    ASSERT_TRUE(gear && steering && brake);
    EXPECT_EQ(steering->steering.wheelJointCount, 2);
    EXPECT_EQ(gear->gearBox.wheels[3], car->bodies[4]);
    bcSimulationAddSystem(sim, car, nullptr, nullptr);
    _TBBody* chassis = car->bodies[0];
    // Sixty frames make one simulated second, so the phases below last 0.5, 2, 1 and 1.5 seconds.
    auto run = [sim](int frames) {
        for (int i = 0; i < frames; ++i)
            bcSimulationStep(sim, 1.0f / 60, -1, 8, 0);
    };
    run(30);   // settles on its wheels
    const float startX = chassis->position[0];
    bcControllerSetPower(gear, 1);
    run(120);
    EXPECT_GT(chassis->velocity[0], 1.0f) << "accelerates forward";
    EXPECT_GT(chassis->position[0], startX + 1.0f);
    // The chassis starts at 0.7 and the wheels' centres at 0.3, so it must still be above that
    // height.
    EXPECT_GT(chassis->position[1], 0.3f) << "on its wheels";
    // Steering left turns its heading about y.
    const float heading = std::atan2(-chassis->orientationMatrix[0][2], chassis->orientationMatrix[0][0]);
    // The throttle stays on through the turn.
    bcControllerSetPower(steering, 1);
    run(60);
    const float turned = std::atan2(-chassis->orientationMatrix[0][2], chassis->orientationMatrix[0][0]);
    // Either direction passes; the heading must change by more than 0.1 radian, about 6 degrees.
    EXPECT_GT(std::fabs(turned - heading), 0.1f) << "turns";
    // Braking without throttle slows it.
    bcControllerSetPower(steering, 0);
    bcControllerSetPower(gear, 0);
    // The length of the whole velocity, since after the turn the car no longer travels along x
    // alone.
    const float speed = bmVectorLen(chassis->velocity);
    bcControllerSetPower(brake, 1);
    run(90);
    // The wheels' spin held back, it slides and slows on the floor's friction.
    EXPECT_LT(bmVectorLen(chassis->velocity), 0.8f * speed) << "brakes";
    // Spin times the radius 0.3 is the rim's speed, which equals the travel speed when a wheel
    // rolls freely. At a speed of 3 a rolling wheel spins at 10, and this asks for less than 5.
    EXPECT_LT(std::fabs(car->bodies[1]->angularVelocity[2]) * 0.3f, 0.5f * bmVectorLen(chassis->velocity))
        << "its wheels turn slower than it rolls";
    bcSimulationRemoveSystem(sim, car);
}

}   // namespace
