// The rotating platform: its angle through a phase worked by hand, a
// for-ever turn easing in and turned round by a script, an endless pause
// until resumed, the axis kept outside a pause, stopping after one turn, a
// start offset into the pause, the body's spin in the world, and its
// checkpoint record in the states that change it.
#include <gtest/gtest.h>

#include <cmath>

#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropRotatingPlatform.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsQuat.h"

namespace {

constexpr float kQuarterTurn = BM_PI / 2.0f;   // 90 degrees a second

struct RotatingPlatforms : PlatformTest {
    CECRotatingPlatform* Class(float turnTime, float pauseTime, int repeat = 1, float easeIn = 0.0f,
                               float easeOut = 0.0f)
    {
        auto* ec = NewClass<CECRotatingPlatform>();
        ec->fSpeed = 90.0f;
        ec->fRotateTime = turnTime;
        ec->fWaitTime = pauseTime;
        ec->fAxis = 1;
        ec->fRepeat = uint8_t(repeat);
        ec->fSpinUpTime = easeIn;
        ec->fSpinDownTime = easeOut;
        return ec;
    }
    CPropRotatingPlatform* Platform(CECRotatingPlatform* ec) { return PlaceProp<CPropRotatingPlatform>(ec); }
};

TEST_F(RotatingPlatforms, TheAngleThroughAPhaseWorkedByHand)
{
    // v = pi/2, ease in and out 1 s of a 4 s turn.
    CPropRotatingPlatform* p = Platform(Class(4.0f, 1.0f, 1, 1.0f, 1.0f));
    const float v = kQuarterTurn;
    struct Case {
        float t;
        int reversed;
        float theta;
    } cases[] = {
        {0.5f, 0, v * 0.125f},                            // v/a x t^2/2
        {2.0f, 0, 1.5f * v},                              // half the ease in, then a second at v
        {3.5f, 0, 2.875f * v - 2.0f * BM_PI},             // 0.5 + 2 + 0.5 - 0.125 turns of v, wrapped
        {2.0f, 1, 3.0f * v - 1.5f * v},                   // reversed: the whole phase less the way so far
    };
    for (const Case& c : cases) {
        p->m_reversed = c.reversed;
        EXPECT_NEAR(p->FindRotationAtTime(c.t), c.theta, 1e-5f) << c.t << " " << c.reversed;
    }
}

TEST_F(RotatingPlatforms, AForEverTurnEasesInAndAScriptTurnsItRound)
{
    CPropRotatingPlatform* p = Platform(Class(-1.0f, 0.0f, 1, 2.0f));
    const float v = kQuarterTurn;
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (float share : expected) {
        Run(p, 1, 0.5f);
        EXPECT_NEAR(p->m_spin[1], share * v, 1e-5f);
    }
    p->ChangeDirection(4.0f);   // slows to a stop over 2 s, then turns the other way
    EXPECT_EQ(p->m_state, ROTATING_CHANGING_DIRECTION);
    const float slowing[] = {0.75f, 0.5f, 0.25f, 0.0f};
    for (float share : slowing) {
        Run(p, 1, 0.5f);
        EXPECT_NEAR(p->m_spin[1], share * v, 1e-5f);
    }
    Run(p, 1, 0.5f);
    EXPECT_EQ(p->m_state, ROTATING_TURNING);
    EXPECT_EQ(p->m_reversed, 1);
    Run(p, 1, 0.5f);
    EXPECT_NEAR(p->m_spin[1], -v, 1e-5f);

    CPropRotatingPlatform* timed = Platform(Class(4.0f, 0.0f));
    timed->ChangeDirection(4.0f);   // only a for-ever platform turns round
    EXPECT_EQ(timed->m_state, ROTATING_TURNING);
}

TEST_F(RotatingPlatforms, AnEndlessPauseWaitsForResumeAndTheAxisChangesOnlyInAPause)
{
    CPropRotatingPlatform* p = Platform(Class(1.0f, -1.0f));
    p->SetRotationAxis(PSEAXIS_X);
    EXPECT_EQ(p->m_axis, PSEAXIS_Y);
    Run(p, 5, 0.25f);   // the turn ends on the fifth frame
    EXPECT_EQ(p->m_state, ROTATING_PAUSING);
    EXPECT_NEAR(p->m_angles[1], kQuarterTurn, 1e-5f);
    Run(p, 40, 0.25f);
    EXPECT_EQ(p->m_state, ROTATING_PAUSING);
    p->SetRotationAxis(PSEAXIS_Z);
    EXPECT_EQ(p->m_axis, PSEAXIS_Z);
    p->ResumeRotatingPlatform();
    Run(p, 1, 0.25f);
    EXPECT_EQ(p->m_state, ROTATING_TURNING);
    EXPECT_NEAR(p->m_angles[2], 0.25f * kQuarterTurn, 1e-5f);
    EXPECT_NEAR(p->m_timer, 0.75f, 1e-5f);
}

TEST_F(RotatingPlatforms, WithoutRepeatItStopsForGoodAfterOneTurn)
{
    CPropRotatingPlatform* p = Platform(Class(1.0f, 0.5f, 0));
    Run(p, 5, 0.25f);
    EXPECT_EQ(p->m_state, ROTATING_STOPPED);
    Run(p, 10, 0.25f);
    EXPECT_EQ(p->m_state, ROTATING_STOPPED);
    EXPECT_NEAR(p->m_angles[1], kQuarterTurn, 1e-5f);
    EXPECT_EQ(p->m_spin[1], 0.0f);
}

TEST_F(RotatingPlatforms, AStartOffsetOfHalfTheCycleBeginsInThePauseFullyTurned)
{
    CECRotatingPlatform* ec = Class(1.0f, 1.0f);
    ec->fStartPercent = 50.0f;
    CPropRotatingPlatform* p = Platform(ec);
    EXPECT_EQ(p->m_state, ROTATING_PAUSING);
    EXPECT_NEAR(p->m_angles[1], kQuarterTurn, 1e-5f);
    EXPECT_NEAR(p->m_timer, 1.0f, 1e-5f);
}

TEST_F(RotatingPlatforms, TheBodySpinsAboutTheLoadedAxisInTheWorld)
{
    // Loaded turned a quarter about x: its own y axis lies along the world's z.
    CPropRotatingPlatform* p = PlaceProp<CPropRotatingPlatform>(Class(4.0f, 0.0f), [](CPropRotatingPlatform* q) {
        TBQuaternion turn;
        bmEulerToQuatXYZ(turn, BM_PI / 2.0f, 0.0f, 0.0f);
        q->fTransform->SetOrientation(turn);
    });
    Run(p, 1, 0.25f);
    TBVector w;
    bcBodyGetAngularVelocity(p->GetMainBody(), w, BBODYSPACE_WORLD);
    EXPECT_NEAR(std::fabs(w[2]), kQuarterTurn, 1e-4f);
    EXPECT_NEAR(w[1], 0.0f, 1e-4f);
}

TEST_F(RotatingPlatforms, TheCheckpointRecordComesBackInEachState)
{
    struct Case {
        const char* name;
        void (*prepare)(CPropRotatingPlatform*);
    } cases[] = {
        {"turning", [](CPropRotatingPlatform*) {}},
        {"changing direction", [](CPropRotatingPlatform* q) { q->ChangeDirection(3.0f); }},
        {"paused by a script", [](CPropRotatingPlatform* q) { q->PausePlatform(0.0f); }},
    };
    for (const Case& c : cases) {
        CPropRotatingPlatform* saved = Platform(Class(-1.0f, 0.0f, 1, 1.0f));
        Run(saved, 3, 0.25f);
        c.prepare(saved);
        CPropRotatingPlatform* loaded = Platform(Class(-1.0f, 0.0f, 1, 1.0f));
        char buffer[512] = {};
        SaveAndLoad(saved, loaded, buffer);
        EXPECT_EQ(loaded->m_state, saved->m_state) << c.name;
        EXPECT_EQ(loaded->m_spin[1], saved->m_spin[1]) << c.name;
        EXPECT_EQ(loaded->m_angles[1], saved->m_angles[1]) << c.name;
        EXPECT_EQ(loaded->m_timer, saved->m_timer) << c.name;
        EXPECT_EQ(loaded->m_turnTime, saved->m_turnTime) << c.name;
        EXPECT_EQ(loaded->m_easeInTime, saved->m_easeInTime) << c.name;
    }
}

}   // namespace
