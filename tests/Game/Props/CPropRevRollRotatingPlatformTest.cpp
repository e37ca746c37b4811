// The rev-roll rotating platform about y in frames of a tenth of a second
// at 900 degrees per second² up to 360 per second: 9, 27, 54 and 90 degrees
// after the first four driven frames, then each end mode past a range of
// 90, a negative platform mirrored, the wait and turn back of return mode,
// and the checkpoint record.
#include <gtest/gtest.h>

#include <cmath>

#include "Framework/Saves/CSaveableNode.h"
#include "Game/Props/RevRollTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropRevRollPlate.h"
#include "Props/CPropRevRollRotatingPlatform.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsQuat.h"

namespace {

constexpr float kDeg = BM_PI / 180.0f;

struct RevRollRotatingPlatforms : RevRollTest {
    CPropRevRollRotatingPlatform* Platform(End end, int negative = 0, float waitTime = 0.0f)
    {
        auto* ec = NewClass<CECRevRollRotatingPlatform>();
        ec->fPlate.crc = plate->fNameCRC;
        ec->fDirection = uint32_t(negative);
        ec->fAxis = 1;
        ec->fAngleRange = 90.0f;
        ec->fAcceleration = ec->fDeceleration = 900.0f;
        ec->fMaxSpeed = 360.0f;
        ec->fEndMode1 = end == BOUNCES;
        ec->fEndMode2 = end == LOOPS;
        ec->fReturnMode = end == RETURNS;
        ec->fWaitTime = waitTime;
        return PlaceProp<CPropRevRollRotatingPlatform>(ec);
    }
    static float Degrees(CPropRevRollRotatingPlatform* p) { return p->m_angles[1] / kDeg; }
};

TEST_F(RevRollRotatingPlatforms, RevvingTurnsItFasterAndTheBodyTakesTheSpin)
{
    CPropRevRollRotatingPlatform* p = Platform(STOPS);
    const float expected[] = {9.0f, 27.0f, 54.0f, 90.0f};
    for (float e : expected) {
        Frames(p, 1, true);
        EXPECT_NEAR(Degrees(p), e, 1e-3f);
    }
    EXPECT_EQ(p->m_atEnd, 1);
    EXPECT_NEAR(p->m_speed, 360.0f * kDeg, 1e-4f);
    TBVector spin;
    bcBodyGetAngularVelocity(p->GetMainBody(), spin, BBODYSPACE_WORLD);
    EXPECT_NEAR(spin[1], 360.0f * kDeg, 1e-4f);
    // The pose: a quarter turn about y.
    EXPECT_NEAR(p->fTransform->fOrientation[1], std::sin(BM_PI / 4.0f), 1e-4f);
}

TEST_F(RevRollRotatingPlatforms, EachEndModePastTheRange)
{
    // The fifth driven frame would reach 126 degrees.
    struct Case {
        const char* name;
        End end;
        int negative;
        float degrees;
        int enabled, direction, waiting;
    } cases[] = {
        {"stops for good at the limit", STOPS, 0, 90.0f, 0, 0, 0},
        {"bounces the overshoot back", BOUNCES, 0, 54.0f, 1, 1, 0},
        {"wraps to 0", LOOPS, 0, 0.0f, 1, 0, 0},
        {"waits at the limit", RETURNS, 0, 90.0f, 1, 0, 1},
        {"negative, stops at minus the range", STOPS, 1, -90.0f, 0, 0, 0},
        {"negative, bounces", BOUNCES, 1, -54.0f, 1, 1, 0},
    };
    for (const Case& c : cases) {
        CPropRevRollRotatingPlatform* p = Platform(c.end, c.negative);
        Frames(p, 4, true);
        EXPECT_NEAR(Degrees(p), c.negative ? -90.0f : 90.0f, 1e-3f) << c.name;
        Frames(p, 1, true);
        EXPECT_NEAR(Degrees(p), c.degrees, 1e-3f) << c.name;
        EXPECT_EQ(p->m_enabled, c.enabled) << c.name;
        EXPECT_EQ(p->m_direction, c.direction) << c.name;
        EXPECT_EQ(p->m_waiting, c.waiting) << c.name;
    }
}

TEST_F(RevRollRotatingPlatforms, InReturnModeItWaitsThenTurnsBackToZeroAndStops)
{
    CPropRevRollRotatingPlatform* p = Platform(RETURNS, 0, 0.25f);
    Frames(p, 5, true);   // at 90, waiting on the timer left from construction
    Frames(p, 1, false);  // that wait ends
    EXPECT_EQ(p->m_waiting, 0);
    Frames(p, 1, false);  // slowing turns it the wrong way: the wait of the class begins
    EXPECT_EQ(p->m_waiting, 1);
    EXPECT_EQ(p->m_direction, 1);
    EXPECT_FLOAT_EQ(p->m_waitTimer, 0.25f);
    Frames(p, 3, false);  // 0.15, 0.05, then below 0
    EXPECT_EQ(p->m_waiting, 0);
    EXPECT_NEAR(Degrees(p), 90.0f, 1e-3f);
    Frames(p, 1, false);
    EXPECT_NEAR(Degrees(p), 81.0f, 1e-3f);
    Frames(p, 20, false);
    EXPECT_EQ(Degrees(p), 0.0f);
    EXPECT_EQ(p->m_speed, 0.0f);
    EXPECT_EQ(p->m_atStart, 1);
    EXPECT_EQ(p->m_enabled, 1);
}

TEST_F(RevRollRotatingPlatforms, WithoutRevvingAStillPlatformDoesNotTurnBackwards)
{
    CPropRevRollRotatingPlatform* p = Platform(STOPS);
    Frames(p, 3, false);
    EXPECT_EQ(p->m_speed, 0.0f);
    EXPECT_EQ(Degrees(p), 0.0f);
    EXPECT_EQ(p->m_enabled, 1);
}

TEST_F(RevRollRotatingPlatforms, TheRecordRoundTripsWithoutTheBaseRecordAndReadsShortRecordsAsFarAsTheyHold)
{
    CPropRevRollRotatingPlatform* saved = Platform(RETURNS, 0, 0.25f);
    Frames(saved, 7, true);
    Frames(saved, 2, false);
    CPropRevRollRotatingPlatform* loaded = Platform(RETURNS, 0, 0.25f);
    char buffer[64] = {};
    const ptrdiff_t written = SaveAndLoad(saved, loaded, buffer);
    EXPECT_EQ(written, 12 + 4 + 4 + 4 + 1);   // angles; each byte on its own word: direction, waiting; timer; enabled
    EXPECT_EQ(loaded->m_angles[1], saved->m_angles[1]);
    EXPECT_EQ(loaded->m_direction, saved->m_direction);
    EXPECT_EQ(loaded->m_waiting, saved->m_waiting);
    EXPECT_EQ(loaded->m_waitTimer, saved->m_waitTimer);
    EXPECT_EQ(loaded->m_enabled, saved->m_enabled);
    EXPECT_NEAR(loaded->fTransform->fOrientation[1], saved->fNextTransform ? saved->fNextTransform->fOrientation[1]
                                                                           : saved->fTransform->fOrientation[1],
                1e-5f);
    // A direction byte out of range leaves the direction; a record ending there leaves the rest.
    buffer[12] = 7;
    CPropRevRollRotatingPlatform* partial = Platform(RETURNS, 0, 0.25f);
    const char* end = SetCheckpointRecordEnd(buffer + 13);
    char* cursor = buffer;
    partial->LoadNode(&cursor);
    SetCheckpointRecordEnd(end);
    EXPECT_EQ(partial->m_direction, 0);
    EXPECT_EQ(partial->m_angles[1], saved->m_angles[1]);
    EXPECT_EQ(partial->m_enabled, 1);
    EXPECT_EQ(cursor - buffer, 13);
}

}   // namespace
