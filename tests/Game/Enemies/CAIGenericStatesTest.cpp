// The generic chase, attack, idle, confused, spline-entrance and menace
// states on the enemy fixture's test enemy: headings and the spline chase's
// way round worked by hand, the side-step's velocity and standing rules,
// the idle's fidget timing, the entrance's ten steps, the confused spin's
// sides, and the menace walk, recovery and ring slot.
#include <cmath>

#include "Enemies/AIStateHelpers.h"
#include "Enemies/CAIGenericChaseState.h"
#include "Enemies/CAIGenericMenaceState.h"
#include "Enemies/CAIGenericStates.h"
#include "Framework/Util/UtilMaths.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFSystem.h"

namespace {

constexpr float kPi = 3.14159265f;

// Sets the node's orientation (both transforms) to the heading.
void Turn(CFWorldNode* node, float heading)
{
    const float direction[4] = {std::sin(heading), 0.0f, std::cos(heading), 1.0f};
    for (CFTransform* t : {node->fTransform, node->fNextTransform})
        bmDirectionToQuat(t->fOrientation, direction, 0.0f);
}

struct GenericStates : EnemyTest {
    CTestAIEnemy* enemy = nullptr;
    float savedSeconds = 0.0f, saved60ths = 0.0f;

    void SetUp() override
    {
        EnemyTest::SetUp();
        savedSeconds = CFSystem::deltaTSeconds;
        saved60ths = CFSystem::deltaT60ths;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        CFSystem::deltaT60ths = 1.0f;
        enemy = Enemy();
    }
    void TearDown() override
    {
        CFSystem::deltaTSeconds = savedSeconds;
        CFSystem::deltaT60ths = saved60ths;
        EnemyTest::TearDown();
    }
    float TargetHeading() const { return AIFacingHeading(enemy->m_targetOrientation); }
};

TEST_F(GenericStates, AHeadingTurnsTheEnemyToFaceAlongIt)
{
    // Heading h faces (sin h, 0, cos h): 0 along +z, pi/2 along +x.
    for (float heading : {0.0f, 0.5f, kPi / 2.0f, 2.5f, -1.0f, -kPi / 2.0f}) {
        AIFaceHeading(enemy, heading);
        EXPECT_NEAR(Aabs(TargetHeading() - heading), 0.0f, 1e-4f) << heading;
        float forward[4];
        bmQuatToDirection(forward, enemy->m_targetOrientation, nullptr);
        EXPECT_NEAR(forward[0], std::sin(heading), 1e-4f) << heading;
        EXPECT_NEAR(forward[2], std::cos(heading), 1e-4f) << heading;
    }
    const float from[4] = {0, 0, 0, 1}, to[4] = {10, 0, 10, 1};
    EXPECT_NEAR(AIHeadingTo(from, to), kPi / 4.0f, 1e-6f);
    // The frame: facing +z, local +x is world +x; facing +x, local +x is world -z.
    const float sideways[4] = {1, 0, 0, 1}, ahead[4] = {0, 0, 1, 1};
    float world[4];
    AIFaceHeading(enemy, 0.0f);
    AIFrameToWorld(enemy->m_targetOrientation, sideways, world);
    EXPECT_NEAR(world[0], 1.0f, 1e-5f);
    EXPECT_NEAR(world[2], 0.0f, 1e-5f);
    AIFaceHeading(enemy, kPi / 2.0f);
    AIFrameToWorld(enemy->m_targetOrientation, sideways, world);
    EXPECT_NEAR(world[0], 0.0f, 1e-5f);
    EXPECT_NEAR(world[2], -1.0f, 1e-5f);
    AIFrameToWorld(enemy->m_targetOrientation, ahead, world);
    EXPECT_NEAR(world[0], 1.0f, 1e-5f);
}

TEST_F(GenericStates, TheSplineChaseTakesTheShorterWayRoundALoop)
{
    const struct {
        float tE, tP;
        bool looping, forwards;
    } rows[] = {
        {1.0f, 2.5f, false, true},
        {2.5f, 1.0f, false, false},
        {0.5f, 3.5f, false, true},
        // n 4: 3.5 - 0.5 = 3 beats -1 of the way past the start? No: -1 is shorter, so backwards.
        {0.5f, 3.5f, true, false},
        {3.5f, 0.5f, true, true},   // 0.5 + 4 - 3.5 = 1
        // Ties of 2 either way: tP + n - tE wins over tP - tE, and tP - n - tE over tP - tE.
        {3.0f, 1.0f, true, true},    // -2 direct, +2 round the top
        {1.0f, 3.0f, true, false},   // +2 direct, -2 round the bottom
        {1.0f, 2.0f, true, true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CAIGenericChaseState::SplineChaseForwards(row.tE, row.tP, 4, row.looping), row.forwards)
            << row.tE << " to " << row.tP << (row.looping ? " looping" : "");
}

struct SplineChases : GenericStates {
    CWorldNodeSpline* spline = nullptr;
    CAIGenericChaseState* chase = nullptr;

    void SetUp() override
    {
        GenericStates::SetUp();
        spline = StraightSplineAlongX({0.0f, 300.0f, 600.0f, 1200.0f});
        MakeSphereBody(enemy);
        enemy->m_animDrivesMovement = 0;
        enemy->m_velocityBlend = 1.0f;   // the velocity takes its target at once
        enemy->m_pPatrolSpline = spline;
        delete enemy->m_pChaseState;
        chase = new ("File", 0, BALLOC_GAME) CAIGenericChaseState(enemy, bkStringCRC("run", 0), 0, 200.0f,
                                                                  bkStringCRC("left", 0), bkStringCRC("right", 0));
        enemy->m_pChaseState = chase;
        enemy->m_pStateManager->CStateManager::RequestStateChange(chase, false, false, nullptr, false);
    }
    void TearDown() override
    {
        delete spline;
        GenericStates::TearDown();
    }
    // One update with the enemy at x on the spline facing the heading and the player at (px, pz).
    const float* Step(float x, float heading, float px, float pz)
    {
        Place(enemy, x, 0.0f, 0.0f);
        Turn(enemy, heading);
        Place(hero, px, 0.0f, pz);
        chase->Update(enemy);
        return enemy->fGetBody()->velocity;
    }
};

TEST_F(SplineChases, TheEnemyTurnsSideOnAndSideStepsTowardsThePlayer)
{
    // The spline runs along +x. Facing +z (heading 0) the enemy's local +x is along the spline, and the player
    // ahead at (900, 200) is nearer that side than -z: it side-steps towards +x at 200.
    const float* velocity = Step(300.0f, 0.0f, 900.0f, 200.0f);
    EXPECT_NEAR(TargetHeading(), 0.0f, 1e-4f);
    EXPECT_NEAR(velocity[0], 200.0f, 0.01f);
    EXPECT_NEAR(velocity[2], 0.0f, 0.01f);
    // Behind at (100, 200) it side-steps the other way.
    velocity = Step(300.0f, 0.0f, 100.0f, 200.0f);
    EXPECT_NEAR(velocity[0], -200.0f, 0.01f);
    // Across the spline at (900, -200) it must first turn to face -z, and stands meanwhile.
    velocity = Step(300.0f, 0.0f, 900.0f, -200.0f);
    EXPECT_NEAR(std::fabs(TargetHeading()), kPi, 1e-4f);
    EXPECT_NEAR(velocity[0], 0.0f, 0.01f);
    // Facing -z its local +x points along -x, so going forwards is a step towards its -x: still world +x.
    velocity = Step(300.0f, kPi, 900.0f, -200.0f);
    EXPECT_NEAR(velocity[0], 200.0f, 0.01f);
}

TEST_F(SplineChases, ItStandsWithin50UnitsOfThePlayersPointAndWithoutAPlayerDoesNothing)
{
    // The player's closest point is x 340: 40 from the enemy.
    const float* velocity = Step(300.0f, 0.0f, 340.0f, 200.0f);
    EXPECT_NEAR(velocity[0], 0.0f, 0.01f);
    velocity = Step(300.0f, 0.0f, 360.0f, 200.0f);
    EXPECT_NEAR(velocity[0], 200.0f, 0.01f);
    // No player: no movement, and not even the chase base's conditions (which would leave the chase).
    characters->m_pCurrentCharacter = nullptr;
    enemy->exitChase = 1;
    enemy->fGetBody()->velocity[0] = 7.0f;
    chase->Update(enemy);
    EXPECT_EQ(enemy->fGetBody()->velocity[0], 7.0f);
    EXPECT_EQ(enemy->CurrentState(), chase);
}

TEST_F(SplineChases, OnALoopingPathItGoesTheShorterWayRound)
{
    // Looping (bit 30 set, bit 31 clear): from x 60 (t 0.2) to x 1140 (t 2.9) the way round is 0.3 back.
    enemy->m_behaviourFlags = AIBEHAVIOUR_PATHB;
    EXPECT_NEAR(Step(60.0f, 0.0f, 1140.0f, 200.0f)[0], -200.0f, 0.01f);
    // Back and forth (both bits) it goes straight along.
    enemy->m_behaviourFlags = AIBEHAVIOUR_PATHA | AIBEHAVIOUR_PATHB;
    EXPECT_NEAR(Step(60.0f, 0.0f, 1140.0f, 200.0f)[0], 200.0f, 0.01f);
}

TEST_F(GenericStates, TheIdleFidgetsEveryBToTwiceBMinusASeconds)
{
    CAIGenericIdleState idle(enemy, bkStringCRC("breathe", 0), bkStringCRC("fidget", 0), 7, 0.0f, 5.0f);
    for (int run = 0; run < 20; run++) {
        idle.EnterState(enemy);
        EXPECT_GE(idle.m_fidgetTimer, 5.0f);
        EXPECT_LE(idle.m_fidgetTimer, 10.0f);
        EXPECT_EQ(idle.m_stage, 0);
    }
    // The timer runs down by the frame time, and at 0 the fidget starts (stage 1); without an actor the fidget
    // is over at once, and the next update starts a new timer.
    const float timer = idle.m_fidgetTimer;
    const int frames = int(std::ceil(timer * 60.0f - 1e-3f));
    for (int i = 0; i + 1 < frames; i++)
        idle.Update(enemy);
    EXPECT_EQ(idle.m_stage, 0);
    idle.Update(enemy);
    EXPECT_EQ(idle.m_stage, 1);
    idle.Update(enemy);
    EXPECT_EQ(idle.m_stage, 0);
    EXPECT_GE(idle.m_fidgetTimer, 5.0f);
    // Without a fidget the timer never runs.
    CAIGenericIdleState still(enemy, bkStringCRC("breathe", 0), 0, 0, 0.0f, 5.0f);
    still.EnterState(enemy);
    for (int i = 0; i < 700; i++)
        still.Update(enemy);
    EXPECT_EQ(still.m_stage, 0);
}

TEST_F(GenericStates, TheConfusedSpinTurnsOppositeWaysEitherSideOfThePlayer)
{
    const float player[4] = {0, 0, 0, 1};
    float facingZ[4];
    const float plusZ[4] = {0, 0, 1, 1};
    bmDirectionToQuat(facingZ, plusZ, 0.0f);
    const float right[4] = {100, 0, 50, 1}, left[4] = {-100, 0, 50, 1}, behindRight[4] = {100, 0, -300, 1};
    EXPECT_EQ(CAIGenericConfusedState::SpinRate(player, facingZ, right), 1.0f);
    EXPECT_EQ(CAIGenericConfusedState::SpinRate(player, facingZ, left), -1.0f);
    EXPECT_EQ(CAIGenericConfusedState::SpinRate(player, facingZ, behindRight), 1.0f);
    // The player turned round swaps the sides.
    float facingMinusZ[4];
    const float minusZ[4] = {0, 0, -1, 1};
    bmDirectionToQuat(facingMinusZ, minusZ, 0.0f);
    EXPECT_EQ(CAIGenericConfusedState::SpinRate(player, facingMinusZ, right), -1.0f);
    // The state never leaves by itself.
    enemy->m_pStateManager->CStateManager::RequestStateChange(enemy->m_pConfusedState, false, false, nullptr, false);
    for (int i = 0; i < 10; i++)
        enemy->m_pStateManager->Update();
    EXPECT_EQ(enemy->CurrentState(), enemy->m_pConfusedState);
}

struct SplineEntrances : GenericStates {
    CWorldNodeSpline* spline = nullptr;
    CHurtProp* spawner = nullptr;
    CECGenericSpawner* spawnerClass = nullptr;

    void SetUp() override
    {
        GenericStates::SetUp();
        spline = StraightSplineAlongX({0.0f, 500.0f, 1000.0f});
        spline->length = 1000.0f;
        spawnerClass = NewClass<CECGenericSpawner>();
        spawnerClass->fEntrance = 1;
        spawnerClass->fEntranceSpline.node = spline;
        spawnerClass->fEntranceAnimation = bkStringCRC("walkin", 0);
        spawner = MakeProp<CHurtProp>(spawnerClass, false);
        enemy->m_pSpawnerNode = spawner;
    }
    void TearDown() override
    {
        enemy->m_pSpawnerNode = nullptr;
        delete spawner;
        delete spline;
        GenericStates::TearDown();
    }
};

TEST_F(SplineEntrances, TenTenthsOfTheSplineReachThePatrol)
{
    auto* entrance = static_cast<CAIGenericSplineEntranceState*>(enemy->m_pSplineEntranceState);
    enemy->m_pStateManager->CStateManager::RequestStateChange(entrance, false, false, nullptr, false);
    EXPECT_EQ(entrance->m_step, 100.0f);
    EXPECT_EQ(entrance->m_nextPoint[0], 100.0f);
    EXPECT_EQ(enemy->m_inEntryState, 1);
    // The enemy steps just past each next point; it faces along +x meanwhile.
    int steps = 0;
    while (enemy->CurrentState() == entrance && steps < 20) {
        Place(enemy, entrance->m_nextPoint[0] + 1.0f, 0.0f, 0.0f);
        enemy->m_pStateManager->Update();
        steps++;
        if (enemy->CurrentState() == entrance) {
            EXPECT_EQ(entrance->m_nextPoint[0], 100.0f * float(steps + 1));
            EXPECT_NEAR(TargetHeading(), kPi / 2.0f, 1e-4f);
        }
    }
    // Nine points passed, 100 to 900: the tenth tenth brings the distance to the length, and the patrol
    // takes the enemy on from there.
    EXPECT_EQ(steps, 9);
    EXPECT_EQ(entrance->m_distance, 1000.0f);
    EXPECT_EQ(enemy->CurrentState(), enemy->m_pPatrolState);
    EXPECT_EQ(enemy->m_inEntryState, 0);
}

TEST_F(SplineEntrances, AMissingSplineOrOneOfNoLengthPatrolsAtOnce)
{
    for (CWorldNodeSpline* given : {static_cast<CWorldNodeSpline*>(nullptr), spline}) {
        spline->length = 0.0f;
        spawnerClass->fEntranceSpline.node = given;
        enemy->m_pStateManager->FlushQueue();
        enemy->m_pStateManager->CStateManager::RequestStateChange(enemy->m_pSplineEntranceState, false, false,
                                                                  nullptr, false);
        enemy->m_pStateManager->Update();
        EXPECT_EQ(enemy->CurrentState(), enemy->m_pPatrolState) << (given ? "no length" : "missing");
    }
}

struct Menaces : GenericStates {
    CAIGenericMenaceState* menace = nullptr;

    void SetUp() override
    {
        GenericStates::SetUp();
        MakeSphereBody(enemy);
        delete enemy->m_pMenaceState;
        menace = new ("File", 0, BALLOC_GAME) CAIGenericMenaceState(enemy, bkStringCRC("breathe", 0),
                                                                    bkStringCRC("run", 0), bkStringCRC("idle1", 0),
                                                                    bkStringCRC("idle2", 0));
        enemy->m_pMenaceState = menace;
    }
    // The enemy's ring point, placed by hand.
    void RingAt(float x, float z)
    {
        float* point = manager->m_menaceRing[menace->m_ringIndex].point;
        point[0] = x, point[1] = 0.0f, point[2] = z, point[3] = 1.0f;
    }
};

TEST_F(Menaces, ARingPointCloseBehindIsReachedWalkingBackwards)
{
    menace->EnterState(enemy);
    ASSERT_GE(menace->m_ringIndex, 0);
    EXPECT_EQ(manager->m_menaceRing[menace->m_ringIndex].enemy, enemy);
    const struct {
        float x, z;
        int mode;
    } rows[] = {
        {0.0f, -150.0f, MENACEWALK_BACKWARDS},   // straight behind, 150 away
        {60.0f, -150.0f, MENACEWALK_BACKWARDS},  // 158 degrees round
        {150.0f, -120.0f, MENACEWALK_FORWARDS},  // 129 degrees round: not far enough behind
        {0.0f, -250.0f, MENACEWALK_FORWARDS},    // behind, but beyond 200
        {0.0f, 150.0f, MENACEWALK_FORWARDS},     // ahead
    };
    for (const auto& row : rows) {
        Turn(enemy, 0.0f);
        RingAt(row.x, row.z);
        menace->PickWalk();
        EXPECT_EQ(menace->m_walkMode, row.mode) << row.x << ", " << row.z;
    }
    // Walking backwards it faces away from the point.
    Turn(enemy, 0.0f);
    RingAt(0.0f, -150.0f);
    menace->Update(enemy);
    EXPECT_EQ(menace->m_phase, MENACEPHASE_WALK);
    EXPECT_NEAR(TargetHeading(), 0.0f, 1e-4f);
}

TEST_F(Menaces, AtItsPointItFacesThePlayerAndRecoveryLasts11Updates)
{
    menace->EnterState(enemy);
    EXPECT_GE(menace->m_fidgetTimer, 0.0f);
    EXPECT_LE(menace->m_fidgetTimer, 4.0f);
    // Within the body's radius (40) of its point it stands and faces the player at +x.
    RingAt(20.0f, 0.0f);
    Place(hero, 500.0f, 0.0f, 0.0f);
    menace->Update(enemy);
    EXPECT_EQ(menace->m_phase, MENACEPHASE_STAND);
    EXPECT_NEAR(TargetHeading(), kPi / 2.0f, 1e-4f);
    // Recovering, it heads for its spawner (at -z) for 11 updates, then walks to its point again.
    CHurtProp* home = MakeProp<CHurtProp>(NewClass<CECGenericSpawner>(), false);
    home->InitNode();
    Place(home, 0.0f, 0.0f, -900.0f);
    enemy->m_pSpawnerNode = home;
    menace->m_phase = MENACEPHASE_RECOVER;
    menace->m_recoveryCount = 0;
    for (int i = 0; i < 10; i++) {
        menace->Update(enemy);
        EXPECT_EQ(menace->m_phase, MENACEPHASE_RECOVER) << i;
        EXPECT_NEAR(std::fabs(TargetHeading()), kPi, 1e-3f);
    }
    menace->Update(enemy);
    EXPECT_EQ(menace->m_phase, MENACEPHASE_WALK);
    enemy->m_pSpawnerNode = nullptr;
    delete home;
}

TEST_F(Menaces, LeavingFreesTheRingSlot)
{
    enemy->m_pStateManager->CStateManager::RequestStateChange(menace, false, false, nullptr, false);
    const int slot = menace->m_ringIndex;
    ASSERT_GE(slot, 0);
    EXPECT_EQ(manager->m_menaceRing[slot].enemy, enemy);
    enemy->m_pStateManager->CStateManager::RequestStateChange(enemy->m_pPatrolState, false, false, nullptr, false);
    EXPECT_EQ(manager->m_menaceRing[slot].enemy, nullptr);
}

}   // namespace
