// The advanced moving platform: its spin channels through frames of a tenth
// of a second, the up vectors of rolled segments worked by hand, a frame of
// no time, the lap's orientation reset, the settings it ignores, its
// checkpoint record in each state, and both platforms' drawing of an
// environment-mapped class.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Game/Props/PlatformTestEnv.h"
#include "Props/CPropAdvancedMovingPlatform.h"
#include "Framework/Saves/CSaveableNode.h"
#include "Props/CPropMovingPlatform.h"
#include "bActor/bActorShader.h"
#include "bCollision/bSimulation/bBody.h"
#include "bDisplay/bRenderState.h"
#include "feCore/CFTransform.h"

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

// Each state saved and read back into a platform of the same class: as many bytes read as written, the
// state and the pose the same (the packed orientations to within their precision).
TEST_F(AdvancedPlatforms, CheckpointsRoundTripEveryState)
{
    for (const CheckpointState& c : kCheckpointStates) {
        SCOPED_TRACE(c.name);
        CPropAdvancedMovingPlatform* saved = Platform(0.3f, 0.2f, 1, 1, c.orient);
        saved->m_pSpline->fNameCRC = 0x5152;
        Run(saved, 4, 0.1f);
        c.prepare(saved);
        if (saved->m_newInfoPending)
            saved->m_newSpare = 7.5f, saved->m_newSpareFlag = 1;
        alignas(4) char buffer[512] = {};
        CPropAdvancedMovingPlatform* loaded = Platform(5.0f, 5.0f, 0, 0);
        SaveAndLoad(saved, loaded, buffer);
        EXPECT_EQ(loaded->m_pingPong, saved->m_pingPong);
        EXPECT_EQ(loaded->m_loop, saved->m_loop);
        EXPECT_EQ(loaded->m_orientToSpline, saved->m_orientToSpline);
        EXPECT_EQ(loaded->m_state, saved->m_state);
        EXPECT_EQ(loaded->m_pauseKnot, saved->m_pauseKnot);
        EXPECT_FLOAT_EQ(loaded->m_pauseTimer, saved->m_pauseTimer);
        EXPECT_FLOAT_EQ(loaded->m_pauseDistance, saved->m_pauseDistance);
        EXPECT_EQ(loaded->m_legIndex, saved->m_legIndex);
        EXPECT_FLOAT_EQ(loaded->m_time, saved->m_time);
        EXPECT_FLOAT_EQ(loaded->m_legFraction, saved->m_legFraction);
        EXPECT_EQ(loaded->m_direction, saved->m_direction);
        EXPECT_EQ(loaded->m_newInfoPending, saved->m_newInfoPending);
        EXPECT_EQ(loaded->m_newPingPong, saved->m_newPingPong);
        EXPECT_EQ(loaded->m_newOrientToSpline, saved->m_newOrientToSpline);
        EXPECT_FLOAT_EQ(loaded->m_newLegTime, saved->m_newLegTime);
        EXPECT_FLOAT_EQ(loaded->m_newSpare, saved->m_newSpare);
        EXPECT_EQ(loaded->m_newSpareFlag, saved->m_newSpareFlag);
        EXPECT_FLOAT_EQ(loaded->m_profile.m_legTime, saved->m_profile.m_legTime);
        for (int i = 0; i < 3; i++) {
            EXPECT_FLOAT_EQ(loaded->m_angularVelocity[i], saved->m_angularVelocity[i]);
            EXPECT_FLOAT_EQ(loaded->m_spinAngle[i], saved->m_spinAngle[i]);
            EXPECT_FLOAT_EQ(loaded->m_spinTimer[i], saved->m_spinTimer[i]);
            EXPECT_FLOAT_EQ(loaded->m_spinRate[i], saved->m_spinRate[i]);
            EXPECT_FLOAT_EQ(loaded->m_spinSpeed[i], saved->m_spinSpeed[i]);
            EXPECT_FLOAT_EQ(loaded->m_spinPauseTime[i], saved->m_spinPauseTime[i]);
            EXPECT_EQ(loaded->m_spinPausing[i], saved->m_spinPausing[i]);
            EXPECT_EQ(loaded->m_spinReversed[i], saved->m_spinReversed[i]);
            EXPECT_EQ(loaded->m_spinStopped[i], saved->m_spinStopped[i]);
            EXPECT_FLOAT_EQ(loaded->fTransform->fPosition[i], saved->fTransform->fPosition[i]);
        }
        for (int k = 0; k < 4; k++) {
            EXPECT_NEAR(loaded->m_splineOrientation[k], saved->m_splineOrientation[k], 1e-4f);
            EXPECT_NEAR(loaded->m_lastOrientation[k], saved->m_lastOrientation[k], 1e-4f);
            EXPECT_NEAR(loaded->fTransform->fOrientation[k], saved->fTransform->fOrientation[k], 1e-4f);
        }

        // Cut short after the flags and the three times (to 16): read as far as it holds.
        const char* end = SetCheckpointRecordEnd(buffer + 16);
        CPropAdvancedMovingPlatform* cut = Platform(5.0f, 5.0f, 0, 0);
        const float time = cut->m_time;
        const float speed = cut->m_spinSpeed[1];
        char* cursor = buffer;
        cut->LoadNode(&cursor);
        SetCheckpointRecordEnd(end);
        EXPECT_EQ(cut->m_pingPong, saved->m_pingPong);
        EXPECT_FLOAT_EQ(cut->m_profile.m_decelTime, saved->m_profile.m_decelTime);
        EXPECT_FLOAT_EQ(cut->m_spinSpeed[1], speed);
        EXPECT_FLOAT_EQ(cut->m_time, time);
    }
}

// The drawing resets the environment texture matrix only for a class that maps an environment, then
// turns fog back on.
TEST_F(AdvancedPlatforms, BothPlatformsResetTheEnvironmentMatrixForAClassThatMapsOne)
{
    CPropAdvancedMovingPlatform* advanced = Platform(0.0f, 0.0f, 0, 0);
    auto* movingClass = NewClass<CECMovingPlatform>();
    movingClass->fRunTime = 1.0f;
    CPropMovingPlatform* moving = Place<CPropMovingPlatform>(movingClass, Spline({{0, 0, 0}, {100, 0, 0}}));
    baResetEnvTextureMatrix();
    float reset[4][4];
    std::memcpy(reset, bEnvTextureMatrix, sizeof reset);
    const float layers[4][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    for (CPropObjectBase* p : {static_cast<CPropObjectBase*>(advanced), static_cast<CPropObjectBase*>(moving)}) {
        for (uint32_t map : {0u, 0xc0ffeeu}) {
            SCOPED_TRACE(map);
            p->PropClass()->fEnvironmentMap.crc = map;
            std::memcpy(bEnvTextureMatrix, layers, sizeof layers);
            bdSetRenderState(BDRENDERSTATE_FOG, 0, 0);
            p->Render_Midground(nullptr);
            EXPECT_EQ(std::memcmp(bEnvTextureMatrix, map ? reset : layers, sizeof reset), 0);
            EXPECT_EQ(bRenderState.current[BDRENDERSTATE_FOG].value, 1u);
        }
    }
    baResetEnvTextureMatrix();   // the renderer's matrix as the next test expects it
}

}   // namespace
