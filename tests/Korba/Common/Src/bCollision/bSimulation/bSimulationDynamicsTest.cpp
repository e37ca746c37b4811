// Body dynamics: bodies at rest stay bit-identical, free fall in closed form
// for the Euler, exact-step and Verlet integrators, a free spin, drag that
// never reverses a velocity, speed caps, the axis reference, the hanging
// torque, bodies that do not turn, the unknown integrators, a woken body at
// rest, the minimum speed and the dead zone of the simulation node's method.
#include <cmath>
#include <cstring>

#include "bSimulationTestEnv.h"

namespace {

// Steps one or two bodies at a time and compares their state with values worked out by hand or by
// a small recurrence. Each test gets a fresh simulation from SetUp, with sleeping off and drag
// off, then changes gravity, flags or caps before it steps. Most tests go through Run, which
// repeats whole sub-steps of kH. A few call bUpdateBody, bSimulationCalculateForces or
// bSimulationIntegrate directly to look at a single stage, and the last one uses bcSimulationStep
// because it depends on the chosen method.
constexpr float kH = 1.0f / 240;

class Dynamics : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        sim = World(BSIMCREATE_NEVERSLEEP);
        // With drag on, the closed forms for falling and spinning below would not hold. Tests
        // about drag clear this bit again.
        sim->stepFlags |= BSIMSTEP_NODRAG;
    }

    // Runs n sub-steps with the integrator type.
    void Run(int n, int integrator = 0)
    {
        for (int i = 0; i < n; ++i)
            bSimulationSubStep(sim, kH, -1, 8, integrator);
    }

    // Compares bits, w included, so 0 and -0 count as different, which an == on the floats would
    // let pass.
    static bool Same(const float* a, const float* b) { return std::memcmp(a, b, 4 * sizeof(float)) == 0; }

    _TBSimulation* sim = nullptr;
};

TEST_F(Dynamics, BodiesAtRestStayBitIdentical)
{
    const TBVector none = {0, 0, 0, 1};
    bcSimulationSetGravity(sim, none);
    sim->stepFlags &= ~BSIMSTEP_NODRAG;   // drag of nothing is nothing
    TBQuaternion turned;
    // The axis has unit length (0.36 + 0.64 = 1), and the angle gives components that are not
    // exact in binary. Rounding from a needless renormalisation could then show up, which an
    // identity quaternion would hide.
    Turn(turned, 0.6f, 0.0f, 0.8f, 0.7f);
    _TBBody* moving = Body(Sphere(0, 0, 0, 0.5f, 2), {1.5f, -2.25f, 3}, turned, BBODYFLAG_MOVING);
    _TBBody* fixed = Body(Sphere(0, 0, 0, 0.5f, 2), {4, 5, 6}, turned, 0);
    for (_TBBody* body : {moving, fixed})
        bcSimulationAddBody(sim, body, nullptr, nullptr);
    // Copies of the whole bodies, taken after both were added, so whatever adding changes is not
    // counted as movement.
    _TBBody before[2] = {*moving, *fixed};
    Run(1000);
    const _TBBody* after[2] = {moving, fixed};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(Same(after[i]->position, before[i].position));
        EXPECT_TRUE(Same(after[i]->orientation, before[i].orientation));
        EXPECT_TRUE(Same(after[i]->velocity, before[i].velocity));
        EXPECT_TRUE(Same(after[i]->angularVelocity, before[i].angularVelocity));
        EXPECT_EQ(std::memcmp(after[i]->orientationMatrix, before[i].orientationMatrix, sizeof(TBMatrix)), 0);
    }
    // The world never sleeps, so even 1000 sub-steps (over 4 s) at rest must not disable the body.
    EXPECT_FALSE(moving->state & BBODYSTATE_DISABLED);
}

TEST_F(Dynamics, FreeFallInClosedForm)
{
    const int n = 240;
    // Gravity is the float -9.8f widened to double, so the expected values start from the same
    // rounded number as the simulation. With n = 240 the fall lasts one second.
    const double g = -9.8f, h = kH;
    struct Case {
        int integrator;
        double (*fallen)(double g, double h, int n);
    };
    // Euler updates the velocity first and then moves by the new velocity, so sub-step k falls k g
    // h^2 and the sum is g h^2 n(n + 1) / 2, about -4.920 here. The exact step gives g t^2 / 2 =
    // -4.9. Euler has to stay first, since the Verlet check below refers to cases[0].
    const Case cases[] = {
        {0, [](double g, double h, int n) { return g * h * h * n * (n + 1) / 2; }},
        {3, [](double g, double h, int n) { return 0.5 * g * (n * h) * (n * h); }},
        {5, [](double g, double h, int n) {   // x' = x + (x - x_) + g h^2, from rest, as floats
             const float step = float(g) * (float(h) * float(h));
             float previous = 0, x = 0;
             for (int i = 0; i < n; ++i) {
                 // The difference is taken first and the step added after, in float, to round as
                 // the integrator does. A sum in double would miss the drift that builds up over
                 // 240 sub-steps.
                 float move = x - previous;
                 move = move + step;
                 previous = x;
                 x = x + move;
             }
             return double(x);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.integrator);
        _TBBody* body = Ball(sim, {0, 0, 0}, 0.5f, 2);
        if (c.integrator == 5)   // its velocity field holds the previous position
            bmVectorCopy(body->velocity, body->position);
        Run(n, c.integrator);
        const double expected = c.fallen(g, h, n);
        EXPECT_NEAR(body->position[1], expected, 1e-5 * std::fabs(expected));
        EXPECT_EQ(body->position[0], 0.0f);
        EXPECT_EQ(body->position[3], 1.0f);
        if (c.integrator == 0) {
            EXPECT_NEAR(body->velocity[1], n * g * h, 1e-5 * std::fabs(n * g * h));
        }
        if (c.integrator == 5) {   // the float recurrence drifts a little from Euler's exact sum
            EXPECT_NEAR(body->position[1], cases[0].fallen(g, h, n), 1e-4 * std::fabs(expected));
        }
        // The next case drops its ball from the same origin, so this one has to leave the
        // simulation first or the two could touch.
        bcSimulationRemoveBody(sim, body);
    }
}

// Integrator 5 reads the velocity field as a position. For a ball at 0 with "velocity" 1, the
// first move is 0 - 1 = -1, and the field then holds 0. The second move is -1 - 0 = -1, which ends
// at -2. With gravity off the length of the sub-step plays no part.
TEST_F(Dynamics, VerletTakesTheVelocityForThePreviousPosition)
{
    const TBVector none = {0, 0, 0, 1}, velocity = {1, 0, 0, 1};
    bcSimulationSetGravity(sim, none);
    _TBBody* body = Ball(sim, {0, 0, 0});
    bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
    Run(1, 5);
    ExpectFloats(body->position, {-1, 0, 0, 1});
    ExpectFloats(body->nextPosition, {-1, 0, 0, 1});
    ExpectFloats(body->velocity, {0, 0, 0, 1});   // the position it left
    Run(1, 5);
    ExpectFloats(body->position, {-2, 0, 0, 1});
}

TEST_F(Dynamics, AFreeSpinKeepsItsRateAndAUnitQuaternion)
{
    const TBVector none = {0, 0, 0, 1}, spin = {0, 2, 0, 1};
    bcSimulationSetGravity(sim, none);
    _TBBody* body = Ball(sim, {0, 0, 0});
    bcBodySetAngularVelocity(body, spin, BBODYSPACE_WORLD);
    const int n = 240;
    Run(n);
    ExpectFloats(body->angularVelocity, {0, 2, 0, 1}, 0);
    const float* q = body->orientation;
    EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-6f);
    EXPECT_EQ(q[0], 0.0f);
    EXPECT_EQ(q[2], 0.0f);
    // q and -q are the same rotation, hence the absolute value. This folds any turn beyond pi
    // back, so the spin and n must keep the total below it; here it is about 2 radians.
    const double angle = 2 * std::acos(double(std::fabs(q[3])));
    // Adding half the spin times h to the quaternion and normalising turns it by 2 atan(w h / 2),
    // slightly less than w h. Over 240 sub-steps this makes 1.99999 rather than 2.
    const double expected = n * 2 * std::atan(2.0 * kH / 2);
    EXPECT_NEAR(angle, expected, 1e-4 * expected);
}

TEST_F(Dynamics, DragNeverReversesAVelocity)
{
    const TBVector none = {0, 0, 0, 1}, velocity = {5, -3, 0, 1}, spin = {0, 0, 40, 1};
    bcSimulationSetGravity(sim, none);
    sim->stepFlags &= ~BSIMSTEP_NODRAG;
    // A coefficient far past what one sub-step can take is clamped.
    _TBBody* huge = Ball(sim, {0, 0, 0});
    // The lambda captures nothing, so it converts to the plain function pointer the field takes.
    // It replaces the default coefficients for this ball alone.
    huge->dragCallback = [](_TBSimulation*, _TBBody*, float*, float*, float* linear, float* angular) {
        *linear = *angular = 1e30f;
    };
    // The heaviest default drag, material 14, over many sub-steps, well
    // clear of the other ball.
    _TBBody* heavy = Body(Sphere(0, 0, 0, 2, 0.5f), {0, 20, 0}, nullptr, BBODYFLAG_MOVING);
    heavy->material = 14;
    bcSimulationAddBody(sim, heavy, nullptr, nullptr);
    for (_TBBody* body : {huge, heavy}) {
        bcBodySetVelocity(body, velocity, BBODYSPACE_WORLD);
        bcBodySetAngularVelocity(body, spin, BBODYSPACE_WORLD);
    }
    // Rounding may leave a millionth of the speed either side of 0.
    for (int i = 0; i < 240; ++i) {
        TBVector was;
        // Kept from before the sub-step, so the check below shows that the speed along x never
        // grows, and not just that it keeps its sign.
        bmVectorCopy(was, heavy->velocity);
        Run(1);
        for (const _TBBody* body : {huge, heavy}) {
            EXPECT_GE(body->velocity[0], -5e-6f);
            EXPECT_LE(body->velocity[1], 3e-6f);
            EXPECT_GE(body->angularVelocity[2], -4e-5f);
        }
        EXPECT_LE(heavy->velocity[0], was[0]);
    }
    // A clamped coefficient takes away all the speed at most, so only rounding is left of it.
    EXPECT_NEAR(huge->velocity[0], 0.0f, 1e-5f);
    EXPECT_NEAR(huge->angularVelocity[2], 0.0f, 1e-4f);
    EXPECT_LT(heavy->velocity[0], 5.0f);
}

// The linear coefficient is 18.849556 times the radius (2) times a factor of the material: 100 for
// material 14 and 1 for material 3. The angular factor of material 14 is 5000. The last call
// passes null for the angular result, so a caller may ask for the linear one alone.
TEST_F(Dynamics, TheDefaultDragComesFromTheRadiusAndMaterial)
{
    _TBBody* body = Ball(sim, {0, 0, 0}, 2);
    float linear = 0, angular = 0;
    body->material = 14;
    bBodyDefaultDragCoefficient(sim, body, nullptr, nullptr, &linear, &angular);
    EXPECT_FLOAT_EQ(linear, 18.849556f * 2 * 100);
    EXPECT_FLOAT_EQ(angular, 18.849556f * 2 * 5000);
    body->material = 3;
    bBodyDefaultDragCoefficient(sim, body, nullptr, nullptr, &linear, nullptr);
    EXPECT_FLOAT_EQ(linear, 18.849556f * 2);
}

// The vector is scaled as a whole, so its direction stays. (300, 0, 400) has length 500, and a cap
// of 100 scales it by 0.2 to (60, 0, 80). The spin of 250 is scaled by 0.4.
TEST_F(Dynamics, SpeedsAboveTheCapsAreScaledDown)
{
    _TBBody* body = Ball(sim, {0, 0, 0});
    const TBVector fast = {300, 0, 400, 1}, spinning = {0, 0, -250, 1};
    bcBodySetVelocity(body, fast, BBODYSPACE_WORLD);
    bcBodySetAngularVelocity(body, spinning, BBODYSPACE_WORLD);
    sim->maxSpeed = 100;
    sim->maxAngularSpeed = 100;
    float h = kH;
    EXPECT_EQ(bUpdateBody(sim, body, &h), 1);
    ExpectFloats(body->velocity, {60, 0, 80, 1}, 0);
    ExpectFloats(body->angularVelocity, {0, 0, -100, 1}, 0);
    sim->maxSpeed = 0;   // no cap
    bcBodySetVelocity(body, fast, BBODYSPACE_WORLD);
    bUpdateBody(sim, body, &h);
    ExpectFloats(body->velocity, {300, 0, 400, 1}, 0);
}

TEST_F(Dynamics, AnAxisReferenceLeavesOnlyTheTurnAboutItsFirstAxis)
{
    TBQuaternion q;
    Turn(q, 0, 0, 1, 0.4f);
    _TBBody* reference = Body(Sphere(0, 0, 0, 1, 1), {5, 0, 0}, q, 0);
    Turn(q, 1, 0, 0, 0.3f);
    _TBBody* body = Ball(sim, {0, 0, 0});
    bcBodySetOrientation(body, q, BBODYPOSREF_ROTATION);
    const TBVector spin = {1, 2, 3, 1};
    bcBodySetAngularVelocity(body, spin, BBODYSPACE_WORLD);
    body->alignBody = reference;
    float h = kH;
    bUpdateBody(sim, body, &h);
    const float* a = reference->orientationMatrix[0];
    ExpectFloats(body->orientationMatrix[0], {a[0], a[1], a[2]}, 1e-5f);
    EXPECT_NEAR(bmVectorDot(body->orientationMatrix[1], a), 0.0f, 1e-5f);
    // The spin that remains is its projection on the reference's first axis, a (a . spin). That
    // axis was turned about z only and has no z part, so the 3 about z disappears.
    const float along = a[0] * 1 + a[1] * 2 + a[2] * 3;
    ExpectFloats(body->angularVelocity, {a[0] * along, a[1] * along, a[2] * along}, 1e-5f);
    // A reference whose first axis is the body's second leaves it turned.
    TBQuaternion before;
    // A copy is needed because orientation points into the body that the next call updates.
    bmQuatCopy(before, body->orientation);
    bmVectorCopy(reference->orientationMatrix[0], body->orientationMatrix[1]);
    bUpdateBody(sim, body, &h);
    ExpectFloats(body->orientation, {before[0], before[1], before[2], before[3]}, 0);
}

TEST_F(Dynamics, GravityTurnsAHangingBodyAboutItsSecondPoint)
{
    _TBBody* body = Ball(sim, {0, 0, 0}, 0.5f, 2);
    _TBCollisionGeometry* geom = body->geometry;
    body->state = BBODYSTATE_HANGING;
    bmVectorSet(geom->centreOfMass, 1, 0, 0, 1);   // hung one unit along x
    // The weight acts through a lever of length 1, so the torque is 1 x 9.8 x 2 = 19.6 and no net
    // force is left. This has to run before the integration below, which turns the body by that
    // torque.
    bSimulationCalculateForces(sim, body, kH);
    ExpectFloats(body->force, {0, 0, 0});
    ExpectFloats(body->torque, {0, 0, 9.8f * 2}, 1e-5f);
    bSimulationIntegrate(sim, body, kH, 1);
    ExpectFloats(body->nextPosition, {0, 0, 0, 1});   // its centre does not fall
    EXPECT_NE(body->nextOrientation[2], 0.0f);        // it turns about z
    // No turn without a lever, or for a body that does not rotate.
    const auto noTurn = [&](const char* why) {
        SCOPED_TRACE(why);
        // Cleared each time so that the values checked come from this call and not from the one
        // before.
        bmVectorZero(body->force);
        bmVectorZero(body->torque);
        bSimulationCalculateForces(sim, body, kH);
        ExpectFloats(body->force, {0, 0, 0});
        ExpectFloats(body->torque, {0, 0, 0});
    };
    body->flags |= BBODYFLAG_NOROTATION;
    noTurn("no rotation");
    body->flags &= ~BBODYFLAG_NOROTATION;
    // With the two centres in the same place the lever has no length.
    bmVectorCopy(geom->centreOfMass, geom->centreOfRotation);
    noTurn("no lever");
}

TEST_F(Dynamics, ABodyThatDoesNotRotateKeepsItsOrientationUnderTorque)
{
    const TBVector none = {0, 0, 0, 1}, spin = {0.5f, 0, 0, 1}, torque = {0, 100, 0, 1};
    bcSimulationSetGravity(sim, none);
    _TBBody* body = Ball(sim, {0, 0, 0});
    bcBodySetAngularVelocity(body, spin, BBODYSPACE_WORLD);
    body->flags |= BBODYFLAG_NOROTATION;
    for (int i = 0; i < 10; ++i) {
        bBodyApplyWorldTorque(body, torque);
        Run(1);
    }
    // Neither the torque nor the spin it already had turns the body, yet the spin is kept at 0.5
    // and not zeroed.
    ExpectFloats(body->orientation, {0, 0, 0, 1}, 0);
    ExpectFloats(body->angularVelocity, {0.5f, 0, 0, 1}, 0);
}

TEST_F(Dynamics, UnknownIntegratorsLeaveBodiesStandingWithAMessage)
{
    _TBBody* bodies[2] = {Ball(sim, {0, 1, 0}), Ball(sim, {0, 2, 0})};
    struct Case {
        int type;
        const char* message;
    };
    const Case cases[] = {{2, "bSimulationIntegrate: Unknown integrator type: 2\n"},
                          {4, "bSimulationIntegrate: Unimplemented integrator type: 4\n"},
                          {9, "bSimulationIntegrate: Unknown integrator type: 9\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Made anew for each case, so the count starts from nothing: 2 bodies x 3 sub-steps = 6
        // messages.
        LogCapture log;
        Run(3, c.type);
        for (_TBBody* body : bodies) {
            EXPECT_EQ(body->position[1], body == bodies[0] ? 1.0f : 2.0f);
            ExpectFloats(body->force, {0, 0, 0});
            // Gravity was still gathered, and the sub-step moved it to lastForce and cleared force
            // although nothing was integrated.
            ExpectFloats(body->lastForce, {0, -9.8f, 0});
        }
        EXPECT_EQ(log.Count(c.message), 6);   // once for each body in each sub-step
    }
}

TEST_F(Dynamics, AWokenBodyRestingUnderGravityStaysPut)
{
    _TBBody* body = Ball(sim, {0, 3, 0});
    bcBodyDisable(body, 0, 0, 1);
    bcBodyEnable(body, 0);
    EXPECT_TRUE(body->state & BBODYSTATE_JUSTWOKEN);
    // The first sub-step after waking uses up the just-woken state without a move, and only the
    // second lets gravity act.
    Run(1);
    EXPECT_EQ(body->position[1], 3.0f);
    ExpectFloats(body->velocity, {0, 0, 0, 1});
    ExpectFloats(body->lastVelocity, {0, 0, 0, 1});
    EXPECT_FALSE(body->state & BBODYSTATE_JUSTWOKEN);
    Run(1);
    EXPECT_LT(body->position[1], 3.0f);
    // Pushed as it wakes, it moves at once.
    bcBodyDisable(body, 0, 0, 1);
    bcBodyEnable(body, 0);
    const TBVector push = {0, 0, 50, 1};
    bBodyApplyForce(body, 1, push, nullptr);
    Run(1);
    EXPECT_GT(body->velocity[2], 0.0f);
}

TEST_F(Dynamics, BelowItsMinimumSpeedABodyKeepsItsVelocityButDoesNotMove)
{
    _TBBody* body = Ball(sim, {0, 0, 0});
    body->minimumSpeed = 0.5f;
    // After 10 sub-steps the speed is 9.8 x 10 / 240 = 0.41, under the minimum of 0.5. It passes
    // 0.5 in the 13th, which it could not do if the velocity were cleared while the body stands.
    Run(10);
    EXPECT_EQ(body->position[1], 0.0f);
    EXPECT_NEAR(body->velocity[1], -9.8f * 10 * kH, 1e-5f);
    Run(10);   // now above it
    EXPECT_LT(body->position[1], 0.0f);
}

TEST_F(Dynamics, FrozenBodiesOnlyLoseTheirForces)
{
    _TBBody* body = Ball(sim, {0, 0, 0});
    body->flags |= BBODYFLAG_FROZEN;
    Run(5);
    ExpectFloats(body->position, {0, 0, 0, 1}, 0);
    ExpectFloats(body->force, {0, 0, 0, 1}, 0);
    ExpectFloats(body->velocity, {0, 0, 0, 1}, 0);
}

TEST_F(Dynamics, UnderTheSimulationNodesMethodAFallingBodySinksByTheDeadZone)
{
    // Method 1 at scale 1 with 1/240 s sub-steps: the dead zone (0.0002 x
    // 240 = 0.048) exceeds g h (0.041), so each move stops the body again
    // and it sinks g h^2 a sub-step.
    bcSimulationSetMethod(sim, BSIMMETHOD_SOLVED, 1, 0, 0, kH);
    // Set again after the method was chosen, so drag is off whatever that call did to the step
    // flags.
    sim->stepFlags |= BSIMSTEP_NODRAG;
    _TBBody* body = Ball(sim, {0, 0, 0});
    float expected = 0.0f;
    for (int i = 0; i < 24; ++i) {
        bcSimulationStep(sim, kH, -1, 8, 0);
        // Summed in float, one sub-step at a time, so that its rounding follows the body's
        // position.
        expected = expected + -9.8f * kH * kH;
        EXPECT_EQ(body->velocity[1], 0.0f);
        EXPECT_FLOAT_EQ(body->position[1], expected);
    }
}

}   // namespace
