// The crumpet monster: which tiers charge and when, the 2 s run that ends in
// a skid and an about-turn, the hit (never on the hero in a jump) and what
// follows it, the ground ahead of a charge leaving its outline, the 10 s
// budget outside the outline, who may knock it back, the horned back and the
// harmful wrists and neck, the grit and dust, the skins handed out by the
// shared counter, and its jump and climb entries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Characters/CPropGulpo.h"
#include "Enemies/AIStateHelpers.h"
#include "Enemies/CCrumpetMonster.h"
#include "Enemies/CObstacleAvoider.h"
#include "Framework/Player/SDamage.h"
#include "Game/Characters/HeroWorld.h"
#include "Game/Effects/EffectWorldsTestEnv.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "Props/CAvoidanceSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bActor/bActorTypes.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

// A monster of the master tier (0, 1 or 2) through both fix-up passes, active in the manager, in the room,
// facing +z at the place, with 5 hit points and a charge steering of 1.
CCrumpetMonster* ReadyCrumpet(CFMode_World* level, CEnemyManager* manager, CFWorldNodeRoom* room, uint32_t tier,
                              float x, float z)
{
    auto* monster = ReadyTieredEnemy<CCrumpetMonster, CECMasterCrumpetMonster>(level, manager, room, tier);
    // The rate is set to 1 so that tests can read off what the charge makes of it, such as the
    // turn speed of 0.25 during a run.
    monster->m_chargeTurnRate = 1.0f;
    const float ahead[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    // Both transforms get the same place and facing, because the tests read the heading from the
    // current one and the climb's start from the next one, and a stale half would show up as
    // movement.
    for (CFTransform* t : {monster->fTransform, monster->fNextTransform}) {
        t->fPosition[0] = x, t->fPosition[1] = 0.0f, t->fPosition[2] = z, t->fPosition[3] = 1.0f;
        bmDirectionToQuat(t->fOrientation, ahead, 0.0f);
    }
    return monster;
}

// Shared by the tests that drive a monster step by step. It keeps the outline, its safe point and
// the spawners that a test makes, and deletes them itself before the base fixture is torn down.
class Crumpets : public SteppedEnemyTest {   // the monster registers its animation set and skins
protected:
    void SetUp() override
    {
        SteppedEnemyTest::SetUp();
        // The counter is global and outlives a test, so without this reset the skin a spawn
        // receives would depend on which tests ran before.
        g_textureSwap = 0;
    }
    void TearDown() override
    {
        // The monsters are still listed here while the outline is about to be deleted, so each
        // avoider has to drop its pointer first.
        for (CAIBase* enemy : enemies)
            enemy->m_pObstacleAvoider->AvoidSpline(nullptr);
        if (outline) {
            // Outline() linked the two nodes by hand, so the links are cut by hand in both
            // directions before either is deleted. Otherwise one delete could reach the other node
            // through them.
            outline->fFirstChild = nullptr;
            safePoint->fParent = safePoint->fNextSibling = safePoint->fPrevSibling = nullptr;
            delete safePoint;
            delete outline;
        }
        for (CFWorldNode* spawner : spawners)
            delete spawner;
        SteppedEnemyTest::TearDown();
    }
    // Adding the monster to the list matters: TearDown walks that list to detach the avoiders.
    CCrumpetMonster* Monster(uint32_t tier, float x = 0.0f, float z = 0.0f)
    {
        CCrumpetMonster* monster = ReadyCrumpet(level, manager, &room, tier, x, z);
        enemies.push_back(monster);
        return monster;
    }
    // A generic crumpet spawner node with the settings given.
    CFWorldNode* Spawner(uint32_t startState = 0, int8_t climbHeight = 0, uint32_t climbSpeed = 1)
    {
        // The 4 hit points and the charge rate of 2 differ from the 5 and 1 that ReadyCrumpet
        // leaves, so a test can tell that the values were copied from the spawner.
        auto* spawner = new ("File", 0, BALLOC_GAME) CFWorldNodeRefPoint;
        auto* c = NewClass<CECCrumpetMonsterSpawner>();
        c->fHitPoints = 4;
        c->fChargeTurnRate = 2.0f;
        c->fStartState = startState;
        c->fClimbHeight = climbHeight;
        c->fClimbSpeed = climbSpeed;
        c->fGroundTest = 1;
        spawner->fEntityClass = c;
        spawner->InitNode();
        // Handing the node to the list gives it to TearDown, so the caller must not delete it.
        spawners.push_back(spawner);
        return spawner;
    }
    // The square outline from -half to +half on x and z, given to the monster.
    void Outline(CCrumpetMonster* monster, float half)
    {
        // The outline is built on the first call and shared afterwards, so a later call in the
        // same test keeps the first size whatever half it passes.
        if (!outline) {
            // Five points for four corners: the last repeats the first to close the square.
            outline = LinearSplineThrough<CAvoidanceSpline>(
                {{-half, 0, -half}, {half, 0, -half}, {half, 0, half}, {-half, 0, half}, {-half, 0, -half}});
            outline->PostLoadFixup(nullptr, 0);
            // Inside is told from the safe point at the centre.
            safePoint = new ("File", 0, BALLOC_GAME) CFWorldNodeRefPoint;
            safePoint->fEntityClass = NewClass<CECAvoidSplineSafePoint>();
            safePoint->InitNode();
            Place(safePoint, 0.0f, 0.0f, 0.0f);
            safePoint->fParent = outline;
            // As the only child, the safe point is its own next and previous sibling, which makes
            // a ring of one.
            safePoint->fNextSibling = safePoint->fPrevSibling = safePoint;
            outline->fFirstChild = safePoint;
        }
        monster->m_pObstacleAvoider->AvoidSpline(outline);
    }
    static CAICrumpetMonsterAttackState* Attack(CCrumpetMonster* monster)
    {
        // The cast is unchecked and relies on the monster's attack slot holding its own attack
        // state.
        return static_cast<CAICrumpetMonsterAttackState*>(monster->m_pAttackState);
    }
    // Starts a charge: the attack in charge mode, its wind-up over after one update.
    static CAICrumpetMonsterAttackState* Charge(CCrumpetMonster* monster)
    {
        // In play AttackCondition() picks the mode. Here it is set by hand, and before the state
        // is requested, so that the attack starts as a charge wherever the hero stands.
        Attack(monster)->m_mode = CRUMPETATTACK_CHARGE;
        monster->RequestState(monster->m_pAttackState);
        Attack(monster)->Update(monster);
        return Attack(monster);
    }

    // Null until a test calls Outline(), which is why TearDown tests it before touching the safe
    // point.
    CAvoidanceSpline* outline = nullptr;
    CFWorldNodeRefPoint* safePoint = nullptr;
    // Not just spawners: the jump test also puts its target node here to have it deleted at the
    // end.
    std::vector<CFWorldNode*> spawners;
};

TEST_F(Crumpets, OnlyTheUpperTiersChargeAndOnlyOnScreenBeyond400)
{
    // Between 180 and 400 no attack starts, as the rows at 399 and 181 show. A close attack does
    // not need the monster to be on screen, and a tier of 7 comes out as the third type.
    const struct {
        uint32_t tier;
        EEnemyType type;
        bool onScreen;
        float distance;
        int attack;
        int32_t mode;
    } cases[] = {
        {0, ENEMYTYPE_CRUMPET_T1, true, 1000.0f, 0, -1},   // type 12 never charges
        {0, ENEMYTYPE_CRUMPET_T1, true, 179.0f, 1, CRUMPETATTACK_CLOSE},
        {1, ENEMYTYPE_CRUMPET_T2, true, 401.0f, 1, CRUMPETATTACK_CHARGE},
        {1, ENEMYTYPE_CRUMPET_T2, false, 401.0f, 0, -1},
        {2, ENEMYTYPE_CRUMPET_T3, true, 399.0f, 0, -1},
        {2, ENEMYTYPE_CRUMPET_T3, true, 181.0f, 0, -1},
        {7, ENEMYTYPE_CRUMPET_T3, false, 100.0f, 1, CRUMPETATTACK_CLOSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tier << " at " << c.distance);
        CCrumpetMonster* monster = Monster(c.tier);
        EXPECT_EQ(monster->m_enemyType, c.type);
        monster->m_onScreen = c.onScreen;
        // The mode starts at -1 so that a refused attack can be seen to leave it untouched.
        Attack(monster)->m_mode = -1;
        // The factors 0.6 and 0.8 keep the ground distance equal to c.distance, since 0.36 + 0.64
        // = 1. The height of 50 would tip two rows if it counted: 179 would become about 185.9,
        // past the 180 limit, and 399 about 402.1, past the 400 one.
        Place(hero, c.distance * 0.6f, 50.0f, c.distance * 0.8f);   // the height does not count
        EXPECT_EQ(monster->AttackCondition(), c.attack);
        EXPECT_EQ(Attack(monster)->m_mode, c.mode);
    }
    // With no current character there is no position to measure to, so the condition has to answer
    // 0 even for a tier that can charge.
    characters->m_pCurrentCharacter = nullptr;
    EXPECT_EQ(Monster(1)->AttackCondition(), 0) << "no player";
}

TEST_F(Crumpets, ARunThatHitsNothingSkidsAfter2sThenTurnsAboutForHalfASecond)
{
    CCrumpetMonster* monster = Monster(1);
    // Far beyond the hit's reach of 150 for the whole run, so that only the clock can end it.
    Place(hero, 3000.0f, 0.0f, 0.0f);
    CAICrumpetMonsterAttackState* attack = Charge(monster);
    ASSERT_EQ(attack->m_chargeStep, CRUMPETCHARGE_RUN);
    EXPECT_FLOAT_EQ(monster->m_turnSpeed, 0.25f) << "charge steering 1.0 a quarter";
    // The bounds check is off while the monster runs and has to be back on as soon as the run
    // ends, by a skid here or by a hit in the next test.
    EXPECT_EQ(monster->m_boundsCheckSuspended, 1);
    int frames = 0;
    // The limit of 200 frames turns a run that never ends into a failed expectation instead of a
    // hang. The tolerance of one frame below allows for rounding when 1/60 is summed 120 times.
    while (attack->m_chargeStep == CRUMPETCHARGE_RUN && frames < 200) {
        attack->Update(monster);
        frames++;
    }
    EXPECT_NEAR(frames, 120, 1) << "2 s at 1/60";
    EXPECT_EQ(attack->m_chargeStep, CRUMPETCHARGE_SKID);
    EXPECT_EQ(monster->m_boundsCheckSuspended, 0);
    // Taken before the skid ends, so it is the heading the about-turn has to reverse.
    const float heading = AIFacingHeading(monster->fTransform->fOrientation);
    attack->Update(monster);   // the skid ends
    ASSERT_EQ(attack->m_chargeStep, CRUMPETCHARGE_ABOUTTURN);
    EXPECT_FLOAT_EQ(attack->m_chargeTimer, 0.5f);
    attack->Update(monster);   // the first frame of the about-turn turns it
    // The remainder wraps the difference into the range from minus pi to pi. A half turn may land
    // on either end of it, so the absolute value is compared.
    EXPECT_NEAR(std::fabs(std::remainder(AIFacingHeading(monster->m_targetOrientation) - heading, 6.2831853f)),
                3.1415927f, 1e-3f);
    // Counting starts at 1 because the update above was already the first frame of the about-turn;
    // 0.5 s at 1/60 makes 30 in all.
    frames = 1;
    while (!attack->m_finished && frames < 100) {
        attack->Update(monster);
        frames++;
    }
    EXPECT_NEAR(frames, 30, 1) << "half a second";
    EXPECT_EQ(monster->CurrentState(), monster->m_pChaseState) << "finished: back to the chase";
    // The step is back at 0 once the attack is over, so the next charge does not begin in the
    // middle of an about-turn.
    EXPECT_EQ(attack->m_chargeStep, 0);
}

TEST_F(Crumpets, AHitWithin150DodgesBackFromAPlayerAheadAndLooksAroundForOneBehind)
{
    // The monster faces +z, so a positive z is ahead of it and a negative one behind; both are 140
    // away, just within reach. A player ahead switches the attack to close mode while the charge
    // step stays at the hit; one behind keeps charge mode and moves the charge step on.
    const struct {
        float heroZ;
        int32_t mode;
        int32_t closeStep;
        int32_t chargeStep;
    } cases[] = {{140.0f, CRUMPETATTACK_CLOSE, CRUMPETCLOSE_DODGEBACK, CRUMPETCHARGE_HIT},
                 {-140.0f, CRUMPETATTACK_CHARGE, 0, CRUMPETCHARGE_LOOKAROUND}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heroZ);
        CCrumpetMonster* monster = Monster(2);
        // The hero stays far off until the run has begun, then is moved into reach, so the hit
        // comes from the first update after the move.
        Place(hero, 0.0f, 0.0f, 3000.0f);
        CAICrumpetMonsterAttackState* attack = Charge(monster);
        Place(hero, 0.0f, 0.0f, c.heroZ);
        attack->Update(monster);
        ASSERT_EQ(attack->m_chargeStep, CRUMPETCHARGE_HIT);
        EXPECT_EQ(monster->m_boundsCheckSuspended, 0);
        attack->Update(monster);   // "chargeattack1" ends
        EXPECT_EQ(attack->m_mode, c.mode);
        EXPECT_EQ(attack->m_closeStep, c.closeStep);
        EXPECT_EQ(attack->m_chargeStep, c.chargeStep);
        // Both cases get an active hero attack and a cleared latch. As the hurt is accepted in the
        // second case under the same settings, the refusal in the first is down to the dodge.
        hero->m_attackActive = 1;
        monster->m_hitLatch = 0;
        EXPECT_EQ(monster->HurtEnemy(EAIBaseHurtReason(5), 1), c.mode == CRUMPETATTACK_CLOSE ? 0 : 1)
            << "no hurt while dodging back";
    }
}

TEST_F(Crumpets, CloseCombatEndsWhenThePlayerStepsBeyond180)
{
    CCrumpetMonster* monster = Monster(0);
    Place(hero, 0.0f, 0.0f, 100.0f);
    // This call is more than a check: it also sets the attack mode, so it has to come before the
    // state is requested.
    ASSERT_EQ(monster->AttackCondition(), 1);
    monster->RequestState(monster->m_pAttackState);
    CAICrumpetMonsterAttackState* attack = Attack(monster);
    EXPECT_EQ(attack->m_closeStep, CRUMPETCLOSE_SWIPE) << "whatever the first choice";
    // The number of attacks varies from one fight to the next, so only its range of 1 to 2 can be
    // tested.
    EXPECT_GE(attack->m_attacksLeft, 1);
    EXPECT_LE(attack->m_attacksLeft, 2);
    Place(hero, 0.0f, 0.0f, 181.0f);
    // With 10 attacks still to go the fight cannot end by running out of them, which leaves the
    // distance of 181 as the cause.
    attack->m_attacksLeft = 10;
    attack->Update(monster);
    EXPECT_EQ(monster->CurrentState(), monster->m_pChaseState);
}

// A charge leaving its outline over ground boxes ahead of it.
class CrumpetLedges : public Crumpets {
protected:
    void SetUp() override
    {
        Crumpets::SetUp();
        simulation = new ("File", 0, BALLOC_GAME) CFWorldNodeSimulation;
        ASSERT_NE(bcSimulationCreate(&simulation->fSimulation, 100, 0, nullptr, 0, 8, 20, nullptr, -1, 64), nullptr);
        // The simulation was created directly in the node's member, so the node's flag has to be
        // set by hand to match. TearDown clears it again once the simulation is deleted.
        simulation->fCreated = true;
    }
    // The order matters: bodies leave the simulation first, then the geometry that the ground
    // boxes share goes, then the simulation and its node. The monsters themselves are left to the
    // base TearDown, which therefore runs last.
    void TearDown() override
    {
        for (_TBBody* body : grounds) {
            bcSimulationRemoveBody(&simulation->fSimulation, body);
            bcBodyDelete(body, 0);
        }
        // These are only taken out, not deleted, because they belong to the monsters.
        for (_TBBody* body : monsterBodies)
            bcSimulationRemoveBody(&simulation->fSimulation, body);
        bcCollisionGeometryDelete(groundGeometry, 0);
        bcSimulationDelete(&simulation->fSimulation);
        simulation->fCreated = false;
        delete simulation;
        Crumpets::TearDown();
    }
    // A static box 100 across whose top is at height 0, centred at z on the monster's line.
    void Ground(float z)
    {
        // One geometry serves all the boxes; it is made on first use and must outlive the last
        // body built on it.
        if (!groundGeometry)
            groundGeometry = bcCollisionGeometryCreate(nullptr, BBODYTYPE_BOX, &box, 0.0f, nullptr, 0);
        // The centre lies 50 down and the box reaches 50 each way, so the top is at 0. Along z it
        // covers 50 to either side: the box at 400 spans 350 to 450 and leaves the points at 600
        // and 800 bare.
        const float at[4] = {0.0f, -50.0f, z, 1.0f};
        _TBBody* body = bcBodyCreate(nullptr, groundGeometry, nullptr, at, nullptr, 0, 1, nullptr);
        bcSimulationAddBody(&simulation->fSimulation, body, nullptr, nullptr);
        grounds.push_back(body);
    }
    // The monster needs a body before it can be added, and the body is noted so that TearDown can
    // take it out while the simulation still exists.
    void InSimulation(CCrumpetMonster* monster)
    {
        MakeSphereBody(monster);
        bcSimulationAddBody(&simulation->fSimulation, monster->fGetBody(), nullptr, nullptr);
        monsterBodies.push_back(monster->fGetBody());
    }

    CFWorldNodeSimulation* simulation = nullptr;
    // The last vector holds the half extents, which gives a cube 100 across.
    _TBCollisionBox box = {{0, 0, 0, 1}, {0, 0, 0, 1}, {50.0f, 50.0f, 50.0f, 1}};
    _TBCollisionGeometry* groundGeometry = nullptr;
    std::vector<_TBBody*> grounds;
    std::vector<_TBBody*> monsterBodies;
};

TEST_F(CrumpetLedges, ItRunsOnWhereAnyPointAheadHasNoGroundAndSkidsWhereAllHave)
{
    const struct {
        int grounds;
        int32_t offLedges;
        int32_t step;
    } cases[] = {
        {1, 1, CRUMPETCHARGE_RUN},    // 600 and 800 ahead have nothing below: over the edge
        {3, 1, CRUMPETCHARGE_SKID},   // ground under all three
        {1, 0, CRUMPETCHARGE_SKID},   // not allowed off ledges
    };
    // Distances along +z from a monster at the origin, so they serve directly as the z of the
    // boxes.
    const float aheads[3] = {400.0f, 600.0f, 800.0f};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.grounds << " grounds, off ledges " << c.offLedges);
        for (int i = int(grounds.size()); i < c.grounds; i++)
            Ground(aheads[i]);
        CCrumpetMonster* monster = Monster(1);
        InSimulation(monster);
        monster->m_chargeOffLedges = c.offLedges;
        Outline(monster, 150.0f);   // the probe 200 ahead lies outside
        // The distance is the root of 140 squared twice, about 198, so no hit can end the run
        // first, while both coordinates stay within the outline's 150.
        Place(hero, 140.0f, 0.0f, -140.0f);   // inside, and beyond the hit's 150
        CAICrumpetMonsterAttackState* attack = Charge(monster);
        // Charge() has used up the update of the wind-up, so this is the first one of the run and
        // the one that looks at the ground ahead.
        attack->Update(monster);
        EXPECT_EQ(attack->m_chargeStep, c.step);
    }
}

TEST_F(Crumpets, TheBudgetOutsideTheOutlineIsSpentOverSeveralVisitsAndNeverRefilled)
{
    CCrumpetMonster* monster = Monster(0);
    Outline(monster, 1000.0f);
    // The patrol gives the monster an ordinary state to be in, so the later change to the death
    // state is clearly the work of the budget.
    monster->RequestState(monster->m_pPatrolState);
    hero->m_attackActive = 0;
    Place(hero, 0.0f, 0.0f, 5000.0f);   // near enough to keep it out of limbo, unseen
    // Places the monster once and then runs whole monster updates, not just those of its state,
    // since the budget is counted there. 60 frames make one second.
    const auto spend = [&](float x, int frames) {
        Place(monster, x, 0.0f, 0.0f);
        for (int i = 0; i < frames; i++)
            monster->Update();
    };
    spend(1500.0f, 240);   // 4 s outside
    EXPECT_NEAR(monster->m_outOfBoundsTimer, 6.0f, 0.01f);
    spend(0.0f, 120);      // 2 s inside: kept as it is
    EXPECT_NEAR(monster->m_outOfBoundsTimer, 6.0f, 0.01f);
    spend(1500.0f, 300);   // 5 s more
    EXPECT_NEAR(monster->m_outOfBoundsTimer, 1.0f, 0.01f);
    EXPECT_NE(monster->CurrentState(), monster->m_pDeathState);
    // The last second goes here: 10 - 4 - 5 = 1, less these 60 frames. The budget kills through
    // the health, which drops below 1.
    spend(1500.0f, 60);
    EXPECT_LT(monster->m_health, 1);
    EXPECT_EQ(monster->CurrentState(), monster->m_pDeathState) << "dead at once";
    // The full 10 s come back with the death, not with time spent inside, so the next life starts
    // with a whole budget.
    EXPECT_FLOAT_EQ(monster->m_outOfBoundsTimer, 10.0f);
    monster->RestoreEnemy();
    EXPECT_FLOAT_EQ(monster->m_outOfBoundsTimer, 10.0f);
}

TEST_F(Crumpets, OrdinaryKnockBacksHitType12AlwaysType13NeverAndType14OnlyAgainstTheChromePill)
{
    // A CPropGulpo replaces the usual hero as the current character because these cases turn on
    // its pill type.
    auto* gulpo = new ("File", 0, BALLOC_GAME) CPropGulpo;
    gulpo->InitNode();
    gulpo->fEntityClass = NewClass<CECGulpo>();
    characters->m_pCurrentCharacter = gulpo;
    gulpo->m_attackActive = 1;
    // The first type accepts the knock-back with any pill listed, the second with none, and the
    // third only with pill 1; pill 0 is there to show that having some pill is not enough.
    const struct {
        uint32_t tier;
        int32_t pill;
        int accepted;
    } cases[] = {{0, -1, 1}, {0, 1, 1}, {1, -1, 0}, {1, 1, 0}, {2, -1, 0}, {2, 1, 1}, {2, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tier " << c.tier << " pill " << c.pill);
        gulpo->m_pillType = c.pill;
        CCrumpetMonster* monster = Monster(c.tier);
        monster->Update();   // re-evaluated each frame
        EXPECT_EQ(monster->HurtEnemy(EAIBaseHurtReason(0), 1), c.accepted);
    }
    // The current character is put back before the gulpo is deleted, so the manager is not left
    // pointing at a freed object during TearDown.
    characters->m_pCurrentCharacter = hero;
    delete gulpo;
}

TEST_F(Crumpets, TheHornedBackHurtsTheHeroFromAboveOrBehindWithCause10)
{
    // The monster stands at the origin facing +z. The first two rows are ahead of it and differ
    // only in height, 16 against 14, so the limit for being above lies between them. At height 0
    // only the row behind it hurts.
    const struct {
        float y, z;
        bool hurt;
    } cases[] = {{16.0f, 50.0f, true}, {14.0f, 50.0f, false}, {0.0f, -50.0f, true}, {0.0f, 50.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << ", " << c.z);
        CCrumpetMonster* monster = Monster(2);
        // The test hero collects every damage it is dealt, so the list is emptied to count this
        // case alone.
        hero->damages.clear();
        Place(hero, 0.0f, c.y, c.z);
        monster->CollidedWith(FENTITYCLASSID_GULPO, hero, nullptr, 0);
        ASSERT_EQ(hero->damages.size(), c.hurt ? 1u : 0u);
        if (c.hurt) {
            EXPECT_EQ(hero->damages[0].m_cause, DAMAGEDBY_CRUMPETMONSTER);
        }
    }
    // Only the horned one gores; the others sting as every enemy does, and none hurts without hit points.
    CCrumpetMonster* plain = Monster(1);
    hero->damages.clear();
    // At a height of 50 the horned one would gore, so an empty list here comes from the type and
    // not from the place.
    Place(hero, 0.0f, 50.0f, 0.0f);
    plain->CollidedWith(FENTITYCLASSID_GULPO, hero, nullptr, 0);
    EXPECT_TRUE(hero->damages.empty());
    // The damage goes in with the cause of a hit and reaches the hero as a sting: InflictDamage()
    // puts in the monster's own cause.
    SDamage damage = SDamage::Of(DAMAGEDBY_HIT, bIdentityVector, bIdentityVector);
    plain->InflictDamage(hero, &damage);
    ASSERT_EQ(hero->damages.size(), 1u);
    EXPECT_EQ(hero->damages[0].m_cause, DAMAGEDBY_STING);
    CCrumpetMonster* spent = Monster(2);
    spent->m_health = 0;
    EXPECT_EQ(spent->InflictDamage(hero, &damage), 0);
}

// The monster's own test actor: the three nodes its harm comes from, "rwrist", "lwrist" and "neck", 100 apart
// along x at height 50.
struct SCrumpetTestActor {
    // The instance points into this object's own array and the resource points at the instance, so
    // an actor must stay where it was built and must not be copied.
    SCrumpetTestActor()
    {
        std::memcpy(instance.objectMatrix, bIdentityMatrix, sizeof(TBMatrix));
        const char* const names[3] = {"rwrist", "lwrist", "neck"};
        for (int n = 0; n < 3; n++) {
            nodes[n].node = &records[n];
            // The nodes form a ring, 0 to 1 to 2 and back to 0, so a walk has to stop when it
            // meets its first node again.
            nodes[n].next = &nodes[(n + 1) % 3];
            // The test looks nodes up by the same checksum of the name, so both sides must use the
            // same function and the same start value.
            nodes[n].crc = bkStringCRC(names[n], 0);
            std::memcpy(nodes[n].nodeMatrix, bIdentityMatrix, sizeof(TBMatrix));
            // The fourth row of the matrix holds the position, which puts the nodes at x = 0, 100
            // and 200.
            nodes[n].nodeMatrix[3][0] = 100.0f * float(n);
            nodes[n].nodeMatrix[3][1] = 50.0f;
        }
        instance.nodes = &nodes[0];
        resource = new ("File", 0, BALLOC_GAME) CFActorResource(0u, "organic_grunt", 0, 0);
        resource->fInstance = &instance;
    }
    ~SCrumpetTestActor()
    {
        // The resource only borrows the instance, which is a member here, so the pointer is
        // cleared before the resource is deleted.
        resource->fInstance = nullptr;
        delete resource;
    }
    _TBActorInstance instance = {};
    _TBActorNode records[3] = {};
    _TBActorNodeInstance nodes[3] = {};
    CFActorResource* resource = nullptr;
};

TEST_F(Crumpets, TheWristsAndNeckHurtFromTheirOffsetPoints)
{
    SCrumpetTestActor actor;
    CCrumpetMonster* monster = Monster(2);
    monster->fActorResource = actor.resource;
    // The offsets follow from the nodes' places: the right wrist goes from x = 0 to -75, the left
    // from 100 to 175, and the neck from height 50 to 85.
    const struct {
        const char* node;
        float point[3];   // the node's place plus its offset
    } cases[] = {{"rwrist", {-75.0f, 50.0f, 0.0f}}, {"lwrist", {175.0f, 50.0f, 0.0f}}, {"neck", {200.0f, 85.0f, 0.0f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        // Clearing the earlier nodes makes the one marked next the first, so that index 0 below
        // refers to it and no other node adds a second damage.
        monster->ResetHarmfulNodes();
        monster->SetNodeHarmful(actor.resource->FindNode(bkStringCRC(c.node, 0)), true);
        float point[4];
        ASSERT_TRUE(monster->HarmfulNodePoint(0, point));
        for (int i = 0; i < 3; i++)
            EXPECT_FLOAT_EQ(point[i], c.point[i]) << i;
        hero->damages.clear();
        Place(hero, c.point[0], c.point[1], c.point[2]);
        monster->TestDangerousNodes();
        ASSERT_EQ(hero->damages.size(), 1u);
        EXPECT_EQ(hero->damages[0].m_cause, DAMAGEDBY_CRUMPETMONSTER) << "the horned one's gore";
    }
    // 75 from the wrist's point, at the wrist node itself: out of reach.
    monster->ResetHarmfulNodes();
    monster->SetNodeHarmful(actor.resource->FindNode(bkStringCRC("rwrist", 0)), true);
    hero->damages.clear();
    Place(hero, 0.0f, 50.0f, 0.0f);
    monster->TestDangerousNodes();
    EXPECT_TRUE(hero->damages.empty());
    // The actor is local and ends with this test, while the monster lives on until TearDown, so
    // the pointer has to go now.
    monster->fActorResource = nullptr;
}

TEST_F(Crumpets, TheSharedCounterGivesEveryThirdSpawnNoSkinAndTheRestAlternateTheirTypesSkins)
{
    // The counter before each row runs 0, 1, 2, 0, 1, 2, 0, 1, 2. At 0 nobody gets a skin, at 1
    // the B skin is due and at 2 the C skin. The sixth row has a 2 but is type 13, so it gets
    // none.
    const struct {
        uint32_t tier;
        const char* skin;   // null: none
    } spawns[] = {{0, nullptr}, {0, "t_organic_gruntB"},        {0, "t_organic_gruntC"},
                  {2, nullptr}, {2, "t_organic_grunt_hornedB"}, {1, nullptr},   // type 13 never takes one
                  {1, nullptr}, {2, "t_organic_grunt_hornedB"}, {0, "t_organic_gruntC"}};
    CFWorldNode* spawner = Spawner();
    for (const auto& s : spawns) {
        const int counter = g_textureSwap;
        SCOPED_TRACE(counter);
        CCrumpetMonster* monster = Monster(s.tier);
        monster->CopyAttributesFromSpawner(spawner);
        // The counter moves on with each spawn, even one that gets no skin, so a type 13 spawn
        // still shifts what the next monster receives.
        EXPECT_EQ(g_textureSwap, (counter + 1) % 3);
        if (!s.skin) {
            EXPECT_EQ(monster->m_skin, nullptr);
            continue;
        }
        ASSERT_NE(monster->m_skin, nullptr);
        // Skins are identified by the checksum of their lower-case name, so the capitals in the
        // table make no difference.
        EXPECT_EQ(monster->m_skin->fNameCRC, bkStringLwrCRC(s.skin, 0));
    }
}

TEST_F(Crumpets, ASpawnWithoutASkinLetsThePreviousSkinGo)
{
    CFWorldNode* spawner = Spawner();
    CCrumpetMonster* monster = Monster(0);
    // Starting at 1 makes the first spawn take a skin, so there is one to replace and then to let
    // go.
    g_textureSwap = 1;
    monster->CopyAttributesFromSpawner(spawner);
    ASSERT_NE(monster->m_skin, nullptr);
    EXPECT_EQ(monster->m_health, 4);
    EXPECT_FLOAT_EQ(monster->m_chargeTurnRate, 2.0f);
    monster->CopyAttributesFromSpawner(spawner);   // counter 2: the other skin
    ASSERT_NE(monster->m_skin, nullptr);
    EXPECT_EQ(monster->m_skin->fNameCRC, bkStringLwrCRC("t_organic_gruntC", 0));
    monster->CopyAttributesFromSpawner(spawner);   // counter 0: none
    EXPECT_EQ(monster->m_skin, nullptr);
    // The counter is at 1 again, so the monster takes a skin once more and the shutdown below has
    // something to release.
    monster->CopyAttributesFromSpawner(spawner);
    monster->PreShutdown(fLastShutdownPassNumber);
    EXPECT_EQ(monster->m_skin, nullptr) << "the last shutdown pass lets it go";
}

TEST(CrumpetJump, TheLaunchReachesTheTargetOnABallisticArc)
{
    // The launch upwards is 2000 in each row and the sideways speed is the distance over the
    // flight time. On level ground the time is (2000 + 2000) / 1000 = 4 s, so 4000 gives 1000.
    // With the root clamped, 2 s give 4000 / 2 = 2000. Without gravity there is no flight time to
    // divide by, so the sideways speed is 0.
    const struct {
        float heading, distance, height, gravity;
        float expected[3];
    } cases[] = {
        {0.0f, 4000.0f, 0.0f, -1000.0f, {0.0f, 2000.0f, 1000.0f}},         // up and down again in 4 s
        {1.5707964f, 4000.0f, 0.0f, -1000.0f, {1000.0f, 2000.0f, 0.0f}},   // towards +x
        // 1500 below: 2000^2 + 2(-1000)(-1500) = 7e6, t = (2000 + 2645.75) / 1000
        {0.0f, 4645.75f, -1500.0f, -1000.0f, {0.0f, 2000.0f, 1000.0f}},
        // Above reach the root is clamped at 0: the top of the arc after 2 s.
        {0.0f, 4000.0f, 3000.0f, -1000.0f, {0.0f, 2000.0f, 2000.0f}},
        {0.0f, 4000.0f, 0.0f, 0.0f, {0.0f, 2000.0f, 0.0f}},   // no gravity: straight up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << ", " << c.height << ", " << c.gravity);
        float v[4];
        CAICrumpetMonsterJumpState::LaunchVelocity(c.heading, c.distance, c.height, c.gravity, v);
        for (int i = 0; i < 3; i++) {
            // A negative root or a division by zero gravity would show up here as a value that is
            // not finite.
            EXPECT_TRUE(std::isfinite(v[i]));
            EXPECT_NEAR(v[i], c.expected[i], 0.05f) << i;
        }
    }
}

TEST_F(Crumpets, AJumpWithoutATargetPatrolsAtOnceAndALandingEndsInThePatrol)
{
    CCrumpetMonster* monster = Monster(1);
    // The start state of 3 selects the jump entry, which has no target yet, so RestoreEnemy() must
    // fall through to the patrol instead of getting stuck.
    monster->CopyAttributesFromSpawner(Spawner(3));
    monster->RestoreEnemy();
    EXPECT_EQ(monster->CurrentState(), monster->m_pPatrolState);

    auto* target = new ("File", 0, BALLOC_GAME) CFWorldNodeRefPoint;
    target->InitNode();
    Place(target, 0.0f, 0.0f, 1000.0f);
    // The list deletes the target in TearDown, after the last use the jump can make of it.
    spawners.push_back(target);
    monster->m_jumpTarget = target;
    // The entry states are indexed by the spawner's start state, so 3 is the same jump as above,
    // requested directly now that it has a target.
    monster->RequestState(monster->m_entryStates[3]);
    auto* jump = static_cast<CAICrumpetMonsterJumpState*>(monster->m_entryStates[3]);
    ASSERT_EQ(monster->CurrentState(), jump);
    // In the air the launch velocity moves the monster, so the animation must not; the landing
    // hands the movement back to it.
    EXPECT_EQ(monster->m_animDrivesMovement, 0);
    EXPECT_EQ(monster->m_inEntryState, 1);
    jump->Update(monster);
    jump->Update(monster);
    EXPECT_EQ(jump->m_airborne, 1);
    auto* scenery = MakeProp(NewClass<CECScenic>(), false);
    // Touching scenery while airborne is what ends the flight, so the collision is reported by
    // hand in place of a real fall.
    monster->CollidedWith(FENTITYCLASSID_SCENIC, scenery, nullptr, 0);
    EXPECT_EQ(jump->m_step, CRUMPETJUMP_LANDING);
    EXPECT_EQ(monster->m_animDrivesMovement, 1);
    jump->Update(monster);
    EXPECT_EQ(monster->CurrentState(), monster->m_pPatrolState);
    delete scenery;
}

TEST_F(Crumpets, AClimbStartsBelowAndBehindByItsRepeatsAndClimbsOffIntoTheChase)
{
    // Paces 0 and 2 slow and speed up the climb by a tenth, and 5 falls back to the plain speed of
    // 1.
    const struct {
        int8_t repeats;
        uint32_t pace;
        float speed;
    } cases[] = {{0, 0, 0.9f}, {2, 2, 1.1f}, {1, 5, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.repeats));
        CCrumpetMonster* monster = Monster(0, 100.0f, 200.0f);
        monster->CopyAttributesFromSpawner(Spawner(2, c.repeats, c.pace));
        Place(hero, 0.0f, 0.0f, 50000.0f);
        monster->RestoreEnemy();
        auto* climb = static_cast<CAICrumpetMonsterClimbState*>(monster->m_entryStates[2]);
        ASSERT_EQ(monster->CurrentState(), climb);
        EXPECT_FLOAT_EQ(climb->m_climbSpeed, c.speed);
        // The monster climbs with a single hit point and gets the spawner's 4 only when it has
        // climbed off.
        EXPECT_EQ(monster->m_health, 1);
        const float s = CAIBase::ms_enemyScales[ENEMYTYPE_CRUMPET_T1];
        const float* at = monster->fNextTransform->fPosition;
        EXPECT_NEAR(at[0], 100.0f, 1e-3f);
        // The start depth is 150 plus 85.494 for each repeat, times the type's scale. Two repeats
        // give 150 + 170.988 = 320.988 before scaling.
        EXPECT_NEAR(at[1], -(150.0f + 85.494f * c.repeats) * s, 1e-2f);
        EXPECT_NEAR(at[2], 200.0f - 50.0f * s, 1e-2f) << "behind a monster facing +z";
        int updates = 0;
        // The limit of 10 keeps a climb that never moves on from hanging the test; the longest
        // case needs 3 updates.
        while (climb->m_step == 0 && updates < 10) {
            climb->Update(monster);
            updates++;
        }
        EXPECT_EQ(updates, c.repeats + 1) << "each repeat climbs once more";
        climb->Update(monster);
        EXPECT_EQ(monster->CurrentState(), monster->m_pChaseState);
        EXPECT_EQ(monster->m_health, 4);
        EXPECT_EQ(monster->m_animDrivesMovement, 1);
    }
}

// The horned monster's grit and dust, with the effect manager and their templates in the static world.
struct CrumpetEffects : EffectWorldsTest {
    void SetUp() override
    {
        // A fatal failure only returns from the function it occurs in, so without this wrapper the
        // set-up would carry on with a half-built world.
        ASSERT_NO_FATAL_FAILURE(EffectWorldsTest::SetUp());
        StartPackageHandlers();
        room.fRoomFlags = FROOM_REACHED;
        game->m_pCurrentWorld = level;
        spawner = new ("File", 0, BALLOC_GAME) CFWorldNodeDummy;
        auto* c = new ("File", 0, BALLOC_GAME) CECCrumpetMonster;
        c->InitEntityClass();
        c->fHitPoints = 3;
        spawner->fEntityClass = c;
    }
    void TearDown() override
    {
        for (CCrumpetMonster* monster : monsters) {
            // The room is a member of the fixture and not the monster's to keep, so the link is
            // cut before the monster is deleted.
            monster->fRoom = nullptr;
            delete monster;
        }
        delete spawner;
        StopPackageHandlers();
        game->m_pCurrentWorld = nullptr;
        EffectWorldsTest::TearDown();
    }
    CCrumpetMonster* Spawned(uint32_t tier)
    {
        CCrumpetMonster* monster = ReadyCrumpet(level, level->m_pEnemyManager, &room, tier, 300.0f, -200.0f);
        // The room and sector are set before the spawner's attributes are copied, because the
        // effects are in place once that call returns.
        monster->fSector = LevelSector();
        monsters.push_back(monster);
        monster->CopyAttributesFromSpawner(spawner);
        return monster;
    }
    static bool Showing(CFWorldNodeEffect* effect)
    {
        // Both flags are required: an effect that is shown but not enabled, or the reverse, does
        // not count as running.
        return (effect->fFlags & FWORLDNODE_SHOWN) && (effect->fFlags & FWORLDNODE_ENABLED);
    }

    CFWorldNodeRoom room;
    CFWorldNode* spawner = nullptr;
    std::vector<CCrumpetMonster*> monsters;
};

TEST_F(CrumpetEffects, TheHornedOneRaisesGritAndDust20AboveItOnlyWhileCharging)
{
    // The templates must be loaded before the monster is spawned, or it would have no effects to
    // show, as the next test expects.
    Load({EffectNode("FX_CrumpetChargeGrit", TemplateRecord(100.0f)),
          EffectNode("FX_CrumpetChargeDust", TemplateRecord(100.0f))},
         {});
    CCrumpetMonster* plain = Spawned(1);
    EXPECT_EQ(plain->GritEffect(), nullptr) << "type 13 raises none";
    CCrumpetMonster* horned = Spawned(2);
    CFWorldNodeEffect* grit = horned->GritEffect();
    CFWorldNodeEffect* dust = horned->DustEffect();
    ASSERT_NE(grit, nullptr);
    ASSERT_NE(dust, nullptr);
    EXPECT_NE(grit, dust);
    for (CFWorldNodeEffect* effect : {grit, dust})
        EXPECT_FALSE(effect->fFlags & (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED)) << "started switched off";

    horned->SetChargeEffects(true);
    // Switching the effects on does not place them; the update moves them to the monster, from
    // (300, 0, -200) to 20 above it.
    horned->Update();
    for (CFWorldNodeEffect* effect : {grit, dust}) {
        EXPECT_TRUE(Showing(effect));
        ASSERT_NE(effect->fNextTransform, nullptr);
        const float* at = effect->fNextTransform->fPosition;
        EXPECT_FLOAT_EQ(at[0], 300.0f);
        EXPECT_FLOAT_EQ(at[1], 20.0f);
        EXPECT_FLOAT_EQ(at[2], -200.0f);
    }
    horned->SetChargeEffects(false);
    EXPECT_FALSE(Showing(grit));
    EXPECT_FALSE(Showing(dust));
    // A monster can be spawned repeatedly, so the effects have to be reused or each spawn would
    // leave another pair behind.
    horned->CopyAttributesFromSpawner(spawner);   // spawned again: the same two, no more
    EXPECT_EQ(horned->GritEffect(), grit);
    EXPECT_EQ(horned->DustEffect(), dust);
}

TEST_F(CrumpetEffects, WithoutTheTemplatesTheChargeRunsWithoutEffects)
{
    Load({}, {});
    CCrumpetMonster* horned = Spawned(2);
    EXPECT_EQ(horned->GritEffect(), nullptr);
    // Nothing is expected afterwards: the point is that switching on and updating both cope with
    // null effects.
    horned->SetChargeEffects(true);
    horned->Update();
}

// Uses the real hero from HeroWorld, since the outcome depends on whether his current state counts
// as a jump.
struct CrumpetAgainstHero : HeroWorld {};

TEST_F(CrumpetAgainstHero, AChargeRunsUnderTheHeroInAJumpAndHitsHimOnTheGround)
{
    StartPackageHandlers();   // the monster registers its animation set
    gulpo->fEntityClass->Release();
    auto* heroClass = new ("File", 0, BALLOC_GAME) CECGulpo;
    heroClass->InitEntityClass();
    gulpo->fEntityClass = heroClass;
    CFWorldNodeRoom room;
    room.fRoomFlags = FROOM_REACHED;
    // The place and the distance of 140 are the same in both rows and within the hit's reach, so
    // only the jump can explain the different step.
    const struct {
        bool jumping;
        int32_t step;
    } cases[] = {{true, CRUMPETCHARGE_RUN}, {false, CRUMPETCHARGE_HIT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jumping);
        // 140 from the hero on the ground plane, whatever the height.
        CCrumpetMonster* monster = ReadyCrumpet(game->m_pCurrentWorld, nullptr, &room, 1, 0.0f, 160.0f);
        Force(c.jumping ? gulpo->m_pStateGenericJump : gulpo->m_pBreatheState);
        // Confirms that the forced state really counts as a jump or not, without which the row
        // would prove nothing.
        ASSERT_EQ(gulpo->IsInJump(), c.jumping);
        auto* attack = static_cast<CAICrumpetMonsterAttackState*>(monster->m_pAttackState);
        attack->m_mode = CRUMPETATTACK_CHARGE;
        monster->RequestState(attack);
        attack->Update(monster);   // the wind-up ends
        ASSERT_EQ(attack->m_chargeStep, CRUMPETCHARGE_RUN);
        attack->Update(monster);
        EXPECT_EQ(attack->m_chargeStep, c.step);
        // The room is local to the test and the monster is made without a manager, so each case
        // detaches and deletes its own.
        monster->fRoom = nullptr;
        delete monster;
    }
    StopPackageHandlers();
}

}   // namespace
