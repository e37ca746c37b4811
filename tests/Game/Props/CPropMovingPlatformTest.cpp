// The moving platform: its speed profile worked by hand, the time split into
// legs, and platforms on straight splines through frames of a tenth of a
// second: pauses at the ends and at knots, stopping, spline changes,
// pending settings, the riders' velocity and a frame of no time.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Game/Props/PlatformTestEnv.h"
#include "Props/CPropAdvancedMovingPlatform.h"
#include "Props/CPropMovingPlatform.h"
#include "bCollision/bSimulation/bBody.h"

namespace {

TEST(PlatformProfile, DistancesAndSpeedsWorkedByHand)
{
    // L 1000, T 5, 10 % each way: ta = td = 0.5, tc = 4, cruise 2000 / 9 = 222.22, a = 444.44.
    SPlatformProfile profile;
    profile.SetTimes(5.0f, 0.5f, 0.5f);
    profile.CalculateAccelerations(1000.0f);
    EXPECT_NEAR(profile.m_maxSpeed, 222.222f, 0.01f);
    struct Case {
        float fraction, distance, speed;
    } cases[] = {
        {0.0f, 0.0f, 0.0f},       {0.05f, 13.889f, 111.111f}, {0.5f, 500.0f, 222.222f},
        {0.95f, 986.111f, 111.111f}, {1.0f, 1000.0f, 0.0f},
    };
    for (const Case& c : cases) {
        float speed;
        EXPECT_NEAR(profile.HowFarIsPlatformThroughMovement(c.fraction, PLATFORM_FORWARD, 1000.0f, &speed), c.distance,
                    0.02f)
            << c.fraction;
        EXPECT_NEAR(speed, c.speed, 0.02f) << c.fraction;
    }
}

TEST(PlatformProfile, TheWayBackRetracesTheWayOut)
{
    // 20 % acceleration and none at the end: the way back starts at cruise speed and slows into knot 0.
    SPlatformProfile profile;
    profile.SetTimes(5.0f, 1.0f, 0.0f);
    profile.CalculateAccelerations(1000.0f);
    EXPECT_NEAR(profile.m_maxSpeed, 222.222f, 0.01f);
    for (float f : {0.0f, 0.1f, 0.3f, 0.85f, 1.0f}) {
        float back, out;
        EXPECT_NEAR(profile.HowFarIsPlatformThroughMovement(f, PLATFORM_BACKWARD, 1000.0f, &back),
                    profile.HowFarIsPlatformThroughMovement(1.0f - f, PLATFORM_FORWARD, 1000.0f, &out), 0.05f)
            << f;
        EXPECT_NEAR(back, out, 0.05f) << f;
    }
    EXPECT_NEAR(profile.HowFarIsPlatformThroughMovement(0.1f, PLATFORM_BACKWARD, 1000.0f, nullptr), 888.889f, 0.02f);
}

TEST(PlatformProfile, SharesOfTheWholeLegGiveNoSpeedAndOthersKeepTheirProfile)
{
    struct Case {
        float accel, decel, speed;
    } cases[] = {
        {5.0f, 5.0f, 0.0f},        // shares of 100 % each: no area under the profile
        {3.75f, 3.75f, 800.0f},    // 150 %: a cruise time of -2.5 s, 2000 / 2.5
        {0.0f, 0.0f, 200.0f},      // no acceleration: cruise speed throughout
    };
    for (const Case& c : cases) {
        SPlatformProfile profile;
        profile.SetTimes(5.0f, c.accel, c.decel);
        profile.CalculateAccelerations(1000.0f);
        EXPECT_FLOAT_EQ(profile.m_maxSpeed, c.speed) << c.accel;
        EXPECT_TRUE(std::isfinite(profile.m_accel) && std::isfinite(profile.m_decel)) << c.accel;
        float speed;
        EXPECT_TRUE(std::isfinite(profile.HowFarIsPlatformThroughMovement(0.3f, PLATFORM_FORWARD, 1000.0f, &speed)));
        EXPECT_TRUE(std::isfinite(speed));
    }
    SPlatformProfile none;   // a leg of no time
    float speed = 1.0f;
    EXPECT_EQ(none.HowFarIsPlatformThroughMovement(0.5f, PLATFORM_FORWARD, 1000.0f, &speed), 0.0f);
    EXPECT_EQ(speed, 0.0f);
}

TEST(PlatformProfile, TimeSplitsIntoLegsAndDirections)
{
    struct Case {
        float time;
        int pingPong;
        float timeInLeg, fraction;
        EPlatformDirections direction;
    } cases[] = {
        {2.0f, 1, 2.0f, 0.4f, PLATFORM_FORWARD},  {7.0f, 1, 2.0f, 0.4f, PLATFORM_BACKWARD},
        {12.0f, 1, 2.0f, 0.4f, PLATFORM_FORWARD}, {7.0f, 0, 2.0f, 0.4f, PLATFORM_FORWARD},
        {10.0f, 1, 5.0f, 1.0f, PLATFORM_BACKWARD},   // the end of a cycle is still its last leg
    };
    for (const Case& c : cases) {
        float timeInLeg, fraction;
        EPlatformDirections direction;
        PlatformFindTime(c.time, 5.0f, c.pingPong, &timeInLeg, &fraction, &direction);
        EXPECT_NEAR(timeInLeg, c.timeInLeg, 1e-4f) << c.time;
        EXPECT_NEAR(fraction, c.fraction, 1e-4f) << c.time;
        EXPECT_EQ(direction, c.direction) << c.time;
    }
}

struct MovingPlatforms : PlatformTest {
    // A platform on a spline along x through 0, 500 and 1000, leg time 1 s, no acceleration.
    CPropMovingPlatform* Platform(int pingPong, int loop, float endPause = 0.0f, int orient = 0)
    {
        spline = Spline({{0, 0, 0}, {500, 0, 0}, {1000, 0, 0}});
        auto* ec = NewClass<CECMovingPlatform>();
        ec->fPingPong = uint8_t(pingPong);
        ec->fRepeat = uint8_t(loop);
        ec->fOrientToSpline = uint8_t(orient);
        ec->fRunTime = 1.0f;
        ec->fAccelerationPercent = 0.0f;
        ec->fDecelerationPercent = 0.0f;
        ec->fEndPause = endPause;
        return Place<CPropMovingPlatform>(ec, spline);
    }
    static float X(CPropMovingPlatform* p)
    {
        return (p->fNextTransform ? p->fNextTransform : p->fTransform)->fPosition[0];
    }

    CWorldNodeSpline* spline = nullptr;
};

TEST_F(MovingPlatforms, APingPongPlatformPausesAtTheEndThenComesBack)
{
    CPropMovingPlatform* p = Platform(1, 1, 0.35f);
    EXPECT_NEAR(p->m_profile.m_maxSpeed, 1000.0f, 0.01f);
    Run(p, 5, 0.1f);
    EXPECT_NEAR(X(p), 500.0f, 0.5f);
    EXPECT_EQ(p->m_state, 0);
    Run(p, 6, 0.1f);   // past the end at 1.1 s
    EXPECT_EQ(p->m_state, 1);
    EXPECT_TRUE(p->IsPlatformPausedAtKnot(2));
    Run(p, 2, 0.1f);
    EXPECT_NEAR(X(p), 1000.0f, 0.01f);   // snapped onto the end knot
    EXPECT_EQ(p->m_state, 1);
    Run(p, 2, 0.1f);   // the pause has run out
    EXPECT_EQ(p->m_state, 0);
    Run(p, 3, 0.1f);
    EXPECT_EQ(p->m_direction, PLATFORM_BACKWARD);
    EXPECT_LT(X(p), 1000.0f);
}

TEST_F(MovingPlatforms, PausesAtAKnotForItsMillisecondsOrUntilStarted)
{
    CPropMovingPlatform* p = Platform(1, 1);
    p->PausePlatform(1, 200.0f);
    EXPECT_FLOAT_EQ(p->m_pauseDistance, 500.0f);
    Run(p, 3, 0.12f);
    EXPECT_EQ(p->m_state, 0);
    Run(p, 1, 0.12f);   // at 480, the step to 600 passes the knot at 500
    EXPECT_TRUE(p->IsPlatformPausedAtKnot(1));
    Run(p, 1, 0.12f);
    EXPECT_NEAR(X(p), 500.0f, 0.01f);   // put on the knot, 0.08 s left
    EXPECT_EQ(p->m_state, 1);
    Run(p, 1, 0.12f);
    EXPECT_EQ(p->m_state, 0);

    p->PausePlatform(-1, -1.0f);
    EXPECT_EQ(p->m_state, 1);
    Run(p, 30, 0.1f);
    EXPECT_EQ(p->m_state, 1);
    p->StartPlatform();
    EXPECT_EQ(p->m_state, 0);
    EXPECT_TRUE(p->GetMainBody()->flags & BBODYFLAG_MOVING);
}

TEST_F(MovingPlatforms, APauseKnotPastTheLastNeverPauses)
{
    CPropMovingPlatform* p = Platform(1, 1);
    p->PausePlatform(7, 100.0f);
    Run(p, 25, 0.1f);
    EXPECT_EQ(p->m_state, 0);
}

// A spline of no knots is no spline to run: the platform takes none, at
// load or as a change, and stands where it is.
TEST_F(MovingPlatforms, ASplineOfNoKnotsIsNoSplineToRun)
{
    auto* bare = new ("File", 0, BALLOC_GAME) CWorldNodeSpline;
    nodes.push_back(bare);
    auto* ec = NewClass<CECMovingPlatform>();
    ec->fRunTime = 1.0f;
    auto* p = Place<CPropMovingPlatform>(ec, bare);
    EXPECT_EQ(p->m_pSpline, nullptr);
    p->ChangeSpline(bare);
    EXPECT_EQ(p->m_pNewSpline, nullptr);
    Run(p, 5, 0.1f);
    EXPECT_EQ(X(p), 0.0f);

    CPropMovingPlatform* running = Platform(0, 1);
    running->ChangeSpline(bare);
    EXPECT_EQ(running->m_pNewSpline, nullptr);
}

TEST_F(MovingPlatforms, APlatformThatDoesNotLoopStopsOnTheEnd)
{
    CPropMovingPlatform* p = Platform(0, 0);
    Run(p, 12, 0.1f);
    EXPECT_EQ(p->m_pSpline, nullptr);
    EXPECT_NEAR(X(p), 1000.0f, 0.01f);
    EXPECT_FALSE(p->GetMainBody()->flags & BBODYFLAG_MOVING);
    Run(p, 3, 0.1f);
    EXPECT_NEAR(X(p), 1000.0f, 0.01f);
}

TEST_F(MovingPlatforms, TheRidersAreCarriedAtTheProfileSpeed)
{
    CPropMovingPlatform* p = Platform(1, 1);
    Run(p, 3, 0.1f);
    const _TBBody* body = p->GetMainBody();
    EXPECT_NEAR(body->velocity[0], 1000.0f, 0.5f);
    EXPECT_NEAR(body->velocity[2], 0.0f, 1e-3f);
}

TEST_F(MovingPlatforms, ANewSplineIsTakenAtTheKnotItShares)
{
    CPropMovingPlatform* p = Platform(1, 1);
    CWorldNodeSpline* onward = Spline({{1000, 0, 0}, {1000, 0, 800}});
    CWorldNodeSpline* back = Spline({{0, 0, 900}, {500, 0, 3}});
    p->ChangeSpline(back);   // its last knot lies within 10 units of knot 1
    Run(p, 6, 0.1f);
    EXPECT_EQ(p->m_pSpline, back);
    EXPECT_EQ(p->m_legIndex, 1);
    EXPECT_EQ(p->m_direction, PLATFORM_BACKWARD);   // run backwards from its end
    p->ChangeSpline(onward);
    EXPECT_EQ(p->TestKnotForNewSpline(0), 0);   // knot 0 of the current spline is far from either end
    EXPECT_EQ(p->m_pSpline, back);
}

TEST_F(MovingPlatforms, PendingSettingsApplyAtTheStartOfALeg)
{
    CPropMovingPlatform* p = Platform(1, 1);
    p->SetMovingPlatform(1, 1, 0, 2.0f, 0.0f, 0.0f, 90.0f, 0, PLATFORMINFO_LEGSTART);
    Run(p, 15, 0.1f);   // the way out and into the way back: not yet
    EXPECT_EQ(p->m_newInfoPending, 1);
    Run(p, 6, 0.1f);    // back at knot 0 after 2 s
    EXPECT_EQ(p->m_newInfoPending, 0);
    EXPECT_FLOAT_EQ(p->m_profile.m_legTime, 2.0f);
    EXPECT_NEAR(p->m_profile.m_maxSpeed, 500.0f, 0.01f);
    EXPECT_FLOAT_EQ(p->m_rotationSpeed, 90.0f);
    EXPECT_EQ(p->m_legIndex, 0);
}

TEST_F(MovingPlatforms, AFrameOfNoTimeLeavesTheTurningRateAsItWas)
{
    CPropMovingPlatform* p = Platform(1, 1, 0.0f, 1);
    Run(p, 3, 0.1f);
    const _TBBody* body = p->GetMainBody();
    const float before = body->angularVelocity[1];
    Run(p, 1, 0.0f);
    EXPECT_TRUE(std::isfinite(body->angularVelocity[1]));
    EXPECT_EQ(body->angularVelocity[1], before);
    EXPECT_TRUE(std::isfinite(p->m_angularVelocity[1]));
}

TEST_F(MovingPlatforms, ASplineOfNoLengthOrALegOfNoTimeLeavesThePlatformWhereItStands)
{
    CPropMovingPlatform* p = Platform(1, 1);
    p->m_profile.m_legTime = 0.0f;
    const float x = X(p);
    Run(p, 3, 0.1f);
    EXPECT_EQ(X(p), x);
    EXPECT_FLOAT_EQ(p->m_time, 0.0f);
}

TEST_F(MovingPlatforms, TheMiddleSoundRisesFromItsLowRateToItsOwnAtCruiseSpeed)
{
    SPlatformSounds sounds;
    sounds.m_middleBaseFrequency = 22050.0f;
    sounds.m_middleLowFrequency = 11025.0f;
    EXPECT_EQ(sounds.MiddleFrequency(100.0f, 100.0f, 300.0f), 11025);
    EXPECT_EQ(sounds.MiddleFrequency(200.0f, 100.0f, 300.0f), 16537);
    EXPECT_EQ(sounds.MiddleFrequency(300.0f, 100.0f, 300.0f), 22050);
    EXPECT_EQ(sounds.MiddleFrequency(50.0f, 300.0f, 300.0f), 22050);   // one speed throughout: its own rate
}

// A node placed without a transform has nowhere to write its pose (its load wrote through a null
// transform): either platform loads, takes its commands and runs its frames where it is.
TEST_F(MovingPlatforms, APlatformPlacedWithoutATransformStaysPut)
{
    auto* movingClass = NewClass<CECMovingPlatform>();
    movingClass->fRunTime = 1.0f;
    movingClass->fPingPong = 1;
    movingClass->fMovingAtStart = 1;
    auto* advancedClass = NewClass<CECAdvancedMovingPlatform>();
    advancedClass->fRunTime = 1.0f;
    advancedClass->fMovingAtStart = 1;
    CWorldNodeSpline* onward = Spline({{1000, 0, 0}, {1000, 0, 1000}});
    CPropSplinePlatform* placed[] = {
        Place<CPropMovingPlatform>(movingClass, Spline({{0, 0, 0}, {1000, 0, 0}}), false),
        Place<CPropAdvancedMovingPlatform>(advancedClass, Spline({{0, 0, 0}, {1000, 0, 0}}), false),
    };
    for (CPropSplinePlatform* p : placed) {
        ASSERT_EQ(p->fTransform, nullptr);
        p->ChangeSpline(onward);
        p->SetMovingPlatform(0, 0, 1, 2.0f, 10.0f, 10.0f, 0.0f, 0, PLATFORMINFO_LEGEND);
        Run(p, 20, 0.1f);
        p->PausePlatform(-1, 100.0f);
        p->StartPlatform();
        Run(p, 5, 0.1f);
        EXPECT_FLOAT_EQ(p->m_time, 0.0f) << "never travelled";
    }
}

TEST_F(MovingPlatforms, ChangeDirectionTurnsOnlyAPingPongPlatform)
{
    CPropMovingPlatform* p = Platform(1, 1);
    Run(p, 3, 0.1f);
    p->ChangeDirection();
    EXPECT_NEAR(p->m_time, 1.7f, 1e-4f);
    EXPECT_EQ(p->m_direction, PLATFORM_BACKWARD);
    Run(p, 1, 0.1f);
    EXPECT_NEAR(X(p), 200.0f, 0.5f);
    CPropMovingPlatform* once = Platform(0, 1);
    Run(once, 3, 0.1f);
    once->ChangeDirection();
    EXPECT_NEAR(once->m_time, 0.3f, 1e-4f);
}

}   // namespace

namespace {

// Each state saved and read back into a platform of the same class: as many bytes read as written, the
// state the same.
TEST_F(MovingPlatforms, CheckpointsRoundTripEveryState)
{
    for (const CheckpointState& c : kCheckpointStates) {
        CPropMovingPlatform* saved = Platform(1, 1, 0.0f, c.orient);
        spline->fNameCRC = 0x5151;
        Run(saved, 4, 0.1f);
        c.prepare(saved);
        alignas(4) char buffer[512] = {};
        auto* loaded = Platform(0, 0, 0.0f, 0);
        SaveAndLoad(saved, loaded, buffer);
        EXPECT_EQ(loaded->m_pingPong, saved->m_pingPong) << c.name;
        EXPECT_EQ(loaded->m_orientToSpline, saved->m_orientToSpline) << c.name;
        EXPECT_EQ(loaded->m_state, saved->m_state) << c.name;
        EXPECT_EQ(loaded->m_pauseKnot, saved->m_pauseKnot) << c.name;
        EXPECT_FLOAT_EQ(loaded->m_pauseTimer, saved->m_pauseTimer) << c.name;
        EXPECT_FLOAT_EQ(loaded->m_time, saved->m_time) << c.name;
        EXPECT_FLOAT_EQ(loaded->m_legFraction, saved->m_legFraction) << c.name;
        EXPECT_FLOAT_EQ(loaded->m_yaw, saved->m_yaw) << c.name;
        EXPECT_EQ(loaded->m_newInfoPending, saved->m_newInfoPending) << c.name;
        EXPECT_FLOAT_EQ(loaded->m_newLegTime, saved->m_newLegTime) << c.name;
        EXPECT_EQ(loaded->m_newOrientToSpline, saved->m_newOrientToSpline) << c.name;
        EXPECT_FLOAT_EQ(loaded->m_profile.m_legTime, saved->m_profile.m_legTime) << c.name;

        // Cut short after the prop's 8 bytes, the flags and the four times (to 28): read as far as it holds.
        const char* end = SetCheckpointRecordEnd(buffer + 28);
        auto* cut = Platform(0, 0, 0.0f, 0);
        const float time = cut->m_time;
        char* cursor = buffer;
        cut->LoadNode(&cursor);
        SetCheckpointRecordEnd(end);
        EXPECT_EQ(cut->m_pingPong, saved->m_pingPong) << c.name;
        EXPECT_FLOAT_EQ(cut->m_time, time) << c.name;
    }
}

}   // namespace
