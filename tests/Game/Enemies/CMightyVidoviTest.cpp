// The mighty lummox: the type of each tier, the damage it takes (and the
// attack's reaction to the rest), the shoves, the gunner's shots at the
// start of its chase and every 4 s, the exposed phase it returns to after a
// hurt, the roar after it, the fall hit 2 s after death within 150, and the
// gunner's own copy of its scrutter spawner: its name, its class of its own,
// its placement and its disabling once moved from under the lummox.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Enemies/AIStateHelpers.h"
#include "Enemies/CAIGenericHurtState.h"
#include "Enemies/CGenericSpawner.h"
#include "Enemies/CMightyVidovi.h"
#include "Enemies/CObstacleAvoider.h"
#include "Enemies/CScrutter.h"
#include "Enemies/CScrutterSpawner.h"
#include "Framework/Events/TActorEventData.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "Props/CAvoidanceSpline.h"
#include "bActor/bActorInstance.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRegistries.h"

namespace {

class Lummoxes : public EnemyTest {
protected:
    void SetUp() override
    {
        EnemyTest::SetUp();
        WithPackageHandlers();   // the lummox registers its animation set
        savedSeconds = CFSystem::deltaTSeconds;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        room.fRoomFlags = FROOM_REACHED;   // seen, so it is not parked
        hero->m_attackActive = 1;
    }
    void TearDown() override
    {
        CFSystem::deltaTSeconds = savedSeconds;
        for (CAIBase* enemy : enemies)
            if (enemy->fRoom == &room)
                enemy->fRoom = nullptr;
        EnemyTest::TearDown();
    }
    // A lummox of the master tier through both fix-up passes, at the origin, 10 hit points; its identity
    // orientation faces -z.
    CMightyVidovi* Lummox(uint32_t tier, bool listed = true)
    {
        auto* lummox = new ("File", 0, BALLOC_GAME) CMightyVidovi;
        auto* master = NewClass<CECMasterMightyVidovi>();
        master->fTier = tier;
        lummox->fEntityClass = master;
        lummox->InitNode();
        lummox->PostLoadFixup(level, 0);
        lummox->PostLoadFixup(level, 1);
        lummox->m_pEnemyManager = manager;
        lummox->m_poolState = ENEMYPOOL_ACTIVE;
        lummox->fRoom = &room;
        lummox->m_health = lummox->m_maxHealth = 10;
        if (listed)
            enemies.push_back(lummox);
        return lummox;
    }
    static SDamage Hit(int cause, int amount, CPropObjectBase* source)
    {
        return SDamage{EDamagedBy(cause), amount, {0, 0, 0, 1}, {0, 0, 1, 1}, source};
    }

    float savedSeconds = 0.0f;
    CFWorldNodeRoom room;
};

TEST_F(Lummoxes, TierOneIsTheGunnerAndAnyOtherTierTheBrawler)
{
    const struct {
        uint32_t tier;
        EEnemyType type;
    } cases[] = {{0, ENEMYTYPE_VIDOVI_T1}, {1, ENEMYTYPE_VIDOVI_T2}, {2, ENEMYTYPE_VIDOVI_T1}, {7, ENEMYTYPE_VIDOVI_T1}};
    for (const auto& c : cases)
        EXPECT_EQ(Lummox(c.tier)->m_enemyType, c.type) << c.tier;
}

TEST_F(Lummoxes, ItAttacksWithinOneAndAHalfTimes300AndNothingHoldsWithoutAPlayer)
{
    CMightyVidovi* gunner = Lummox(1);   // type 19's scale is 1.5 exactly: within sqrt(135000) = 367.4
    const struct {
        float distance;
        int attack;
    } cases[] = {{0.0f, 1}, {367.0f, 1}, {368.0f, 0}};
    for (const auto& c : cases) {
        Place(hero, c.distance * 0.6f, 500.0f, c.distance * 0.8f);   // the height does not count
        EXPECT_EQ(gunner->AttackCondition(), c.attack) << c.distance;
    }
    gunner->m_exposedTime = 2.0f;
    Place(hero, 0.0f, 0.0f, -300.0f);
    EXPECT_EQ(gunner->EnterChaseCondition(), 1);
    EXPECT_EQ(gunner->m_exposedTime, 0.0f) << "a new chase forgets the exposed time";
    characters->m_pCurrentCharacter = nullptr;
    EXPECT_EQ(gunner->EnterChaseCondition() | gunner->ExitChaseCondition() | gunner->AttackCondition() |
                  gunner->FinishAttackCondition(),
              0);
    characters->m_pCurrentCharacter = hero;
}

TEST_F(Lummoxes, RestoredItEntersByItsInitialModeTheFloorsFreeingItsBodyWhileItLasts)
{
    const struct {
        int32_t mode;
        int entry;   // 0 patrol, 1 smash wall, 2 smash floor
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {5, 0}, {-1, 0}};
    Place(hero, 0.0f, 0.0f, -50000.0f);   // neither seen nor heard: the patrol goes on
    for (const auto& c : cases) {
        CMightyVidovi* lummox = Lummox(1);
        MakeSphereBody(lummox);
        lummox->m_initialMode = c.mode;
        lummox->m_scruttersToWaitFor = 0;
        lummox->m_fireRequest = 1;
        lummox->RestoreEnemy();
        EXPECT_EQ(lummox->m_scruttersToWaitFor, 1);
        EXPECT_EQ(lummox->m_fireRequest, 0);
        EXPECT_TRUE(lummox->InState(lummox->m_entryStates[c.entry])) << c.mode;
        const uint32_t freed = BBODYFLAG_NOCOLLISION | BBODYFLAG_NOGRAVITY;
        EXPECT_EQ(lummox->fGetBody()->flags & freed, c.entry == 2 ? freed : 0u) << c.mode;
        EXPECT_EQ(lummox->m_inEntryState, c.entry ? 1 : 0) << c.mode;
        lummox->Update();   // without an actor the entrance has ended: patrol
        EXPECT_TRUE(lummox->InState(lummox->m_pPatrolState)) << c.mode;
        EXPECT_EQ(lummox->fGetBody()->flags & freed, 0u) << c.mode;
    }
}

TEST_F(Lummoxes, OnlyThePlayersBlowsOfSevenCausesHurtItAndAnExplosionTakesAFifth)
{
    const struct {
        int cause;
        int maxHealth;
        int result;
        int healthAfter;
    } taken[] = {
        {1, 10, 1, 7},  {2, 10, 1, 7},  {3, 10, 1, 7},
        {4, 10, 1, 7},  {20, 10, 1, 7},
        {21, 10, 1, 10},   // the electric attack hurts through its hurt state, not at once
        {22, 10, 1, 8},  {22, 14, 1, 12},   // a fifth of the maximum, truncated, whatever the amount
    };
    for (const auto& c : taken) {
        CMightyVidovi* lummox = Lummox(0);
        lummox->m_health = lummox->m_maxHealth = int16_t(c.maxHealth);
        SDamage hit = Hit(c.cause, 3, hero);
        EXPECT_EQ(lummox->Damage(&hit), c.result) << c.cause;
        EXPECT_EQ(lummox->m_health, c.healthAfter) << c.cause;
    }
    for (int cause = 0; cause < DAMAGEDBY_COUNT; cause++) {
        if ((cause >= 1 && cause <= 4) || (cause >= 20 && cause <= 22))
            continue;
        CMightyVidovi* lummox = Lummox(0);
        SDamage hit = Hit(cause, 3, hero);
        EXPECT_EQ(lummox->Damage(&hit), 0) << cause;
        EXPECT_EQ(lummox->m_health, 10) << cause;
    }
}

TEST_F(Lummoxes, BlowsFromOthersOrWhileEnragedAreIgnored)
{
    CHurtProp other;
    CMightyVidovi* lummox = Lummox(0);
    SDamage fromOther = Hit(DAMAGEDBY_HIT, 3, &other);
    EXPECT_EQ(lummox->Damage(&fromOther), 0);
    EXPECT_EQ(lummox->m_health, 10);
    lummox->RequestState(lummox->m_enragedState);
    ASSERT_TRUE(lummox->IsEnraged());
    SDamage fromHero = Hit(DAMAGEDBY_HIT, 3, hero);
    EXPECT_EQ(lummox->Damage(&fromHero), 0);
    EXPECT_EQ(lummox->m_health, 10);
    SDamage fromNobody = Hit(DAMAGEDBY_HIT, 3, nullptr);
    CMightyVidovi* calm = Lummox(0);
    EXPECT_EQ(calm->Damage(&fromNobody), 1) << "a blow of no source is the player's to give";
    EXPECT_EQ(calm->m_health, 7);
}

TEST_F(Lummoxes, AnUntakenBlowMakesAPunchOrSideStepReactWithAShoveAwayFromThePlayersSide)
{
    // The lummox faces -z (its orientation is the identity); the player stands 100 ahead of it, to a side.
    // At x = 50 the signed angle from its heading (pi) to the player's direction (atan2(50, -100) = 2.678)
    // is -0.464: "shooleft", phase 4; at x = -50 it is 0.464: "shooright", phase 5.
    const struct {
        int32_t phase;
        float playerX;
        int32_t after;   // the phase after the blow and one update
    } cases[] = {
        {VIDOVIATTACK_PUNCH, 50.0f, VIDOVIATTACK_SHOVELEFT},
        {VIDOVIATTACK_SIDESTEPLEFT, -50.0f, VIDOVIATTACK_SHOVERIGHT},
        {VIDOVIATTACK_SIDESTEPRIGHT, 0.0f, VIDOVIATTACK_SHOVELEFT},   // straight ahead: at or below 0
        {VIDOVIATTACK_EXPOSED, 50.0f, VIDOVIATTACK_EXPOSED},
        {VIDOVIATTACK_RECOVERING, 50.0f, VIDOVIATTACK_RECOVERING},
    };
    for (const auto& c : cases) {
        CMightyVidovi* lummox = Lummox(0);
        Place(hero, c.playerX, 0.0f, -100.0f);
        lummox->m_exposedTime = 1.0f;   // so that the attack starts exposed, with no punch chosen
        lummox->RequestState(lummox->m_pAttackState);
        CAIMightyVidoviAttackState* attack = lummox->AttackState();
        ASSERT_TRUE(lummox->InState(attack));
        attack->m_phase = c.phase;
        attack->m_currentAnim = AICrc("anything");
        SDamage sting = Hit(DAMAGEDBY_STING, 3, hero);
        EXPECT_EQ(lummox->Damage(&sting), 0);
        EXPECT_EQ(lummox->m_health, 10);
        attack->Update(lummox);
        EXPECT_EQ(attack->m_phase, c.after) << c.phase;
    }
}

TEST_F(Lummoxes, FromTheShoveOnTouchingItPushesThePlayerAwayInsteadOfHurtingHim)
{
    for (int32_t phase = VIDOVIATTACK_PUNCH; phase <= VIDOVIATTACK_RECOVERING; phase++) {
        CMightyVidovi* lummox = Lummox(0);
        lummox->m_exposedTime = 1.0f;
        lummox->RequestState(lummox->m_pAttackState);
        lummox->AttackState()->m_phase = phase;
        hero->damages.clear();
        SDamage touch = Hit(DAMAGEDBY_SCRIPT, 0, nullptr);
        const int hurt = lummox->InflictDamage(hero, &touch);
        const bool shoved = phase >= VIDOVIATTACK_SHOVELEFT;
        EXPECT_EQ(hurt, shoved ? 0 : 1) << phase;
        EXPECT_EQ(hero->damages.size(), shoved ? 0u : 1u) << phase;
    }
    // The shove's orientation: the player's own turned about the vertical by a quarter of pi in phase 4,
    // by minus a quarter after, and r further; backwards at the generic recoil speed, up at the recoil
    // velocity. Turns about one axis add up, so it is the turn of their sum.
    const struct {
        int32_t phase;
        float r;
        float turn;
    } shoves[] = {{4, 0.0f, 0.7853982f}, {4, 0.5f, 1.2853982f}, {5, 0.0f, -0.7853982f}, {7, 1.0f, 0.2146018f}};
    const float playerTurn = 0.3f;
    float playerOrientation[4];
    bmQuatYRotation(playerOrientation, playerTurn);
    for (const auto& s : shoves) {
        const SRecoilInfo shove = CMightyVidovi::ShoveOf(playerOrientation, s.phase, s.r);
        float expected[4];
        bmQuatYRotation(expected, playerTurn + s.turn);
        EXPECT_NEAR(std::fabs(bmQuatDot(shove.orientation, expected)), 1.0f, 1e-6f) << s.phase << " " << s.r;
        EXPECT_FLOAT_EQ(shove.speed, -6.5f);
        EXPECT_FLOAT_EQ(shove.launchSpeed, 14.63f);
    }
}

TEST_F(Lummoxes, AGunnerShootsAsItsChaseStartsThenFourSecondsAfterEachShot)
{
    CMightyVidovi* gunner = Lummox(1);
    Place(hero, 0.0f, 0.0f, -1000.0f);   // straight ahead (it faces -z), out of reach
    gunner->RequestState(gunner->m_pChaseState);
    auto* chase = static_cast<CAIMightyVidoviChaseState*>(gunner->m_pChaseState);
    ASSERT_TRUE(gunner->InState(chase));
    EXPECT_EQ(chase->m_mode, VIDOVICHASE_STAND);
    std::vector<int> shots;
    for (int frame = 1; frame <= 600; frame++) {
        const int32_t before = chase->m_mode;
        gunner->Update();
        ASSERT_TRUE(gunner->InState(chase)) << frame;
        if (chase->m_mode == VIDOVICHASE_SHOOT && before != VIDOVICHASE_SHOOT)
            shots.push_back(frame);
        if (before != VIDOVICHASE_SHOOT && chase->m_mode != VIDOVICHASE_SHOOT) {
            EXPECT_EQ(gunner->m_animDrivesMovement, 0) << "a gunner stands";
        }
    }
    // Without an actor "shoot" ends on the next update; 240 updates of 1/60 s count the 4 s down.
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(shots[0], 1);
    EXPECT_NEAR(shots[1] - shots[0], 241, 1);
    EXPECT_NEAR(shots[2] - shots[1], 241, 1);

    CMightyVidovi* brawler = Lummox(0);
    brawler->RequestState(brawler->m_pChaseState);
    brawler->Update();
    EXPECT_EQ(static_cast<CAIMightyVidoviChaseState*>(brawler->m_pChaseState)->m_mode, VIDOVICHASE_RUN);
    EXPECT_EQ(brawler->m_animDrivesMovement, 1);
}

TEST_F(Lummoxes, TheGunnerTurnsTowardsAPlayerMoreThanASideValueOf018AwayFromItsFacing)
{
    const float facing[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const struct {
        float x, z;
        int32_t mode;
    } cases[] = {
        {1.0f, 0.0f, VIDOVICHASE_TURNRIGHT},   {-1.0f, 0.0f, VIDOVICHASE_TURNLEFT},
        {0.17f, 0.9854f, VIDOVICHASE_STAND},   {-0.17f, 0.9854f, VIDOVICHASE_STAND},
        {0.19f, 0.9818f, VIDOVICHASE_TURNRIGHT}, {-0.19f, 0.9818f, VIDOVICHASE_TURNLEFT},
        {0.0f, -1.0f, VIDOVICHASE_STAND},   // straight behind: no side to turn to
    };
    for (const auto& c : cases) {
        const float d[4] = {c.x, 0.0f, c.z, 1.0f};
        EXPECT_EQ(CAIMightyVidoviChaseState::TurnModeFor(facing, d), c.mode) << c.x << " " << c.z;
    }
}

TEST_F(Lummoxes, AfterAPunchItStandsExposedFourSecondsThenRecoversRoarsAndChases)
{
    CMightyVidovi* lummox = Lummox(0);
    Place(hero, 0.0f, 0.0f, 100.0f);
    lummox->m_exposedTime = 1.0f;
    lummox->RequestState(lummox->m_pAttackState);
    CAIMightyVidoviAttackState* attack = lummox->AttackState();
    attack->m_phase = VIDOVIATTACK_PUNCH;
    attack->Play("attack1");
    lummox->m_exposedTime = 0.0f;
    lummox->Update();
    ASSERT_EQ(attack->m_phase, VIDOVIATTACK_EXPOSED);
    EXPECT_FLOAT_EQ(lummox->m_exposedTime, 4.0f - 1.0f / 60.0f) << "4 s, counted down from the same update";
    int exposedUpdates = 0;
    while (lummox->InState(attack) && attack->m_phase == VIDOVIATTACK_EXPOSED && exposedUpdates < 1000) {
        lummox->Update();
        exposedUpdates++;
    }
    EXPECT_NEAR(exposedUpdates, 240, 1) << "the rest of 4 s at 1/60, and the update that sees it run out";
    EXPECT_EQ(attack->m_phase, VIDOVIATTACK_RECOVERING);
    lummox->Update();
    EXPECT_TRUE(lummox->IsEnraged()) << "once \"vulnerable_end\" has ended";
    lummox->Update();   // "anger" once
    lummox->Update();   // and, without an actor, ended
    EXPECT_TRUE(lummox->InState(lummox->m_pChaseState));
}

TEST_F(Lummoxes, HurtWhileExposedItReturnsToItsExposedPhaseWhileThePlayerIsInItsArea)
{
    CAvoidanceSpline* outline = LinearSplineThrough<CAvoidanceSpline>(
        {{-500, 0, -500}, {500, 0, -500}, {500, 0, 500}, {-500, 0, 500}, {-500, 0, -500}});
    outline->PostLoadFixup(nullptr, 0);
    // The point the outline tells its inside from, at its middle.
    CFWorldNodeRefPoint safe;
    safe.InitNode();
    safe.fEntityClass = NewClass<CECAvoidSplineSafePoint>();
    safe.fParent = outline;
    safe.fNextSibling = safe.fPrevSibling = &safe;
    outline->fFirstChild = &safe;
    const struct {
        bool withOutline;
        float playerZ;
        bool returns;
    } cases[] = {{false, 300.0f, true}, {true, 300.0f, true}, {true, 800.0f, false}};
    for (const auto& c : cases) {
        CMightyVidovi* lummox = Lummox(0);
        if (c.withOutline)
            lummox->m_pObstacleAvoider->AvoidSpline(outline);
        Place(hero, 0.0f, 0.0f, 100.0f);
        lummox->m_exposedTime = 4.0f;
        lummox->RequestState(lummox->m_pAttackState);
        ASSERT_EQ(lummox->AttackState()->m_phase, VIDOVIATTACK_EXPOSED);
        for (int i = 0; i < 60; i++)
            lummox->Update();
        SDamage punch = Hit(DAMAGEDBY_HIT, 1, hero);
        ASSERT_EQ(lummox->Damage(&punch), 1);
        ASSERT_TRUE(lummox->InState(lummox->m_pHurtState));
        Place(hero, 0.0f, 0.0f, c.playerZ);
        static_cast<CAIGenericHurtState*>(lummox->m_pHurtState)->m_finished = 1;
        for (int i = 0; i < 3; i++)
            lummox->Update();
        const bool exposedAgain =
            lummox->InState(lummox->m_pAttackState) && lummox->AttackState()->m_phase == VIDOVIATTACK_EXPOSED;
        EXPECT_EQ(exposedAgain, c.returns) << c.withOutline << " " << c.playerZ;
        EXPECT_NEAR(lummox->m_exposedTime, 3.0f, 0.05f) << "the time left, not a new 4 s";
        lummox->m_pObstacleAvoider->AvoidSpline(nullptr);
    }
    outline->fFirstChild = nullptr;
    safe.fParent = safe.fNextSibling = safe.fPrevSibling = nullptr;
    delete outline;
}

TEST_F(Lummoxes, ItsFallHitsAPlayerWithin150TwoSecondsAfterItsDeath)
{
    const struct {
        float distance;
        size_t hits;
    } cases[] = {{0.0f, 1}, {149.0f, 1}, {151.0f, 0}};
    for (const auto& c : cases) {
        CMightyVidovi* lummox = Lummox(0);
        Place(hero, c.distance * 0.6f, 0.0f, c.distance * 0.8f);
        hero->damages.clear();
        lummox->RequestState(lummox->m_pDeathState);
        for (int i = 0; i < 119; i++)
            lummox->Update();
        EXPECT_TRUE(hero->damages.empty()) << "not before 2 s";
        for (int i = 0; i < 5; i++)
            lummox->Update();
        ASSERT_EQ(hero->damages.size(), c.hits) << c.distance;
        if (!c.hits)
            continue;
        EXPECT_EQ(hero->damages[0].m_cause, DAMAGEDBY_SCRIPT);
        EXPECT_EQ(hero->damages[0].m_amount, SDamage::GetDamage(DAMAGEDBY_SCRIPT));
        EXPECT_EQ(hero->damages[0].m_pSource, lummox);
        for (int i = 0; i < 120; i++)
            lummox->Update();
        EXPECT_EQ(hero->damages.size(), 1u) << "one fall";
    }
}

TEST(LummoxFountains, FiveFountainsOf200SpreadAFifthOfATurnApartFromItsHeading)
{
    // Facing -z (the identity): the first straight ahead; the ring of five closes, so they sum to nothing.
    float velocities[kVidoviFountains][4];
    CAIMightyVidoviDeathState::FountainVelocities(bIdentityQuaternion, velocities);
    EXPECT_NEAR(velocities[0][0], 0.0f, 1e-4f);
    EXPECT_NEAR(velocities[0][2], -200.0f, 1e-3f);
    float sum[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < kVidoviFountains; i++) {
        const float* v = velocities[i];
        EXPECT_NEAR(std::hypot(v[0], v[2]), 200.0f, 1e-3f) << i;
        EXPECT_NEAR(v[1], 0.0f, 1e-4f) << i;
        const float* next = velocities[(i + 1) % kVidoviFountains];
        // cos 72 degrees = 0.30902: each from the one before.
        EXPECT_NEAR((v[0] * next[0] + v[2] * next[2]) / 40000.0f, 0.30902f, 1e-4f) << i;
        for (int k = 0; k < 3; k++)
            sum[k] += v[k];
    }
    EXPECT_NEAR(std::hypot(sum[0], sum[2]), 0.0f, 1e-3f);
    // Looking straight down it has no heading: the ring starts along +z.
    float down[4];
    const float below[4] = {0.0f, -1.0f, 0.0f, 1.0f};
    bmDirectionToQuat(down, below, nullptr);
    CAIMightyVidoviDeathState::FountainVelocities(down, velocities);
    EXPECT_NEAR(std::hypot(velocities[0][0], velocities[0][2]), 200.0f, 1e-3f);
}

// A gunner placed in a sector of the level with the scrutter spawner its
// single spawner's class names.
class GunnerLummoxes : public Lummoxes {
protected:
    void SetUp() override
    {
        Lummoxes::SetUp();
        frRegisterNodeFactory("CScrutterSpawner", NodeFactory_CScrutterSpawner);
        sector = new ("File", 0, FALLOC_RUNTIME) CFWorldSector("World", nullptr, level);
        sectorRoom = new ("File", 0, BALLOC_GAME) CFWorldNodeRoom;
        sectorRoom->fRoomFlags = FROOM_REACHED;
        sector->AttachSiblingNode(sectorRoom, nullptr);
        source = new ("File", 0, BALLOC_GAME) CScrutterSpawner;
        source->fEntityClass = NewClass<CECMechVidoviScrutterSpawner>();
        source->InitNode();
        Name(source, "PitSpawner");
        source->fFactoryCRC = bkStringCRC("CScrutterSpawner", 0);
        sector->AttachSiblingNode(source, nullptr);
        level->fAddNodeToTree(source);
        single = level->ReturnParseNode(FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT, "Single", nullptr);
        auto* settings = NewClass<CECMightyVidovi>();
        settings->fSubtype = 1;
        settings->fHitPoints = 12;
        settings->fStartState = 0;
        settings->fCarriedSpawner = bkStringLwrCRC("PitSpawner", 0);
        settings->fAvoidanceSpline = {0x1234u, sectorRoom};
        single->fEntityClass = settings;
        sector->AttachSiblingNode(single, nullptr);
        gunner = Lummox(1, false);
        Name(gunner, "Lum%sox");
        gunner->fRoom = sectorRoom;
        sector->AttachChildNode(gunner, sectorRoom);
        Place(gunner, 100.0f, 0.0f, 50.0f);
        // The gunner is its type's pool, as the level's pools hold them.
        CEnemyManager::SPool& pool = manager->m_pools[ENEMYTYPE_VIDOVI_T2];
        pool.enemies = static_cast<CAIBase**>(bkHeapAlloc(sizeof(CAIBase*), "File", 0, BALLOC_GAME));
        pool.enemies[0] = gunner;
        pool.size = pool.used = 1;
    }
    void TearDown() override
    {
        // The nodes let their clients go while the resource handler is still there.
        sector->fFirstNode->fDeleteNodeList();
        delete sector;
        Lummoxes::TearDown();
    }
    // A scrutter of the master class, through both fix-up passes, spawned by the spawner node.
    CScrutter* ScrutterOf(CFWorldNode* spawnerNode)
    {
        auto* scrutter = new ("File", 0, BALLOC_GAME) CScrutter;
        scrutter->fEntityClass = NewClass<CECMasterScrutter>();
        scrutter->InitNode();
        scrutter->PostLoadFixup(level, 0);
        scrutter->PostLoadFixup(level, 1);
        scrutter->m_pEnemyManager = manager;
        scrutter->m_pSpawnerNode = spawnerNode;
        enemies.push_back(scrutter);
        return scrutter;
    }
    static void Name(CFWorldNode* node, const char* name)
    {
        bkStringNPrintf(node->fName, sizeof node->fName, "%s", name);
        node->fNameCRC = bkStringLwrCRC(name, 0);
    }

    CFWorldSector* sector = nullptr;
    CFWorldNodeRoom* sectorRoom = nullptr;
    CScrutterSpawner* source = nullptr;
    CFWorldNode* single = nullptr;
    CMightyVidovi* gunner = nullptr;
};

TEST_F(GunnerLummoxes, ItCarriesAHiddenCopyOfTheSpawnerNamedAfterItWithAClassOfItsOwn)
{
    gunner->CopyAttributesFromSpawner(single);
    EXPECT_EQ(gunner->m_health, 12);
    CFWorldNode* carried = gunner->m_scrutterSpawner;
    ASSERT_NE(carried, nullptr);
    EXPECT_STREQ(carried->fName, "Lum%sox_ScrutterSpawner") << "the percent sign is the lummox's own";
    EXPECT_EQ(carried->fParent, gunner);
    EXPECT_FALSE(carried->fFlags & FWORLDNODE_ENABLED);
    EXPECT_FALSE(carried->fFlags & FWORLDNODE_SHOWN);
    ASSERT_NE(carried->fEntityClass, source->fEntityClass) << "the copy writes only into its own class";
    auto* own = static_cast<CECGenericSpawner*>(carried->fEntityClass);
    EXPECT_EQ(own->fAvoidanceSpline.crc, 0x1234u);
    EXPECT_EQ(own->fAvoidanceSpline.node, sectorRoom);
    EXPECT_EQ(static_cast<CECGenericSpawner*>(source->fEntityClass)->fAvoidanceSpline.crc, 0u);
    EXPECT_EQ(LummoxScrutterSpawner(gunner), dynamic_cast<CSpawnerBase*>(carried)) << "a generic spawner's Kill reaches it";
    gunner->CopyAttributesFromSpawner(single);
    EXPECT_EQ(gunner->m_scrutterSpawner, carried) << "spawned again, it keeps its copy";
}

TEST_F(GunnerLummoxes, TheGunPlacesTheSpawner200AheadAndItsScrutterDisablesItAfterTheMove)
{
    gunner->CopyAttributesFromSpawner(single);
    CFWorldNode* carried = gunner->m_scrutterSpawner;
    ASSERT_NE(carried, nullptr);
    gunner->m_fireRequest = 1;
    gunner->Update();
    EXPECT_EQ(gunner->m_fireRequest, 0);
    EXPECT_TRUE(carried->fFlags & FWORLDNODE_ENABLED);
    // Without a gun node the lummox's own position (100, 0, 50); it faces -z.
    EXPECT_FLOAT_EQ(carried->fTransform->fPosition[0], 100.0f);
    EXPECT_FLOAT_EQ(carried->fTransform->fPosition[2], -150.0f);
    EXPECT_NE(carried->fParent, gunner) << "re-filed in the lummox's sector";
    EXPECT_EQ(CMightyVidovi::CarrierOf(manager, carried), gunner) << "found through its pool";

    ScrutterOf(carried)->RestoreEnemy();
    EXPECT_FALSE(carried->fFlags & FWORLDNODE_ENABLED) << "one scrutter out, the spawner stops";
    EXPECT_EQ(gunner->m_scruttersToWaitFor, 1);
}

TEST_F(GunnerLummoxes, AScrutterOfASpawnerOfTheLummoxsClassThatNoLummoxCarriesLowersNoCount)
{
    gunner->CopyAttributesFromSpawner(single);
    CFWorldNode* carried = gunner->m_scrutterSpawner;
    ASSERT_NE(carried, nullptr);
    // The placed spawner of the same class lies under the sector's room, not under a lummox.
    struct Case {
        const char* what;
        CFWorldNode* spawner;
        int waitingFor;
    } const cases[] = {{"the placed one", source, 2}, {"the carried one", carried, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gunner->m_scruttersToWaitFor = 2;
        ScrutterOf(c.spawner)->RestoreEnemy();
        EXPECT_EQ(gunner->m_scruttersToWaitFor, c.waitingFor);
    }
}

TEST_F(GunnerLummoxes, ItsGunEventAsksAGunnerToFireAndTheSpawnerGoes200AheadOfTheGun)
{
    gunner->CopyAttributesFromSpawner(single);
    ASSERT_NE(gunner->m_scrutterSpawner, nullptr);
    // An instance of two nodes, "spine1" and "gun", the gun 120 up, 10 across and 5 ahead of the origin.
    TwoNodeInstance vidoviActor("spine1", "gun", 10.0f, 120.0f, 5.0f);
    _TBActorInstance& instance = vidoviActor.instance;
    _TBActorNodeInstance* nodes = vidoviActor.nodes;
    auto* actor = new ("File", 0, BALLOC_GAME) CFActorResource(0u, "vidovi", 0, 0);
    actor->fInstance = &instance;
    gunner->fActorResource = actor;

    TActorEventData event = {&instance, &nodes[1], {}};
    CMightyVidovi::FireScrutterGun(&event);
    EXPECT_EQ(gunner->m_fireRequest, 1);
    gunner->Update();
    EXPECT_EQ(gunner->m_fireRequest, 0);
    EXPECT_EQ(gunner->m_gunNode, &nodes[1]) << "found once its actor is there";
    // It faces -z: 200 along it from the gun, at the gun's height.
    const float* at = gunner->m_scrutterSpawner->fTransform->fPosition;
    EXPECT_FLOAT_EQ(at[0], 10.0f);
    EXPECT_FLOAT_EQ(at[1], 120.0f);
    EXPECT_FLOAT_EQ(at[2], -195.0f);

    // The event of another actor, or of a brawler, asks nothing.
    _TBActorInstance other = {};
    TActorEventData stray = {&other, nullptr, {}};
    CMightyVidovi::FireScrutterGun(&stray);
    EXPECT_EQ(gunner->m_fireRequest, 0);
    gunner->m_enemyType = ENEMYTYPE_VIDOVI_T1;
    CMightyVidovi::FireScrutterGun(&event);
    EXPECT_EQ(gunner->m_fireRequest, 0);

    gunner->fActorResource = nullptr;
    actor->fInstance = nullptr;
    delete actor;
}

TEST_F(GunnerLummoxes, KillingAGenericSpawnerTakesItsGunnersScruttersOutOfPlayToo)
{
    gunner->CopyAttributesFromSpawner(single);
    auto* carried = dynamic_cast<CScrutterSpawner*>(gunner->m_scrutterSpawner);
    ASSERT_NE(carried, nullptr);
    carried->SetupSpawner(1);
    auto* scrutter = new ("File", 0, BALLOC_GAME) CScrutter;
    scrutter->fEntityClass = NewClass<CECMasterScrutter>();
    scrutter->InitNode();
    scrutter->PostLoadFixup(level, 0);
    scrutter->m_poolState = ENEMYPOOL_ACTIVE;
    enemies.push_back(scrutter);
    scrutter->AddToSpawner(carried, 0);
    auto* outer = MakeProp<CGenericSpawner>(NewClass<CECHenchmanSpawner>(), false);
    outer->SetupSpawner(1);
    gunner->AddToSpawner(outer, 0);
    outer->Kill();
    EXPECT_EQ(carried->m_enemies[0], nullptr) << "the gunner's scrutter first";
    EXPECT_EQ(scrutter->m_poolState, ENEMYPOOL_FREE);
    EXPECT_EQ(outer->m_enemies[0], nullptr);
    EXPECT_EQ(gunner->m_poolState, ENEMYPOOL_FREE);
    delete outer;
}

TEST_F(GunnerLummoxes, AGunnerWhoseClassNamesNoSpawnerSetsItsFireRequestAndPlacesNothing)
{
    for (uint32_t crc : {0u, bkStringLwrCRC("NoSuchSpawner", 0)}) {
        static_cast<CECMightyVidovi*>(single->fEntityClass)->fCarriedSpawner = crc;
        gunner->CopyAttributesFromSpawner(single);
        EXPECT_EQ(gunner->m_scrutterSpawner, nullptr);
        gunner->m_fireRequest = 1;
        gunner->Update();
        EXPECT_EQ(gunner->m_fireRequest, 1);
        EXPECT_EQ(LummoxScrutterSpawner(gunner), nullptr);
    }
}

}   // namespace
