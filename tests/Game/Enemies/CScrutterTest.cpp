// The scrutter: when each tier starts its chase, the fuse that burns on
// after the chase, going off at once when knocked back into a wall, the
// hurts that never harm it, the knots its spawner hands out, and the
// replica names of its canopies.
#include <gtest/gtest.h>

#include "Enemies/CObstacleAvoider.h"
#include "Enemies/COneOffSpawner.h"
#include "Enemies/CScrutter.h"
#include "Enemies/CScrutterSpawner.h"
#include "Framework/Util/UtilString.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "Props/CAvoidanceSpline.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeSimple.h"

namespace {

// Each scrutter built here also joins the fixture's enemies list. The tests then drive it by hand
// through state requests, hurts, collisions and updates.
class Scrutters : public SteppedEnemyTest {   // the scrutter registers its animation set
protected:
    // A scrutter of the master tier (0, 1 or 2), through both fix-up passes.
    CScrutter* Scrutter(uint32_t tier)
    {
        auto* scrutter = new ("File", 0, BALLOC_GAME) CScrutter;
        auto* master = NewClass<CECMasterScrutter>();
        // The tier goes into the master, and the master onto the scrutter, before InitNode and
        // both fix-up passes, so that what they derive from the tier sees the right value.
        master->fTier = tier;
        scrutter->fEntityClass = master;
        scrutter->InitNode();
        scrutter->PostLoadFixup(level, 0);
        scrutter->PostLoadFixup(level, 1);
        scrutter->m_pEnemyManager = manager;
        scrutter->m_poolState = ENEMYPOOL_ACTIVE;
        scrutter->fRoom = &room;
        // Five points leave room to tell a harmless hit from a real one: a hurt of 3 that counts
        // leaves 2.
        scrutter->m_health = scrutter->m_maxHealth = 5;
        enemies.push_back(scrutter);
        return scrutter;
    }

};

// Tiers count from 0 and enemy types from T1, so tier 1 gives T2. Tier 1 starts its chase by
// distance, with a limit between 199 and 201 units; tier 2 goes by its outline instead.
TEST_F(Scrutters, TheTierFixesTheTypeAndHowTheChaseStarts)
{
    CScrutter* tier1 = Scrutter(1);
    CScrutter* tier2 = Scrutter(2);
    EXPECT_EQ(Scrutter(0)->m_enemyType, ENEMYTYPE_SCRUTTER_T1);
    EXPECT_EQ(tier1->m_enemyType, ENEMYTYPE_SCRUTTER_T2);
    EXPECT_EQ(tier2->m_enemyType, ENEMYTYPE_SCRUTTER_T3);
    Place(hero, 199.0f, 0.0f, 0.0f);
    EXPECT_EQ(tier1->EnterChaseCondition(), 1);
    EXPECT_EQ(tier2->EnterChaseCondition(), 0) << "type 2 chases only inside its outline";
    Place(hero, 201.0f, 0.0f, 0.0f);
    EXPECT_EQ(tier1->EnterChaseCondition(), 0);
    // The first point is repeated at the end to close the square. It reaches 3000 units each way,
    // so the hero at x 2500 is inside, though far beyond the distance that stops tier 1.
    CAvoidanceSpline* outline = LinearSplineThrough<CAvoidanceSpline>(
        {{-3000, 0, -3000}, {3000, 0, -3000}, {3000, 0, 3000}, {-3000, 0, 3000}, {-3000, 0, -3000}});
    outline->PostLoadFixup(nullptr, 0);
    tier2->m_pObstacleAvoider->AvoidSpline(outline);
    Place(hero, 2500.0f, 0.0f, 0.0f);
    EXPECT_EQ(tier2->EnterChaseCondition(), 1) << "far, but inside";
    EXPECT_EQ(tier2->ExitChaseCondition(), 0);
    // The avoider lets go of the outline before it is deleted, so that it keeps no pointer to
    // freed memory.
    tier2->m_pObstacleAvoider->AvoidSpline(nullptr);
    delete outline;
}

TEST_F(Scrutters, OnceLitTheFuseBurnsOnAfterTheChaseAndGoesOffOneSecondLater)
{
    CScrutter* scrutter = Scrutter(1);
    scrutter->RestoreEnemy();
    EXPECT_FLOAT_EQ(scrutter->m_vaziTimer, 1.0f);
    EXPECT_EQ(scrutter->m_vaziLit, 0);
    scrutter->RequestState(scrutter->m_pChaseState);
    EXPECT_EQ(scrutter->m_vaziLit, 1);
    scrutter->RequestState(scrutter->m_pPatrolState);   // out of the chase: the fuse burns on
    int frames = 0;
    // The cap of 100 ends the loop if the fuse never goes off; the count then misses the expected
    // 60 and the test fails instead of hanging.
    while (scrutter->CurrentState() != scrutter->m_explosionState && frames < 100) {
        scrutter->Update();
        frames++;
    }
    // A timer of 1.0 lowered by 1/60 an update needs 60 updates; float rounding may shift that by
    // one.
    EXPECT_NEAR(frames, 60, 1) << "one second at 1/60";
}

TEST_F(Scrutters, KnockedBackIntoAWallItGoesOffOnTheNextUpdateButNotOnTheFloor)
{
    const struct {
        float normalY;
        bool goesOff;
    } cases[] = {{0.5f, true}, {1.0f, false}, {-0.91f, true}};
    for (const auto& c : cases) {
        CScrutter* scrutter = Scrutter(1);
        scrutter->RestoreEnemy();
        EXPECT_EQ(scrutter->HurtEnemy(EAIBaseHurtReason(3), 2), 0);
        // Reason 3 returns 0 for no harm but still marks the scrutter as knocked back. Without
        // that mark the collision below would prove nothing.
        ASSERT_EQ(scrutter->m_knockedBack, 1);
        _TBSimulationCollision collision = {};
        // Only the upward part of the normal is set: 1.0 is level floor, 0.5 is too steep to count
        // as floor, and -0.91 faces down like a ceiling.
        collision.collision.normal[1] = c.normalY;
        scrutter->CollidedWith(FENTITYCLASSID_SCENIC, hero, &collision, 1);
        scrutter->Update();
        EXPECT_EQ(scrutter->CurrentState() == scrutter->m_explosionState, c.goesOff) << c.normalY;
    }
}

TEST_F(Scrutters, KnockBacksAndReason12NeverHarmIt)
{
    CScrutter* scrutter = Scrutter(1);
    for (int reason : {2, 3, 4, 12}) {
        EXPECT_EQ(scrutter->HurtEnemy(EAIBaseHurtReason(reason), 3), 0) << reason;
        EXPECT_EQ(scrutter->m_health, 5) << reason;
    }
    // A knock-back leaves its mark on the scrutter, so both flags are cleared to have the next
    // hurt judged on its own.
    scrutter->m_knockedBack = 0;
    scrutter->m_hitLatch = 0;
    EXPECT_EQ(scrutter->HurtEnemy(EAIBaseHurtReason(7), 3), 1) << "a blast is the base's to judge";
    EXPECT_EQ(scrutter->m_health, 2);
}

TEST_F(Scrutters, ATierZeroScrutterWithoutAKnotWalksToNothing)
{
    CScrutter* scrutter = Scrutter(0);
    auto* patrol = static_cast<CAIScrutterPatrolState*>(scrutter->m_pPatrolState);
    // Were the reference point null, the comparison below would pass with two nulls and show
    // nothing.
    ASSERT_NE(patrol->m_pRefPoint, nullptr);
    EXPECT_EQ(scrutter->m_pSecondPathNode, patrol->m_pRefPoint);
    // Entering patrol is what asks for a knot. With none to be had, the path node set during
    // fix-up is cleared.
    scrutter->RequestState(scrutter->m_pPatrolState);   // no scrutter spawner to hand out a knot
    EXPECT_EQ(scrutter->m_pSecondPathNode, nullptr);
    EXPECT_EQ(Scrutter(1)->m_pSecondPathNode, nullptr) << "only type 3 walks to knots";
}

TEST_F(Scrutters, ATierZeroScrutterWalksToAKnotOnlyWhenItsScrutterSpawnerHandsOneOut)
{
    CWorldNodeSpline* knots = StraightSplineAlongX({0.0f, 300.0f, 600.0f});
    auto* oneOff = new ("File", 0, BALLOC_GAME) COneOffSpawner;
    auto* nest = new ("File", 0, BALLOC_GAME) CScrutterSpawner;
    auto* full = new ("File", 0, BALLOC_GAME) CScrutterSpawner;
    full->m_usedKnotMask = 0b111;   // its three knots handed out: the knot request answers -1
    // The order matters: nest must come through the second case with no knot used, so that the
    // last case gets its first knot and the mask reads 1.
    struct Case {
        const char* what;
        CSpawnerBase* spawner;
        CWorldNodeSpline* spline;
        bool walksToTheKnot;
    } const cases[] = {
        {"a one-off spawner", oneOff, knots, false},
        {"a class naming no knot spline", nest, nullptr, false},
        {"every knot handed out", full, knots, false},
        {"a knot to hand out", nest, knots, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CScrutter* scrutter = Scrutter(0);
        auto* patrol = static_cast<CAIScrutterPatrolState*>(scrutter->m_pPatrolState);
        scrutter->m_pSpawner = c.spawner;
        scrutter->m_knotSpline = c.spline;
        scrutter->RequestState(patrol);
        EXPECT_EQ(scrutter->m_pSecondPathNode, c.walksToTheKnot ? patrol->m_pRefPoint : nullptr);
        if (c.walksToTheKnot) {
            EXPECT_EQ(nest->m_usedKnotMask, 1u) << "the first knot";
            EXPECT_FLOAT_EQ(patrol->m_pRefPoint->fTransform->fPosition[0], 0.0f);
        }
        // The spawners are deleted after the loop while the scrutters live on, so each link is
        // dropped here.
        scrutter->m_pSpawner = nullptr;
    }
    delete full;
    delete nest;
    delete oneOff;
    delete knots;
}

TEST(ReplicaNames, APercentInTheOwnersNameStaysItselfAndLongNamesAreCut)
{
    // The spare 8 bytes let a name that was not cut short enough show up, instead of snprintf
    // trimming it to fit.
    char name[FWORLDNODE_NAME_SIZE + 8];
    const struct {
        const char* owner;
        const char* expected;
    } cases[] = {
        {"a%sb", "a%sb_LCanopy"},
        {"Scrutter%d%n", "Scrutter%d%n_LCanopy"},
        {"ScrutterWithAVeryLongNameIndeedOfTwoHundredCharacters", "ScrutterWithAVeryLongNameIndeed"},
    };
    for (const auto& c : cases) {
        // A percent sign must reach snprintf doubled to print as one. Left single, a%sb would take
        // the argument and come out as aunusedb. The third owner is cut to 31 characters, within
        // its own name, so no suffix is left.
        const std::string format = UtilReplicaNameFormat(c.owner, "LCanopy");
        // The format goes through printf-style formatting: it must give the name back unchanged.
        std::snprintf(name, sizeof name, format.c_str(), "unused");
        EXPECT_STREQ(name, c.expected) << c.owner;
        EXPECT_LT(std::strlen(name), size_t(FWORLDNODE_NAME_SIZE));
    }
}

}   // namespace
