// The floor bug: its bite's reach, the chase and its cooldown inside an
// outline, the struggle, the crack it comes out of and goes back into, and
// the run home, each driven a state at a time at 1/60 s a frame.
#include <gtest/gtest.h>

#include "Enemies/CFloorBug.h"
#include "Enemies/CObstacleAvoider.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "Props/CAvoidanceSpline.h"
#include "bKernel/bString.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeRoom.h"

namespace {

// Each test gets one bug, its obstacle avoider with no outline yet, and the crack it belongs to.
// Most tests set positions and timers by hand and then call a condition or one state's Update
// directly, so only what a test calls moves the bug on.
class FloorBugs : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        WithPackageHandlers();   // the bug registers its animation set
        // The frame time is a static that every test in the program shares, so it is kept here and
        // put back in TearDown.
        savedSeconds = CFSystem::deltaTSeconds;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        bug = EnemyOf<CFloorBug, CECMasterFloorBug>();
        bug->m_pObstacleAvoider = new ("File", 0, BALLOC_GAME) CObstacleAvoider(nullptr, 0.5f, bug);
        crack = MakeProp<CHurtProp>(NewClass<CECFloorBug>(), false);
        crack->InitNode();
        bug->m_pSpawnerNode = crack;
    }
    void TearDown() override
    {
        CFSystem::deltaTSeconds = savedSeconds;
        // Both belong to the fixture. The outline is still null in tests that never call
        // GiveOutline, which delete accepts.
        delete crack;
        delete outline;
        EnemyTest::TearDown();
    }
    // An outline round the bug. It has no safe point, so every point counts as inside it.
    void GiveOutline()
    {
        outline = LinearSplineThrough<CAvoidanceSpline>({{-1000, 0, -1000}, {1000, 0, -1000}, {1000, 0, 1000}});
        bug->m_pObstacleAvoider->AvoidSpline(outline);
    }

    float savedSeconds = 0.0f;
    CFloorBug* bug = nullptr;
    CHurtProp* crack = nullptr;
    CAvoidanceSpline* outline = nullptr;
};

TEST_F(FloorBugs, BitesWithin200AndNoMoreThan300AboveOrBelow)
{
    // Distance is measured in three axes: 150 across and 150 up is sqrt(45000) = 212, beyond 200.
    // The row at 301 up is out of reach by distance too, at about 336.
    struct Case {
        float x, y;
        int bites;
    } cases[] = {
        {199.0f, 0.0f, 1},
        {201.0f, 0.0f, 0},
        {150.0f, 301.0f, 0},
        {0.0f, 199.0f, 1},   // straight above, within reach
        {150.0f, 150.0f, 0}, // 212 away in all three axes
    };
    for (const Case& c : cases) {
        Place(hero, c.x, c.y, 0.0f);
        EXPECT_EQ(bug->AttackCondition(), c.bites) << c.x << ", " << c.y;
    }
    characters->m_pCurrentCharacter = nullptr;
    EXPECT_EQ(bug->AttackCondition(), 0) << "no player";
}

TEST_F(FloorBugs, AfterAChaseEndsItWaitsTwoToTwelveSecondsBeforeTheNext)
{
    Place(hero, 500.0f, 0.0f, 0.0f);
    EXPECT_GE(bug->m_chaseCooldown, 2.0f) << "a first cooldown from the first fix-up pass";
    EXPECT_LE(bug->m_chaseCooldown, 12.0f);
    // With the cooldown at zero, only the missing outline can hold the chase back.
    bug->m_chaseCooldown = 0.0f;
    EXPECT_EQ(bug->EnterChaseCondition(), 0) << "without an outline it never chases";
    EXPECT_EQ(bug->ExitChaseCondition(), 1);
    GiveOutline();
    // An exit condition that returns 1 also draws a new cooldown, so it is cleared again before
    // the next entry is tried.
    bug->m_chaseCooldown = 0.0f;
    EXPECT_EQ(bug->EnterChaseCondition(), 1);
    EXPECT_EQ(bug->ExitChaseCondition(), 0) << "the player is inside";
    // The cooldown is still 0 here, so the 2 to 12 seconds found below come from this exit.
    bug->m_pObstacleAvoider->AvoidSpline(nullptr);
    EXPECT_EQ(bug->ExitChaseCondition(), 1);
    EXPECT_GE(bug->m_chaseCooldown, 2.0f);
    EXPECT_LE(bug->m_chaseCooldown, 12.0f);
    bug->m_pObstacleAvoider->AvoidSpline(outline);
    EXPECT_EQ(bug->EnterChaseCondition(), 0) << "in sight and inside, but cooling down";
}

// The hurt state is entered and left by direct calls, without the state machine. Health is 1 while
// the struggle lasts, and leaving gives back 50 only if m_done is set.
TEST_F(FloorBugs, AHitDuringTheStruggleKillsAndASurvivedStruggleGivesBack50)
{
    auto* hurt = static_cast<CAIFloorBugHurtState*>(bug->m_pHurtState);
    hurt->EnterState(bug, nullptr);
    EXPECT_EQ(bug->m_health, 1);
    hurt->Update(bug);   // no struggle plays here: it is over at once
    EXPECT_EQ(hurt->m_done, 1);
    EXPECT_EQ(bug->FinishHurtCondition(), 1);
    hurt->LeaveState(bug);
    EXPECT_EQ(bug->m_health, 50);
    // Entering again has to clear m_done, or the leave below would give back 50 as well.
    hurt->EnterState(bug, nullptr);
    hurt->LeaveState(bug);   // left before the struggle was over: it died meanwhile, or was hurt again
    EXPECT_EQ(bug->m_health, 1);
}

TEST_F(FloorBugs, TheAttackAimsBitesAndRunsHomeWithoutEverFinishing)
{
    Place(hero, 100.0f, 0.0f, 0.0f);
    bug->RequestState(bug->m_pAttackState);
    auto* attack = static_cast<CAIFloorBugAttackState*>(bug->m_pAttackState);
    int frames = 0;
    // The limit of 20 frames turns an aim that never ends into a failed count instead of a hang.
    while (attack->m_stage == FLOORBUG_ATTACK_AIM && frames < 20) {
        attack->Update(bug);
        EXPECT_EQ(bug->FinishAttackCondition(), 0);
        frames++;
    }
    EXPECT_EQ(frames, 10) << "0.15 s of aiming at 1/60 s: nine frames leave a rounding crumb above 0";
    // The first update of the bite requests the return state itself; the finish condition stays 0
    // and plays no part in it.
    attack->Update(bug);
    EXPECT_EQ(bug->CurrentState(), bug->m_returnState) << "the bite over, it runs home";
}

TEST_F(FloorBugs, WithoutAPlayerTheBiteKeepsItsFacingAndStillEnds)
{
    bug->RequestState(bug->m_pAttackState);
    // The player goes only after the attack has been entered, so it is the aiming updates that
    // have to cope without one.
    characters->m_pCurrentCharacter = nullptr;
    const float before = bug->m_targetOrientation[1];
    auto* attack = static_cast<CAIFloorBugAttackState*>(bug->m_pAttackState);
    // Ten updates use up the 0.15 s of aiming, as counted in the test before.
    for (int frame = 0; frame < 10; frame++)
        attack->Update(bug);
    EXPECT_EQ(bug->m_targetOrientation[1], before);
    EXPECT_EQ(attack->m_stage, FLOORBUG_ATTACK_BITE);
    attack->Update(bug);
    EXPECT_EQ(bug->CurrentState(), bug->m_returnState);
}

// One state serves both directions, and m_anim tells them apart: after "getoutcrack" its update
// leads to patrol, after "getincrack" to the pool.
TEST_F(FloorBugs, ItComesOutOfTheCrackThenGoesBackInAndIsReleasedAsDead)
{
    bug->m_pSpawner = nullptr;
    bug->RestoreEnemy();
    EXPECT_EQ(bug->CurrentState(), bug->m_spawnState);
    EXPECT_EQ(bug->m_health, 50);
    EXPECT_EQ(bug->m_spawnState->m_anim, bkStringCRC("getoutcrack", 0));
    bug->m_spawnState->Update(bug);
    EXPECT_EQ(bug->CurrentState(), bug->m_pPatrolState);
    // Home: 49 from the crack goes in, 51 does not.
    Place(crack, 0.0f, 0.0f, 0.0f);
    bug->RequestState(bug->m_returnState);
    Place(bug, 51.0f, 0.0f, 0.0f);
    bug->m_returnState->Update(bug);
    EXPECT_EQ(bug->CurrentState(), bug->m_returnState);
    Place(bug, 49.0f, 0.0f, 0.0f);
    bug->m_returnState->Update(bug);
    ASSERT_EQ(bug->CurrentState(), bug->m_spawnState);
    EXPECT_EQ(bug->m_spawnState->m_anim, bkStringCRC("getincrack", 0));
    bug->m_spawnState->Update(bug);
    EXPECT_EQ(bug->m_poolState, ENEMYPOOL_FREE) << "into the crack, it goes back to its pool";
}

TEST_F(FloorBugs, TheRunHomeStartsWhenItsCountEnds)
{
    CFWorldNodeRoom room;   // a room seen, so the bug is not parked
    room.fRoomFlags = FROOM_REACHED;
    bug->fRoom = &room;
    Place(hero, 500.0f, 0.0f, 0.0f);
    bug->RequestState(bug->m_pPatrolState);
    bug->Update();
    EXPECT_EQ(bug->m_returnTimer, 0.0f) << "no count starts without an outline to be outside of";
    // One and a half frames: the first update leaves half a frame on the count, the second takes
    // it past zero. A count of exactly 0 means that none is running.
    bug->m_returnTimer = 1.5f / 60.0f;
    bug->Update();
    EXPECT_EQ(bug->CurrentState(), bug->m_pPatrolState);
    bug->Update();
    EXPECT_EQ(bug->CurrentState(), bug->m_returnState) << "counted out in the second frame";
    // The room is a local, while the bug lives on until TearDown, so the link is cut before the
    // room goes.
    bug->fRoom = nullptr;
}

}   // namespace
