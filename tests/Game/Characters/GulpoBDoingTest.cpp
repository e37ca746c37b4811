// The hero's bounce-pad launch and journey in the hero fixture, on a pad
// whose journey is one straight segment made in code: the launch angle
// worked by hand for flat, sloping and vertical journeys, the hand-over after
// 10 sixtieths, the steering offset adding up, the end of the curve (a frame
// of no time waits for one with time; the velocity of the last frame), and
// the butt bounce only once the hero falls.
#include <gtest/gtest.h>

#include <cmath>

#include "Characters/GulpoStatesBDoing.h"
#include "Game/Characters/HeroWorld.h"
#include "Game/Props/SplineFixtures.h"
#include "Props/CPropBDoing.h"
#include "Props/CWorldNodeSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/heap/bHeap.h"

namespace {

struct BDoingFlight : HeroWorld {
    void SetUp() override
    {
        HeroWorld::SetUp();
        launch = static_cast<CGulpoStateBDoingJump*>(gulpo->m_pStateBDoingJump);
        journey = static_cast<CGulpoStateBDoingJourney*>(gulpo->m_pStateBDoingJourney);
    }
    void TearDown() override
    {
        for (CPropBDoing* pad : pads)
            delete pad;
        for (CWorldNodeSpline* spline : splines)
            delete spline;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        HeroWorld::TearDown();
    }
    // A pad whose journey runs straight from the start to the end.
    CPropBDoing* Pad(const float* from, const float* to, float speed = 600.0f)
    {
        CWorldNodeSpline* spline = LinearSplineThrough({{from[0], from[1], from[2]}, {to[0], to[1], to[2]}});
        splines.push_back(spline);
        auto* pad = new ("File", 0, BALLOC_GAME) CPropBDoing;
        pads.push_back(pad);
        pad->m_pJourneySpline = spline;
        pad->m_journeyLength = spline->GetLength(nullptr);
        pad->m_journeySpeed = speed;
        pad->m_bounceSound = 0;
        return pad;
    }
    void Frame() { gulpo->m_pStateManager->Update(); }

    CGulpoStateBDoingJump* launch = nullptr;
    CGulpoStateBDoingJourney* journey = nullptr;
    std::vector<CPropBDoing*> pads;
    std::vector<CWorldNodeSpline*> splines;
};

TEST_F(BDoingFlight, TheLaunchAngleComesFromTheCurvesEndMinusItsStart)
{
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const struct {
        float to[3];
        float cosine, sine;
    } cases[] = {
        {{300.0f, 0.0f, 400.0f}, 1.0f, 0.0f},          // flat: straight out
        {{300.0f, 400.0f, 0.0f}, 0.6f, 0.8f},          // atan(400 / 300)
        {{0.0f, 500.0f, 0.0f}, 0.0019999960f, 0.998f}, // vertical: atan(500 / 1), cos = 1 / sqrt(250001)
        {{0.0f, -500.0f, 0.0f}, 0.0019999960f, -0.998f},
    };
    for (const auto& c : cases) {
        SBDoingJourney block;
        block.Start(Pad(origin, c.to));
        EXPECT_NEAR(block.m_launchCos, c.cosine, 1e-6f) << c.to[1];
        EXPECT_NEAR(block.m_launchSin, c.sine, 2e-3f) << c.to[1];
        EXPECT_NEAR(block.m_journeyDelta[1], c.to[1], 1e-3f);
    }
    SBDoingJourney none;
    none.Start(nullptr);
    EXPECT_EQ(none.m_launchCos, 1.0f);
    EXPECT_EQ(none.m_launchSin, 0.0f);
}

// 600 units a second flat, without gravity: 10 a frame along the curve.
TEST_F(BDoingFlight, TheLaunchHandsOverAfterTenSixtiethsWithTheBlock)
{
    const float from[3] = {0.0f, 500.0f, 300.0f}, to[3] = {3000.0f, 500.0f, 300.0f};
    CPropBDoing* pad = Pad(from, to);
    ASSERT_TRUE(gulpo->RequestState(launch, pad));
    EXPECT_EQ(gulpo->m_gravityFactor, 0.0f);
    for (int i = 0; i < 11; i++) {
        Frame();
        EXPECT_EQ(Current(), launch) << i;
    }
    Frame();   // the twelfth frame starts past 10 sixtieths
    ASSERT_EQ(Current(), journey);
    EXPECT_EQ(journey->m_journey.m_pBDoing, pad);
    EXPECT_NEAR(journey->m_journey.m_journeyT, 120.0f, 1e-2f);
    EXPECT_NEAR(journey->m_journey.m_journeyTime, 12.0f / 60.0f, 1e-5f);
    EXPECT_EQ(gulpo->m_gravityFactor, 0.0f);
}

TEST_F(BDoingFlight, SteeringAddsUpOffTheCurve)
{
    const float from[3] = {0.0f, 500.0f, 300.0f}, to[3] = {3000.0f, 500.0f, 300.0f};
    CPropBDoing* pad = Pad(from, to);
    pad->m_canSteer = 1;
    pad->m_steerStrength = 2.0f;
    ASSERT_TRUE(gulpo->RequestState(launch, pad));
    launch->m_time = 11.0f;
    Frame();
    ASSERT_EQ(Current(), journey);
    controllers->m_controller.fChannels[0]->value = 16380;   // half right
    for (int i = 0; i < 5; i++)
        Frame();
    controllers->m_controller.fChannels[0]->value = 0;
    EXPECT_FLOAT_EQ(journey->m_steerOffset[0], 5.0f);
    EXPECT_FLOAT_EQ(journey->m_steerOffset[2], 0.0f);
    Frame();
    EXPECT_FLOAT_EQ(journey->m_steerOffset[0], 5.0f) << "the offset stays";
}

TEST_F(BDoingFlight, AtTheEndAFrameOfNoTimeWaitsAndTheButtBounceComesWhenFalling)
{
    const float from[3] = {0.0f, 500.0f, 300.0f}, to[3] = {60.0f, 500.0f, 300.0f};
    CPropBDoing* pad = Pad(from, to);
    ASSERT_TRUE(gulpo->RequestState(launch, pad));
    launch->m_time = 11.0f;
    Frame();
    ASSERT_EQ(Current(), journey);
    journey->m_journey.m_journeyT = pad->m_journeyLength;   // at the end
    CFSystem::deltaTSeconds = 0.0f;
    Frame();
    EXPECT_EQ(journey->m_journey.m_bAtEnd, 0) << "no velocity from a frame of no time";
    for (int i = 0; i < 3; i++)
        EXPECT_FALSE(std::isnan(body->velocity[i]));
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    const float before[3] = {body->position[0], body->position[1], body->position[2]};
    Frame();
    ASSERT_EQ(journey->m_journey.m_bAtEnd, 1);
    for (int i = 0; i < 3; i++)   // the velocity of the frame's own move
        EXPECT_NEAR(body->velocity[i], (body->position[i] - before[i]) * 60.0f, 1e-2f) << i;
    EXPECT_EQ(gulpo->m_gravityFactor, 1.0f);
    // Still rising: free flight; falling: the butt bounce.
    const float rising[4] = {0.0f, 50.0f, 0.0f, 1.0f};
    bcBodySetVelocity(body, rising, BBODYSPACE_WORLD);
    Frame();
    EXPECT_EQ(Current(), journey);
    const float falling[4] = {0.0f, -1.0f, 0.0f, 1.0f};
    bcBodySetVelocity(body, falling, BBODYSPACE_WORLD);
    Frame();
    EXPECT_EQ(Current(), gulpo->m_pStateButtBounce);
}

}   // namespace
