// The rev-roll platform on a straight spline along x, in frames of a tenth
// of a second at 100 units per second² up and down: the speed and distance
// worked by hand while the plate is driven and after, each end mode, the
// wait and roll-back of return mode, the spline change only at an end, a
// frame of no time, and the checkpoint record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Framework/Saves/CSaveableNode.h"
#include "Game/Props/RevRollTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropRevRollPlate.h"
#include "Props/CPropRevRollPlatform.h"
#include "bCollision/bSimulation/bBody.h"

namespace {

struct RevRollPlatforms : RevRollTest {

    // A platform on a spline of the length along x: 100 per second² either way, top speed 500.
    CPropRevRollPlatform* Platform(float length, End end, float waitTime = 0.0f, int atOnce = 0)
    {
        auto* ec = NewClass<CECRevRollPlatform>();
        ec->fSpline.crc = Name(Spline({{0.0f, 0.0f, 0.0f}, {length * 0.5f, 0.0f, 0.0f}, {length, 0.0f, 0.0f}}));
        ec->fPlate.crc = plate->fNameCRC;
        ec->fAcceleration = ec->fDeceleration = 1.0f;
        ec->fMaxSpeed = 5.0f;
        ec->fBounce = end == BOUNCES;
        ec->fWrap = end == LOOPS;
        ec->fReturnMode = end == RETURNS;
        ec->fWaitTime = waitTime;
        ec->fValue12 = uint8_t(atOnce);
        return PlaceProp<CPropRevRollPlatform>(ec);
    }
    static float X(CPropRevRollPlatform* p) { return p->fTransform->fPosition[0]; }
    static float VelocityX(CPropRevRollPlatform* p)
    {
        TBVector v;
        bcBodyGetVelocity(p->GetMainBody(), v, BBODYSPACE_WORLD);
        return v[0];
    }
    static bool Dynamic(CPropRevRollPlatform* p) { return p->GetMainBody()->flags & BBODYFLAG_MOVING; }
};

TEST_F(RevRollPlatforms, RevvingSpeedsItUpAndLettingGoSlowsItToAStandstill)
{
    CPropRevRollPlatform* p = Platform(1000.0f, STOPS);
    EXPECT_FALSE(Dynamic(p));   // still until driven
    Frames(p, 1, true);
    EXPECT_FLOAT_EQ(p->m_speed, 10.0f);
    EXPECT_NEAR(X(p), 1.0f, 1e-4f);
    EXPECT_NEAR(VelocityX(p), 10.0f, 1e-3f);
    EXPECT_TRUE(Dynamic(p));
    Frames(p, 9, true);   // 10, 20 ... 100: 1 + 2 + ... + 10
    EXPECT_NEAR(p->m_distance, 55.0f, 1e-3f);
    Frames(p, 10, false);   // 90 ... 0: 9 + 8 + ... + 0 more
    EXPECT_NEAR(p->m_speed, 0.0f, 1e-3f);
    EXPECT_NEAR(p->m_distance, 100.0f, 1e-3f);
    Frames(p, 1, false);
    EXPECT_EQ(p->m_speed, 0.0f);
    EXPECT_FALSE(Dynamic(p));
    CPropRevRollPlatform* long_ = Platform(100000.0f, STOPS);
    Frames(long_, 60, true);   // held at the top speed of 500
    EXPECT_FLOAT_EQ(long_->m_speed, 500.0f);
}

TEST_F(RevRollPlatforms, EachEndModeAtTheFarEnd)
{
    // Driven on a spline of 100: 10 frames reach 55, then 66, 78, 91 and 105 past the end.
    struct Case {
        const char* name;
        End end;
        float distance, x;
        int enabled, direction, atEnd, atStart;
    } cases[] = {
        // the frame ends as it stops: the node stays where the last frame put it
        {"stops for good at the end", STOPS, 100.0f, 91.0f, 0, PLATFORM_FORWARD, 1, 0},
        {"bounces the overshoot back", BOUNCES, 95.0f, 95.0f, 1, PLATFORM_BACKWARD, 1, 0},
        {"wraps to the start", LOOPS, 0.0f, 0.0f, 1, PLATFORM_FORWARD, 1, 1},
        {"waits at the end", RETURNS, 100.0f, 100.0f, 1, PLATFORM_BACKWARD, 1, 0},
    };
    for (const Case& c : cases) {
        CPropRevRollPlatform* p = Platform(100.0f, c.end, 1.0f);
        Frames(p, 13, true);
        EXPECT_NEAR(p->m_distance, 91.0f, 1e-3f) << c.name;
        Frames(p, 1, true);
        EXPECT_NEAR(p->m_distance, c.distance, 1e-3f) << c.name;
        EXPECT_NEAR(X(p), c.x, 1e-3f) << c.name;
        EXPECT_EQ(p->m_enabled, c.enabled) << c.name;
        EXPECT_EQ(p->m_direction, c.direction) << c.name;
        EXPECT_EQ(p->m_atEnd, c.atEnd) << c.name;
        EXPECT_EQ(p->m_atStart, c.atStart) << c.name;
        EXPECT_EQ(p->IsPlatformAtEnd(PLATFORMINFO_LEGEND), c.atEnd) << c.name;
    }
}

TEST_F(RevRollPlatforms, AStoppedPlatformIsBroughtBackByEnabling)
{
    CPropRevRollPlatform* p = Platform(100.0f, STOPS);
    Frames(p, 14, true);
    ASSERT_EQ(p->m_enabled, 0);
    EXPECT_EQ(p->m_speed, 0.0f);
    EXPECT_FALSE(Dynamic(p));
    Frames(p, 3, true);
    EXPECT_NEAR(p->m_distance, 100.0f, 1e-3f);   // disabled: nothing moves
    p->SetPlatformEnabled(1);
    Frames(p, 1, false);
    EXPECT_EQ(p->m_enabled, 1);
    EXPECT_EQ(p->m_atEnd, 1);   // standing at the end
}

TEST_F(RevRollPlatforms, ABouncingPlatformStopsBackAtTheStartUnlessItAlsoLoops)
{
    for (End end : {BOUNCES, LOOPS}) {
        CPropRevRollPlatform* p = Platform(100.0f, BOUNCES);
        p->m_loop = end == LOOPS;
        Frames(p, 14, true);   // bounced to 95, going back at 140
        Frames(p, 1, true);    // 150: 80
        EXPECT_NEAR(p->m_distance, 80.0f, 1e-3f);
        EXPECT_NEAR(VelocityX(p), -150.0f, 1e-2f);
        Frames(p, 5, true);   // 160 ... 200: 64, 47, 29, 10, -10
        EXPECT_EQ(p->m_atStart, 1);
        if (end == LOOPS) {
            EXPECT_NEAR(p->m_distance, 10.0f, 1e-3f);
            EXPECT_EQ(p->m_direction, PLATFORM_FORWARD);
            EXPECT_EQ(p->m_enabled, 1);
        } else {
            EXPECT_EQ(p->m_distance, 0.0f);
            EXPECT_EQ(p->m_enabled, 0);
        }
    }
}

TEST_F(RevRollPlatforms, InReturnModeItWaitsThenRollsBackToTheStartAndStopsThere)
{
    CPropRevRollPlatform* p = Platform(1000.0f, RETURNS, 0.45f);
    Frames(p, 10, true);    // 55 at 100
    Frames(p, 10, false);   // 100 at 0
    EXPECT_NEAR(p->m_distance, 100.0f, 1e-3f);
    Frames(p, 1, false);    // -10: a step back, then the wait
    EXPECT_NEAR(p->m_distance, 99.0f, 1e-3f);
    EXPECT_EQ(p->m_waiting, 1);
    EXPECT_EQ(p->m_speed, 0.0f);
    EXPECT_EQ(p->m_direction, PLATFORM_BACKWARD);
    Frames(p, 4, false);   // 0.35 ... 0.05 left
    EXPECT_EQ(p->m_waiting, 1);
    EXPECT_NEAR(p->m_distance, 99.0f, 1e-3f);
    Frames(p, 1, false);   // below 0: the wait ends, still this frame
    EXPECT_EQ(p->m_waiting, 0);
    Frames(p, 1, false);
    EXPECT_FLOAT_EQ(p->m_speed, -10.0f);
    EXPECT_NEAR(p->m_distance, 98.0f, 1e-3f);
    Frames(p, 60, false);
    EXPECT_EQ(p->m_distance, 0.0f);
    EXPECT_EQ(p->m_speed, 0.0f);
    EXPECT_EQ(p->m_atStart, 1);
    EXPECT_EQ(p->m_enabled, 1);
}

TEST_F(RevRollPlatforms, ReturnModeRollsBackAtOnceWhenTheClassSaysSoAndRevvingStopsTheRollBack)
{
    CPropRevRollPlatform* p = Platform(1000.0f, RETURNS, 5.0f, 1);
    Frames(p, 10, true);
    Frames(p, 11, false);   // no wait: -10 at once
    EXPECT_EQ(p->m_waiting, 0);
    EXPECT_FLOAT_EQ(p->m_speed, -10.0f);
    Frames(p, 2, true);   // revving again brakes the roll back by the deceleration, then drives on
    EXPECT_FLOAT_EQ(p->m_speed, 10.0f);
    EXPECT_EQ(p->m_direction, PLATFORM_FORWARD);
}

TEST_F(RevRollPlatforms, ReturnModeRollBackAccelerationAndSpeedFloor)
{
    CPropRevRollPlatform* p = Platform(1000.0f, RETURNS, 0.0f, 1);
    p->m_rollBackAccel = 2.0f;        // 200 per second²
    p->m_rollBackSpeedFloor = -0.5f;  // at least 50 back
    Frames(p, 10, true);
    Frames(p, 11, false);
    EXPECT_FLOAT_EQ(p->m_speed, -10.0f);   // the first step back is by the deceleration
    Frames(p, 1, false);
    EXPECT_FLOAT_EQ(p->m_speed, -50.0f);   // -30 raised to the floor
    Frames(p, 1, false);
    EXPECT_FLOAT_EQ(p->m_speed, -70.0f);
}

TEST_F(RevRollPlatforms, TheSplineChangesOnlyAtAnEnd)
{
    CPropRevRollPlatform* p = Platform(1000.0f, STOPS);
    CWorldNodeSpline* other = Spline({{0.0f, 0.0f, 500.0f}, {0.0f, 0.0f, 900.0f}});
    CWorldNodeSpline* first = p->m_pSpline;
    Frames(p, 5, true);
    p->ChangeSpline(other);
    EXPECT_EQ(p->m_pSpline, first);
    p->m_atEnd = 1;
    p->ChangeSpline(other);
    EXPECT_EQ(p->m_pSpline, other);
    EXPECT_EQ(p->m_distance, 0.0f);
    EXPECT_FLOAT_EQ(p->m_pos[2], 500.0f);
    EXPECT_EQ(p->m_atStart, 1);
}

TEST_F(RevRollPlatforms, AKnotIsReportedWhereTheFrameEndsOrWhereTheEndHandlingTurnedIt)
{
    CPropRevRollPlatform* p = Platform(100.0f, BOUNCES);
    Frames(p, 10, true);   // 55: a step of its own is not a turn, so knot 1 at 50 is behind it
    EXPECT_EQ(p->IsPlatformAtKnot(1), 0);
    Frames(p, 4, true);   // 105 reflected to 95: the last knot at 100 lies between
    EXPECT_EQ(p->m_distanceBeforeEnds, 105.0f);
    EXPECT_EQ(p->IsPlatformAtKnot(2), 1);
    EXPECT_EQ(p->IsPlatformAtKnot(1), 0);
    EXPECT_EQ(p->IsPlatformAtKnot(7), 0);
}

TEST_F(RevRollPlatforms, AFrameOfNoTimeLeavesTheBodysVelocity)
{
    CPropRevRollPlatform* p = Platform(1000.0f, STOPS);
    p->m_orientToSpline = 1;
    Frames(p, 5, true);
    const float before = VelocityX(p);
    plate->m_driven = 1;
    Run(p, 1, 0.0f);
    EXPECT_EQ(VelocityX(p), before);
    TBVector spin;
    bcBodyGetAngularVelocity(p->GetMainBody(), spin, BBODYSPACE_WORLD);
    EXPECT_TRUE(std::isfinite(spin[1]));
}

TEST_F(RevRollPlatforms, TheCheckpointRecordRoundTripsInEachState)
{
    struct Case {
        const char* name;
        End end;
        int drivenFrames, idleFrames;
    } cases[] = {
        {"moving", STOPS, 5, 0},
        {"waiting, with its timer", RETURNS, 10, 12},
        {"stopped at the end", STOPS, 14, 0},
    };
    for (const Case& c : cases) {
        CPropRevRollPlatform* saved = Platform(100.0f, c.end, 1.0f);
        Frames(saved, c.drivenFrames, true);
        Frames(saved, c.idleFrames, false);
        CPropRevRollPlatform* loaded = Platform(100.0f, c.end, 1.0f);
        char buffer[256] = {};
        const ptrdiff_t written = SaveAndLoad(saved, loaded, buffer);
        EXPECT_EQ(loaded->m_waiting, saved->m_waiting) << c.name;
        EXPECT_EQ(loaded->m_enabled, saved->m_enabled) << c.name;
        EXPECT_EQ(loaded->m_atEnd, saved->m_atEnd) << c.name;
        EXPECT_EQ(loaded->m_direction, saved->m_direction) << c.name;
        EXPECT_EQ(loaded->m_distance, saved->m_distance) << c.name;
        EXPECT_EQ(loaded->m_speed, saved->m_speed) << c.name;
        EXPECT_EQ(loaded->m_waitTimer, saved->m_waitTimer) << c.name;
        EXPECT_EQ(loaded->m_distanceBeforeEnds, saved->m_distanceBeforeEnds) << c.name;
        EXPECT_EQ(std::memcmp(loaded->m_prevPos, saved->m_prevPos, 12), 0) << c.name;
        EXPECT_NEAR(X(loaded), saved->m_distance, 1e-3f) << c.name;
        // Cut short before the two names: the rest is read, the names are not.
        CPropRevRollPlatform* partial = Platform(100.0f, c.end, 1.0f);
        const char* end = SetCheckpointRecordEnd(buffer + written - 8);
        char* cursor = buffer;
        partial->LoadNode(&cursor);
        SetCheckpointRecordEnd(end);
        EXPECT_EQ(cursor - buffer, written - 8) << c.name;
        EXPECT_EQ(partial->m_distanceBeforeEnds, saved->m_distanceBeforeEnds) << c.name;
    }
}

}   // namespace
