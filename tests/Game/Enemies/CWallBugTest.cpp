// The wall bug on a three-segment wall spline of 100-long segments along x,
// its patrol driven a frame at a time with the step its run would give:
// out of the wall at the first knot, along the segments (never more than one
// a frame), and at the end into the wall, round to the start, or back.
#include <gtest/gtest.h>

#include "Enemies/CWallBug.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "Props/CWallSpline.h"
#include "bMaths/bMathsQuat.h"

namespace {

class WallBugs : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        WithPackageHandlers();   // the bug registers its animation set
        wall = LinearSplineThrough<CWallSpline>({{0, 0, 0}, {100, 0, 0}, {200, 0, 0}, {300, 0, 0}});
        wall->PostLoadFixup(nullptr, 0);
        bug = EnemyOf<CWallBug, CECMasterWallBug>(50.0f, 50.0f);
        MakeSphereBody(bug);
        bug->m_wallSpline = wall;
        patrol = static_cast<CAIWallBugPatrolState*>(bug->m_pPatrolState);
    }
    void TearDown() override
    {
        delete wall;
        EnemyTest::TearDown();
    }
    // One patrol update with the run's step.
    void Frame(float step)
    {
        bug->m_step = step;
        patrol->Update(bug);
    }
    // Out of the wall and running (no animation plays here, so each stage passes at once).
    void StartRunning()
    {
        Frame(0.0f);
        Frame(0.0f);
        ASSERT_EQ(patrol->m_stage, WALLBUG_RUNNING);
    }
    float BodyX() const { return bug->fGetBody()->position[0]; }

    CWallSpline* wall = nullptr;
    CWallBug* bug = nullptr;
    CAIWallBugPatrolState* patrol = nullptr;
};

TEST_F(WallBugs, ComesOutAtTheFirstKnotAndRunsBySteps)
{
    EXPECT_EQ(bug->m_health, 1);
    EXPECT_EQ(bug->m_shadowOn, 0);
    EXPECT_EQ(bug->m_animDrivesMovement, 0);
    Frame(0.0f);
    EXPECT_EQ(patrol->m_stage, WALLBUG_COMINGOUT);
    EXPECT_FLOAT_EQ(bug->fTransform->fPosition[0], 0.0f) << "placed at the first knot";
    EXPECT_FLOAT_EQ(bug->fTransform->fPosition[2], 0.0f);
    Frame(0.0f);
    EXPECT_EQ(patrol->m_stage, WALLBUG_RUNNING);
    Frame(30.0f);
    EXPECT_EQ(patrol->m_segment, 0);
    EXPECT_FLOAT_EQ(patrol->m_t, 0.3f);
    EXPECT_NEAR(BodyX(), 30.0f, 1e-3f);
    Frame(80.0f);   // 110: into the second segment, the 10 over not carried
    EXPECT_EQ(patrol->m_segment, 1);
    EXPECT_FLOAT_EQ(patrol->m_t, 0.0f);
    EXPECT_NEAR(BodyX(), 100.0f, 1e-3f);
    // Facing along +x, the wall spline's forward orientation of the segment.
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(bug->m_targetOrientation[i], wall->m_pForwardOrientations[1][i]);
}

TEST_F(WallBugs, AtTheEndItGoesInWrapsOrTurnsBack)
{
    struct Case {
        int reverse, wrap;
        int stage, segment, forward;
        float t;
    } cases[] = {
        {0, 0, WALLBUG_GOINGIN, 3, 1, 0.0f},   // into the wall after the third segment
        {0, 1, WALLBUG_RUNNING, 0, 1, 0.0f},   // on from segment 0 without going in
        {1, 0, WALLBUG_RUNNING, 2, 0, 1.0f},   // back from the end of the last segment
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reverse " << c.reverse << " wrap " << c.wrap);
        patrol->m_stage = WALLBUG_START;
        bug->m_reverseAtEnds = c.reverse;
        bug->m_wrapAtEnd = c.wrap;
        StartRunning();
        for (int frame = 0; frame < 3; frame++)
            Frame(100.0f);
        EXPECT_EQ(patrol->m_stage, c.stage);
        EXPECT_EQ(patrol->m_segment, c.segment);
        EXPECT_EQ(patrol->m_forward, c.forward);
        EXPECT_FLOAT_EQ(patrol->m_t, c.t);
    }
}

TEST_F(WallBugs, AfterGoingInItComesOutAgainAtTheFirstKnot)
{
    bug->m_wrapAtEnd = 0;
    StartRunning();
    for (int frame = 0; frame < 3; frame++)
        Frame(100.0f);
    ASSERT_EQ(patrol->m_stage, WALLBUG_GOINGIN);
    bug->fTransform->fPosition[0] = 300.0f;   // where the simulation left it
    Frame(0.0f);
    EXPECT_EQ(patrol->m_stage, WALLBUG_COMINGOUT);
    EXPECT_EQ(patrol->m_segment, 0);
    EXPECT_FLOAT_EQ(bug->fTransform->fPosition[0], 0.0f);
    Frame(0.0f);
    Frame(10.0f);
    EXPECT_NEAR(BodyX(), 10.0f, 1e-3f) << "running from the first knot again";
}

TEST_F(WallBugs, TurnedBackItRunsToTheStartThenForwardAgain)
{
    bug->m_reverseAtEnds = 1;
    StartRunning();
    for (int frame = 0; frame < 3; frame++)
        Frame(100.0f);
    ASSERT_EQ(patrol->m_forward, 0);
    Frame(40.0f);   // 300 - 40 along the last segment
    EXPECT_EQ(patrol->m_segment, 2);
    EXPECT_FLOAT_EQ(patrol->m_t, 0.6f);
    EXPECT_NEAR(BodyX(), 260.0f, 1e-3f);
    for (int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(bug->m_targetOrientation[i], wall->m_pBackwardOrientations[2][i]);
    for (int frame = 0; frame < 3; frame++)
        Frame(100.0f);
    EXPECT_EQ(patrol->m_forward, 1) << "at the start it turns forward again";
    EXPECT_EQ(patrol->m_segment, 0);
}

TEST_F(WallBugs, AStepLongerThanASegmentStillMovesOneSegmentAFrame)
{
    StartRunning();
    for (int expected = 1; expected <= 2; expected++) {
        Frame(1000.0f);
        EXPECT_EQ(patrol->m_segment, expected);
        EXPECT_NEAR(BodyX(), 100.0f * float(expected), 1e-3f);
    }
}

TEST_F(WallBugs, WithoutItsSplineItStaysAtTheStartAndMovesNothing)
{
    bug->m_wallSpline = nullptr;
    for (int frame = 0; frame < 5; frame++)
        Frame(50.0f);
    EXPECT_EQ(patrol->m_stage, WALLBUG_START);
    EXPECT_FLOAT_EQ(bug->fTransform->fPosition[0], 50.0f);
    EXPECT_FLOAT_EQ(BodyX(), 50.0f);
}

TEST_F(WallBugs, TheSpawnersClassGivesTheSplineAndTheEnds)
{
    auto* spawnerClass = NewClass<CECWallBug>();
    CHurtProp* spawner = MakeProp<CHurtProp>(spawnerClass, false);
    spawnerClass->fWallSpline.node = wall;
    for (uint32_t bools : {0u, 0x80000000u, 0x40000000u}) {
        spawnerClass->fWallBugBools = bools;
        bug->m_wallSpline = nullptr;
        bug->CopyAttributesFromSpawner(spawner);
        EXPECT_EQ(bug->m_wallSpline, wall);
        EXPECT_EQ(bug->m_reverseAtEnds, bools == 0x80000000u);
        EXPECT_EQ(bug->m_wrapAtEnd, bools == 0x40000000u);
    }
    EXPECT_EQ(bug->EnterChaseCondition() + bug->AttackCondition() + bug->ExitChaseCondition(), 0);
    delete spawner;
}

}   // namespace
