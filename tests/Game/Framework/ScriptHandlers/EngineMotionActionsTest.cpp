// The script actions on simulated objects over the fixture level's
// simulation: a velocity set and then stepped, a spline followed by a body
// and by a plain node (and in a frame of no time), a joint enabled before
// and after it exists, controllers fed from an input channel, gravity,
// collision and the friction table's bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Game/Framework/ScriptHandlers/EngineActionTestEnv.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bController.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bInput/bInput.h"
#include "bKernel/heap/bHeap.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFController.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeJoint.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldNodeSpline.h"

namespace {

struct MotionActions : EngineActionTest {
    void SetUp() override
    {
        EngineActionTest::SetUp();
        crate = Get<CFWorldNodeSimulationObject>("Crate");
        body = crate->fGetBody();
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        CFSystem::deltaT60ths = 1.0f;
        EngineActionTest::TearDown();
    }
    // A straight spline of one linear segment from `from` to `to`.
    CFWorldNodeSpline* Straight(const char* name, const TBVector from, const TBVector to)
    {
        auto* spline = static_cast<CFWorldNodeSpline*>(Add(FWORLDNODETYPE_SPLINE, name));
        spline->knots = static_cast<TFSplineKnot*>(
            bkHeapCalloc(2 * sizeof(TFSplineKnot), 0, "File", 0, FALLOC_RUNTIME_HEAP));
        spline->segments = static_cast<TFSplineSegment*>(
            bkHeapCalloc(sizeof(TFSplineSegment), 0, "File", 0, FALLOC_RUNTIME_HEAP));
        spline->knotCount = 2, spline->segmentCount = 1;
        std::memcpy(spline->knots[0].position, from, 3 * sizeof(float));
        std::memcpy(spline->knots[1].position, to, 3 * sizeof(float));
        TFSplineSegment& segment = spline->segments[0];
        segment.kind = FSPLINESEGMENT_LINEAR;
        segment.start = &spline->knots[0], segment.end = &spline->knots[1];
        bmVectorSub(segment.controlA, to, from);
        segment.segmentLength = bmVectorLen(segment.controlA);
        segment.speed = 1.0f;
        spline->length = spline->totalLength = segment.segmentLength;
        return spline;
    }

    CFWorldNodeSimulationObject* crate = nullptr;
    _TBBody* body = nullptr;
};

TEST_F(MotionActions, AVelocityWakesTheBodyAndTheSimulationCarriesIt)
{
    ASSERT_NE(body, nullptr);
    bcBodySetFlags(body, BBODYFLAG_MOVING, 0);
    body->angularVelocity[0] = 3;
    CFFaSetVelocity set;
    set.fNode = {bkStringLwrCRC("Crate", 0), nullptr};   // looked up
    set.fVelocity[2] = 600;
    FaSetVelocity(&set);
    EXPECT_TRUE(body->flags & BBODYFLAG_MOVING);
    EXPECT_EQ(body->velocity[2], 600);
    EXPECT_EQ(body->angularVelocity[0], 0);
    // The node's moving transform takes it per sixtieth of a second.
    auto* moving = dynamic_cast<CFMovingTransform*>(crate->fTransform);
    ASSERT_NE(moving, nullptr);
    EXPECT_FLOAT_EQ(moving->fVelocity[2], 10);
    // One step of a sixtieth: 600 / 60 = 10 along z.
    TBVector before, after;
    bcBodyGetPosition(body, before, BBODYPOSREF_ORIGIN);
    Get<CFWorldNodeSimulation>("Physics")->SimulationStep();
    bcBodyGetPosition(body, after, BBODYPOSREF_ORIGIN);
    EXPECT_NEAR(after[2] - before[2], 10.0f, 0.5f);
    // A static node keeps its transform alone; an object without its body does nothing.
    set.fNode = Ref("Statue");
    FaSetVelocity(&set);
    EXPECT_EQ(dynamic_cast<CFMovingTransform*>(Get("Statue")->fTransform), nullptr);
    set.fNode = Ref("Doll");
    FaSetVelocity(&set);
}

TEST_F(MotionActions, FollowingASplineSendsABodyToItsPointWithinTheFrame)
{
    const TBVector from = {0, 500, 0, 1}, to = {0, 500, 100, 1};
    CFWorldNodeSpline* track = Straight("Track", from, to);
    level->fModeTime = 60;   // one second of the world
    CFFaFollowSpline follow;
    follow.fSpline = Ref("Track");
    follow.fNode = Ref("Crate");
    follow.fSpeed = 30;   // 30 units a second: the point at 30
    follow.fOffset = 5;   // plus 5
    Place("Crate", 0, 500, 0);
    FaFollowSpline(&follow);
    // 35 units in one sixtieth: 2100 a second.
    EXPECT_FLOAT_EQ(body->velocity[2], 2100);
    EXPECT_FLOAT_EQ(body->velocity[0], 0);
    // In a frame of no time no velocity gets there: the body keeps its own.
    CFSystem::deltaT60ths = 0;
    body->velocity[2] = 7;
    FaFollowSpline(&follow);
    EXPECT_EQ(body->velocity[2], 7);
    // A plain node is placed at the point, turned along the spline when asked.
    follow.fNode = Ref("Walker");
    follow.fFace = 1;
    FaFollowSpline(&follow);
    CFTransform* next = Get("Walker")->fNextTransform;
    EXPECT_FLOAT_EQ(next->fPosition[2], 35);
    TBVector forward;
    next->GetForwardVector(forward);
    EXPECT_NEAR(std::fabs(forward[2]), 1.0f, 1e-5f);
    // A node of another kind as the spline is none.
    follow.fSpline = Ref("Statue");
    follow.fOffset = 50;
    FaFollowSpline(&follow);
    EXPECT_FLOAT_EQ(next->fPosition[2], 35);
    (void)track;
}

TEST_F(MotionActions, AJointTakesAnyNonZeroByteBeforeAndAfterItIsMade)
{
    auto* joint = static_cast<CFWorldNodeJoint*>(Add(FWORLDNODETYPE_JOINT, "Hinge"));
    joint->fObjectCRC[0] = bkStringLwrCRC("Crate", 0);
    joint->fObjectCRC[1] = bkStringLwrCRC("Lid", 0);
    CFFaEnableJoint enable;
    enable.fJoint = Ref("Hinge");
    enable.fEnable = 2;   // even: a lowest bit would say off
    FaEnableJoint(&enable);
    EXPECT_TRUE(joint->fJointFlags & FJOINT_ACTIVE);
    joint->PostLoadFixup(level, 1);
    ASSERT_NE(joint->fJoint, nullptr);
    EXPECT_TRUE(joint->fJoint->flags & BJOINTFLAG_ACTIVE);
    enable.fEnable = 0;
    FaEnableJoint(&enable);
    EXPECT_FALSE(joint->fJoint->flags & BJOINTFLAG_ACTIVE);
    enable.fEnable = 2;
    FaEnableJoint(&enable);
    EXPECT_TRUE(joint->fJoint->flags & BJOINTFLAG_ACTIVE);
    // Before its joint, 0 makes it start disabled.
    auto* later = static_cast<CFWorldNodeJoint*>(Add(FWORLDNODETYPE_JOINT, "Later"));
    later->fJointFlags = FJOINT_ACTIVE;
    enable.fJoint = Ref("Later"), enable.fEnable = 0;
    FaEnableJoint(&enable);
    EXPECT_FALSE(later->fJointFlags & FJOINT_ACTIVE);
}

// A system of one body with a gearbox and a thrust controller, given to the
// Doll (whose own system data never loads here) for the test's length.
struct SystemActions : MotionActions {
    void SetUp() override
    {
        MotionActions::SetUp();
        doll = Get<CFWorldNodeSimulationObject>("Doll");
        saved = doll->fBody;
        gearbox.type = BCONTROLLER_GEARBOX;
        gearbox.id = int32_t(bkStringCRC("gearbox", 0));
        gearbox.gearBox.gearCount = 3;
        gearbox.gearBox.gear = 2;
        gearbox.gearBox.torqueGraph = &torque;
        thrust.type = BCONTROLLER_THRUST;
        thrust.id = 0x7417;
        system.controllerCount = 2;
        system.controllers = controllers;
        system.bodyCount = 1;
        system.bodies = bodies;
        doll->fBody = &system;
        // A controller node whose one channel reads -1000 of 2000.
        input = static_cast<CFWorldNodeController*>(Add(FWORLDNODETYPE_CONTROLLER, "Stick"));
        input->fController = &controller;
        // The entry before the list is a channel too, so that reading before the list shows.
        controller.fChannelCount = 1;
        controller.fChannels = channelList + 1;
        before.value = before.fullScale = 2000;
    }
    void TearDown() override
    {
        doll->fBody = saved;
        input->fController = nullptr;
        controller.fChannelCount = 0;
        controller.fChannels = nullptr;
        MotionActions::TearDown();
    }

    CFWorldNodeSimulationObject* doll = nullptr;
    void* saved = nullptr;
    _TBControlGraph torque{};
    _TBBodyController gearbox{}, thrust{};
    _TBBodyController* controllers[2] = {&gearbox, &thrust};
    _TBBody other{};
    _TBBody* bodies[1] = {&other};
    _TBSimulationSystem system{};
    CFController controller;
    _TBIInputChannel before{}, channel{};
    _TBIInputChannel* channelList[2] = {&before, &channel};
    CFWorldNodeController* input = nullptr;
};

TEST_F(SystemActions, AGearboxTakesTheChannelsSignAsItsDirection)
{
    struct Case {
        int32_t value, fullScale, channel;
        float power;
        int32_t gear;
    };
    // From reverse: minus half scale gives power 0.5 reversing (gear 0);
    // plus half, forward into first; 0 reverses; a full scale of 0
    // measures 0; a negative or too high channel does nothing.
    const Case cases[] = {{-1000, 2000, 0, 0.5f, 0}, {1000, 2000, 0, 0.5f, 1}, {0, 2000, 0, 0.0f, 0},
                          {500, 0, 0, 0.0f, 0},      {1000, 2000, -1, 9.0f, 0}, {1000, 2000, 1, 9.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + "/" + std::to_string(c.fullScale) + " channel " +
                     std::to_string(c.channel));
        gearbox.gearBox.throttle = 9, gearbox.gearBox.gear = 0;
        channel.value = c.value, channel.fullScale = c.fullScale;
        CFFaSetSystemControllerPowerFromInput feed;
        feed.fObject = Ref("Doll");
        feed.fController = uint32_t(gearbox.id);
        feed.fInput = Ref("Stick");
        feed.fChannel = c.channel;
        FaSetSystemControllerPowerFromInput(&feed);
        EXPECT_FLOAT_EQ(gearbox.gearBox.throttle, c.power);
        EXPECT_EQ(gearbox.gearBox.gear, c.gear);
    }
    // Another kind of controller takes the signed value.
    CFFaSetSystemControllerPowerFromInput feed;
    feed.fObject = Ref("Doll"), feed.fController = 0x7417, feed.fInput = Ref("Stick");
    channel.value = -500, channel.fullScale = 2000;
    FaSetSystemControllerPowerFromInput(&feed);
    EXPECT_FLOAT_EQ(thrust.thrust.power, -0.25f);
    // A forward gear stays as it is going forward.
    gearbox.gearBox.gear = 2;
    feed.fController = uint32_t(gearbox.id);
    channel.value = 800;
    FaSetSystemControllerPowerFromInput(&feed);
    EXPECT_EQ(gearbox.gearBox.gear, 2);
}

TEST_F(SystemActions, PowerTorqueAndGravityReachTheSystem)
{
    CFFaSetSystemControllerPower power;
    power.fObject = Ref("Doll"), power.fController = 0x7417, power.fPower = 0.75f;
    FaSetSystemControllerPower(&power);
    EXPECT_EQ(thrust.thrust.power, 0.75f);
    power.fController = 0x1234;   // no such controller
    FaSetSystemControllerPower(&power);

    CFFaSetGearboxTorque gear;
    gear.fObject = Ref("Doll"), gear.fTorque = 40;
    FaSetGearboxTorque(&gear);
    EXPECT_EQ(torque.scale, 40);

    CFFaSetGravityMultiplier gravity;
    gravity.fObject = Ref("Doll"), gravity.fMultiplier = 0.5f;
    FaSetGravityMultiplier(&gravity);
    EXPECT_EQ(other.gravityScale, 0.5f);
    gravity.fObject = Ref("Crate");
    FaSetGravityMultiplier(&gravity);
    EXPECT_EQ(body->gravityScale, 0.5f);
}

TEST_F(MotionActions, FrictionIsSetOnlyInsideTheTable)
{
    _TBMaterialPair saved[BSIM_DEFAULTMATERIALS];
    std::copy(bSimDefaultMaterialTable, bSimDefaultMaterialTable + BSIM_DEFAULTMATERIALS, saved);
    CFFaSetMaterialFriction set;
    for (int32_t material : {-1, 15, 1000000}) {
        set.fMaterial = material, set.fFriction = 9;
        FaSetMaterialFriction(&set);
    }
    for (int i = 0; i < BSIM_DEFAULTMATERIALS; ++i)
        EXPECT_EQ(bSimDefaultMaterialTable[i].friction, saved[i].friction) << i;
    set.fMaterial = 14, set.fFriction = 0.25f;
    FaSetMaterialFriction(&set);
    EXPECT_EQ(bSimDefaultMaterialTable[14].friction, 0.25f);
    std::copy(saved, saved + BSIM_DEFAULTMATERIALS, bSimDefaultMaterialTable);
}

}   // namespace
