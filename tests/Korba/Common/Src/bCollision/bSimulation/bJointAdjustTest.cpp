// Operations on joints that exist: the motor torque, steering, friction and
// spring factors, turning a world-anchored side, anchors that follow a
// centre of mass, world positions, scaling, and the joint's coupling with
// the actor node of its second body.
#include <cmath>

#include "bActor/bActorTypes.h"
#include "bJointTestEnv.h"

namespace {

// These tests change joints after they are made and check the stored anchors, axes, limits and
// factors, or the torques put on the bodies. A joint is an array of sub-joints, and many calls are
// handed a later element on purpose, to show that the whole joint is found from it. A null body
// stands for the world, whose side is kept in world coordinates. The second fixture adds an actor
// node to body 2, which the joint first poses from the bodies and then uses as a pose to pull them
// towards.
class JointAdjust : public JointTest {};

const float Z[4] = {0, 0, 1, 1};

TEST_F(JointAdjust, TheMotorTurnsTheBodiesAboutTheRotationAxis)
{
    _TBSimulation* sim = Penalty(false);
    TBQuaternion q;
    // The quarter turn takes the bodies' z axis away from the world's, so a torque about an axis
    // left in body space would fail the check.
    Turn(q, 1, 0, 0, 1.5707963f);
    _TBBody* a = Box(sim, {0, 0, 0}, 0.5f, 1, q);
    _TBBody* b = Box(sim, {2, 0, 0}, 0.5f, 1, q);
    _TBJoint* hinge = Joint(a, b, {1, 0, 0}, {-1, 0, 0}, BJOINTTYPE_HINGE, Z);
    bJointApplyTorque(hinge + 1, 2);
    TBVector expected;
    WorldDirection(a, Z, expected);
    EXPECT_VEC3(a->torque, 2 * expected[0], 2 * expected[1], 2 * expected[2], 1e-5f);
    EXPECT_VEC3(b->torque, -2 * expected[0], -2 * expected[1], -2 * expected[2], 1e-5f);
    // Body 1 the world: body 2 takes the torque about the axis as it stands.
    _TBJoint* hung = Joint(nullptr, b, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_HINGE, Z);
    // The torque of the first hinge is still on the body and would be added to the second's. The
    // new axis is the world's z, although the body itself is turned.
    bmVectorSet(b->torque, 0, 0, 0, 1);
    bJointApplyTorque(hung, 3);
    EXPECT_VEC3(b->torque, 0, 0, -3, 1e-6f);
}

TEST_F(JointAdjust, FrictionAndSpringFactors)
{
    _TBBody* a = Box(nullptr, {0, 0, 0});
    _TBJoint* fixed = Joint(a, nullptr, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_FIXED);
    // Friction of 0 goes with a rigidly fixed joint, so the flag is on in all three sub-joints; a
    // friction above 0 clears it in all three.
    bcJointSetFriction(fixed + 1, 0, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(fixed[i].flags & BJOINTFLAG_FIXJOINT);
    bcJointSetFriction(fixed, 0, 0.5f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(fixed[i].flags & BJOINTFLAG_FIXJOINT);
        EXPECT_FLOAT_EQ(fixed[i].linearFriction, 0.5f);
    }
    const float cone[11] = {1, 0, 0, 1, 1, 0, 0, 1, 0.5f, -0.1f, 0.1f};
    _TBJoint* limited = Joint(a, nullptr, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_LIMITEDBALLANDSOCKET, cone);
    // The values come in spring and damping pairs for the joint, its cone and its twist. With the
    // joint's own spring at 0, the 7 and 8 are ignored too and those springs stay 1.
    bcJointSetSpringFactors(limited, 0, 2, 7, 3, 8, 4);
    EXPECT_FLOAT_EQ(limited->springFactor, 1);
    EXPECT_FLOAT_EQ(limited->coneLimit->springFactor, 1);
    EXPECT_FLOAT_EQ(limited->twistLimit->springFactor, 1);
    EXPECT_FLOAT_EQ(limited->dampingFactor, 2);
    EXPECT_FLOAT_EQ(limited->coneLimit->dampingFactor, 3);
    EXPECT_FLOAT_EQ(limited->twistLimit->dampingFactor, 4);
    // Now the damping is 0, so the three springs change and the earlier damping is kept.
    bcJointSetSpringFactors(limited, 5, 0, 7, 0, 8, 0);
    EXPECT_FLOAT_EQ(limited->springFactor, 5);
    EXPECT_FLOAT_EQ(limited->coneLimit->springFactor, 7);
    EXPECT_FLOAT_EQ(limited->twistLimit->springFactor, 8);
    EXPECT_FLOAT_EQ(limited->coneLimit->dampingFactor, 3);
}

TEST_F(JointAdjust, TurningTheWorldSideAboutAPivot)
{
    _TBBody* a = Box(nullptr, {0, 0, 0});
    _TBBody* b = Box(nullptr, {5, 0, 0});
    TBQuaternion quarter;
    Turn(quarter, 0, 0, 1, 1.5707963f);
    const TBVector pivot = {1, 0, 0, 1};
    // Between two bodies nothing moves.
    _TBJoint* between = Joint(a, b, {2, 0, 0}, {0, 0, 0}, BJOINTTYPE_BALLANDSOCKET);
    bJointRotateInWorld(between, quarter, pivot);
    EXPECT_VEC3(between->offset1, 2, 0, 0, 0);
    // Body 2 the world: its anchor turns about the pivot, a point on the
    // pivot stays, and its limit axes turn with it.
    const float cone[11] = {1, 0, 0, 1, 1, 0, 0, 1, 0.5f, NOLIMIT, NOLIMIT};
    _TBJoint* hung = Joint(a, nullptr, {0, 0, 0}, {2, 0, 0}, BJOINTTYPE_LIMITEDBALLANDSOCKET, cone);
    _TBJoint* still = Joint(a, nullptr, {0, 0, 0}, {1, 0, 0}, BJOINTTYPE_BALLANDSOCKET);
    // The anchor lies 1 from the pivot along x, so a quarter turn brings it to x = 1 and y = 1 or
    // -1. The later checks take the sign from this result, which ties them all to the same
    // direction of turn.
    bJointRotateInWorld(hung, quarter, pivot);
    bJointRotateInWorld(still, quarter, pivot);
    EXPECT_NEAR(hung->offset2[0], 1, 1e-6f);
    EXPECT_NEAR(std::fabs(hung->offset2[1]), 1, 1e-6f);
    EXPECT_VEC3(hung->worldOffset2, hung->offset2[0], hung->offset2[1], hung->offset2[2], 0);
    EXPECT_NEAR(hung->limitAxes2[0][0], 0, 1e-6f);
    EXPECT_NEAR(hung->limitAxes2[0][1], hung->offset2[1], 1e-6f);
    // The cone's tip on the world side: 0.25 out along the turned axis.
    EXPECT_VEC3(hung->coneLimit->point2, 1, hung->offset2[1] * 1.25f, 0, 1e-6f);
    EXPECT_VEC3(still->offset2, 1, 0, 0, 1e-6f);
    // Body 1 the world: its axes and anchor turn instead.
    _TBJoint* line = Joint(nullptr, b, {2, 0, 0}, {0, 0, 0}, BJOINTTYPE_LINE, std::array<float, 5>{1, 0, 0, 1, 1}.data());
    // Without a pivot the turn is about the origin, so the anchor at distance 2 ends 2 out along
    // y. The parameter array was a temporary, gone once the joint was made.
    bJointRotateInWorld(line, quarter, nullptr);
    EXPECT_VEC3(line->offset1, 0, hung->offset2[1] * 2, 0, 1e-6f);
    EXPECT_VEC3(line->axes[2], 0, hung->offset2[1], 0, 1e-6f);
    EXPECT_VEC3(line->slideAxis, 0, hung->offset2[1], 0, 1e-6f);
}

TEST_F(JointAdjust, AnchorsFollowACentreOfMassOnceAJoint)
{
    _TBSimulation* sim = Penalty(false);
    _TBBody* a = Box(sim, {0, 0, 0});
    _TBJoint* hinge = Joint(a, nullptr, {0.5f, 0, 0}, {0.5f, 0, 0}, BJOINTTYPE_HINGE, Z);
    bcSimulationAddJoint(sim, hinge, 0);
    const TBVector shift = {0.1f, 0, 0, 1};
    // Two sub-joints hang on this body, yet the anchors must move once: 0.5 - 0.1 = 0.4, where a
    // move for each would give 0.3.
    bcBodyAdjustCentreOfMass(a, shift, -1, nullptr, 1, BBODYSPACE_BODY);
    EXPECT_VEC3(hinge[0].offset1, 0.4f, 0, 0.125f, 1e-6f);
    EXPECT_VEC3(hinge[1].offset1, 0.4f, 0, -0.125f, 1e-6f);
    EXPECT_VEC3(hinge[0].offset2, 0.5f, 0, 0.125f, 0);
    // Direction and relative sub-joints keep their anchors.
    const float sliding[12] = {0, 0, 1, 1, 1, 0, 0, 1, 0, 2, -0.5f, 0.5f};
    _TBJoint* slide = Joint(a, nullptr, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_SLIDINGHINGE, sliding);
    _TBJoint* orient = Joint(a, nullptr, {0, 1, 0}, {0, 1, 0}, BJOINTTYPE_FIXEDORIENTATION);
    const TBVector delta = {0, 0, 1, 1};
    // The first sub-joint's anchors and the cone point built on them move by 1 in z. The second's
    // offset of -0.25 is relative to the first, so moving it as well would count the shift twice.
    bJointAdjustOffsets(slide, delta, delta);
    bJointAdjustOffsets(orient, delta, nullptr);
    EXPECT_VEC3(slide[0].offset1, 1, 0, 1.125f, 1e-6f);
    EXPECT_VEC3(slide[0].offset2, 0, 0, 1.125f, 1e-6f);
    EXPECT_VEC3(slide[0].coneLimit->point1, 1.25f, 0, 1.125f, 1e-6f);
    EXPECT_VEC3(slide[1].offset1, 0, 0, -0.25f, 1e-6f);
    EXPECT_VEC3(orient[0].offset1, 0, 0.25f, 0, 1e-6f);
}

TEST_F(JointAdjust, WorldPositions)
{
    _TBBody* a = Box(nullptr, {1, 2, 3});
    _TBJoint* hinge = Joint(a, nullptr, {0.5f, 0, 0}, {7, 8, 9}, BJOINTTYPE_HINGE, Z);
    // The odd w is a marker that shows which calls write the fourth component.
    TBVector p = {0, 0, 0, 5};
    // With the last argument 0 the sub-joint's own offset cancels out and the joint's middle is
    // given; with 1 it is this sub-joint's anchor, 3 - 0.125 = 2.875.
    bJointGetWorldPosition(hinge + 1, p, 0, 0);
    EXPECT_VEC3(p, 1.5f, 2, 3, 1e-6f);
    EXPECT_EQ(p[3], 5) << "w left as it was";
    bJointGetWorldPosition(hinge + 1, p, 0, 1);
    EXPECT_VEC3(p, 1.5f, 2, 2.875f, 1e-6f);
    bJointGetWorldPosition(hinge, p, 1, 0);
    EXPECT_VEC3(p, 7, 8, 9, 1e-6f);
    EXPECT_EQ(p[3], 0) << "a world midpoint carries w 0";
}

TEST_F(JointAdjust, ScalingASubJoint)
{
    _TBBody* a = Box(nullptr, {0, 0, 0});
    const float cone[16] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 2, 0.5f, -0.2f, 0.2f};
    _TBJoint* line = Joint(a, nullptr, {1, 0, 0}, {3, 0, 0}, BJOINTTYPE_LIMITEDLINE, cone);
    line->springConstant = 8;
    line->lineSpring = 6;
    line->springLength = 1.5f;
    // Scaling overwrites the radius in place, so the old one is saved for comparison.
    const float radius = line->coneLimit->radius;
    bJointScaleSubJoint(line, 2);
    EXPECT_VEC3(line->offset1, 2, 0, 0, 0);
    // The world side scales about the joint's world position.
    EXPECT_VEC3(line->offset2, 3, 0, 0, 0);
    EXPECT_FLOAT_EQ(line->limits[2], 4);
    // Multiplying the marker for no limit would turn it into a real limit.
    EXPECT_EQ(line->limits[0], NOLIMIT) << "no limit stays none";
    EXPECT_FLOAT_EQ(line->springLength, 3);
    EXPECT_FLOAT_EQ(line->size, 0.5f);
    // Stiffness is divided by the scale, 8 / 2 = 4, so a stretch twice as long still gives the
    // same force.
    EXPECT_FLOAT_EQ(line->springConstant, 4);
    EXPECT_FLOAT_EQ(line->springFactor, 0.5f);
    EXPECT_FLOAT_EQ(line->lineSpring, 3);
    EXPECT_FLOAT_EQ(line->coneLimit->radius, 2 * radius);
    // The squared radius is stored apart and has to grow by 4 to agree with the doubled radius.
    EXPECT_FLOAT_EQ(line->coneLimit->radiusSquared, 4 * radius * radius);
    EXPECT_VEC3(line->coneLimit->point1, 2, 0.5f, 0, 1e-6f);
    // A wheel's steering lever scales; other extra records are reported.
    const float wheel[13] = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0};
    _TBJoint* w = Joint(a, nullptr, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_WHEEL, wheel);
    bJointScaleSubJoint(w, 2);
    EXPECT_VEC3(static_cast<_TBJointSteering*>(w->extraData)->lever, 0.5f, 0, 0, 1e-6f);
    _TBJoint* ball = Joint(a, nullptr, {0, 0, 0}, {0, 0, 0}, BJOINTTYPE_BALLANDSOCKET);
    ball->extraData = HeapBlock(16);
    const uint32_t verboseModule = bVerboseModule;
    const int32_t verboseLevel = bVerboseLevel;
    // The report appears only with this module and level on. Both are globals, so they are put
    // back afterwards; the check between is an EXPECT, which does not leave the test early.
    bVerboseModule |= BDVERBOSEMODULE_COLLISION;
    bVerboseLevel = 1;
    {
        LogCapture log;
        bJointScaleSubJoint(ball, 2);
        EXPECT_EQ(log.Count("bJointScaleSubJoint: unimplemeted joint type 0\n"), 1);
    }
    bVerboseModule = verboseModule;
    bVerboseLevel = verboseLevel;
}

TEST_F(JointAdjust, SteeringTurnsTheLeverAboutTheSteeringAxis)
{
    _TBBody* car = Box(nullptr, {0, 0, 0});
    _TBBody* wheel = Box(nullptr, {1, 0, 0});
    const float offset = 0.3f;
    const float params[13] = {1, 0, 0, 1, 0, 1, 0, 1, offset, 0, 0, 0, 0};
    _TBJoint* joint = Joint(car, wheel, {1, 0, 0}, {0, 0, 0}, BJOINTTYPE_WHEEL, params);
    // Made turned by -0.3; steering by 0.3 points it as made.
    EXPECT_NEAR(std::fabs(joint[2].offset1[2]), 0.25f * std::sin(offset), 1e-6f);
    // The angle counts from the offset given at creation: 0.3 - 0.3 = 0 lays the lever along x,
    // and the world copy is refreshed in the same call.
    bcJointSetWheelAngle(joint, offset);
    EXPECT_VEC3(joint[2].offset1, 0.25f, 0, 0, 1e-6f);
    EXPECT_VEC3(joint[2].worldOffset1, 0.25f, 0, 0, 1e-6f);
    // The angle is absolute, not added to the last: the lever ends exactly a quarter turn from x,
    // and any sub-joint may be passed.
    bcJointSetWheelAngle(joint + 2, offset + 1.5707963f);
    EXPECT_NEAR(joint[2].offset1[0], 0, 1e-6f);
    EXPECT_NEAR(std::fabs(joint[2].offset1[2]), 0.25f, 1e-6f);
    // A joint without a steering record is left alone.
    _TBJoint* hinge = Joint(car, wheel, {1, 0, 0}, {0, 0, 0}, BJOINTTYPE_HINGE, Z);
    bcJointSetWheelAngle(hinge, 1);
    EXPECT_VEC3(hinge[1].offset1, 1, 0, -0.125f, 0);
}

// An actor of one node whose pose the joint reads and writes.
class JointActor : public JointAdjust {
protected:
    void SetUp() override
    {
        JointAdjust::SetUp();
        instance = _TBActorInstance{};
        node = _TBActorNodeInstance{};
        // The data points at members of this fixture, so they are reset before each test.
        data = {BACTORFLAG_DRIVEACTOR, &instance, &node, nullptr};
        bmQuatCopy(node.rotation, bIdentityQuaternion);
    }
    void TearDown() override
    {
        // The actor data belongs to the fixture, so the bodies let go of it before the base class
        // takes them down.
        for (_TBBody* body : bodies)
            if (body->actorData == &data)
                body->actorData = nullptr;
        JointAdjust::TearDown();
    }

    _TBActorInstance instance;
    _TBActorNodeInstance node;
    _TBBodyActorData data;
};

TEST_F(JointActor, AJointPosesBodyTwosNode)
{
    TBQuaternion q1, q2;
    Turn(q1, 0, 0, 1, 0.3f);
    Turn(q2, 0, 0, 1, 1.0f);
    _TBBody* a = Box(nullptr, {0, 0, 0}, 0.5f, 1, q1);
    _TBBody* b = Box(nullptr, {1, 0, 0}, 0.5f, 1, q2);
    b->actorData = &data;
    _TBJoint* joint = Joint(a, b, {0.5f, 0, 0}, {-0.5f, 0, 0}, BJOINTTYPE_BALLANDSOCKET);
    // Without the stretch flag the node must keep its identity rotation.
    bJointUpdateActorNodes(joint, 0);
    EXPECT_FLOAT_EQ(node.rotation[3], 1) << "not STRETCHACTOR";
    bcJointSetFlags(joint, BJOINTFLAG_STRETCHACTOR, BJOINTFLAG_STRETCHACTOR);
    bJointUpdateActorNodes(joint, 0);
    // Body 2 turned 0.7 further than body 1 about z.
    EXPECT_NEAR(std::fabs(node.rotation[2]), std::sin(0.35f), 1e-5f);
    EXPECT_NEAR(node.rotation[3], std::cos(0.35f), 1e-5f);
    EXPECT_TRUE(node.flags & BNODEINST_ROTATIONSET);
    EXPECT_TRUE(instance.flags & 0x10);
    // Scaled by half about z.
    joint->actorScale[2] = 0.5f;
    // The angle is worked out afresh from the bodies and halved, 0.7 to 0.35, and a quaternion
    // holds half of that, 0.175.
    bJointUpdateActorNodes(joint, 0);
    EXPECT_NEAR(node.rotation[3], std::cos(0.175f), 1e-5f);
}

TEST_F(JointActor, AJointIsPulledTowardsTheNodesPose)
{
    _TBBody* a = Box(nullptr, {0, 0, 0});
    _TBBody* b = Box(nullptr, {1, 0, 0});
    b->actorData = &data;
    _TBJoint* joint = Joint(a, b, {0.5f, 0, 0}, {-0.5f, 0, 0}, BJOINTTYPE_BALLANDSOCKET);
    // The bodies have no turn between them, so the node's 0.2 is all error; its quaternion part is
    // sin(0.1), about 0.0998.
    Turn(node.rotation, 0, 0, 1, 0.2f);
    bJointForceFromActorNodes(joint);
    // Error sin(0.1) about z, times 1000, over the two inverse inertias.
    const float inverse = a->worldInverseMomentOfInertia[2][2] + b->worldInverseMomentOfInertia[2][2];
    EXPECT_NEAR(std::fabs(b->torque[2]), std::sin(0.1f) * 1000 / inverse, 1e-2f);
    EXPECT_FLOAT_EQ(a->torque[2], -b->torque[2]);
    // Bodies that cannot turn are not pulled.
    for (_TBBody* body : {a, b}) {
        // The torques of the first pull are cleared so that the zeros checked below can only mean
        // nothing was added.
        bmVectorSet(body->torque, 0, 0, 0, 1);
        for (auto& row : body->worldInverseMomentOfInertia)
            for (float& e : row)
                e = 0;
    }
    // The sum of inverse inertias is now 0, and dividing by it would give infinite torques, so the
    // pull has to be skipped.
    bJointForceFromActorNodes(joint);
    EXPECT_VEC3(b->torque, 0, 0, 0, 0);
    EXPECT_VEC3(a->torque, 0, 0, 0, 0);
}

}   // namespace
