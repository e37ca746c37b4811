// The generic patrol state on a straight three-segment spline along x with
// knots at 0, 300, 600 and 1200 (segment lengths 300, 300 and 600) and a
// look-ahead of 200: the look-ahead worked by hand forwards, backwards and
// across segments; the ends by the behaviour flags (back and forth, stop,
// loop); the dwell at knots; pauses and the types that never pause; the
// go-to node; and wandering inside an outline.
#include <cmath>

#include "Enemies/AIStateHelpers.h"
#include "Enemies/CAIGenericPatrolState.h"
#include "Enemies/CObstacleAvoider.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "Props/CAvoidanceSpline.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"

namespace {

struct Patrols : EnemyTest {
    CWorldNodeSpline* spline = nullptr;
    CTestAIEnemy* enemy = nullptr;
    CAIGenericPatrolState* patrol = nullptr;

    void SetUp() override
    {
        EnemyTest::SetUp();
        spline = StraightSplineAlongX({0.0f, 300.0f, 600.0f, 1200.0f});
        enemy = Enemy();
        delete enemy->m_pPatrolState;
        patrol = new ("File", 0, BALLOC_GAME) CAIGenericPatrolState(enemy, bkStringCRC("walk", 0), 0,
                                                                    bkStringCRC("pause", 0), 1, 1.0f, 200.0f, 4.0f,
                                                                    2.0f, 0);
        enemy->m_pPatrolState = patrol;
        enemy->m_pPatrolSpline = spline;
        hero->m_enemyTypeTargets[ENEMYTYPE_TESTENEMY] = 0;
    }
    void TearDown() override
    {
        delete spline;
        EnemyTest::TearDown();
    }
    // The enemy at x, entered into the patrol heading the way given.
    void At(float x, int direction)
    {
        Place(enemy, x, 0.0f, 0.0f);
        enemy->m_pStateManager->FlushQueue();
        enemy->RequestState(enemy->m_pPatrolState);
        patrol->m_splineDirection = direction;
    }
    // The look-ahead point's x.
    float Look(bool* moving)
    {
        int segment = -1, look = -1;
        const float fraction = patrol->EvalTValue(&segment, &look, moving);
        float point[4];
        CFWorldNodeSpline::EvalLinearSegment(&spline->segments[look], fraction, point);
        return point[0];
    }
};

TEST_F(Patrols, TheLookAheadIsWorkedAcrossSegments)
{
    struct Row {
        float x;
        int direction;
        float expected;
    };
    // At 450 (t 1.5) forwards t is 1.5 + 200 / 300 = 2.167: 1/6 of segment 1's 300 into the 600 of segment 2,
    // fraction 0.0833 there, x 650; backwards t 0.833 maps to 1 - (1 - 0.833) x 300 / 300 of segment 0, x 250.
    // At 900 (t 2.5) forwards t is 2.5 + 200 / 600 = 2.833, x 1100. At 1100 forwards the look-ahead stops at
    // the last knot.
    const Row rows[] = {{450, 1, 650}, {450, 0, 250}, {900, 1, 1100}, {900, 0, 700}, {1100, 1, 1200}};
    for (const Row& row : rows) {
        At(row.x, row.direction);
        bool moving = false;
        EXPECT_NEAR(Look(&moving), row.expected, 0.5f) << row.x << " heading " << row.direction;
        EXPECT_TRUE(moving);
    }
}

TEST_F(Patrols, ASegmentOfNoLengthAddsNoLookAhead)
{
    // Knot 2 moved onto knot 1: segment 1 has no length.
    spline->knots[2].position[0] = 300.0f;
    spline->segments[1].controlA[0] = 0.0f;
    spline->segments[2].controlA[0] = 900.0f;
    At(300, 1);
    int segment = -1, look = -1;
    bool moving = false;
    const float fraction = patrol->EvalTValue(&segment, &look, &moving);
    ASSERT_GE(look, 0);
    ASSERT_LT(look, 3);
    EXPECT_TRUE(std::isfinite(fraction));
    float point[4];
    CFWorldNodeSpline::EvalLinearSegment(&spline->segments[look], fraction, point);
    EXPECT_TRUE(std::isfinite(point[0]));
    EXPECT_GE(point[0], 300.0f);
}

TEST_F(Patrols, TheEndsFollowTheBehaviourFlags)
{
    struct Row {
        uint32_t flags;
        float expected;
        int direction, stopped, wrapping;
        bool moving;
    };
    const Row rows[] = {
        {AIBEHAVIOUR_PATHA | AIBEHAVIOUR_PATHB, 1000, 0, 0, 0, true},   // back: 1200 - 200
        {AIBEHAVIOUR_PATHB, 0, 1, 0, 1, true},                          // loop to the first knot
        {AIBEHAVIOUR_PATHA, -1, 1, 1, 0, false},                        // stop
    };
    for (const Row& row : rows) {
        At(1250, 1);
        enemy->m_behaviourFlags = row.flags;
        enemy->m_patrolParameter = 1.5f;
        bmVectorSet(patrol->m_previousEndPoint, 0.0f, 0.0f, 0.0f, 1.0f);
        bool moving = !row.moving;
        int segment = -1, look = -1;
        const float fraction = patrol->EvalTValue(&segment, &look, &moving);
        EXPECT_EQ(moving, row.moving);
        if (row.moving) {
            float point[4];
            CFWorldNodeSpline::EvalLinearSegment(&spline->segments[look], fraction, point);
            EXPECT_NEAR(point[0], row.expected, 0.5f);
        }
        EXPECT_EQ(patrol->m_splineDirection, row.direction);
        EXPECT_EQ(patrol->m_stopped, row.stopped);
        EXPECT_EQ(patrol->m_wrapping, row.wrapping);
        EXPECT_EQ(patrol->m_dwellTimer, 1.5f);
        EXPECT_EQ(patrol->m_previousEndPoint[0], 1200.0f);
    }
    // A loop heads for the first knot until the enemy has passed it, then goes on forwards.
    At(-10, 1);
    patrol->m_wrapping = 1;
    bmVectorSet(patrol->m_previousEndPoint, 1200.0f, 0.0f, 0.0f, 1.0f);
    bool moving = false;
    EXPECT_NEAR(Look(&moving), 0.0f, 0.01f);
    EXPECT_EQ(patrol->m_wrapping, 0);
}

// A patrol that stops at the spline's end stands facing the way it walked,
// not back towards the first knot; on the next updates too.
TEST_F(Patrols, AStopAtTheEndKeepsFacingAlongTheTravel)
{
    At(1250, 1);
    enemy->m_behaviourFlags = AIBEHAVIOUR_PATHA;
    bmVectorSet(patrol->m_previousEndPoint, 0.0f, 0.0f, 0.0f, 1.0f);
    const float ahead[4] = {2000.0f, 0.0f, 0.0f, 1.0f};
    AIFacePoint(enemy, ahead);
    float facing[4];
    bmQuatCopy(facing, enemy->m_targetOrientation);
    for (int update = 0; update < 3; update++) {
        patrol->Update(enemy);
        EXPECT_EQ(patrol->m_stopped, 1);
        for (int i = 0; i < 4; i++)
            EXPECT_FLOAT_EQ(enemy->m_targetOrientation[i], facing[i]) << "update " << update << " component " << i;
    }
}

TEST_F(Patrols, TheEnemyDwellsAtEachKnot)
{
    enemy->m_patrolParameter = 2.0f;
    At(450, 1);
    patrol->m_pauseStage = 0;
    const float saved = CFSystem::deltaTSeconds;
    CFSystem::deltaTSeconds = 0.5f;
    patrol->m_lastSegment = 1;
    patrol->Update(enemy);
    EXPECT_EQ(patrol->m_lastSegment, 2);
    EXPECT_EQ(patrol->m_dwellTimer, 2.0f) << "a new segment ahead";
    patrol->Update(enemy);
    EXPECT_EQ(patrol->m_dwellTimer, 1.5f);
    CFSystem::deltaTSeconds = saved;
}

TEST_F(Patrols, PausesComeButNotForTypesThatNeverPause)
{
    const float saved = CFSystem::deltaTSeconds;
    CFSystem::deltaTSeconds = 5.0f;
    struct Row {
        EEnemyType type;
        bool withSpline;
        int stage;
    };
    const Row rows[] = {{ENEMYTYPE_TESTENEMY, true, 2}, {ENEMYTYPE_ROBOGRUNT_T1, true, 1},
                        {ENEMYTYPE_GUNNERDRONE, true, 1}, {ENEMYTYPE_SPINNER_T2, false, 2}};
    for (const Row& row : rows) {
        enemy->m_enemyType = row.type;
        enemy->m_pPatrolSpline = row.withSpline ? spline : nullptr;
        At(450, 1);
        EXPECT_EQ(patrol->m_pauseStage, 1);
        EXPECT_GE(patrol->m_pauseTimer, 2.0f);
        EXPECT_LE(patrol->m_pauseTimer, 4.0f);
        patrol->Update(enemy);
        EXPECT_EQ(patrol->m_pauseStage, row.stage) << "type " << row.type;
    }
    CFSystem::deltaTSeconds = saved;
}

TEST_F(Patrols, AGoToNodeIsWalkedToThenHeldOrLeft)
{
    CTestAIEnemy* marker = Enemy(0.0f, 1000.0f);
    for (CFTransform* t : {marker->fTransform, marker->fNextTransform})
        t->fOrientation[1] = 1.0f, t->fOrientation[3] = 0.0f;
    enemy->m_pSecondPathNode = marker;
    enemy->m_pPatrolSpline = nullptr;
    At(0, 1);
    patrol->m_pauseStage = 0;
    patrol->Update(enemy);
    float facing[4];
    bmQuatToDirection(facing, enemy->m_targetOrientation, nullptr);
    EXPECT_NEAR(facing[2], 1.0f, 1e-4f) << "faces the node";
    Place(enemy, 0.0f, 0.0f, 990.0f);
    patrol->Update(enemy);
    EXPECT_EQ(enemy->m_targetOrientation[1], 1.0f) << "takes the node's orientation on arrival";
    EXPECT_EQ(enemy->m_pSecondPathNode, marker);
    enemy->m_pPatrolSpline = spline;
    patrol->Update(enemy);
    EXPECT_EQ(enemy->m_pSecondPathNode, nullptr) << "with a spline it lets go of the node";
}

TEST_F(Patrols, AnOutlineWithoutKnotsLeavesTheEnemyStanding)
{
    CAvoidanceSpline empty;
    enemy->m_pPatrolSpline = nullptr;
    enemy->m_pObstacleAvoider = new ("File", 0, BALLOC_GAME) CObstacleAvoider(nullptr, 0.5f, enemy);
    enemy->m_pObstacleAvoider->m_pOutline = &empty;
    enemy->m_hasValidPosition = 1;
    At(0, 1);
    patrol->m_pauseStage = 0;
    patrol->Update(enemy);
    EXPECT_EQ(patrol->m_wanderTarget[0], 0.0f);
    EXPECT_EQ(patrol->m_needNewTarget, 1);
    enemy->m_pObstacleAvoider->m_pOutline = nullptr;
}

}   // namespace

namespace {

// An enemy held outside its outline (the square of half-width 500) for 20 updates walks back in, towards its
// position plus 40 times the offset to its last valid position.
TEST_F(Patrols, TwentyUpdatesOutsideSendTheEnemyBack)
{
    CAvoidanceSpline outline;
    const float corners[4][2] = {{-500, -500}, {500, -500}, {500, 500}, {-500, 500}};
    outline.knotCount = outline.segmentCount = 4;
    outline.knots = static_cast<TFSplineKnot*>(bkHeapCalloc(4 * sizeof(TFSplineKnot), 0, "File", 0, BALLOC_GAME));
    outline.segments =
        static_cast<TFSplineSegment*>(bkHeapCalloc(4 * sizeof(TFSplineSegment), 0, "File", 0, BALLOC_GAME));
    for (int i = 0; i < 4; i++) {
        outline.knots[i].position[0] = corners[i][0], outline.knots[i].position[2] = corners[i][1];
        outline.segments[i].start = &outline.knots[i];
        outline.segments[i].end = &outline.knots[(i + 1) % 4];
    }
    outline.GetBounds();
    enemy->m_pPatrolSpline = nullptr;
    enemy->m_pObstacleAvoider = new ("File", 0, BALLOC_GAME) CObstacleAvoider(nullptr, 0.5f, enemy);
    enemy->m_pObstacleAvoider->m_pOutline = &outline;
    enemy->m_hasValidPosition = 1;
    bmVectorSet(enemy->m_lastValidPosition, 400.0f, 0.0f, 0.0f, 1.0f);
    At(700, 1);
    patrol->m_pauseStage = 0;
    // Heading for a target chosen before, with time to make progress.
    patrol->m_needNewTarget = 0;
    patrol->m_progressTimer = 100.0f;
    for (int i = 0; i < 19; i++)
        patrol->Update(enemy);
    EXPECT_EQ(patrol->m_returning, 0);
    EXPECT_EQ(patrol->m_stuckCount, 19);
    EXPECT_EQ(enemy->fNextTransform->fPosition[0], 400.0f) << "put back at the last valid position";
    patrol->Update(enemy);
    EXPECT_EQ(patrol->m_returning, 1);
    EXPECT_EQ(patrol->m_stuckCount, 0);
    EXPECT_FLOAT_EQ(patrol->m_wanderTarget[0], 700.0f + 40.0f * (400.0f - 700.0f));
    // Walking back, the steer point lies towards that target.
    patrol->Update(enemy);
    EXPECT_LT(patrol->m_steerPoint[0], 700.0f);
    enemy->m_pObstacleAvoider->m_pOutline = nullptr;
}

}   // namespace
