// The axis-aligned platform through frames of a quarter second along 1000
// units of its x axis in one second: one way, ping-pong with a start offset
// and a pause at the far end, shares adding past the whole pass, a pass of
// no time, turning round, a moving parent, and its checkpoint record.
#include <gtest/gtest.h>

#include <cmath>

#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropAxisAlignedPlatform.h"
#include "bCollision/bSimulation/bBody.h"

namespace {

struct AxisAlignedPlatforms : PlatformTest {
    CECAxisAlignedPlatform* Class(int pingPong, int loop, float startPercent = 0.0f)
    {
        auto* ec = NewClass<CECAxisAlignedPlatform>();
        ec->fAxis = 0;
        ec->fDistance = 10.0f;
        ec->fBackAndForth = uint8_t(pingPong);
        ec->fRepeat = uint8_t(loop);
        ec->fTripTime = 1.0f;
        ec->fSpeedUpPercent = ec->fSlowDownPercent = 0.0f;
        ec->fStartPercent = startPercent;
        return ec;
    }
    CPropAxisAlignedPlatform* Platform(CECAxisAlignedPlatform* ec)
    {
        auto* p = PlaceProp<CPropAxisAlignedPlatform>(ec, [](CPropAxisAlignedPlatform* q) {
            q->fFlags |= FWORLDNODE_ENABLED;
        });
        return p;
    }
    static float X(CPropAxisAlignedPlatform* p)
    {
        return (p->fNextTransform ? p->fNextTransform : p->fTransform)->fPosition[0];
    }
    static void Velocity(CPropAxisAlignedPlatform* p, float* v) { bcBodyGetVelocity(p->GetMainBody(), v, BBODYSPACE_WORLD); }
};

TEST_F(AxisAlignedPlatforms, AOneWayPlatformStopsForGoodAtTheEnd)
{
    CPropAxisAlignedPlatform* p = Platform(Class(0, 0));
    EXPECT_FLOAT_EQ(p->m_distance, 1000.0f);
    EXPECT_FLOAT_EQ(p->m_profile.m_maxSpeed, 1000.0f);
    Run(p, 1, 0.25f);
    EXPECT_FLOAT_EQ(X(p), 250.0f);
    TBVector v;
    Velocity(p, v);
    EXPECT_FLOAT_EQ(v[0], 1000.0f);
    Run(p, 3, 0.25f);
    EXPECT_FLOAT_EQ(X(p), 1000.0f);
    EXPECT_EQ(p->m_active, 1);
    Run(p, 1, 0.25f);   // past the end
    EXPECT_EQ(p->m_active, 0);
    EXPECT_FLOAT_EQ(X(p), 1000.0f);
    Velocity(p, v);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_FALSE(p->GetMainBody()->flags & BBODYFLAG_MOVING);
    Run(p, 8, 0.25f);
    EXPECT_FLOAT_EQ(X(p), 1000.0f);
    EXPECT_FLOAT_EQ(p->m_time, 1.0f);
}

TEST_F(AxisAlignedPlatforms, APlatformWithoutABodyStillMoves)
{
    CPropAxisAlignedPlatform* p = Platform(Class(0, 0));
    _TBBody** body = p->fMainBody;
    p->fMainBody = nullptr;
    Run(p, 2, 0.25f);
    EXPECT_FLOAT_EQ(X(p), 500.0f);
    p->fMainBody = body;
}

TEST_F(AxisAlignedPlatforms, PingPongWithAStartOffsetOf75StartsHalfwayBack)
{
    CPropAxisAlignedPlatform* p = Platform(Class(1, 0, 75.0f));
    EXPECT_EQ(p->m_direction, 1);
    EXPECT_FLOAT_EQ(p->m_time, 0.5f);
    Run(p, 1, 0.25f);   // 0.75 s of the way back
    EXPECT_FLOAT_EQ(X(p), 250.0f);
    Run(p, 2, 0.25f);   // past the start on the way back, without loop: stopped for good there
    EXPECT_EQ(p->m_active, 0);
    EXPECT_FLOAT_EQ(X(p), 0.0f);
}

TEST_F(AxisAlignedPlatforms, APingPongPlatformPausesAtTheFarEndThenComesBack)
{
    CECAxisAlignedPlatform* ec = Class(1, 1);
    ec->fFarPause = 0.5f;
    CPropAxisAlignedPlatform* p = Platform(ec);
    Run(p, 4, 0.25f);
    EXPECT_FLOAT_EQ(X(p), 1000.0f);
    Run(p, 1, 0.25f);   // the pass ends: turned round, a quarter second into the way back, paused
    EXPECT_EQ(p->m_state, 1);
    EXPECT_EQ(p->m_direction, 1);
    EXPECT_FLOAT_EQ(X(p), 750.0f);
    TBVector v;
    Velocity(p, v);
    EXPECT_EQ(v[0], 0.0f);
    Run(p, 1, 0.25f);
    EXPECT_EQ(p->m_state, 1);
    Run(p, 1, 0.25f);   // the half second is over
    EXPECT_EQ(p->m_state, 0);
    EXPECT_TRUE(p->GetMainBody()->flags & BBODYFLAG_MOVING);
    Run(p, 1, 0.25f);
    EXPECT_FLOAT_EQ(X(p), 500.0f);
    Velocity(p, v);
    EXPECT_FLOAT_EQ(v[0], -1000.0f);
}

TEST_F(AxisAlignedPlatforms, SharesPastTheWholePassAreReportedAndRunWithANegativeCruise)
{
    // 60 % and 60 %: ta = td = 0.6, tc = -0.2, speed 2000 / 0.8 = 2500, a = 4166.67.
    CECAxisAlignedPlatform* ec = Class(0, 0);
    ec->fSpeedUpPercent = ec->fSlowDownPercent = 60.0f;
    CPropAxisAlignedPlatform* p = Platform(ec);
    EXPECT_NE(log.find("has a combined fadein percentage and fadeout percentage greater than its totaltime"),
              std::string::npos);
    EXPECT_NEAR(p->m_profile.m_cruiseTime, -0.2f, 1e-6f);
    EXPECT_NEAR(p->m_profile.m_maxSpeed, 2500.0f, 0.01f);
    Run(p, 2, 0.25f);   // a/2 x 0.25
    EXPECT_NEAR(X(p), 520.833f, 0.01f);
    Run(p, 2, 0.25f);
    EXPECT_NEAR(X(p), 1000.0f, 0.01f);
}

TEST_F(AxisAlignedPlatforms, APassOrAFrameOfNoTimeMovesNothingAndTurningRoundRetracesTheWay)
{
    CECAxisAlignedPlatform* still = Class(1, 1);
    still->fTripTime = 0.0f;
    CPropAxisAlignedPlatform* p = Platform(still);
    Run(p, 5, 0.25f);
    EXPECT_EQ(X(p), 0.0f);
    EXPECT_EQ(p->m_direction, 0);

    CPropAxisAlignedPlatform* q = Platform(Class(1, 1));
    Run(q, 1, 0.25f);
    Run(q, 1, 0.0f);   // a frame of no time: no velocity divided by it, the body keeps its last
    TBVector v;
    Velocity(q, v);
    EXPECT_FLOAT_EQ(v[0], 1000.0f);
    q->ChangeDirection();   // 0.75 s into the way back: still at 250
    EXPECT_FLOAT_EQ(q->m_time, 0.75f);
    Run(q, 1, 0.25f);
    EXPECT_FLOAT_EQ(X(q), 0.0f);
}

TEST_F(AxisAlignedPlatforms, APausedPlatformRidesItsMovingParent)
{
    CPropAxisAlignedPlatform* p = Platform(Class(0, 0));
    p->PausePlatform();
    auto* parentClass = NewClass<CECPropBodyBase>();
    auto* parent = MakeProp<CPropObjectBase>(parentClass, true);
    parent->fMainBody = reinterpret_cast<_TBBody**>(&parent->fBody);
    platforms.push_back(parent);
    nodes.push_back(parent);
    const TBVector at = {100.0f, 0.0f, 0.0f, 1.0f};
    bBodySetPosition(p->GetMainBody(), at, BBODYPOSREF_ROTATION, 0);
    const TBVector parentVelocity = {10.0f, 0.0f, 0.0f, 1.0f}, spin = {0.0f, 1.0f, 0.0f, 1.0f};
    bcBodySetVelocity(parent->GetMainBody(), parentVelocity, BBODYSPACE_WORLD);
    bcBodySetAngularVelocity(parent->GetMainBody(), spin, BBODYSPACE_WORLD);
    p->fParent = parent;
    p->PostUpdate();
    p->fParent = nullptr;
    // v + w x r: (10, 0, 0) + (0, 1, 0) x (100, 0, 0) = (10, 0, -100); the spin is added as it is.
    TBVector v, w;
    Velocity(p, v);
    bcBodyGetAngularVelocity(p->GetMainBody(), w, BBODYSPACE_WORLD);
    EXPECT_NEAR(v[0], 10.0f, 1e-4f);
    EXPECT_NEAR(v[2], -100.0f, 1e-4f);
    EXPECT_NEAR(w[1], 1.0f, 1e-5f);
}

TEST_F(AxisAlignedPlatforms, TheCheckpointRecordComesBackInEachState)
{
    struct Case {
        const char* name;
        void (*prepare)(CPropAxisAlignedPlatform*);
    } cases[] = {
        {"moving", [](CPropAxisAlignedPlatform*) {}},
        {"paused", [](CPropAxisAlignedPlatform* q) { q->PausePlatform(), q->m_pauseTimer = 0.3f; }},
        {"turned", [](CPropAxisAlignedPlatform* q) { q->ChangeDirection(); }},
    };
    for (const Case& c : cases) {
        CPropAxisAlignedPlatform* saved = Platform(Class(1, 1));
        Run(saved, 1, 0.25f);
        c.prepare(saved);
        CPropAxisAlignedPlatform* loaded = Platform(Class(1, 1));
        char buffer[512] = {};
        SaveAndLoad(saved, loaded, buffer);
        EXPECT_EQ(loaded->m_time, saved->m_time) << c.name;
        EXPECT_EQ(loaded->m_state, saved->m_state) << c.name;
        EXPECT_EQ(loaded->m_pauseTimer, saved->m_pauseTimer) << c.name;
        EXPECT_EQ(loaded->m_direction, saved->m_direction) << c.name;
        EXPECT_EQ(loaded->m_active, saved->m_active) << c.name;
        EXPECT_FLOAT_EQ(X(loaded), 250.0f) << c.name;
    }
}

}   // namespace
