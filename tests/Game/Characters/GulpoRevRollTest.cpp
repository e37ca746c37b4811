// The rev roll and rev kick on the hero in the ledge fixture, driven frame by
// frame through his state manager with the fixture's pad: the charge and the
// roll it buys, the shared turn rate, the rev pitch, the launch speed, the
// ends of the roll (slide, skid roll, breathe), a roll across a moving surface, the jump out of it and
// the kick.
#include <gtest/gtest.h>

#include <cmath>

#include "Characters/GulpoStateCommon.h"
#include "Characters/GulpoStates.h"
#include "Characters/PlayerStateHelpers.h"
#include "Game/Characters/HeroWorld.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSoundResource.h"

namespace {

struct RevRoll : HeroWorld {
    void SetUp() override
    {
        HeroWorld::SetUp();
        roll = static_cast<CGulpoStateRevRoll*>(gulpo->m_pStateRevRoll);
        m_revTurnSpeed = 0.0f;
        Hold(CONTROLLERCHANNEL_BUTTONLEFT, true);
    }
    void TearDown() override
    {
        Hold(CONTROLLERCHANNEL_BUTTONLEFT, false);
        controllers->m_controller.fChannels[CONTROLLERCHANNEL_STICK1X]->value = 0;
        m_revTurnSpeed = 0.0f;
        HeroWorld::TearDown();
    }
    void Hold(int channel, bool on) { controllers->m_controller.fChannels[channel]->value = on ? 1 : 0; }
    // One frame of the current state.
    void Frame() { gulpo->m_pStateManager->Update(); }
    // Charges for the frames, then lets the rev button go for one more frame.
    void ChargeAndRelease(int frames)
    {
        ASSERT_TRUE(gulpo->RequestState(roll));
        for (int i = 0; i < frames; i++)
            Frame();
        Hold(CONTROLLERCHANNEL_BUTTONLEFT, false);
        Frame();
    }
    void SetVelocity(float x, float y, float z)
    {
        const float v[4] = {x, y, z, 1.0f};
        bcBodySetVelocity(body, v, BBODYSPACE_WORLD);
    }

    CGulpoStateRevRoll* roll = nullptr;
};

// A charge of c sixtieths buys 24 + (c - 20) / 40 x 86 sixtieths of roll, full at 60.
TEST_F(RevRoll, TheChargeBuysTheRollAndTooShortAChargeBreathes)
{
    const struct {
        int frames;
        bool rolls;
        float duration;
    } cases[] = {{19, false, 0.0f}, {20, true, 24.0f}, {40, true, 67.0f}, {60, true, 110.0f}, {90, true, 110.0f}};
    for (const auto& c : cases) {
        gulpo->RequestState(gulpo->m_pBreatheState);
        Hold(CONTROLLERCHANNEL_BUTTONLEFT, true);
        ChargeAndRelease(c.frames);
        if (!c.rolls) {
            EXPECT_EQ(Current(), gulpo->m_pBreatheState) << c.frames;
            continue;
        }
        EXPECT_EQ(Current(), roll) << c.frames;
        EXPECT_EQ(roll->m_phase, REVROLL_ROLLING) << c.frames;
        EXPECT_FLOAT_EQ(roll->m_rollDuration, c.duration) << c.frames;
        EXPECT_EQ(gulpo->m_attackDamageKind, 8);
        EXPECT_TRUE(gulpo->IsRevRolling());
    }
}

TEST_F(RevRoll, TheRevPitchClimbsBy400AndStopsAt44400)
{
    gulpo->RequestState(roll);
    EXPECT_EQ(roll->m_revPitch, 32000);
    EXPECT_TRUE(gulpo->IsRevRollCharging());
    CFSoundResource* made = roll->m_pRevLoopSound;   // none without a sound context
    Frame();
    EXPECT_EQ(roll->m_revPitch, made ? 32400 : 32000) << "no rev sound: no pitch rise";
    CFSoundResource unloaded(0u, 0u);
    roll->m_pRevLoopSound = &unloaded;
    for (int i = 0; i < 40; i++)
        Frame();
    roll->m_pRevLoopSound = made;
    EXPECT_EQ(roll->m_revPitch, 44400) << "the last step starts below 44100";
}

// Each frame's step is 0.002 x stick / 32760, so a stick of 1 barely turns;
// centred the rate falls by 0.005 a frame to 0, and it outlives the roll.
TEST_F(RevRoll, TheTurnRateIsSharedBetweenRollsAndAnyStickOffCentreCounts)
{
    auto& stick = controllers->m_controller.fChannels[CONTROLLERCHANNEL_STICK1X]->value;
    gulpo->RequestState(roll);
    stick = 1;
    Frame();
    EXPECT_FLOAT_EQ(m_revTurnSpeed, 0.002f / 32760.0f) << "an integer stick of 1 is pushed";
    stick = 32760;
    for (int i = 0; i < 60; i++)
        Frame();
    EXPECT_FLOAT_EQ(m_revTurnSpeed, 0.07f) << "clamped";
    stick = -32760;
    Frame();
    EXPECT_FLOAT_EQ(m_revTurnSpeed, -0.002f) << "the other way starts afresh";
    stick = 0;
    m_revTurnSpeed = 0.012f;
    gulpo->RequestState(gulpo->m_pBreatheState);
    Hold(CONTROLLERCHANNEL_BUTTONLEFT, true);
    gulpo->RequestState(roll);
    EXPECT_FLOAT_EQ(m_revTurnSpeed, 0.012f) << "a new roll keeps the rate";
    const float expected[] = {0.007f, 0.002f, 0.0f, 0.0f};
    for (float e : expected) {
        Frame();
        EXPECT_NEAR(m_revTurnSpeed, e, 1e-7f);
    }
}

// Moving at 300 at the release: the launch is 500 + 300 and the roll reaches
// 1400 after (14 - 8) / 24 x 60 = 15 sixtieths.
TEST_F(RevRoll, AMovingStartAddsItsSpeedToTheLaunch)
{
    gulpo->RequestState(roll);
    for (int i = 0; i < 30; i++)
        Frame();
    SetVelocity(180.0f, -50.0f, 240.0f);
    Hold(CONTROLLERCHANNEL_BUTTONLEFT, false);
    Frame();
    EXPECT_FLOAT_EQ(roll->m_startSpeed, 800.0f);
    EXPECT_FLOAT_EQ(roll->m_accelTime, 15.0f);
}

TEST_F(RevRoll, SkippingTheChargeRollsAtOnceAsTheShortestCharge)
{
    const int32_t skip = 1;
    ASSERT_TRUE(gulpo->RequestState(roll, const_cast<int32_t*>(&skip)));
    EXPECT_EQ(roll->m_phase, REVROLL_ROLLING);
    EXPECT_FLOAT_EQ(roll->m_rollDuration, 24.0f);
    gulpo->RequestState(gulpo->m_pBreatheState);
    ASSERT_TRUE(gulpo->RequestState(roll, nullptr)) << "null data reads as 0: charging";
    EXPECT_EQ(roll->m_phase, REVROLL_CHARGING);
}

// Rolling at 1400 across a surface that moves at 200 along x: five frames of
// the hero's update keep the roll going over the surface. (Were the roll's
// own velocity left out, each frame the moving surface's blend would take 95%
// of the way to the surface's velocity and the roll's steering only 20% of the
// way back: the roll would be down to some 350 over the surface.)
TEST_F(RevRoll, ARollOnAMovingSurfaceKeepsItsSpeedOverTheSurface)
{
    const int32_t skip = 1;
    ASSERT_TRUE(gulpo->RequestState(roll, const_cast<int32_t*>(&skip)));
    ASSERT_TRUE(gulpo->IsRevRolling());
    float forward[4];
    Facing(gulpo, forward);
    SetVelocity(200.0f + forward[0] * 1400.0f, 0.0f, forward[2] * 1400.0f);
    bmVectorSet(gulpo->m_surfaceVelocity, 200.0f, 0.0f, 0.0f, 1.0f);
    gulpo->m_surfaceSpeed = 200.0f;
    for (int frame = 0; frame < 5; frame++)
        gulpo->Update();
    const float over[2] = {body->velocity[0] - 200.0f, body->velocity[2]};
    EXPECT_GT(std::sqrt(over[0] * over[0] + over[1] * over[1]), 1200.0f);
    EXPECT_GT(over[0] * forward[0] + over[1] * forward[2], 1200.0f) << "along his facing";
}

TEST_F(RevRoll, JumpWhileChargingKicksUpAndBreathesWhenTheKickEnds)
{
    gulpo->RequestState(roll);
    Frame();
    Press(CONTROLLERCHANNEL_BUTTONBOTTOM);
    Frame();
    ReleaseAll();
    EXPECT_EQ(Current(), gulpo->m_pStateRevKick);
    EXPECT_FLOAT_EQ(body->velocity[1], 400.0f);
    EXPECT_FLOAT_EQ(body->velocity[0], 0.0f);
    Frame();   // no actor: the cancel animation is over at once
    EXPECT_EQ(Current(), gulpo->m_pBreatheState);
}

// The roll's end by where it ends: the skid roll on a slope (its stand-in
// refuses, so the roll goes on), a slide on flat ground, breathe in the air.
TEST_F(RevRoll, TheEndOfTheRollDependsOnTheGround)
{
    const struct {
        const char* what;
        float standing, up;
        CState* CPropGulpo::*state;
        int phase;
    } cases[] = {
        {"flat ground slides", 10.0f, 1.0f, &CPropGulpo::m_pStateRevRoll, REVROLL_SLIDING},
        {"a slope skid-rolls", 10.0f, 0.7f, &CPropGulpo::m_pStateSkidRoll, -1},
        {"the air breathes", 0.0f, 1.0f, &CPropGulpo::m_pBreatheState, -1},
    };
    for (const auto& c : cases) {
        gulpo->RequestState(gulpo->m_pBreatheState);
        Hold(CONTROLLERCHANNEL_BUTTONLEFT, true);
        ChargeAndRelease(20);
        gulpo->m_standingTime = c.standing;
        gulpo->m_surfaceVector[1] = c.up;
        SetVelocity(0.0f, 0.0f, 0.0f);
        Press(CONTROLLERCHANNEL_BUTTONRIGHT);   // circle ends the roll
        Frame();
        ReleaseAll();
        EXPECT_EQ(Current(), gulpo->*c.state) << c.what;
        if (c.phase >= 0) {
            EXPECT_EQ(roll->m_phase, c.phase) << c.what;
        }
    }
    gulpo->m_surfaceVector[1] = 1.0f;
}

// A slide lasts 0.5 s at most (30 frames), less once under 100 a second.
TEST_F(RevRoll, TheSlideEndsAfterHalfASecondOrWhenSlow)
{
    for (float speed : {600.0f, 50.0f}) {
        gulpo->RequestState(gulpo->m_pBreatheState);
        Hold(CONTROLLERCHANNEL_BUTTONLEFT, true);
        ChargeAndRelease(20);
        gulpo->m_standingTime = 10.0f;
        Press(CONTROLLERCHANNEL_BUTTONRIGHT);
        Frame();
        ReleaseAll();
        ASSERT_EQ(roll->m_phase, REVROLL_SLIDING);
        int frames = 0;
        while (Current() == roll && frames < 100) {
            SetVelocity(0.0f, 0.0f, speed);
            Frame();
            frames++;
        }
        EXPECT_EQ(Current(), gulpo->m_pBreatheState) << speed;
        EXPECT_EQ(frames, speed > 100.0f ? 30 : 1) << speed;
    }
}

TEST_F(RevRoll, JumpingOutOfTheRollRisesAndLandsIntoTheSlide)
{
    ChargeAndRelease(40);
    gulpo->m_standingTime = 10.0f;
    Press(CONTROLLERCHANNEL_BUTTONBOTTOM);
    Frame();
    ReleaseAll();
    EXPECT_EQ(roll->m_phase, REVROLL_JUMPING);
    EXPECT_EQ(gulpo->m_standingTime, 0.0f);
    EXPECT_GT(body->velocity[1], 0.0f);
    EXPECT_TRUE(gulpo->IsRevRollCharging()) << "the jump counts as charging";
    Frame();
    gulpo->m_standingTime = 10.0f;
    SetVelocity(0.0f, -100.0f, 800.0f);
    for (int i = 0; i < 12 && roll->m_phase == REVROLL_JUMPING; i++) {
        gulpo->m_standingTime = 10.0f;
        SetVelocity(0.0f, -100.0f, 800.0f);
        Frame();
    }
    EXPECT_EQ(roll->m_phase, REVROLL_SLIDING) << "landed while falling";
}

}   // namespace
