// The henchman: its combination (side-steps drawn from the generator, then
// "punch1", "punch2", "punch3"), a player who gets away during it or runs, its
// reach and the end of its attack, and a possession played through by a pink
// ghost holding the level's playable henchman, and without one.
#include <gtest/gtest.h>

#include <vector>

#include "Characters/CPropHenchMan.h"
#include "Characters/CPropMoxa.h"
#include "Enemies/CHenchman.h"
#include "Framework/States/CStateManager.h"
#include "Game/Enemies/PendingActorEnemyTest.h"
#include "Game/Enemies/SafePointOutline.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsScalar.h"

namespace {

// The actor reports what it plays as a CRC, so names are hashed for comparison and a failed check
// prints numbers.
uint32_t HenchmanTestCrc(const char* name) { return bkStringCRC(name, 0); }

// A player's state that does nothing: the run the hero is in.
class CHenchmanTestPlayerState : public CState {
public:
    using CState::CState;
    int Update(void*) override { return 0; }
    void LeaveState(void*) override {}
};

// Animations on the pending actor end only when a test calls EndCurrent, so the test decides when
// a move is over. An update before that call finds the move still playing; the one after it picks
// what follows.
class Henchmen : public PendingActorEnemyTest {
protected:
    void TearDown() override
    {
        // The hero becomes current again before the ghost is deleted, so the character manager
        // isn't left pointing at a deleted character.
        characters->m_pCurrentCharacter = hero;
        delete playable;
        delete ghost;
        PendingActorEnemyTest::TearDown();
    }
    CHenchman* Henchman() { return OnPendingActor<CHenchman, CECMasterHenchman>(); }
    // A henchman attacking, the generator's seed set first; the hero 100 away.
    CAIHenchmanAttackState* Attacking(CHenchman* henchman, uint32_t seed)
    {
        Place(hero, 100.0f, 0.0f, 0.0f);
        // The seed goes in right before the request because entering the attack draws from the
        // generator at once. The hero is already placed, since the first move depends on him too.
        bHoldRand = seed;
        henchman->RequestState(henchman->m_pAttackState);
        return static_cast<CAIHenchmanAttackState*>(henchman->m_pAttackState);
    }
    // A pink ghost, current, holding the level's playable henchman (neither in a sector).
    void GhostHoldsAPlayableHenchman()
    {
        playable = new ("File", 0, BALLOC_GAME) CPropHenchMan;
        playable->fEntityClass = NewClass<CECHenchmanPlayable>();
        playable->InitNode();
        ghost = new ("File", 0, BALLOC_GAME) CPropMoxa;
        ghost->fEntityClass = NewClass<CECMoxa>();
        ghost->InitNode();
        // A possession needs three links: the manager knows the playable henchman, the ghost holds
        // it, and the ghost is the current character. A later test breaks the last two in turn.
        characters->m_pPlayableHenchman = playable;
        ghost->m_pPossessedHenchman = playable;
        characters->m_pCurrentCharacter = ghost;
    }

    CPropHenchMan* playable = nullptr;
    CPropMoxa* ghost = nullptr;
};

TEST_F(Henchmen, TheCombinationSpendsItsSideStepsThenPunchesOnceEachAndFinishes)
{
    // The side-steps are bits 16 and 17 of the generator's next seed: from seed 1 that seed is
    // 1 x 214013 + 2531011 = 2745024, and 2745024 >> 16 = 41, so one side-step; each side-step's way is bits
    // 23 to 30 of the seed after: below 128 to the right.
    const struct {
        uint32_t seed;
        // Seed 1 continued: the seed after 2745024 is 3357800067, which shifted right by 23 is
        // 400, and its low eight bits are 144. That is not below 128, so the side-step goes left.
        std::vector<const char*> moves;
    } cases[] = {
        {3, {}},
        {1, {"sidestepleft"}},
        {12, {"sidestepright"}},
        {5, {"sidestepleft", "sidestepright"}},
        {4, {"sidestepleft", "sidestepleft", "sidestepright"}},
        {21, {"sidestepright", "sidestepright", "sidestepright"}},
    };
    for (const auto& c : cases) {
        CHenchman* henchman = Henchman();
        CAIHenchmanAttackState* attack = Attacking(henchman, c.seed);
        std::vector<uint32_t> expected;
        for (const char* move : c.moves)
            expected.push_back(HenchmanTestCrc(move));
        for (const char* punch : {"punch1", "punch2", "punch3"})
            expected.push_back(HenchmanTestCrc(punch));
        std::vector<uint32_t> played;
        std::vector<int> punchIndices;
        // The limit of 20 moves stops a combination that never finishes; the longest one here has
        // six.
        while (!attack->m_finished && played.size() < 20) {
            played.push_back(actor->Playing());
            // The index moves on by two with each punch, so "punch1", "punch2" and "punch3" are
            // seen at 0, 2 and 4.
            if (attack->m_moveKind == HENCHMANMOVE_PUNCH)
                punchIndices.push_back(attack->m_punchIndex);
            attack->Update(henchman);   // still playing: nothing changes
            ASSERT_EQ(actor->Playing(), played.back());
            actor->EndCurrent();
            attack->Update(henchman);
        }
        EXPECT_EQ(played, expected) << c.seed;
        EXPECT_EQ(punchIndices, (std::vector<int>{0, 2, 4})) << c.seed;
        EXPECT_TRUE(attack->m_finished);
        EXPECT_EQ(henchman->FinishAttackCondition(), 1) << "without an outline the finished flag ends it";
    }
}

// What the player's escape leads to depends on the move under way at the time. After a punch one
// run follows and the attack is over; after a side-step the runs go on for as long as he stays
// away.
TEST_F(Henchmen, APlayerWhoGetsAwayTurnsEveryMoveIntoARunAndAPunchEndsAfterOne)
{
    // Seed 3 gives no side-steps: "punch1" first.
    CHenchman* henchman = Henchman();
    CAIHenchmanAttackState* attack = Attacking(henchman, 3);
    ASSERT_EQ(actor->Playing(), HenchmanTestCrc("punch1"));
    // Moving the hero changes nothing until the current move ends, because the next one is chosen
    // only then.
    Place(hero, 300.0f, 0.0f, 0.0f);
    actor->EndCurrent();
    attack->Update(henchman);
    EXPECT_EQ(actor->Playing(), HenchmanTestCrc("run"));
    // m_ending marks the move now playing as the last; m_finished follows when that move has
    // ended.
    EXPECT_TRUE(attack->m_ending);
    EXPECT_FALSE(attack->m_finished);
    actor->EndCurrent();
    attack->Update(henchman);
    EXPECT_TRUE(attack->m_finished) << "over after the one run";

    // Seed 1 gives a side-step: a player beyond 250 meanwhile gets runs, and the attack goes on.
    CHenchman* other = Henchman();
    CAIHenchmanAttackState* sideStepping = Attacking(other, 1);
    ASSERT_EQ(actor->Playing(), HenchmanTestCrc("sidestepleft"));
    Place(hero, 300.0f, 0.0f, 0.0f);
    // The one side-step is spent by the first pass. The punch due next is replaced by a run each
    // time, and no pass finishes the attack.
    for (int move = 0; move < 3; move++) {
        actor->EndCurrent();
        sideStepping->Update(other);
        EXPECT_EQ(actor->Playing(), HenchmanTestCrc("run")) << move;
        EXPECT_FALSE(sideStepping->m_finished) << move;
    }
    EXPECT_EQ(sideStepping->m_sideStepsLeft, 0);
}

TEST_F(Henchmen, ARunningPlayerIsMetWithARunAttackAfterWhichTheAttackEnds)
{
    CHenchmanTestPlayerState run("Run");
    hero->m_pStateManager = new ("File", 0, BALLOC_GAME) CStateManager(hero, "Hero", 2);
    // The hero counts as running when his state manager's current state is the very object
    // m_pRunState points to, so both are set to the same one.
    hero->m_pStateManager->RequestStateChange(&run, false, false, nullptr, true);
    hero->m_pRunState = &run;
    ASSERT_TRUE(hero->IsRunning());
    CHenchman* henchman = Henchman();
    CAIHenchmanAttackState* attack = Attacking(henchman, 3);   // no side-steps: the punch comes first
    EXPECT_EQ(actor->Playing(), HenchmanTestCrc("runattack"));
    // The run attack is marked as the last move from its start, so no punch follows it.
    EXPECT_TRUE(attack->m_ending);
    attack->Update(henchman);
    EXPECT_FALSE(attack->m_finished);
    actor->EndCurrent();
    attack->Update(henchman);
    EXPECT_TRUE(attack->m_finished);
    // The manager goes while the local state it refers to still exists, and the hero's pointers
    // are cleared before that state leaves scope.
    delete hero->m_pStateManager;
    hero->m_pStateManager = nullptr;
    hero->m_pRunState = nullptr;
}

TEST_F(Henchmen, ItAttacksWithin200AndAnOutlineTheHeroLeavesEndsTheAttack)
{
    CHenchman* henchman = Henchman();
    const struct {
        float x, y;
        int attacks;
    } reach[] = {{199.0f, 0.0f, 1}, {201.0f, 0.0f, 0}, {150.0f, 1000.0f, 1}};
    // Reach is measured on the ground alone: 150 across still attacks with the hero 1000 up.
    for (const auto& c : reach) {
        Place(hero, c.x, c.y, 0.0f);
        EXPECT_EQ(henchman->AttackCondition(), c.attacks) << c.x << " " << c.y;
    }
    CSafePointOutline outline;
    outline.GiveTo(henchman);
    auto* attack = static_cast<CAIHenchmanAttackState*>(henchman->m_pAttackState);
    const struct {
        float x;
        bool finished;
        int ends;
    } ends[] = {{4000.0f, false, 1}, {100.0f, false, 0}, {100.0f, true, 1}};
    for (const auto& c : ends) {
        Place(hero, c.x, 0.0f, 0.0f);
        attack->m_finished = c.finished;
        EXPECT_EQ(henchman->FinishAttackCondition(), c.ends) << c.x << " " << c.finished;
    }
    EXPECT_EQ(henchman->ExitChaseCondition(), 0) << "inside the outline";
    Place(hero, 4000.0f, 0.0f, 0.0f);
    EXPECT_EQ(henchman->ExitChaseCondition(), 1) << "outside it";
    // The outline is a local that the henchman outlives, so the avoider lets go of it first.
    henchman->m_pObstacleAvoider->AvoidSpline(nullptr);
}

TEST_F(Henchmen, APossessionHidesItBehindThePlayableHenchmanAndEndsInAGroggyReturnToPatrol)
{
    GhostHoldsAPlayableHenchman();
    CHenchman* henchman = Henchman();
    // The body is there so that its collision flag can be followed through the possession.
    MakeSphereBody(henchman);
    henchman->RestoreEnemy();
    henchman->Possess();
    ASSERT_EQ(henchman->CurrentState(), henchman->m_possessState);
    EXPECT_EQ(actor->Playing(), HenchmanTestCrc("possessed"));
    henchman->Update();
    EXPECT_TRUE(henchman->fFlags & FWORLDNODE_SHOWN) << "while \"possessed\" plays";
    EXPECT_EQ(CCharacterManager::CurrentCharacter(), ghost);

    // The hand-over waits for "possessed" to end. One update then hides the henchman, turns off
    // its collision, links it to the playable one and switches the player's control.
    actor->EndCurrent();
    henchman->Update();
    const uint32_t nodeFlags = FWORLDNODE_SHOWN | FWORLDNODE_ENABLED;
    EXPECT_EQ(henchman->fFlags & nodeFlags, 0u) << "hidden and disabled";
    EXPECT_TRUE(henchman->fGetBody()->flags & BBODYFLAG_NOCOLLISION);
    EXPECT_EQ(playable->m_pPossessedEnemy, henchman);
    EXPECT_EQ(CCharacterManager::CurrentCharacter(), playable) << "the player controls the playable henchman";
    // Hidden, the world updates it no more; an update all the same waits for UnPossess.
    henchman->m_possessState->Update(henchman);
    EXPECT_EQ(henchman->m_possessState->m_subState, HENCHMANPOSSESS_POSSESSED);
    EXPECT_EQ(henchman->fFlags & nodeFlags, 0u);
    EXPECT_EQ(CCharacterManager::CurrentCharacter(), playable);

    // The playable henchman has moved the enemy to where it stands; it lets go.
    henchman->UnPossess();
    // UnPossess brings back the node flags and the collision at once, before the next update
    // starts "dispossessed".
    EXPECT_EQ(henchman->fFlags & nodeFlags, nodeFlags);
    EXPECT_FALSE(henchman->fGetBody()->flags & BBODYFLAG_NOCOLLISION);
    const char* const ending[] = {"dispossessed", "groggy"};
    for (const char* anim : ending) {
        // The first update of each pass starts the animation, and the second shows that it isn't
        // cut short. EndCurrent then lets the next pass, or the update after the loop, move on.
        henchman->Update();
        EXPECT_EQ(actor->Playing(), HenchmanTestCrc(anim));
        henchman->Update();
        EXPECT_EQ(actor->Playing(), HenchmanTestCrc(anim)) << "until it has played";
        actor->EndCurrent();
    }
    henchman->Update();
    EXPECT_EQ(henchman->CurrentState(), henchman->m_pPatrolState);

    // Gone while stood in for, it leaves the playable henchman no link to follow.
    playable->m_pPossessedEnemy = henchman;
    // It comes off the fixture's list before the delete, so that TearDown doesn't meet a deleted
    // henchman.
    enemies.pop_back();
    delete henchman;
    EXPECT_EQ(playable->m_pPossessedEnemy, nullptr);
}

TEST_F(Henchmen, WithNoPlayableHenchmanHeldByTheCurrentCharacterItStaysInSightAndShakesItOff)
{
    GhostHoldsAPlayableHenchman();
    const struct {
        const char* what;
        CPropCharacter* current;
        CPropHenchMan* held;
    } cases[] = {{"the ghost holds none", ghost, nullptr}, {"the current character is no pink ghost", hero, playable}};
    // Each case breaks one link of the possession: first the ghost's hold, then the ghost being
    // current.
    for (const auto& c : cases) {
        characters->m_pCurrentCharacter = c.current;
        ghost->m_pPossessedHenchman = c.held;
        CHenchman* henchman = Henchman();
        henchman->RestoreEnemy();
        henchman->Possess();
        // With nobody to hand over to, the end of "possessed" leads straight to "groggy". The
        // hidden phase and "dispossessed" are skipped, and no UnPossess is needed to reach patrol.
        actor->EndCurrent();
        henchman->Update();
        const uint32_t nodeFlags = FWORLDNODE_SHOWN | FWORLDNODE_ENABLED;
        EXPECT_EQ(henchman->fFlags & nodeFlags, nodeFlags) << c.what;
        EXPECT_EQ(CCharacterManager::CurrentCharacter(), c.current) << c.what;
        EXPECT_EQ(actor->Playing(), HenchmanTestCrc("groggy")) << c.what;
        EXPECT_EQ(henchman->m_possessState->m_subState, HENCHMANPOSSESS_GROGGY) << c.what;
        actor->EndCurrent();
        henchman->Update();
        EXPECT_EQ(henchman->CurrentState(), henchman->m_pPatrolState) << c.what;
        EXPECT_EQ(playable->m_pPossessedEnemy, nullptr) << c.what;
    }
}

}   // namespace
