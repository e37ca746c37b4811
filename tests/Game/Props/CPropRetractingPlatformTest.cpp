// The retracting platform through frames of a quarter second: the default
// seven-second cycle with its one-frame rests, a start offset, a motion of
// no time, a platform turned about y, and a frame of no time.
#include <gtest/gtest.h>

#include <cmath>

#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropRetractingPlatform.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsQuat.h"

namespace {

struct RetractingPlatforms : PlatformTest {
    // A platform 100 deep (its box from -50 to 50 along z) at the origin, turned about y by the degrees.
    CPropRetractingPlatform* Platform(float out, float retracted, float back, float outAgain, float startPercent,
                                      float yawDegrees = 0.0f)
    {
        auto* ec = NewClass<CECRetractingPlatform>();
        ec->fOutTime = out;
        ec->fRetractedTime = retracted;
        ec->fReturnTime = back;
        ec->fOutAgainTime = outAgain;
        ec->fStartPercent = startPercent;
        return PlaceProp<CPropRetractingPlatform>(ec, [yawDegrees](CPropRetractingPlatform* p) {
            p->fBounds.min[2] = -50.0f;
            p->fBounds.max[2] = 50.0f;
            TBQuaternion turn;
            bmEulerToQuatXYZ(turn, 0.0f, yawDegrees * BM_PI / 180.0f, 0.0f);
            p->fTransform->SetOrientation(turn);
        });
    }
    static float BodyZ(CPropRetractingPlatform* p)
    {
        TBVector at;
        bcBodyGetPosition(p->GetMainBody(), at, BBODYPOSREF_ROTATION);
        return at[2];
    }
    static float VelocityZ(CPropRetractingPlatform* p)
    {
        TBVector v;
        bcBodyGetVelocity(p->GetMainBody(), v, BBODYSPACE_WORLD);
        return v[2];
    }
};

TEST_F(RetractingPlatforms, TheDefaultCycleLastsSevenSecondsWithAOneFrameRestAtEachEnd)
{
    CPropRetractingPlatform* p = Platform(2.0f, 0.0f, 5.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(p->m_cycleTime, 7.0f);
    EXPECT_FLOAT_EQ(p->m_retractedPos[2], -100.0f);
    // frame, state after it, body z, velocity z (the step over a quarter second)
    struct Step {
        int frame, state;
        float z, velocity;
    } steps[] = {
        {4, RETRACTING_IN, -50.0f, -50.0f},       // 1 s of 2: halfway in, 12.5 a frame
        {8, RETRACTING_IN, -100.0f, -50.0f},      // 2 s: all the way in, not yet past the phase
        {9, RETRACTING_RETRACTED, -100.0f, 0.0f},
        {10, RETRACTING_OUT, -100.0f, 0.0f},      // the one-frame rest: the target stays in
        {11, RETRACTING_OUT, -85.0f, 60.0f},      // 0.75 s of 5 out: 15 of 100
        {28, RETRACTING_OUT, 0.0f, 20.0f},
        {29, RETRACTING_EXTENDED, 0.0f, 0.0f},
        {30, RETRACTING_IN, 0.0f, 0.0f},          // 7.5 s: the cycle begins again half a second in
        {31, RETRACTING_IN, -37.5f, -150.0f},     // 0.75 s of 2 in, from where the rest left it
    };
    int done = 0;
    for (const Step& s : steps) {
        Run(p, s.frame - done, 0.25f);
        done = s.frame;
        EXPECT_EQ(p->m_state, s.state) << s.frame;
        EXPECT_NEAR(BodyZ(p), s.z, 1e-3f) << s.frame;
        EXPECT_NEAR(VelocityZ(p), s.velocity, 1e-3f) << s.frame;
    }
    EXPECT_FLOAT_EQ(p->m_time, 0.75f);
}

TEST_F(RetractingPlatforms, AStartOffsetOfHalfTheCycleStartsOnTheWayOut)
{
    CPropRetractingPlatform* p = Platform(2.0f, 0.0f, 5.0f, 0.0f, 50.0f);
    EXPECT_EQ(p->m_state, RETRACTING_OUT);
    EXPECT_FLOAT_EQ(p->m_time, 3.5f);
    Run(p, 1, 0.25f);   // 1.75 s of 5 out: 35 of 100
    EXPECT_NEAR(BodyZ(p), -65.0f, 1e-3f);
}

TEST_F(RetractingPlatforms, AMotionOfNoTimeIsOverAtOnceAndAFrameOfNoTimeSetsNoVelocity)
{
    CPropRetractingPlatform* p = Platform(0.0f, 1.0f, 5.0f, 0.0f, 0.0f);
    Run(p, 1, 0.0f);   // no time: in at once, placed (which stops the body), and no velocity divided by 0
    EXPECT_NEAR(BodyZ(p), -100.0f, 1e-3f);
    EXPECT_EQ(VelocityZ(p), 0.0f);
    Run(p, 1, 0.25f);
    EXPECT_EQ(p->m_state, RETRACTING_RETRACTED);
    EXPECT_NEAR(BodyZ(p), -100.0f, 1e-3f);
}

TEST_F(RetractingPlatforms, APlatformTurnedAboutYRetractsAlongItsOwnZ)
{
    CPropRetractingPlatform* p = Platform(2.0f, 0.0f, 5.0f, 0.0f, 0.0f, 90.0f);
    EXPECT_NEAR(std::fabs(p->m_retractedPos[0]), 100.0f, 1e-3f);
    EXPECT_NEAR(p->m_retractedPos[2], 0.0f, 1e-3f);
}

}   // namespace
