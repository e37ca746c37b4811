// The advanced moving platform: its spin channels through frames of a tenth
// of a second, the up vectors of rolled segments worked by hand, a frame of
// no time, the lap's orientation reset and the settings it ignores.
#include <gtest/gtest.h>

#include <cmath>

#include "Game/Props/PlatformTestEnv.h"
#include "Props/CPropAdvancedMovingPlatform.h"
#include "bCollision/bSimulation/bBody.h"

namespace {

struct AdvancedPlatforms : PlatformTest {
    // A platform along x through 0, 1000 and 2000 (the second segment rolled 90 degrees), leg time 1 s,
    // spinning about y at 90 degrees a second for the turn time, then resting.
    CPropAdvancedMovingPlatform* Platform(float turn, float rest, int repeat, int reverse, int orient = 0)
    {
        CWorldNodeSpline* spline = Spline({{0, 0, 0}, {1000, 0, 0, 90.0f}, {2000, 0, 0}});
        auto* ec = NewClass<CECAdvancedMovingPlatform>();
        ec->fBackAndForth = 0;
        ec->fRunMode2 = 1;
        ec->fOrientToSpline = uint8_t(orient);
        ec->fRunTime = 1.0f;
        ec->fSpeedUpPercent = ec->fSlowDownPercent = 0.0f;
        ec->fTurnSpeedY = 90.0f;
        ec->fTurnTimeY = turn;
        ec->fRestTimeY = rest;
        ec->fRepeatY = uint8_t(repeat);
        ec->fReverseY = uint8_t(reverse);
        return Place<CPropAdvancedMovingPlatform>(ec, spline);
    }
};

constexpr float kQuarter = 1.5707964f;

TEST_F(AdvancedPlatforms, SpinChannelsTurnRestRepeatAndReverse)
{
    struct Case {
        const char* name;
        float turn, rest;
        int repeat, reverse, frames;
        float angle;
        int pausing, stopped;
    } cases[] = {
        {"no turn time: straight into the rest", 0.0f, 0.5f, 0, 0, 3, 0.0f, 1, 0},
        {"mid-turn", 1.0f, 0.5f, 1, 1, 5, kQuarter / 2.0f, 0, 0},
        {"resting after a turn", 1.0f, 0.5f, 1, 1, 13, kQuarter, 1, 0},
        {"half-way back", 1.0f, 0.5f, 1, 1, 20, kQuarter / 2.0f, 0, 0},
        {"back at the start, resting", 1.0f, 0.5f, 1, 1, 27, 0.0f, 1, 0},
        {"turning on the same way", 1.0f, 0.5f, 1, 0, 20, kQuarter * 1.5f, 0, 0},
        {"one turn, then stopped with its angle", 1.0f, 0.5f, 0, 0, 20, kQuarter, 1, 1},
    };
    for (const Case& c : cases) {
        CPropAdvancedMovingPlatform* p = Platform(c.turn, c.rest, c.repeat, c.reverse);
        Run(p, c.frames, 0.1f);
        EXPECT_NEAR(p->m_spinAngle[1], c.angle, 1e-3f) << c.name;
        EXPECT_EQ(p->m_spinPausing[1], c.pausing) << c.name;
        EXPECT_EQ(p->m_spinStopped[1], c.stopped) << c.name;
        EXPECT_EQ(p->m_spinAngle[0], 0.0f) << c.name;
    }
}

TEST_F(AdvancedPlatforms, ARestWithoutEndWaitsForItsAxisToResume)
{
    CPropAdvancedMovingPlatform* p = Platform(1.0f, -1.0f, 1, 1);
    p->ResumeRotation(PLATFORMAXIS_Y);   // still turning: nothing to resume
    Run(p, 30, 0.1f);
    EXPECT_NEAR(p->m_spinAngle[1], kQuarter, 1e-3f);
    EXPECT_EQ(p->m_spinPausing[1], 1);
    p->ResumeRotation(PLATFORMAXIS_X);
    Run(p, 2, 0.1f);
    EXPECT_EQ(p->m_spinPausing[1], 1);
    p->ResumeRotation(PLATFORMAXIS_ALL);
    Run(p, 5, 0.1f);
    EXPECT_EQ(p->m_spinPausing[1], 0);
    EXPECT_NEAR(p->m_spinAngle[1], kQuarter - 0.5f * kQuarter, 1e-3f);   // turning back for half a second
}

TEST_F(AdvancedPlatforms, UpVectorsBlendAcrossKnotsByTheSegmentsLengths)
{
    CPropAdvancedMovingPlatform* p = Platform(0.0f, 0.0f, 0, 0);
    // Segment 0 is unrolled: its up is y. Segment 1 is rolled a quarter turn about x: its up is
    // perpendicular to both x and y. Equal lengths: at the knot both weigh half, 45 degrees from each.
    struct Case {
        int segment;
        EPlatformDirections direction;
        float fraction, y;
    } cases[] = {
        {0, PLATFORM_FORWARD, 0.5f, 1.0f},      {0, PLATFORM_FORWARD, 1.0f, 0.70711f},
        {1, PLATFORM_FORWARD, 0.0f, 0.70711f},  {1, PLATFORM_BACKWARD, 0.0f, 0.70711f},
        {1, PLATFORM_FORWARD, 0.25f, 0.31623f},   // lerp 0.75 of the way: (0.25, 0.75) normalised
        {1, PLATFORM_FORWARD, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        TBVector up;
        p->CalculateUpVec(up, c.segment, c.direction, c.fraction);
        EXPECT_NEAR(up[0], 0.0f, 1e-4f) << c.segment << " " << c.fraction;
        EXPECT_NEAR(up[1], c.y, 1e-4f) << c.segment << " " << c.fraction;
        EXPECT_NEAR(up[0] * up[0] + up[1] * up[1] + up[2] * up[2], 1.0f, 1e-4f);
    }
}

TEST_F(AdvancedPlatforms, AFrameOfNoTimeLeavesTheTurningRateAsItWas)
{
    CPropAdvancedMovingPlatform* p = Platform(10.0f, 0.0f, 0, 0);
    Run(p, 3, 0.1f);
    const _TBBody* body = p->GetMainBody();
    EXPECT_NEAR(std::fabs(p->m_angularVelocity[1]), kQuarter, 1e-2f);
    const float before = body->angularVelocity[1];
    Run(p, 1, 0.0f);
    EXPECT_TRUE(std::isfinite(p->m_angularVelocity[1]));
    EXPECT_EQ(body->angularVelocity[1], before);
}

TEST_F(AdvancedPlatforms, ALoopingPlatformTakesItsStartOrientationAtEachLap)
{
    CPropAdvancedMovingPlatform* p = Platform(0.0f, 0.0f, 0, 0, 1);
    CFSystem::deltaTSeconds = 0.1f;
    bool lapped = false;
    for (int i = 0; i < 15 && !lapped; i++) {
        const int leg = p->m_legIndex;
        p->Update();
        if (p->m_legIndex != leg) {
            lapped = true;
            for (int k = 0; k < 4; k++)
                EXPECT_FLOAT_EQ(p->m_splineOrientation[k], p->m_startOrientation[k]);
        }
    }
    EXPECT_TRUE(lapped);
}

TEST_F(AdvancedPlatforms, SettingsTakeTheFirstSixValuesOnly)
{
    CPropAdvancedMovingPlatform* p = Platform(0.0f, 0.0f, 0, 0);
    p->SetMovingPlatform(1, 0, 1, 4.0f, 25.0f, 50.0f, 123.0f, 1, PLATFORMINFO_LEGEND);
    EXPECT_EQ(p->m_newPingPong, 1);
    EXPECT_EQ(p->m_newLoop, 0);
    EXPECT_EQ(p->m_newOrientToSpline, 1);
    EXPECT_FLOAT_EQ(p->m_newAccelTime, 1.0f);
    EXPECT_FLOAT_EQ(p->m_newDecelTime, 2.0f);
    EXPECT_EQ(p->m_reverseRotation, 0);
    EXPECT_EQ(p->m_newInfoTime, PLATFORMINFO_LEGEND);
}

}   // namespace
