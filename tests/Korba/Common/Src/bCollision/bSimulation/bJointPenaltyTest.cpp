// The joint update and the penalty pass, one case at a time: the spring
// along the separation and the violations, box, ball and disc freedoms,
// bodies taken out of joints while static, the axis spring, the plain cone
// and twist limits, angular damping and friction, and fast springs that
// break.
#include <cmath>

#include "bJointTestEnv.h"

namespace {

// Each test gets a fresh simulation with no gravity and no sleeping. The forces read after a pass
// are therefore the joints' own, and they can be checked against numbers worked out by hand.
class Penalties : public JointTest {
protected:
    void SetUp() override
    {
        JointTest::SetUp();
        sim = Penalty(false, BSIMCREATE_NEVERSLEEP);
        // With this constant, a gap of 0.5 between two unit masses must read as a force of 500.
        // The tests below multiply their expected separations by 1000 for the same reason.
        sim->jointSpringConstant = 2000;   // 1000 between two bodies of mass 1
    }

    // One update and one penalty pass.
    void Pass()
    {
        // Forces add up on a body, so they are cleared first. A test that calls this several times
        // then reads the last pass alone.
        for (_TBBody* body : bodies)
            for (float* v : {body->force, body->torque})
                bmVectorSet(v, 0, 0, 0, 1);
        // The update has to come first, because it measures the separations and violations that
        // the penalty pass turns into forces. No simulation step is run, so the bodies stay where
        // the test put them.
        bUpdateJoints(sim);
        bApplyJointForces(sim, 1.0f / 240);
    }

    _TBJoint* Added(_TBJoint* joint)
    {
        bcSimulationAddJoint(sim, joint, 0);
        return joint;
    }

    _TBSimulation* sim = nullptr;
};

// With both offsets zero, the anchors are the bodies' centres and the separation runs from body
// 1's anchor to body 2's. Body 1 is pulled along it and body 2 against it, each by 1000 x 0.5 =
// 500.
TEST_F(Penalties, ABallJointPullsItsAnchorsTogether)
{
    _TBBody* a = Ball(sim, {0, 0, 0});
    _TBBody* b = Ball(sim, {0.5f, 0, 0});
    _TBJoint* joint = Added(Joint(a, b, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_BALLANDSOCKET));
    bcJointSetFlags(joint, BJOINTFLAG_NOCONSTRAINTSOLVERTEMP, BJOINTFLAG_NOCONSTRAINTSOLVERTEMP);
    Pass();
    EXPECT_VEC3(joint->separation, 0.5f, 0, 0, 1e-6f);
    EXPECT_VEC3(joint->separationNormal, 1, 0, 0, 1e-6f);
    EXPECT_FLOAT_EQ(joint->limitViolation[0], 0.5f);
    EXPECT_FLOAT_EQ(joint->limitViolation[1], 0);
    EXPECT_VEC3(a->force, 500, 0, 0, 1e-3f);
    EXPECT_VEC3(b->force, -500, 0, 0, 1e-3f);
    EXPECT_VEC3(joint->lastForce, 500, 0, 0, 1e-3f);
    EXPECT_TRUE(joint->flags & BJOINTFLAG_NOCONSTRAINTSOLVERTEMP);
    // The temporary flag survived the gap of 0.5 above. At 3.5 the update must drop it. The exact
    // threshold between the two is not pinned down here.
    const TBVector far = {3.5f, 0, 0, 1};
    bcBodySetPosition(b, far, BBODYPOSREF_ROTATION, 1, 1);
    Pass();
    EXPECT_FALSE(joint->flags & BJOINTFLAG_NOCONSTRAINTSOLVERTEMP);
}

TEST_F(Penalties, BoxBallAndDiscFreedoms)
{
    // Body 1 sits at the origin and the offsets are zero, so "at" is also the anchor's position in
    // the joint's frame. "separation" is the part of it that the limits don't allow.
    struct Case {
        const char* name;
        int flags;
        std::array<float, 3> limits;
        std::array<float, 3> at;
        std::array<float, 3> separation;
    };
    // In a box, each axis is cut off on its own: 1.5 against a limit of 1 leaves 0.5, while 0.5 on
    // y leaves nothing. With the sphere flag the first limit is a radius: 3 out against 2 leaves 1
    // along the same direction.
    for (const Case& c : {Case{"outside the box", 0, {1, 1, 1}, {1.5f, 0.5f, 0}, {0.5f, 0, 0}},
                          Case{"inside the box", 0, {1, 1, 1}, {0.5f, -0.9f, 0.2f}, {0, 0, 0}},
                          Case{"outside the ball", BJOINTFLAG_MOVEMENTSPHERE, {2, 0, 0}, {0, 3, 0}, {0, 1, 0}},
                          Case{"inside the ball", BJOINTFLAG_MOVEMENTSPHERE, {2, 0, 0}, {0, 1, 0}, {0, 0, 0}},
                          Case{"no ball", BJOINTFLAG_MOVEMENTSPHERE, {NOLIMIT, 0, 0}, {0, 9, 0}, {0, 0, 0}}}) {
        SCOPED_TRACE(c.name);
        _TBBody* a = Ball(sim, {0, 0, 0});
        _TBBody* b = Ball(sim, {c.at[0], c.at[1], c.at[2]});
        // Two axes of four floats each, x and y, then the three limits.
        const float params[11] = {1, 0, 0, 1, 0, 1, 0, 1, c.limits[0], c.limits[1], c.limits[2]};
        _TBJoint* joint =
            Added(Joint(a, b, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_BOX, params, BJOINTFLAG_ACTIVE | c.flags));
        Pass();
        EXPECT_VEC3(joint->separation, c.separation[0], c.separation[1], c.separation[2], 1e-5f);
        EXPECT_VEC3(a->force, 1000 * c.separation[0], 1000 * c.separation[1], 1000 * c.separation[2], 1e-2f);
        // The joint leaves the simulation before its bodies are deleted, so the next case's pass
        // doesn't walk a joint whose bodies are gone.
        bcSimulationRemoveJoint(sim, joint);
        Delete(a);
        Delete(b);
    }
    // The box's positions and violations along its axes.
    _TBBody* a = Ball(sim, {0, 0, 0});
    // Positions are clamped to the limits and violations keep their sign: 1.5 becomes 1 with 0.5
    // over, and -1.25 becomes -1 with -0.25 over.
    _TBBody* b = Ball(sim, {1.5f, -1.25f, 0});
    const float box[11] = {1, 0, 0, 1, 0, 1, 0, 1, 1, 1, 1};
    _TBJoint* joint = Added(Joint(a, b, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_BOX, box));
    Pass();
    EXPECT_FLOAT_EQ(joint->positions[0], 1);
    EXPECT_FLOAT_EQ(joint->positions[1], -1);
    EXPECT_FLOAT_EQ(joint->limitViolation[0], 0.5f);
    EXPECT_FLOAT_EQ(joint->limitViolation[1], -0.25f);
}

TEST_F(Penalties, ADiscInThePlaneOfAxesOneAndTwo)
{
    // A limited planar joint with a disc of radius 1 in the y = 0 plane.
    _TBBody* a = Ball(sim, {0, 0, 0});
    _TBBody* b = Ball(sim, {3, 0.5f, 4});
    // Axes one and two are x and z and the third is -y, four floats each; the limits follow them.
    const float params[17] = {1, 0, 0, 1, 0, 0, 1, 1, 0, -1, 0, 1, 1, 1, NOLIMIT, NOLIMIT, NOLIMIT};
    _TBJoint* joint = Added(Joint(a, b, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_LIMITEDPLANAR, params,
                                  BJOINTFLAG_ACTIVE | BJOINTFLAG_MOVEMENTSPHERE));
    Pass();
    // Normal -y: 0.5 off the plane; 5 out in it, 4 past the rim.
    EXPECT_FLOAT_EQ(joint->limitViolation[0], -0.5f);
    EXPECT_FLOAT_EQ(joint->limitViolation[1], 4);
    // The direction out in the plane is (3, 4) / 5 = (0.6, 0.8), and 4 past the rim along it gives
    // 2.4 and 3.2. The 0.5 off the plane is added on y.
    EXPECT_VEC3(joint->separation, 2.4f, 0.5f, 3.2f, 1e-5f);
}

// When body 2 turns static, the joint lets go of it and keeps its anchor as a world point in
// offset2: 2 - 0.5 = 1.5. Body 1's anchor is at 1, which leaves a separation of 0.5. The body is
// remembered in detachedBody so that the change can be undone.
TEST_F(Penalties, AStaticBodyLeavesTheJointUntilItMovesAgain)
{
    _TBBody* a = Ball(sim, {0, 0, 0});
    _TBBody* b = Ball(sim, {2, 0, 0});
    _TBJoint* joint = Added(Joint(a, b, {1, 0, 0}, {-0.5f, 0, 0}, BJOINTTYPE_BALLANDSOCKET));
    bcBodySetFlags(b, BBODYFLAG_MOVING, 0);
    Pass();
    EXPECT_EQ(joint->body2, nullptr);
    EXPECT_EQ(joint->detachedBody, b);
    EXPECT_VEC3(joint->offset2, 1.5f, 0, 0, 1e-6f);
    EXPECT_VEC3(joint->separation, 0.5f, 0, 0, 1e-6f);
    // The fixed point follows the detached body.
    const TBVector moved = {3, 0, 0, 1};
    bcBodySetPosition(b, moved, BBODYPOSREF_ROTATION, 1, 1);
    Pass();
    EXPECT_VEC3(joint->offset2, 2.5f, 0, 0, 1e-6f);
    // Once the body moves again, offset2 must return to body space as the original -0.5. The
    // anchor is then at 3 - 0.5 = 2.5, which is 1.5 from body 1's.
    bcBodySetFlags(b, BBODYFLAG_MOVING, BBODYFLAG_MOVING);
    Pass();
    EXPECT_EQ(joint->body2, b);
    EXPECT_EQ(joint->detachedBody, nullptr);
    EXPECT_VEC3(joint->offset2, -0.5f, 0, 0, 1e-6f);
    EXPECT_VEC3(joint->separation, 1.5f, 0, 0, 1e-6f);
}

// The travel along y runs from -1 to 1 and body 2 sits at 0.5, inside it. The separation is
// therefore zero and the whole force comes from the axis spring.
TEST_F(Penalties, TheAxisSpringPullsTowardsAnEndOfTheTravel)
{
    for (float ka : {10.0f, -10.0f}) {
        SCOPED_TRACE(ka);
        _TBBody* a = Ball(sim, {0, 0, 0});
        _TBBody* b = Ball(sim, {0, 0.5f, 0});
        const float params[7] = {0, 1, 0, 1, -1, 1, ka};
        _TBJoint* joint = Added(Joint(a, b, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_SUSPENSION, params));
        Pass();
        EXPECT_FLOAT_EQ(joint->positions[2], 0.5f);
        EXPECT_VEC3(joint->separation, 0, 0, 0, 1e-6f);
        // The sign of the constant picks the end. At 10 body 2 is drawn to -1 with 10 x (0.5 + 1)
        // = 15; at -10 it is drawn to 1 with 10 x (1 - 0.5) = 5.
        const float x = ka > 0 ? 15 : -5;
        EXPECT_VEC3(a->force, 0, x, 0, 1e-4f);
        EXPECT_VEC3(b->force, 0, -x, 0, 1e-4f);
        bcSimulationRemoveJoint(sim, joint);
        Delete(a);
        Delete(b);
    }
}

TEST_F(Penalties, PlainConeAndTwistLimits)
{
    // "push" is the angle by which the limit is passed, such as 0.8 - 0.5 = 0.3, and the expected
    // force is 1000 times that. NOLIMIT switches off the limit not under test.
    struct Case {
        const char* name;
        float coneLimit, coneAngle, twistLimit, twistAngle, push;
    };
    for (const Case& c : {Case{"cone passed", 0.5f, 0.8f, NOLIMIT, 0, 0.3f}, Case{"cone within", 0.5f, 0.4f, NOLIMIT, 0, 0},
                          Case{"twist passed", NOLIMIT, 0, 0.3f, 0.5f, 0.2f},
                          Case{"twist within", NOLIMIT, 0, 0.3f, 0.2f, 0}}) {
        SCOPED_TRACE(c.name);
        _TBBody* a = Ball(sim, {0, 0, 0});
        _TBBody* b = Ball(sim, {0, 0, 0});
        // Both anchors coincide, so the ball joint itself pulls with nothing and the forces read
        // below are the limits' alone.
        _TBJoint* joint = Added(Joint(a, b, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_BALLANDSOCKET));
        // Axes along z, twist references along x; body 2's turned about z
        // for the twist or about y for the cone.
        joint->flags |= BJOINTFLAG_LIMITEDROTATION;
        // The limits and axes are written straight into the joint. Both bodies are unturned, so
        // the axes can be given as world directions.
        joint->coneAngles[0] = c.coneLimit;
        joint->twistRange = c.twistLimit;
        const TBVector z = {0, 0, 1, 1}, x = {1, 0, 0, 1}, y = {0, 1, 0, 1};
        bmVectorCopy(joint->limitAxes1[0], z);
        bmVectorCopy(joint->limitAxes1[1], x);
        bmVectorSet(joint->limitAxes2[0], std::sin(c.coneAngle), 0, std::cos(c.coneAngle), 1);
        bmVectorSet(joint->limitAxes2[1], std::cos(c.twistAngle), std::sin(c.twistAngle), 0, 1);
        Pass();
        EXPECT_NEAR(bmVectorLen(b->force), c.push * 1000, 0.5f);
        EXPECT_NEAR(bmVectorLen(a->force), c.push * 1000, 0.5f);
        if (c.push > 0) {
            // Body 2 is pushed back towards body 1's axis or reference.
            EXPECT_LT(bmVectorDot(b->force, c.coneAngle > 0 ? x : y), 0.0f);
            // A pair at the same point, 50 out along body 2's axis: a turn, no
            // net force.
            TBVector net;
            bmVectorAdd(net, a->force, b->force);
            EXPECT_VEC3(net, 0, 0, 0, 1e-3f);
            // The arm is about 50, so 40 times the force is a lower bound that still tells a turn
            // from a plain push.
            EXPECT_GT(bmVectorLen(b->torque), 40 * bmVectorLen(b->force));
        }
        bcSimulationRemoveJoint(sim, joint);
        Delete(a);
        Delete(b);
    }
}

// Angular friction acts only once FIXJOINT is cleared, which bcJointSetFriction does for a nonzero
// friction and reverses for zero. Writing the field alone must change nothing.
TEST_F(Penalties, AngularDampingWaitsForFriction)
{
    _TBBody* a = Ball(sim, {0, 0, 0});
    _TBBody* b = Ball(sim, {1, 0, 0});
    _TBJoint* joint = Added(Joint(a, b, {0.5f, 0, 0}, {-0.5f, 0, 0}, BJOINTTYPE_BALLANDSOCKET));
    const TBVector spin = {0, 0, 4, 1};
    bcBodySetAngularVelocity(b, spin, BBODYSPACE_WORLD);
    joint->angularFriction = 24;   // set directly: FIXJOINT still holds
    Pass();
    EXPECT_FLOAT_EQ(b->angularVelocity[2], 4);
    bcJointSetFriction(joint, 24, 0);
    EXPECT_FALSE(joint->flags & BJOINTFLAG_FIXJOINT);
    sim->stepFlags |= BSIMSTEP_FROZEN;   // worked out, not applied
    Pass();
    EXPECT_FLOAT_EQ(b->angularVelocity[2], 4);
    sim->stepFlags &= ~BSIMSTEP_FROZEN;
    Pass();
    // The relative spin loses the fraction 24 / 240 = 0.1, shared equally.
    EXPECT_NEAR(b->angularVelocity[2] - a->angularVelocity[2], 3.6f, 1e-4f);
    // The spin of 4 loses 0.4: body 1 gains 0.2 and body 2 drops to 3.8, which leaves 3.6 between
    // them.
    EXPECT_NEAR(a->angularVelocity[2], 0.2f, 1e-4f);
    bcJointSetFriction(joint, 0, 0);
    EXPECT_TRUE(joint->flags & BJOINTFLAG_FIXJOINT);
}

// Both springs have constant 100 and are stretched by 0.2, so each would pull with 20. The weak
// one's maximum is 10, so it breaks; the strong one's is 30, so it holds.
TEST_F(Penalties, AFastSpringBreaksRatherThanPullPastItsMaximum)
{
    _TBBody* a = Ball(sim, {0, 0, 0});
    _TBBody* b = Ball(sim, {1.2f, 0, 0});
    _TBBody* c = Ball(sim, {5, 0, 0});
    _TBBody* d = Ball(sim, {6.2f, 0, 0});
    const TBVector zero = {0, 0, 0, 1};
    const uint32_t flags = BSPRINGFLAG_INTACT | BSPRINGFLAG_BREAKABLE | BSPRINGFLAG_ABSOLUTE | BSPRINGFLAG_OWNDAMPING;
    _TBSpring* weak = bJointCreateFastSpring(nullptr, a, b, zero, zero, 100, 0, 1, 10, int(flags), nullptr);
    _TBSpring* strong = bJointCreateFastSpring(nullptr, c, d, zero, zero, 100, 0, 1, 30, int(flags), nullptr);
    // These springs don't come from Joint(), so they are listed by hand for TearDown to remove and
    // free.
    springs.push_back(weak);
    springs.push_back(strong);
    bcSimulationAddJoint(sim, reinterpret_cast<_TBJoint*>(strong), 0);
    // The weak spring is met first and leaves the ring during the walk. The strong one's force
    // below shows that the walk still goes on to the next spring.
    bcSimulationAddJoint(sim, reinterpret_cast<_TBJoint*>(weak), 0);   // first in the ring
    // The bodies are disabled beforehand so that the test can see the break enable them again.
    bcBodyDisable(a, 0, 0, 1);
    bcBodyDisable(b, 0, 0, 1);
    bApplyFastSpringForces(sim, 1.0f / 240);
    EXPECT_FALSE(weak->flags & BSPRINGFLAG_INTACT);
    EXPECT_EQ(weak->next, nullptr);
    EXPECT_EQ(sim->fastSpringCount, 1);
    EXPECT_FALSE(a->state & BBODYSTATE_DISABLED);
    EXPECT_FALSE(b->state & BBODYSTATE_DISABLED);
    // The tolerance is zero because a spring that breaks must apply no force at all in that pass.
    EXPECT_VEC3(a->force, 0, 0, 0, 0);
    // 0.2 past its rest length: 20, below the strong one's 30.
    EXPECT_VEC3(c->force, 20, 0, 0, 1e-3f);
    EXPECT_VEC3(d->force, -20, 0, 0, 1e-3f);
}

// With no second body, the other end is the world point given as the second offset, here the
// origin. At distance 1 with rest length 0 the pull is 10 x 1; the damping of 2 adds nothing
// because the body is at rest.
TEST_F(Penalties, AFastSpringToTheWorld)
{
    _TBBody* a = Ball(sim, {1, 0, 0});
    const TBVector zero = {0, 0, 0, 1};
    _TBSpring* spring = bJointCreateFastSpring(nullptr, a, nullptr, zero, zero, 10, 2, 0,
                                               0, BSPRINGFLAG_INTACT | BSPRINGFLAG_ABSOLUTE, nullptr);
    springs.push_back(spring);
    bcSimulationAddJoint(sim, reinterpret_cast<_TBJoint*>(spring), 0);
    bApplyFastSpringForces(sim, 1.0f / 240);
    EXPECT_VEC3(a->force, -10, 0, 0, 1e-5f);
}

TEST_F(Penalties, RotationPlanesKeepBodyTwosTipInFront)
{
    _TBBody* a = Ball(sim, {0, 0, 0});
    _TBBody* b = Ball(sim, {0, 0, 0});
    _TBJoint* joint = Added(Joint(a, b, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_BALLANDSOCKET));
    // Four planes through the joint facing +x, +y, -y and +z; body 2's tip
    // 0.25 along -x is behind the first alone.
    auto* planes = static_cast<_TBJointLimitPlanes*>(HeapBlock(sizeof(_TBJointLimitPlanes)));
    *planes = _TBJointLimitPlanes{};
    const float normals[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};
    for (int i = 0; i < 4; ++i)
        bmVectorSet(planes->planeNormal[i], normals[i][0], normals[i][1], normals[i][2], 1);
    // The tip lies exactly on the +y and -y planes, at distance 0, and 0.1 in front of +z. A
    // distance of zero must count as in front, or the check on the other three planes would fail.
    bmVectorSet(planes->point2, -0.25f, 0, 0.1f, 1);
    planes->springConstant = 100;
    // The planes are hung on the joint's cone limit pointer through a cast, so the ROTATIONPLANES
    // flag has to be set along with it.
    joint->coneLimit = reinterpret_cast<_TBJointLimit*>(planes);
    joint->flags |= BJOINTFLAG_ROTATIONPLANES | BJOINTFLAG_LIMITEDROTATION;
    Pass();
    EXPECT_EQ(planes->planeActive[0], 1);
    EXPECT_FLOAT_EQ(planes->planeDistance[0], 0.25f);
    EXPECT_EQ(planes->planeActive[1] + planes->planeActive[2] + planes->planeActive[3], 0);
    // 100 x 0.25 along +x on body 2 at its tip, the opposite on body 1.
    EXPECT_VEC3(b->force, 25, 0, 0, 1e-4f);
    EXPECT_VEC3(a->force, -25, 0, 0, 1e-4f);
    // Body 2 is unturned at the origin, so its tip has the same coordinates in the world as in the
    // body.
    EXPECT_VEC3(planes->worldPoint1, -0.25f, 0, 0.1f, 1e-6f);
}

}   // namespace
