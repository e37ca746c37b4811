// The hero's dot-chain ride in the hero fixture, on straight dot splines
// along x made in code: the rolls over 900 and 2500 units, the start speed
// from rest and running, the fly loop's volume ramp, the time-scale rule,
// the fall past the world file's length, the chain left spent, and the
// machine putting the hero on its chain.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Characters/GulpoStatesMunChain.h"
#include "Game/Characters/HeroWorld.h"
#include "Game/Props/SplineFixtures.h"
#include "Props/CMunDotSpline.h"
#include "Props/CPropMunChainMachine.h"
#include "bCollision/bSimulation/bBody.h"
#include "feCore/CFSoundResource.h"

namespace {

struct MunChainRide : HeroWorld {
    void SetUp() override
    {
        HeroWorld::SetUp();
        ride = static_cast<CGulpoStateFollowMunChain*>(gulpo->m_pStateFollowMunChain);
    }
    void TearDown() override
    {
        ride->m_pFlyLoopSound = nullptr;
        gulpo->m_ignoreTimeScale = 0;
        Force(gulpo->m_pBreatheState);
        for (CFWorldNode* node : made)
            delete node;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        CFSystem::deltaT60ths = 1.0f;
        HeroWorld::TearDown();
    }
    // A chain from the hero's feet along x, of the length.
    CMunDotSpline* Chain(float length)
    {
        const float* at = gulpo->fTransform->fPosition;
        auto* spline = LinearSplineThrough<CMunDotSpline>({{at[0], at[1], at[2]}, {at[0] + length, at[1], at[2]}});
        made.push_back(spline);
        return spline;
    }
    void Moving(float x)
    {
        const float v[4] = {x, 0.0f, 0.0f, 1.0f};
        bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
    }
    void Ride(CMunDotSpline* chain) { ASSERT_TRUE(gulpo->RequestState(ride, chain)); }
    void Frame() { gulpo->m_pStateManager->Update(); }

    CGulpoStateFollowMunChain* ride = nullptr;
    std::vector<CFWorldNode*> made;
};

TEST_F(MunChainRide, TheHeroRollsAWholeNumberOfTimesOverTheChain)
{
    const struct {
        float length;
        float rollLength;
    } cases[] = {{900.0f, 900.0f}, {1000.0f, 1000.0f}, {2500.0f, 1250.0f}, {2999.0f, 1499.5f}};
    for (const auto& c : cases) {
        Force(gulpo->m_pBreatheState);
        Ride(Chain(c.length));
        EXPECT_NEAR(ride->m_rollRate, float(2.0 * M_PI) / c.rollLength, 1e-7f) << c.length;
        EXPECT_NEAR(ride->m_fadeOutDistance, 0.9f * c.length, 1e-2f) << c.length;
        EXPECT_EQ(gulpo->IsFollowingMunChain(ride->m_pSpline), 1);
    }
}

TEST_F(MunChainRide, TheStartSpeedIsTheBodysInUnitsCappedAtTheTopSpeed)
{
    // The body's speed in units a second against a top speed in hundreds: anything above 7.8 units starts at the top.
    const struct {
        float velocity;
        float speed;
    } cases[] = {{0.0f, 0.0f}, {0.05f, 0.05f}, {7.8f, 7.8f}, {300.0f, 7.8f}, {-300.0f, 7.8f}};
    for (const auto& c : cases) {
        Force(gulpo->m_pBreatheState);
        Moving(c.velocity);
        Ride(Chain(2000.0f));
        EXPECT_FLOAT_EQ(ride->m_speed, c.speed) << c.velocity;
    }
    // From rest: 10 hundred units a second gained each second, 1/60 of it a frame; then 100 units a hundred.
    Force(gulpo->m_pBreatheState);
    Moving(0.0f);
    Ride(Chain(2000.0f));
    Frame();
    EXPECT_NEAR(ride->m_speed, 10.0f / 60.0f, 1e-6f);
    EXPECT_NEAR(ride->m_distance, 100.0f * (10.0f / 60.0f) / 60.0f, 1e-4f);
}

TEST_F(MunChainRide, TheHeroFlyingTheChainIgnoresTheTimeScaleWhenHeIsToldTo)
{
    CFSystem* kept = feSystem;
    CFSystem system;
    feSystem = &system;
    system.fTimeScale = 0.5f;
    CFSystem::deltaTSeconds = 0.5f / 60.0f;   // a scaled frame
    for (int ignore : {0, 1}) {
        Force(gulpo->m_pBreatheState);
        gulpo->m_ignoreTimeScale = ignore;
        Moving(300.0f);
        Ride(Chain(5000.0f));
        Frame();
        // At the top speed of 7.8 hundred a second: 13 units in a real frame, 6.5 in a scaled one.
        EXPECT_NEAR(ride->m_distance, ignore ? 13.0f : 6.5f, 1e-4f) << ignore;
    }
    feSystem = kept;
}

TEST_F(MunChainRide, TheFlyLoopRisesByFourAndFallsOverTheLastTenth)
{
    CFSoundResource loop(0u, 0u);
    ride->m_pFlyLoopSound = &loop;
    Moving(300.0f);
    CMunDotSpline* chain = Chain(2000.0f);
    Ride(chain);
    EXPECT_EQ(ride->m_volume, 0);
    for (int frame = 1; frame <= 3; frame++) {
        Frame();
        EXPECT_EQ(ride->m_volume, 4 * frame);
    }
    ride->m_volume = 253;
    Frame();
    EXPECT_EQ(ride->m_volume, 255) << "not above 255";
    ride->m_distance = 1800.0f;   // 13 more this frame: past 90% of 2000
    Frame();
    EXPECT_EQ(ride->m_volume, 251);
    ride->m_volume = 2;
    Frame();
    EXPECT_EQ(ride->m_volume, 0) << "not below 0";
}

TEST_F(MunChainRide, PastTheWorldFilesLengthTheHeroFallsAndTheChainIsSpent)
{
    Moving(300.0f);
    CMunDotSpline* chain = Chain(2000.0f);
    chain->length = 30.0f;   // the world file's length, shorter than the curve
    Ride(chain);
    Frame();
    Frame();
    EXPECT_EQ(Current(), ride) << "26 units: not past 30 yet";
    // Each frame halfway from the body to the chain's point: 13 / 2, then (26 + 6.5) / 2.
    EXPECT_NEAR(body->position[0], 16.25f, 1e-3f);
    EXPECT_EQ(chain->m_chainLeft, 0);
    Frame();
    EXPECT_EQ(Current(), gulpo->m_pFallingState);
    EXPECT_EQ(chain->m_chainLeft, 1);
    EXPECT_EQ(chain->m_spent, 1);
    EXPECT_EQ(gulpo->IsFollowingMunChain(nullptr), 0);
}

TEST_F(MunChainRide, ThePlacementNeverPassesTheCurvesEnd)
{
    Moving(300.0f);
    CMunDotSpline* chain = Chain(100.0f);
    chain->length = 100000.0f;
    Ride(chain);
    for (int frame = 0; frame < 60; frame++)
        Frame();
    EXPECT_EQ(Current(), ride);
    EXPECT_NEAR(body->position[0], 100.0f, 1e-2f) << "the evaluation clamps; the halving closes in";
}

TEST_F(MunChainRide, EatingTheFirstDotPutsTheHeroOnTheMachinesChain)
{
    CMunDotSpline* chain = Chain(1000.0f);
    chain->m_firstDotId = 40;   // as its room's dot manager numbered it
    auto* machineClass = new ("File", 0, BALLOC_GAME) CECMunChainMachine;
    machineClass->InitEntityClass();
    machineClass->fChainSpline.node = chain;
    auto* machine = new ("File", 0, BALLOC_GAME) CPropMunChainMachine;
    made.push_back(machine);
    machine->fEntityClass = machineClass;
    machine->m_state = MUNCHAIN_COMPLETE;
    manager->m_pMainCharacter = gulpo;
    EXPECT_EQ(machine->FirstDotCollected(40), 1);
    EXPECT_EQ(Current(), ride);
    EXPECT_EQ(gulpo->IsFollowingMunChain(chain), 1);
    Force(gulpo->m_pBreatheState);
    EXPECT_EQ(chain->m_chainLeft, 1) << "leaving for any reason spends the chain";
    machine->Update();
    EXPECT_EQ(machine->m_state, MUNCHAIN_READY);
}

}   // namespace
