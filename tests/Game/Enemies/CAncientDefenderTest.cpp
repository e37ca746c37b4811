// The ancient defender: a dormant one wakes by the ground distance alone,
// falls only once both wake animations have played, lands only on scenery
// or a moving platform; the alarm run's pace; an attack that ends only after
// a sting once its moves are spent, and never by its condition without an
// outline; the settings of both spawner families.
#include <gtest/gtest.h>

#include <vector>

#include "Enemies/CAncientDefender.h"
#include "Game/Enemies/PendingActorEnemyTest.h"
#include "Game/Enemies/SafePointOutline.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"

namespace {

uint32_t DefenderTestCrc(const char* name) { return bkStringCRC(name, 0); }

// The fixture steps each defender by hand. OnPendingActor gives it an actor whose animations last
// until EndCurrent is called, and the states react to an ended animation at the next Update. So a
// test places the hero, requests a state or updates, ends the animation, then updates again before
// it checks the result. The props that Prop makes belong to the fixture.
class Defenders : public PendingActorEnemyTest {
protected:
    // The props are deleted before the base TearDown, while the fixture they were made with still
    // stands.
    void TearDown() override
    {
        for (CPropObjectBase* prop : props)
            delete prop;
        PendingActorEnemyTest::TearDown();
    }
    CAncientDefender* Defender() { return OnPendingActor<CAncientDefender, CECMasterAncientDefender>(); }
    // A defender that starts dormant, restored with a body.
    CAncientDefender* Dormant()
    {
        CAncientDefender* defender = Defender();
        // The body comes before RestoreEnemy, because starting dormant switches off the body's
        // gravity and collision.
        MakeSphereBody(defender);
        // RestoreEnemy picks the first state from the start mode, so the mode has to be set before
        // it: 1 gives the jump state, 0 the patrol.
        defender->m_startMode = 1;
        defender->RestoreEnemy();
        return defender;
    }
    // A dormant defender woken by the hero 100 away and through both wake animations.
    CAncientDefender* Airborne()
    {
        CAncientDefender* defender = Dormant();
        Place(hero, 100.0f, 0.0f, 0.0f);
        // This update starts "awake" with "walljumplaunch" queued behind it. The two EndCurrent
        // calls finish one each, and the second update finds nothing left to play and lets the
        // defender fall.
        defender->Update();
        actor->EndCurrent();
        actor->EndCurrent();
        defender->Update();
        return defender;
    }
    template <class Class>
    CHurtProp* Prop()
    {
        CHurtProp* prop = MakeProp<CHurtProp>(NewClass<Class>(), false);
        prop->InitNode();
        // From here the fixture owns the prop, so a test must not delete what it gets back.
        props.push_back(prop);
        return prop;
    }
    std::vector<CPropObjectBase*> props;
};

TEST_F(Defenders, ADormantDefenderWakesByTheGroundDistanceWhateverTheHeight)
{
    // No spawner has given these defenders a wake distance, so the default of 1200 applies, and
    // 1199 and 1201 fall either side of it. The last row tells a ground distance from one in
    // space: at (900, 900) the latter would be about 1273 and the defender would sleep on.
    const struct {
        float x, y;
        bool wakes;
    } cases[] = {
        {1199.0f, 0.0f, true}, {1201.0f, 0.0f, false}, {0.0f, 5000.0f, true}, {1100.0f, -3000.0f, true},
        {900.0f, 900.0f, true},   // 1273 away in space, 900 on the ground
    };
    for (const auto& c : cases) {
        // Each row needs a new dormant defender, since a row that wakes its defender leaves it in
        // the waking sub-state.
        CAncientDefender* defender = Dormant();
        ASSERT_EQ(defender->CurrentState(), defender->JumpState());
        Place(hero, c.x, c.y, 0.0f);
        defender->Update();
        EXPECT_EQ(defender->JumpState()->m_subState == DEFENDERJUMP_WAKING, c.wakes) << c.x << " " << c.y;
        EXPECT_EQ(actor->Playing() == DefenderTestCrc("awake"), c.wakes) << c.x << " " << c.y;
    }
}

TEST_F(Defenders, AWakingDefenderFallsOnlyOnceAwakeAndTheLaunchHaveBothPlayed)
{
    CAncientDefender* defender = Dormant();
    _TBBody* body = defender->fGetBody();
    // Both bits are compared against the whole mask, so a body with just one of them set does not
    // pass as dormant.
    const uint32_t outOfPlay = BBODYFLAG_NOGRAVITY | BBODYFLAG_NOCOLLISION;
    EXPECT_EQ(body->flags & outOfPlay, outOfPlay) << "dormant: out of the collision space, no gravity";
    Place(hero, 100.0f, 0.0f, 0.0f);
    defender->Update();
    CAIAncientDefenderJumpState* jump = defender->JumpState();
    ASSERT_EQ(jump->m_subState, DEFENDERJUMP_WAKING);
    defender->Update();
    EXPECT_EQ(jump->m_subState, DEFENDERJUMP_WAKING) << "\"awake\" plays";
    // Ending "awake" brings the queued launch on at once, without an update. The state must
    // therefore see the whole queue played out, not merely the first animation ended.
    actor->EndCurrent();
    EXPECT_EQ(actor->Playing(), DefenderTestCrc("walljumplaunch")) << "queued behind \"awake\"";
    defender->Update();
    EXPECT_EQ(jump->m_subState, DEFENDERJUMP_WAKING) << "the launch plays";
    actor->EndCurrent();
    defender->Update();
    EXPECT_EQ(jump->m_subState, DEFENDERJUMP_AIRBORNE);
    EXPECT_TRUE(jump->m_airborne);
    // With the animation no longer driving the movement, the body's own motion carries the
    // defender down.
    EXPECT_EQ(defender->m_animDrivesMovement, 0);
    EXPECT_EQ(body->flags & outOfPlay, 0u) << "it falls under gravity";
}

TEST_F(Defenders, ItLandsOnlyOnSceneryOrAMovingPlatformAndThenChases)
{
    const struct {
        const char* what;
        int kind;   // 0 scenery, 1 moving platform, 2 a prop, 3 the hero
        bool lands;
    } cases[] = {{"scenery", 0, true}, {"moving platform", 1, true}, {"prop", 2, false}, {"hero", 3, false}};
    for (const auto& c : cases) {
        // A new airborne defender for each row, because a landing takes the one before it out of
        // the fall.
        CAncientDefender* defender = Airborne();
        ASSERT_EQ(defender->JumpState()->m_subState, DEFENDERJUMP_AIRBORNE) << c.what;
        // The hero stands in for kind 3, and the other kinds replace him with a prop of their
        // class.
        CPropObjectBase* other = hero;
        if (c.kind == 0)
            other = Prop<CECScenic>();
        else if (c.kind == 1)
            other = Prop<CECMovingPlatform>();
        else if (c.kind == 2)
            other = Prop<CECPropBodyBase>();
        _TBSimulationCollision collision = {};
        // The normal points straight up, as from a floor under the defender.
        collision.collision.normal[1] = 1.0f;
        defender->CollidedWith(other->fEntityClass->fId, other, &collision, 1);
        EXPECT_EQ(defender->JumpState()->m_subState, c.lands ? DEFENDERJUMP_LANDING : DEFENDERJUMP_AIRBORNE) << c.what;
        if (!c.lands)
            continue;
        EXPECT_EQ(actor->Playing(), DefenderTestCrc("walljumpland")) << c.what;
        // An update while "walljumpland" still plays must not leave the jump state. Only the one
        // after EndCurrent hands over to the chase.
        defender->Update();
        EXPECT_EQ(defender->CurrentState(), defender->JumpState()) << "until the landing has played";
        actor->EndCurrent();
        defender->Update();
        EXPECT_EQ(defender->CurrentState(), defender->m_pChaseState) << c.what;
        // The fall had set this to 0, so landing has to give the movement back to the animation or
        // the chase would run without it.
        EXPECT_EQ(defender->m_animDrivesMovement, 1) << c.what;
    }
    // Dormant on its ledge, touching the scenery lands nothing.
    CAncientDefender* dormant = Dormant();
    CHurtProp* ledge = Prop<CECScenic>();
    _TBSimulationCollision collision = {};
    dormant->CollidedWith(ledge->fEntityClass->fId, ledge, &collision, 1);
    EXPECT_EQ(dormant->JumpState()->m_subState, DEFENDERJUMP_DORMANT);
}

TEST_F(Defenders, TheAlarmRunStartsFromNothingRisesBy32WhileThePlayerIsFarAndFallsTo512Near)
{
    // Far (700: within the 800 that starts the run, beyond the 300 that slows it): 32 an update up to 1792.
    CAncientDefender* defender = Defender();
    Place(hero, 700.0f, 0.0f, 0.0f);
    defender->RequestState(defender->m_pChaseState);
    auto* chase = static_cast<CAIAncientDefenderChaseState*>(defender->m_pChaseState);
    EXPECT_EQ(actor->Playing(), DefenderTestCrc("alert"));
    EXPECT_EQ(chase->m_pace, 0);
    // The run does not wait for "alert" to end: no EndCurrent comes before this update, and
    // "alertrun" replaces it.
    defender->Update();
    EXPECT_EQ(chase->m_subState, 1);
    EXPECT_EQ(actor->Playing(), DefenderTestCrc("alertrun"));
    EXPECT_EQ(chase->m_pace, 0) << "the update that starts the run leaves the pace";
    // 1792 is 56 steps of 32, so updates 57 to 60 check that the pace stays at its cap.
    for (int update = 1; update <= 60; update++) {
        defender->Update();
        ASSERT_EQ(chase->m_pace, std::min(32 * update, 1792)) << update;
    }
    // Near (280: inside 300, outside the attack's 250): down by 32 an update to 512.
    Place(hero, 280.0f, 0.0f, 0.0f);
    defender->Update();
    EXPECT_EQ(chase->m_pace, 1760);
    // From 1760 down to 512 is 1248, or 39 steps of 32. The remaining updates check that the pace
    // does not drop below 512.
    for (int update = 0; update < 60; update++)
        defender->Update();
    EXPECT_EQ(chase->m_pace, 512);
    ASSERT_EQ(defender->CurrentState(), defender->m_pChaseState);

    // A player near from the start: the first running update takes the pace from 0 to 512.
    CAncientDefender* other = Defender();
    other->RequestState(other->m_pChaseState);
    auto* otherChase = static_cast<CAIAncientDefenderChaseState*>(other->m_pChaseState);
    // The hero is still at 280. The first update starts the run and leaves the pace at 0; the
    // second slows it by 32 and the lower limit lifts the result to 512.
    other->Update();
    other->Update();
    EXPECT_EQ(otherChase->m_pace, 512);
}

TEST_F(Defenders, TheMoveIsChosenByTheDistance)
{
    const struct {
        float x;
        int kind;   // -1: a sting or a side-step
        const char* anim;
        // A rate of -2 plays "walk" in reverse at double speed, which makes the back-off.
        float rate;
    } cases[] = {{100.0f, DEFENDERMOVE_BACKOFF, "walk", -2.0f},
                 {149.0f, DEFENDERMOVE_BACKOFF, "walk", -2.0f},
                 {351.0f, DEFENDERMOVE_CLOSEIN, "alertrun", 1.0f},
                 {250.0f, -1, nullptr, 1.0f}};
    // Indexed by the move kind, so the order must follow the values of the kinds, with the sting
    // first.
    static const char* const randomMoves[] = {"attack1", "sidestepleft", "sidestepright"};
    for (const auto& c : cases) {
        CAncientDefender* defender = Defender();
        Place(hero, c.x, 0.0f, 0.0f);
        defender->RequestState(defender->m_pAttackState);
        auto* attack = static_cast<CAIAncientDefenderAttackState*>(defender->m_pAttackState);
        ASSERT_NE(actor->Current(), nullptr) << c.x;
        EXPECT_FLOAT_EQ(actor->Current()->speed, c.rate) << c.x;
        EXPECT_FLOAT_EQ(defender->m_turnSpeed, 0.1f);
        EXPECT_GE(attack->m_movesLeft, 1);
        EXPECT_LE(attack->m_movesLeft, 6);
        if (c.kind >= 0) {
            EXPECT_EQ(attack->m_moveKind, c.kind) << c.x;
            EXPECT_EQ(actor->Playing(), DefenderTestCrc(c.anim)) << c.x;
        } else {
            // An assert rather than an expect, because the kind indexes the three names on the
            // next line.
            ASSERT_LT(attack->m_moveKind, 3) << c.x;
            EXPECT_EQ(actor->Playing(), DefenderTestCrc(randomMoves[attack->m_moveKind])) << c.x;
        }
        // Asking for the patrol makes the attack state exit, which must undo the slower turn of
        // 0.1 that it set on entry.
        defender->RequestState(defender->m_pPatrolState);
        EXPECT_FLOAT_EQ(defender->m_turnSpeed, 0.25f) << "leaving restores the turn";
    }
}

TEST_F(Defenders, OnceItsMovesAreSpentTheAttackIsFinishedAtTheEndOfTheNextStingOnly)
{
    for (uint32_t seed : {1u, 2u, 3u, 7u, 11u, 19u, 23u, 42u, 99u, 1234u}) {
        // The number of moves and their kinds are random. Setting the generator's seed before the
        // defender enters the attack makes each run repeatable.
        bHoldRand = seed;
        CAncientDefender* defender = Defender();
        Place(hero, 250.0f, 0.0f, 0.0f);   // between the back-off and the close-in: stings and side-steps
        defender->RequestState(defender->m_pAttackState);
        auto* attack = static_cast<CAIAncientDefenderAttackState*>(defender->m_pAttackState);
        // Read straight after entry, before any move has ended and been counted off.
        const int moves = attack->m_movesLeft;
        std::vector<int> kinds;
        // Each pass ends one move. The limit of 200 stops the test from hanging if no sting ever
        // finishes the attack.
        while (!attack->m_finished && kinds.size() < 200) {
            // The kind is noted before the update, which may choose the next move and overwrite
            // it.
            kinds.push_back(attack->m_moveKind);
            actor->EndCurrent();
            defender->Update();
            ASSERT_EQ(defender->CurrentState(), defender->m_pAttackState) << "no outline: nothing ends it";
        }
        ASSERT_TRUE(attack->m_finished) << seed;
        // The first sting that ends with no moves left (the moves-th end or later) finishes it.
        size_t first = size_t(moves - 1);
        while (first < kinds.size() && kinds[first] != DEFENDERMOVE_STING)
            first++;
        EXPECT_EQ(kinds.size(), first + 1) << seed << " moves " << moves;
        EXPECT_EQ(kinds.back(), DEFENDERMOVE_STING) << seed;
        EXPECT_EQ(defender->FinishAttackCondition(), 0) << "never without an outline, finished or not";
    }
}

TEST_F(Defenders, WithAnOutlineTheAttackEndsWhenThePlayerLeavesItOrIsFinishedAndBeyond300)
{
    CSafePointOutline outline;
    CAncientDefender* defender = Defender();
    auto* attack = static_cast<CAIAncientDefenderAttackState*>(defender->m_pAttackState);
    // The rows without an outline must come first, since the loop gives the outline but does not
    // take it away again. With it, 4000 ends even an unfinished attack, while 400 ends only a
    // finished one and 290 is too near to end either.
    const struct {
        bool outline;
        float x;
        bool finished;
        int ends;
    } cases[] = {
        {false, 4000.0f, true, 0}, {false, 400.0f, true, 0}, {true, 4000.0f, false, 1},
        {true, 400.0f, true, 1},   {true, 290.0f, true, 0},  {true, 400.0f, false, 0},
    };
    for (const auto& c : cases) {
        if (c.outline)
            outline.GiveTo(defender);
        Place(hero, c.x, 0.0f, 0.0f);
        // Set by hand: the attack state is never entered here, and the condition reads the flag
        // from it all the same.
        attack->m_finished = c.finished;
        EXPECT_EQ(defender->FinishAttackCondition(), c.ends) << c.outline << " " << c.x << " " << c.finished;
    }
    // Takes the spline away again before the attack condition is tried on distance alone. The
    // outline is a local that goes when this test returns, while the defender is left to the
    // fixture.
    defender->m_pObstacleAvoider->AvoidSpline(nullptr);
    EXPECT_EQ(defender->AttackCondition(), 0) << "400 away";
    Place(hero, 249.0f, 0.0f, 0.0f);
    EXPECT_EQ(defender->AttackCondition(), 1);
}

TEST_F(Defenders, BothSpawnerFamiliesGiveTheStartModeWakeDistanceHealthAndFacingAndAStrayModePatrols)
{
    auto* single = Prop<CECAncientDefender>();
    // The settings live on the prop's class, not on the prop, so they are written there before a
    // defender copies them.
    auto* singleClass = static_cast<CECAncientDefender*>(single->fEntityClass);
    singleClass->fStartState = 1;
    singleClass->fJumpRange = 900.0f;
    singleClass->fHitPoints = 7;
    // A turn of one radian about the vertical, so that a copied facing differs from an unturned
    // one.
    bmQuatYRotation(single->fTransform->fOrientation, 1.0f);
    auto* generic = Prop<CECAncientDefenderSpawner>();
    auto* genericClass = static_cast<CECAncientDefenderSpawner*>(generic->fEntityClass);
    genericClass->fStartState = 0;
    genericClass->fJumpRange = 600.0f;
    auto* other = Prop<CECPropBodyBase>();

    CAncientDefender* fromSingle = Defender();
    fromSingle->m_pSpawnerNode = single;
    fromSingle->CopyAttributesFromSpawner(single);
    EXPECT_EQ(fromSingle->m_startMode, 1);
    EXPECT_FLOAT_EQ(fromSingle->m_wakeDistance, 900.0f);
    EXPECT_EQ(fromSingle->m_maxHealth, 7);
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(fromSingle->fTransform->fOrientation[i], single->fTransform->fOrientation[i]) << i;
        // The target orientation must match the node's own, so that the defender starts with no
        // turn left to make.
        EXPECT_FLOAT_EQ(fromSingle->m_targetOrientation[i], single->fTransform->fOrientation[i]) << i;
    }
    // Copying only stores the start mode; the state is chosen here, so the copy has to come first.
    fromSingle->RestoreEnemy();
    EXPECT_EQ(fromSingle->CurrentState(), fromSingle->JumpState());

    CAncientDefender* fromGeneric = Defender();
    fromGeneric->m_pSpawnerNode = generic;
    fromGeneric->CopyAttributesFromSpawner(generic);
    EXPECT_FLOAT_EQ(fromGeneric->m_wakeDistance, 600.0f);
    fromGeneric->RestoreEnemy();
    EXPECT_EQ(fromGeneric->CurrentState(), fromGeneric->m_pPatrolState);

    // A mode of neither kind (the generic class's field is unsigned) starts as mode 0, not past the two states.
    genericClass->fStartState = 4;
    CAncientDefender* fromBadMode = Defender();
    fromBadMode->m_pSpawnerNode = generic;
    fromBadMode->CopyAttributesFromSpawner(generic);
    fromBadMode->RestoreEnemy();
    EXPECT_EQ(fromBadMode->CurrentState(), fromBadMode->m_pPatrolState);

    CAncientDefender* fromOther = Defender();
    fromOther->CopyAttributesFromSpawner(other);
    EXPECT_FLOAT_EQ(fromOther->m_wakeDistance, 1200.0f) << "another kind's class gives nothing";
}

TEST_F(Defenders, TheHerosFinalPunchKnocksALoneDefenderDownAndOnlyThenCanItBeKnockedAbout)
{
    const struct {
        int attack;   // the hero's attack cause: 7 his final punch
        int stage;
        const char* anim;
        int knockBackAllowed;
    } cases[] = {{7, 1, "stunnedgethit", 1}, {1, 0, "gethit", 0}};
    for (const auto& c : cases) {
        CAncientDefender* defender = Defender();
        Place(hero, 100.0f, 0.0f, 0.0f);
        // Set before the hurt state is requested, because its entry picks the animation and the
        // stage from the hero's attack cause.
        hero->m_attackDamageKind = c.attack;
        defender->m_lastHurtReason = EAIBaseHurtReason(5);   // a hit of no knock-back of its own
        defender->RequestState(defender->m_pHurtState);
        auto* hurt = static_cast<CAIGenericHurtState*>(defender->m_pHurtState);
        EXPECT_EQ(hurt->m_stage, c.stage) << c.attack;
        EXPECT_EQ(actor->Playing(), DefenderTestCrc(c.anim)) << c.attack;
        EXPECT_EQ(hurt->m_knockDownWhenAlone, 0) << "set only while the generic entry runs";
        // The knock-back permission is checked only after an update, once the hurt state has run
        // with the stage chosen on entry.
        defender->Update();
        EXPECT_EQ(defender->m_knockBackAllowed, c.knockBackAllowed) << c.attack;
    }
    hero->m_attackDamageKind = 0;
}

}   // namespace
