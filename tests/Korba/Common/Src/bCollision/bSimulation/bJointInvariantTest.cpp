// Joints held by penalty forces at sub-steps of 1/240 s, held to what they
// promise: a pendulum keeps its length and never gains energy, a hinge keeps
// the bodies' axes together, a prismatic keeps its body on its axis, a fixed
// joint holds a relative pose, a limited hinge stays within its angles, an
// undamped fast spring keeps the momentum of its two bodies, a motor turns a
// hinged wheel and a steering angle turns a wheel's lever; and a chain of
// boxes swinging onto a floor replays bit-identically.
#include <cmath>
#include <cstring>

#include "bJointTestEnv.h"

namespace {

constexpr float PI = 3.14159265f;

class JointInvariants : public JointTest {
protected:
    // Potential, linear and rotational energy of a body (gravity along -y).
    static double Energy(const _TBSimulation* sim, const _TBBody* body)
    {
        const double m = body->geometry->mass;
        TBMatrix inertia;
        bcBodyGetMomentOfInertia(body, inertia, BBODYSPACE_WORLD);
        TBVector iw;
        bmMatMultiply33Vector2(iw, inertia, body->angularVelocity);
        return -m * sim->gravity[1] * body->position[1] + 0.5 * m * bmVectorSquaredLen(body->velocity) +
               0.5 * bmVectorDot(body->angularVelocity, iw);
    }

    // The angle between two directions, in degrees.
    static float Degrees(const float* a, const float* b)
    {
        return std::acos(std::clamp(bmVectorDot(a, b) / (bmVectorLen(a) * bmVectorLen(b)), -1.0f, 1.0f)) * 180.0f / PI;
    }

    // Body 2's turn about the axis relative to body 1, from their
    // orientations (radians).
    static float TurnAbout(const _TBBody* b1, const _TBBody* b2, const float* axis)
    {
        TBQuaternion inverse, relative;
        bmQuatInverse(inverse, b1->orientation);
        bmQuatMultiply(relative, b2->orientation, inverse);
        const float along = relative[0] * axis[0] + relative[1] * axis[1] + relative[2] * axis[2];
        return 2.0f * std::atan2(along, relative[3]);
    }
};

TEST_F(JointInvariants, APendulumOnABallJointKeepsItsLengthAndNeverGainsEnergy)
{
    _TBSimulation* sim = Penalty();
    // A rod of length 1 out sideways, hung by its end from a world anchor at
    // the origin.
    _TBCollisionBox rod = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0.5f, 0.05f, 0.05f, 1}};
    _TBBody* bob = Body(Geometry(BBODYTYPE_BOX, Keep(rod), 1.0f), {0.5f, 0, 0}, nullptr, BBODYFLAG_MOVING);
    bcSimulationAddBody(sim, bob, nullptr, nullptr);
    _TBJoint* joint = Joint(bob, nullptr, {-0.5f, 0, 0}, {0, 0, 0}, BJOINTTYPE_BALLANDSOCKET);
    bcSimulationAddJoint(sim, joint, 0);
    const double start = Energy(sim, bob);
    double most = start;
    float worst = 0;
    const TBVector end = {-0.5f, 0, 0, 1};
    float lowest = 0;
    for (int frame = 0; frame < 600; ++frame) {
        Run(sim, 1);
        TBVector anchor;
        WorldPoint(bob, end, anchor);
        worst = std::fmax(worst, bmVectorLen(anchor));
        most = std::max(most, Energy(sim, bob));
        lowest = std::fmin(lowest, bob->position[1]);
    }
    EXPECT_LT(worst, 0.02f) << "the anchor drifts from the world point";
    // 1% of the energy the swing turns over (its drop of half a length).
    EXPECT_LE(most - start, 0.01 * 9.8 * 0.5) << "the pendulum gains energy";
    EXPECT_LT(lowest, -0.45f) << "it swings";
}

TEST_F(JointInvariants, AHingeKeepsTheBodiesAxesTogether)
{
    _TBSimulation* sim = Penalty();
    _TBBody* base = Box(sim, {0, 0, 0}, 0.5f, 1.0f, nullptr, 0);
    _TBBody* door = Box(sim, {1, 0, 0}, 0.5f, 1.0f);
    const TBVector axis = {0, 0, 1, 1};
    const float params[4] = {0, 0, 1, 1};
    _TBJoint* hinge = Joint(base, door, {0.5f, 0, 0}, {-0.5f, 0, 0}, BJOINTTYPE_HINGE, params);
    bcSimulationAddJoint(sim, hinge, 0);
    const TBVector spin = {0, 0, 3, 1};
    bcBodySetAngularVelocity(door, spin, BBODYSPACE_WORLD);
    float worst = 0;
    for (int frame = 0; frame < 300; ++frame) {
        Run(sim, 1);
        TBVector a1, a2;
        WorldDirection(base, axis, a1);
        WorldDirection(door, axis, a2);
        worst = std::fmax(worst, Degrees(a1, a2));
    }
    EXPECT_LT(worst, 2.0f);
    EXPECT_GT(std::fabs(TurnAbout(base, door, axis)), 0.1f) << "the door turns";
}

TEST_F(JointInvariants, APrismaticKeepsItsBodyOnItsAxis)
{
    _TBSimulation* sim = Penalty();
    _TBBody* rail = Box(sim, {0, 0, 0}, 0.5f, 1.0f, nullptr, 0);
    TBQuaternion q;
    Turn(q, 0, 1, 0, 0.3f);
    _TBBody* slider = Box(sim, {2, 0, 0}, 0.25f, 1.0f, q);
    // Along x, tilted down a little so that gravity slides it.
    const float params[4] = {0.8f, -0.6f, 0, 1};
    _TBJoint* joint = Joint(rail, slider, {2, 0, 0}, {0, 0, 0}, BJOINTTYPE_PRISMATIC, params);
    bcSimulationAddJoint(sim, joint, 0);
    const TBVector kick = {0, 0, 1, 1};
    bcBodySetVelocity(slider, kick, BBODYSPACE_WORLD);
    float worst = 0;
    for (int frame = 0; frame < 120; ++frame) {
        Run(sim, 1);
        // Distance of the slider's centre from the line through (2, 0, 0).
        TBVector d = {slider->position[0] - 2, slider->position[1], slider->position[2], 1};
        const float along = d[0] * 0.8f - d[1] * 0.6f;
        worst = std::fmax(worst, std::sqrt(std::fmax(bmVectorSquaredLen(d) - along * along, 0.0f)));
    }
    EXPECT_LT(worst, 0.03f);
    EXPECT_GT(slider->position[0], 2.2f) << "it slides";
}

TEST_F(JointInvariants, AFixedJointHoldsTwoBoxesRelativePose)
{
    _TBSimulation* sim = Penalty();
    _TBBody* a = Box(sim, {0, 0, 0});
    _TBBody* b = Box(sim, {1, 0, 0});
    _TBJoint* weld = Joint(a, b, {0.5f, 0, 0}, {-0.5f, 0, 0}, BJOINTTYPE_FIXED);
    bcSimulationAddJoint(sim, weld, 0);
    const TBVector spin = {0.2f, 0.4f, 0.1f, 1};
    bcBodySetAngularVelocity(a, spin, BBODYSPACE_WORLD);
    float worstAngle = 0, worstGap = 0;
    for (int frame = 0; frame < 240; ++frame) {
        Run(sim, 1);
        TBQuaternion inverse, relative;
        bmQuatInverse(inverse, a->orientation);
        bmQuatMultiply(relative, b->orientation, inverse);
        worstAngle = std::fmax(worstAngle, 2 * std::acos(std::fmin(std::fabs(relative[3]), 1.0f)) * 180 / PI);
        const TBVector right = {1, 0, 0, 1};
        TBVector expected;
        WorldPoint(a, right, expected);
        worstGap = std::fmax(worstGap, bmVectorDistance(expected, b->position));
    }
    EXPECT_LT(worstAngle, 2.0f);
    EXPECT_LT(worstGap, 0.02f);
}

TEST_F(JointInvariants, ALimitedHingeStaysWithinItsAngles)
{
    struct Case {
        float min, max, spin;
    };
    // The hinge angle is body 1's turn seen from body 2; the door is body 2.
    for (const Case& c : {Case{-0.3f, 0.6f, 0.4f}, Case{-0.3f, 0.6f, -0.4f}, Case{-0.1f, 0.8f, 0.4f}, Case{-0.1f, 0.8f, -0.4f}}) {
        SCOPED_TRACE(c.spin);
        _TBSimulation* sim = Penalty(false, BSIMCREATE_NEVERSLEEP);   // it turns slowly
        _TBBody* base = Box(sim, {0, 0, 0}, 0.5f, 1.0f, nullptr, 0);
        _TBBody* door = Box(sim, {1, 0, 0}, 0.5f, 1.0f);
        const float axis[4] = {0, 0, 1, 1};
        const float params[6] = {0, 0, 1, 1, c.min, c.max};
        _TBJoint* hinge = Joint(base, door, {0.5f, 0, 0}, {-0.5f, 0, 0}, BJOINTTYPE_LIMITEDHINGE, params);
        bcSimulationAddJoint(sim, hinge, 0);
        const TBVector spin = {0, 0, c.spin, 1};
        bcBodySetAngularVelocity(door, spin, BBODYSPACE_WORLD);
        float low = 0, high = 0;
        for (int frame = 0; frame < 240; ++frame) {
            Run(sim, 1);
            const float angle = -TurnAbout(base, door, axis);
            low = std::fmin(low, angle);
            high = std::fmax(high, angle);
        }
        const float slack = 2 * PI / 180;
        EXPECT_GE(low, c.min - slack);
        EXPECT_LE(high, c.max + slack);
        EXPECT_LT(c.spin > 0 ? low : -high, -0.09f) << "the door turns to its limit";
    }
}

TEST_F(JointInvariants, AnUndampedFastSpringKeepsTheMomentumOfItsBodies)
{
    _TBSimulation* sim = Penalty(false);
    sim->stepFlags |= BSIMSTEP_NODRAG;   // no force from outside
    _TBBody* a = Ball(sim, {0, 0, 0}, 0.2f, 1.0f);
    _TBBody* b = Ball(sim, {2, 0, 0}, 0.2f, 3.0f);
    // Spring 50, no damping (its own, absolute), rest length 1: it starts
    // stretched by 1 and oscillates.
    const float params[3] = {50, 0, 1};
    _TBJoint* spring = Joint(a, b, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_FASTSPRING, params, 0);
    reinterpret_cast<_TBSpring*>(spring)->flags |= BSPRINGFLAG_ABSOLUTE | BSPRINGFLAG_OWNDAMPING;
    bcSimulationAddJoint(sim, spring, 0);
    const TBVector va = {0.5f, 1, 0, 1}, vb = {-0.2f, 0, 0.3f, 1};
    bcBodySetVelocity(a, va, BBODYSPACE_WORLD);
    bcBodySetVelocity(b, vb, BBODYSPACE_WORLD);
    TBVector p0;
    bmVectorCombine(p0, a->velocity, 1.0f, b->velocity, 3.0f);
    const float size = bmVectorLen(p0);
    float worst = 0, nearest = 10, farthest = 0;
    for (int frame = 0; frame < 600; ++frame) {   // 2,400 sub-steps
        Run(sim, 1);
        TBVector p;
        bmVectorCombine(p, a->velocity, 1.0f, b->velocity, 3.0f);
        bmVectorSub(p, p0);
        worst = std::fmax(worst, bmVectorLen(p) / size);
        const float d = bmVectorDistance(a->position, b->position);
        nearest = std::fmin(nearest, d);
        farthest = std::fmax(farthest, d);
    }
    EXPECT_LT(worst, 1e-4f);
    EXPECT_LT(nearest, 1.2f) << "it oscillates";
    EXPECT_GT(farthest, 1.8f);
}

TEST_F(JointInvariants, AMotorTurnsAHingedWheel)
{
    _TBSimulation* sim = Penalty(false, BSIMCREATE_NEVERSLEEP);
    _TBBody* axle = Box(sim, {0, 0, 0}, 0.5f, 1.0f, nullptr, 0);
    _TBBody* wheel = Ball(sim, {0, 0, 1}, 0.5f, 1.0f);
    const float params[4] = {0, 0, 1, 1};
    _TBJoint* hinge = Joint(axle, wheel, {0, 0, 1}, {0, 0, 0}, BJOINTTYPE_HINGE, params);
    bcSimulationAddJoint(sim, hinge, 0);
    bcJointSetTorque(hinge, 0.5f);
    Run(sim, 60);
    // The torque acts on body 1 and against body 2: the wheel spins about -z.
    EXPECT_LT(wheel->angularVelocity[2], -0.5f);
    EXPECT_NEAR(wheel->angularVelocity[0], 0, 0.05f);
    EXPECT_NEAR(wheel->angularVelocity[1], 0, 0.05f);
    EXPECT_LT(bmVectorDistance(wheel->position, bIdentityVector) - 1.0f, 0.02f) << "it stays on its axle";
}

TEST_F(JointInvariants, ASteeringAngleTurnsAWheelJointsLever)
{
    _TBSimulation* sim = Penalty(false);
    _TBBody* car = Box(sim, {0, 0, 0}, 0.5f, 1.0f, nullptr, 0);
    _TBBody* wheel = Ball(sim, {1, 0, 0}, 0.3f, 1.0f);
    // The wheel turns about x (its own frame), steers about y.
    const float params[13] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0};
    _TBJoint* joint = Joint(car, wheel, {1, 0, 0}, {0, 0, 0}, BJOINTTYPE_WHEEL, params);
    bcSimulationAddJoint(sim, joint, 0);
    bcJointSetFriction(joint, 4, 0);   // the penalty springs alone would ring
    const float angle = 0.4f;
    bcJointSetWheelAngle(joint, angle);
    Run(sim, 240);
    // The wheel's axle has turned with the lever about the steering axis.
    const TBVector x = {1, 0, 0, 1};
    TBVector axle;
    WorldDirection(wheel, x, axle);
    EXPECT_NEAR(std::fabs(std::atan2(axle[2], axle[0])), angle, 0.03f);
    EXPECT_NEAR(axle[1], 0, 0.03f);
}

// A chain of ten boxes on ball joints, hung from the world, swinging down
// onto a floor, its free end coming to rest on it.
class JointReplay : public JointTest {
protected:
    std::vector<_TBBody> Swing()
    {
        _TBSimulation* sim = Penalty();
        Floor(sim, {0, 1, 0}, -4);
        std::vector<_TBBody*> chain;
        _TBBody* previous = nullptr;
        for (int i = 0; i < 10; ++i) {
            _TBBody* box = Box(sim, {0.5f + i * 0.5f, 0, 0.01f * i}, 0.2f, 1.0f);
            _TBJoint* joint = previous ? Joint(previous, box, {0.25f, 0, 0}, {-0.25f, 0, 0}, BJOINTTYPE_BALLANDSOCKET)
                                       : Joint(box, nullptr, {-0.25f, 0, 0}, {0.25f, 0, 0}, BJOINTTYPE_BALLANDSOCKET);
            bcSimulationAddJoint(sim, joint, 0);
            chain.push_back(box);
            previous = box;
        }
        lowest = 0;
        for (int frame = 0; frame < 360; ++frame) {
            Run(sim, 1);
            for (_TBBody* box : chain)
                lowest = std::fmin(lowest, box->position[1]);
            touched = touched || sim->contactsInUse > 0;
            if (frame >= 300)
                endOffFloor = std::fmax(endOffFloor, std::fabs(chain.back()->position[1] + 3.8f));
        }
        std::vector<_TBBody> result;
        for (_TBBody* box : chain)
            result.push_back(*box);
        return result;
    }

    float lowest = 0;   // the lowest centre of any box
    float endOffFloor = 0;   // the free end's furthest from lying on the floor in the last second
    bool touched = false;   // whether a box met the floor
};

TEST_F(JointReplay, AChainOfBoxesSwingingOntoAFloorReplaysBitIdentically)
{
    const std::vector<_TBBody> first = Swing();
    EXPECT_LT(lowest, -3.5f) << "the chain swings down";
    EXPECT_TRUE(touched) << "onto the floor";
    // Through its last second the free end lies on the floor (its centre
    // 0.2 above it) while the chain above still sways.
    EXPECT_LT(endOffFloor, 0.03f) << "the last box resting on the floor";
    const std::vector<_TBBody> second = Swing();
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::memcmp(first[i].position, second[i].position, sizeof(TBVector)), 0);
        EXPECT_EQ(std::memcmp(first[i].orientation, second[i].orientation, sizeof(TBQuaternion)), 0);
        EXPECT_EQ(std::memcmp(first[i].velocity, second[i].velocity, sizeof(TBVector)), 0);
        EXPECT_EQ(std::memcmp(first[i].angularVelocity, second[i].angularVelocity, sizeof(TBVector)), 0);
    }
}

}   // namespace
