// The robotic grunt: its variants, when it punches and when it leaps, the
// shield of type 17, damage ignored in flight, what survives a respawn, the
// aimed shot, the textures it registers, the booster flight (the 4 s cruise,
// landings, banking) and the laser states (periods, shot counts, hops and
// the permission they grant).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Enemies/AIStateHelpers.h"
#include "Enemies/CObstacleAvoider.h"
#include "Enemies/CRoboticGrunt.h"
#include "Framework/Player/SDamage.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "Props/CAvoidanceSpline.h"
#include "actor/actor.h"
#include "bActor/bActor.h"
#include "bActor/bActorInstance.h"
#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsScalar.h"
#include "bMaths/bMathsVector.h"
#include "bDisplay/bTexture.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFResource.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "gcpack/gcpack.h"
#include "TestPaths.h"

namespace {

// The texture clients registered with the resource handler.
int GruntTextureClients()
{
    // The client list is a ring whose head is the handler's own fClients record, so the walk
    // starts after the head and stops on returning to it. The head itself is not counted, and a
    // null link ends the walk too.
    int count = 0;
    CFResourceClient* head = &feResourceHandler->fClients;
    for (CFResourceClient* c = head->fRegNext; c && c != head; c = c->fRegNext)
        count += c->fType == FRESOURCECLIENT_TEXTURE;
    return count;
}

// Each pointer stays null until its helper has run, so the tear-down works for tests that used
// none of them. Each helper keeps its result in a single slot: a second call in one test would
// overwrite the pointer to the first object, and the tear-down would release only the last.
class RoboticGrunts : public SteppedEnemyTest {   // the grunt registers its animation set and textures
protected:
    void SetUp() override
    {
        // The base set-up runs first and the base tear-down last, so the fixture's own objects
        // live wholly inside the base environment.
        SteppedEnemyTest::SetUp();
        // A square reaching 5000 each way from the origin, closed by repeating its first corner.
        // The leap and hop points tested with it lie well inside: a hop ends at most 1200 from a
        // hero who stands 250 out, so within 1450.
        outline = LinearSplineThrough<CAvoidanceSpline>(
            {{-5000, 0, -5000}, {5000, 0, -5000}, {5000, 0, 5000}, {-5000, 0, 5000}, {-5000, 0, -5000}});
        // The spline is built in memory, not loaded, so its post-load step has to be called by
        // hand.
        outline->PostLoadFixup(nullptr, 0);
    }
    void TearDown() override
    {
        // The enemies are still listed here and the base tear-down comes later. They drop their
        // pointer to the actor resource first, so none is left holding it once it is deleted.
        for (CAIBase* enemy : enemies)
            enemy->fActorResource = nullptr;
        if (actor)
            actor->fInstance = nullptr;   // the instance is the test's own
        delete actor;
        // The built instance refers to a model that came from the package, so it is released
        // before the package's resources are deleted and the package is closed.
        if (built)
            baFreeActorInstance(built);
        if (package) {
            bDeletePackageResources(package->packageId, 0xFFFFFFFF);
            bkClosePackage(package);
        }
        delete outline;
        delete spawner;
        SteppedEnemyTest::TearDown();
    }
    // A grunt of the master's tier through both fix-up passes, active, in a seen room, at the place.
    CRoboticGrunt* Grunt(uint32_t tier, float x = 0.0f, float z = 0.0f)
    {
        return Ready<CRoboticGrunt, CECMasterRoboticGrunt>(tier, x, z);
    }
    // A failed ASSERT leaves only this helper, not the test that called it; the avoider is then
    // simply not given the outline.
    void Outline(CRoboticGrunt* grunt)
    {
        ASSERT_NE(grunt->m_pObstacleAvoider, nullptr) << "made on the second pass";
        grunt->m_pObstacleAvoider->AvoidSpline(outline);
    }
    // A spawner node of the generic grunt spawner class.
    CECRoboticGruntSpawner* Spawner()
    {
        // The node stays with the fixture, which deletes it, while the class is returned so that a
        // test can fill in its fields before the grunt copies them.
        spawner = new ("File", 0, BALLOC_GAME) CFWorldNodeDummy;
        auto* c = NewClass<CECRoboticGruntSpawner>();
        spawner->fEntityClass = c;
        return c;
    }
    // An actor instance at the origin whose only node, "projectilenode", sits at the point.
    void ProjectileNodeAt(CRoboticGrunt* grunt, float x, float y, float z)
    {
        // The instance's node list is a ring, so a lone node is its own successor. The record's
        // address and the name's CRC are what identify the node.
        nodes[0].node = &records[0];
        nodes[0].crc = bkStringCRC("projectilenode", 0);
        nodes[0].next = &nodes[0];
        // Both matrices start as identity and only the node's translation row is then written.
        // With the object matrix left at identity, the node's place is its world position too.
        std::memcpy(instance.objectMatrix, bIdentityMatrix, sizeof(TBMatrix));
        std::memcpy(nodes[0].nodeMatrix, bIdentityMatrix, sizeof(TBMatrix));
        nodes[0].nodeMatrix[3][0] = x, nodes[0].nodeMatrix[3][1] = y, nodes[0].nodeMatrix[3][2] = z;
        instance.nodes = &nodes[0];
        actor = new ("File", 0, BALLOC_GAME) CFActorResource(0u, "grunt", 0, 0);
        actor->fInstance = &instance;
        grunt->fActorResource = actor;
    }
    // The grunt's test actor, built from its glTF (nodes "spine1" 90 up, "weaponattach" 40 across and 10 below it,
    // "lelbow" 40 the other way and 20 below, "projectilenode" 8 below and 30 ahead of the weapon), placed at the
    // grunt, unturned.
    void BuiltActor(CRoboticGrunt* grunt)
    {
        // The model takes the whole route of a shipped one: glTF to actor source, source to actor
        // file, file into a package image, then package load, lookup by name and instancing. The
        // ASSERTs only leave this helper, so a caller has to wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop with it.
        ActrSource source;
        std::string error;
        ASSERT_TRUE(actrFromGltf(std::string(GULPO_TEST_DATA_DIR) + "/enemies/robogrunt.gltf", {}, &source, &error))
            << error;
        std::vector<uint8_t> file;
        ASSERT_TRUE(actrBuild(source, &file, &error)) << error;
        GcpPackage made;
        made.packageId = 0x4700;
        made.blockSize = 32;
        made.entries.push_back({"robogrunt.act", {bFourCC("ACTR")}, file});
        std::vector<uint8_t> image;
        ASSERT_TRUE(gcpBuild(made, &image, &error)) << error;
        // The image vector ends with this function, while the package is used until the tear-down,
        // so the bytes move to a kernel heap block first.
        auto* bytes = static_cast<uint8_t*>(bkHeapAlloc(uint32_t(image.size()), "File", __LINE__, BALLOC_KERNEL));
        std::memcpy(bytes, image.data(), image.size());
        package = bFixupPackage(bytes, uint32_t(image.size()), 0, "robogrunt.gcp");
        ASSERT_NE(package, nullptr);
        ASSERT_EQ(bLoadPackageResources(package, 0xFFFFFFFF, BRESOURCEGROUP_DEFAULT, 0), 1);
        // The lookup goes by the CRC of the entry's name, which must match the name given to the
        // package entry above.
        auto* model = reinterpret_cast<_TBActor*>(
            bkFindResourceByCRC(BRESOURCETYPE_ACTOR, bkStringCRC("robogrunt.act", 0), 0, BRESOURCEGROUP_ANY, 0));
        ASSERT_NE(model, nullptr);
        built = bInitActorInstance(nullptr, model, 1, 0, "File", __LINE__);
        ASSERT_NE(built, nullptr);
        // Position and orientation are written before the prep call, which works the node matrices
        // out from them. A test that moves the instance later has to prep it again.
        for (int i = 0; i < 3; i++)
            built->position[i] = grunt->fTransform->fPosition[i];
        bmQuatCopy(built->orientation, bIdentityQuaternion);
        baPrepActorInstance(built, 1);
        actor = new ("File", 0, BALLOC_GAME) CFActorResource(0u, "robogrunt", 0, 0);
        actor->fInstance = built;
        grunt->fActorResource = actor;
    }
    // The grunt's facing, unit length on the ground plane.
    static void Facing(const CAIBase* grunt, float* f)
    {
        // A heading is measured from +z towards +x, so its sine goes to x and its cosine to z:
        // heading 0 gives (0, 0, 1) and a quarter turn gives (1, 0, 0).
        const float heading = AIFacingHeading(grunt->fTransform->fOrientation);
        bmVectorSet(f, std::sin(heading), 0.0f, std::cos(heading), 1.0f);
    }

    CAvoidanceSpline* outline = nullptr;
    CFWorldNode* spawner = nullptr;
    CFActorResource* actor = nullptr;
    _TBActorInstance instance = {};
    _TBActorNodeInstance nodes[1] = {};
    _TBActorNode records[1] = {};
    _TBPackageIndex* package = nullptr;
    _TBActorInstance* built = nullptr;
};

TEST_F(RoboticGrunts, TheMastersTierFixesTheTypeAndItsChaseAndAttack)
{
    // Tier 0 is the melee grunt, tiers 1 and 2 are laser grunts. The row with 9 shows that a tier
    // past the last one falls back to the third type.
    const struct {
        uint32_t tier;
        EEnemyType type;
        bool laser;
    } cases[] = {{0, ENEMYTYPE_ROBOGRUNT_T1, false},
                 {1, ENEMYTYPE_ROBOGRUNT_T2, true},
                 {2, ENEMYTYPE_ROBOGRUNT_T3, true},
                 {9, ENEMYTYPE_ROBOGRUNT_T3, true}};
    for (const auto& c : cases) {
        CRoboticGrunt* grunt = Grunt(c.tier);
        EXPECT_EQ(grunt->m_enemyType, c.type) << c.tier;
        // The cast gives null when the state is of another class, so the same two lines check that
        // laser grunts have the laser states and that the melee grunt does not.
        EXPECT_EQ(dynamic_cast<CAIRoboticGruntLaserChaseState*>(grunt->m_pChaseState) != nullptr, c.laser);
        EXPECT_EQ(dynamic_cast<CAIRoboticGruntLaserAttackState*>(grunt->m_pAttackState) != nullptr, c.laser);
        EXPECT_EQ(grunt->m_entryStates[0], grunt->m_pPatrolState);
        EXPECT_FLOAT_EQ(grunt->m_turnSpeed, 0.1f);
    }
}

TEST_F(RoboticGrunts, ALoneMeleeGruntNeverLeapsAndPunchesOnlyWithin140)
{
    CRoboticGrunt* grunt = Grunt(0);
    Outline(grunt);
    auto* attack = static_cast<CAIRoboticGruntMeleeAttackState*>(grunt->m_pAttackState);
    // The third to fifth rows each lack one thing the last row has: a block delay that has run
    // out, half a second of chase, a distance below 400. The row at 140 also shows that the
    // punch's reach excludes 140 itself. The leap must stay last, because the checks after the
    // loop read the point and the delay it leaves behind.
    const struct {
        float distance;
        int grunts;
        float blockDelay, chaseTime;
        int expected, mode;
    } cases[] = {
        {139.0f, 0, 4.0f, 0.0f, 1, 0},   // a punch, whatever the others do
        {140.0f, 1, 0.0f, 9.0f, 0, -1},  // alone: never a leap
        {300.0f, 2, 0.1f, 9.0f, 0, -1},  // the block delay still runs
        {300.0f, 2, 0.0f, 0.49f, 0, -1}, // not half a second of chase yet
        {400.0f, 2, 0.0f, 9.0f, 0, -1},  // too far to leap
        {300.0f, 2, 0.0f, 0.5f, 1, 1},   // the leap
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        Place(hero, 0.0f, 0.0f, c.distance);
        manager->m_roboticGruntCount = c.grunts;
        manager->m_gruntBlockDelay = c.blockDelay;
        grunt->m_chaseTime = c.chaseTime;
        // The mode is put at -1 so that a refused attack can be told from a chosen one: the
        // condition writes 0 for a punch and 1 for a leap, and leaves -1 alone when it refuses.
        attack->m_mode = -1;
        EXPECT_EQ(grunt->AttackCondition(), c.expected);
        EXPECT_EQ(attack->m_mode, c.mode);
    }
    // The leap's point lies 400 ahead of the player, and it blocks the others for 1.5 to 4 s.
    EXPECT_NEAR(AIFlatDistance(grunt->m_lookAhead, hero->fTransform->fPosition), 400.0f, 1e-3f);
    // The rows set the delay to 0 before the leap, so a value in this range can only come from the
    // leap itself.
    EXPECT_GE(manager->m_gruntBlockDelay, 1.5f);
    EXPECT_LE(manager->m_gruntBlockDelay, 4.0f);
    characters->m_pCurrentCharacter = nullptr;
    EXPECT_EQ(grunt->AttackCondition() + grunt->EnterChaseCondition() + grunt->ExitChaseCondition(), 0)
        << "no player";
}

TEST_F(RoboticGrunts, Beyond140TheNextChoiceFinishesTheAttackAndTheMeleeCountFollowsTheStates)
{
    CRoboticGrunt* grunt = Grunt(0);
    auto* attack = static_cast<CAIRoboticGruntMeleeAttackState*>(grunt->m_pAttackState);
    // Punches reach 140: farther, the choice finishes the attack.
    Place(hero, 0.0f, 0.0f, 141.0f);
    grunt->RequestState(grunt->m_pChaseState);
    EXPECT_EQ(manager->m_roboticGruntCount, 1);
    grunt->m_chaseTime = 2.0f;
    // RequestState goes straight into the state without asking AttackCondition, which normally
    // picks the mode, so the test sets the punching mode itself. The chase time is made non-zero
    // just above to show that the change of state clears it.
    attack->m_mode = 0;
    grunt->RequestState(grunt->m_pAttackState);
    EXPECT_EQ(manager->m_roboticGruntCount, 1) << "out of the chase, into the attack on foot";
    EXPECT_EQ(grunt->m_chaseTime, 0.0f);
    // At 141 the choice made on entry already finds the player out of reach, but the entry clears
    // the flag afterwards. The finish therefore shows only after the first update has chosen
    // again.
    EXPECT_EQ(attack->m_finished, 0) << "cleared after the entry's choice";
    attack->Update(grunt);   // nothing plays: the next attack is chosen at once
    EXPECT_EQ(attack->m_finished, 1);
    EXPECT_EQ(grunt->FinishAttackCondition(), 1);
    grunt->RequestState(grunt->m_pPatrolState);
    EXPECT_EQ(manager->m_roboticGruntCount, 0);
}

TEST_F(RoboticGrunts, WithinReachTheRandomBytePunchesBelow160AndSideStepsBelow200OrAbove)
{
    CRoboticGrunt* grunt = Grunt(0);
    auto* attack = static_cast<CAIRoboticGruntMeleeAttackState*>(grunt->m_pAttackState);
    Place(hero, 0.0f, 0.0f, 100.0f);
    // The bytes come in pairs on either side of each limit: 159 and 160 part the punch from the
    // left step, 199 and 200 the left step from the right. A side step raises the turn speed from
    // the usual 0.1 to a full turn, 2 pi.
    const struct {
        uint32_t byte;
        int kind;
        float turn;
    } cases[] = {{0, CAIRoboticGruntMeleeAttackState::PUNCH, 0.1f},
                 {159, CAIRoboticGruntMeleeAttackState::PUNCH, 0.1f},
                 {160, CAIRoboticGruntMeleeAttackState::STEP_LEFT, 6.2831853f},
                 {199, CAIRoboticGruntMeleeAttackState::STEP_LEFT, 6.2831853f},
                 {200, CAIRoboticGruntMeleeAttackState::STEP_RIGHT, 6.2831853f},
                 {255, CAIRoboticGruntMeleeAttackState::STEP_RIGHT, 6.2831853f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.byte);
        // A seed whose next state holds the byte in bits 23 to 30.
        uint32_t seed = 0;
        // One more seed adds 214013 to the next state, less than the 2^23 that one step of the
        // byte takes, so no byte is skipped and the search ends before the 32-bit sum wraps. Seed
        // 0 gives 2531011, whose byte is 0; byte 159 is first reached at seed 6221, with a state
        // of 1333905884.
        while (((seed * 214013u + 2531011u) >> 23 & 0xFF) != c.byte)
            seed++;
        bHoldRand = seed;
        // ChooseAttack raises this flag when the player is out of reach. He stands at 100 here, so
        // it has to stay clear in every row.
        attack->m_finished = 0;
        attack->ChooseAttack();
        EXPECT_EQ(attack->m_kind, c.kind);
        EXPECT_FLOAT_EQ(grunt->m_turnSpeed, c.turn);
        EXPECT_EQ(attack->m_finished, 0);
    }
}

TEST_F(RoboticGrunts, TheLaserAttackAimsWithin0_9WarmsUpAndFiresEachShotThenFinishes)
{
    CRoboticGrunt* grunt = Grunt(1);
    auto* attack = static_cast<CAIRoboticGruntLaserAttackState*>(grunt->m_pAttackState);
    float f[4];
    Facing(grunt, f);
    // 30 degrees off (cos 0.866): it turns to him but does not aim yet.
    const float off = 0.5235988f, heading = std::atan2(f[0], f[2]) + off;
    Place(hero, 500.0f * std::sin(heading), 0.0f, 500.0f * std::cos(heading));
    grunt->RequestState(grunt->m_pAttackState);
    // The number of shots is drawn on entering the state and counts down while it fires, so it is
    // read before the first update.
    const int shots = attack->m_shotsLeft;
    attack->Update(grunt);
    EXPECT_EQ(attack->m_phase, 0);
    // The remainder folds the difference into -pi to pi, so two headings on either side of the
    // wrap still compare as close.
    EXPECT_NEAR(std::remainder(AIFacingHeading(grunt->m_targetOrientation) - heading, 6.2831853f), 0.0f, 1e-4f);
    // Facing him: aim, warm up, fire (no aim sound to wait for here), and again for each shot.
    Place(hero, 500.0f * f[0], 0.0f, 500.0f * f[2]);
    int fired = 0, updates = 0;
    // The phase is read before each update because the update moves it on; an update that begins
    // in phase 3 closes one shot. Three shots, for example, take 12 updates, 3 of them begun in
    // phase 3. The cap of 100 only keeps a stuck attack from hanging the test.
    while (!attack->m_finished && updates < 100) {
        const int phase = attack->m_phase;
        attack->Update(grunt);
        fired += phase == 3;
        updates++;
    }
    EXPECT_EQ(fired, shots);
    EXPECT_EQ(updates, 4 * shots) << "aim, warm-up, fire and the shot's end, each a frame";
    EXPECT_EQ(grunt->FinishAttackCondition(), 1);
}

TEST_F(RoboticGrunts, TheShieldTakesThreeHitsOfBlastsOrTheAttackingHeroAndReturnsAt3After10s)
{
    CRoboticGrunt* grunt = Grunt(2);
    // The rows share one shield and their order counts: the refused hits leave it at 3, then the
    // three accepted ones take it to 2, 1 and 0.
    const struct {
        int reason;
        int heroAttacking;
        int result, shield;
    } hits[] = {
        {6, 1, 0, 3}, {12, 1, 0, 3},   // never
        {2, 0, 0, 3},                  // the hero is not attacking
        {8, 0, 1, 2},                  // a blast
        {2, 1, 1, 1},                  // the attacking hero
        {3, 1, 1, 0},                  // broken
    };
    for (const auto& h : hits) {
        SCOPED_TRACE(h.reason);
        hero->m_attackActive = h.heroAttacking;
        // HurtEnemy refuses a hit while the latch is set, as checked after the loop. Clearing it
        // for each row makes sure that a refusal comes from the reason or from the hero's state.
        grunt->m_hitLatch = 0;
        EXPECT_EQ(grunt->HurtEnemy(EAIBaseHurtReason(h.reason), 1), h.result);
        EXPECT_EQ(grunt->m_shieldStrength, h.shield);
    }
    grunt->m_hitLatch = 0;
    // With the shield already at 0 the blast is still accepted, so the result of 1 does not depend
    // on there being any shield left to take.
    EXPECT_EQ(grunt->HurtEnemy(EAIBaseHurtReason(8), 1), 1);
    grunt->m_hitLatch = 1;
    grunt->m_shieldStrength = 2;
    EXPECT_EQ(grunt->HurtEnemy(EAIBaseHurtReason(8), 1), 0) << "the latch holds";
    EXPECT_EQ(grunt->m_shieldStrength, 2);
    // Down, it comes back at 3 ten seconds later.
    grunt->m_shieldStrength = 0;
    int frames = 0;
    // Ten seconds at 60 frames a second are 600 updates, with one frame allowed for rounding in
    // the timer. When the shield returns, the timer is back at 10 s, ready for the next break.
    while (grunt->m_shieldStrength <= 0 && frames < 700) {
        grunt->Update();
        frames++;
    }
    EXPECT_NEAR(frames, 600, 1);
    EXPECT_EQ(grunt->m_shieldStrength, 3);
    EXPECT_FLOAT_EQ(grunt->m_shieldTimer, 10.0f);
}

TEST_F(RoboticGrunts, DamageInFlightIsIgnoredAndARespawnKeepsTheShieldDown)
{
    CRoboticGrunt* grunt = Grunt(2);
    grunt->m_shieldStrength = 0;
    SDamage hit{DAMAGEDBY_PROJECTILE, 1, {0, 0, 0, 1}, {0, 0, 1, 1}, hero};
    // The phase is set directly, without a real flight, since Damage is meant to depend on the
    // phase alone. The shield is put down first so that it cannot be what stops the hit.
    grunt->m_pFlight->m_phase = CAIGenericRoboticGruntFlyState::CRUISE;
    EXPECT_EQ(grunt->Damage(&hit), 0);
    EXPECT_EQ(grunt->m_health, 5);
    grunt->m_pFlight->m_phase = CAIGenericRoboticGruntFlyState::IDLE;
    grunt->Damage(&hit);
    EXPECT_LT(grunt->m_health, 5) << "on the ground it is hurt";
    // Released with the shield down and 4 s of regeneration left, it comes back so.
    grunt->m_shieldTimer = 4.0f;
    // These fields get values other than their resting ones, so that the checks below tell what
    // the respawn resets (the permission and the chase time) from what it keeps (the shield and
    // its timer). The initial mode is the index into the entry states.
    grunt->m_laserPermission = 2;
    grunt->m_chaseTime = 3.0f;
    grunt->m_initialMode = 1;
    grunt->ReleaseEnemy();
    grunt->RestoreEnemy();
    EXPECT_EQ(grunt->m_shieldStrength, 0);
    EXPECT_FLOAT_EQ(grunt->m_shieldTimer, 4.0f);
    EXPECT_EQ(grunt->m_laserPermission, 0);
    EXPECT_EQ(grunt->m_chaseTime, 0.0f);
    EXPECT_EQ(grunt->CurrentState(), grunt->m_entryStates[1]) << "the idle entry of mode 1";
}

TEST_F(RoboticGrunts, AShieldRecoilsTheHeroUnharmedAndAPunchOnFootAlsoHitsAnotherGruntBy11)
{
    CRoboticGrunt* shielded = Grunt(2);
    SDamage record{};
    // While the shield is up the call returns 0 and no damage is recorded on the hero. The same
    // call with the shield at 0 stings him.
    EXPECT_EQ(shielded->InflictDamage(hero, &record), 0);
    EXPECT_TRUE(hero->damages.empty()) << "the shield is up";
    shielded->m_shieldStrength = 0;
    shielded->InflictDamage(hero, &record);
    ASSERT_EQ(hero->damages.size(), 1u);
    EXPECT_EQ(hero->damages[0].m_cause, DAMAGEDBY_STING);
    // A melee grunt punching on foot hurts another grunt it strikes once more, by cause 11.
    CRoboticGrunt* puncher = Grunt(0);
    // The victim is a plain prop carrying the master grunt's entity class, so the puncher has to
    // know another grunt by its class, not by its C++ type. The prop records each damage it gets.
    CHurtProp* victim = MakeProp(NewClass<CECMasterRoboticGrunt>(), false);
    victim->InitNode();
    Place(victim, 0.0f, 0.0f, 80.0f);
    Place(hero, 0.0f, 0.0f, 100.0f);
    // The hero at 100 is within the punch's reach, so this call also picks the punch on foot,
    // which the extra damage depends on. The attack state is then entered with that mode.
    ASSERT_EQ(puncher->AttackCondition(), 1);
    puncher->RequestState(puncher->m_pAttackState);
    SDamage blow{};
    puncher->InflictDamage(victim, &blow);
    ASSERT_EQ(victim->damages.size(), 2u);
    EXPECT_EQ(victim->damages[0].m_cause, DAMAGEDBY_STING);
    EXPECT_EQ(victim->damages[1].m_cause, DAMAGEDBY_ROBOTICGRUNT);
    EXPECT_EQ(victim->damages[1].m_amount, 5);
    EXPECT_EQ(victim->damages[1].m_pSource, puncher);
    // In the chase the same contact adds one record, not two: the count goes from 2 to 3.
    puncher->RequestState(puncher->m_pChaseState);
    puncher->InflictDamage(victim, &blow);
    EXPECT_EQ(victim->damages.size(), 3u) << "out of the attack, only the contact";
    delete victim;
}

TEST_F(RoboticGrunts, TheShotLeavesTheMuzzle12LowerTowardsThePlayer5DegreesOffAndClamped)
{
    CRoboticGrunt* grunt = Grunt(1);
    ProjectileNodeAt(grunt, 0.0f, 112.0f, 0.0f);
    auto* weapon = new ("File", 0, BALLOC_GAME) CProjectileManager;
    weapon->fEntityClass = NewClass<CECProjectileManager>();
    grunt->m_pWeapon = weapon;
    float f[4];
    Facing(grunt, f);
    // The player 1,000 ahead: at height 0 the aim is 50 up; at 2,000 it is clamped to 500 above the grunt.
    const struct {
        float height;
        float rise;   // of the aim above the muzzle (at 100)
    } cases[] = {{0.0f, -50.0f}, {2000.0f, 400.0f}, {-3000.0f, -600.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        Place(hero, 1000.0f * f[0], c.height, 1000.0f * f[2]);
        // The light timer is cleared for each row, so the 10 read afterwards comes from this shot.
        grunt->m_firingLightTimer = 0.0f;
        grunt->StartProjectileFromNode(&nodes[0]);
        EXPECT_FLOAT_EQ(grunt->m_firingLightTimer, 10.0f);
        EXPECT_FLOAT_EQ(grunt->m_shot.position[1], 100.0f);
        float d[4];
        bmQuatToDirection(d, grunt->m_shot.orientation, nullptr);
        // The upward part of a unit direction is the rise over the slant distance: 400 over 1077
        // gives about 0.371.
        const float up = c.rise / std::hypot(1000.0f, c.rise);
        EXPECT_NEAR(d[1], up, 1e-3f);
        // 5 degrees round from the facing on the ground plane.
        const float flat = std::hypot(d[0], d[2]);
        // The flat part is scaled back to unit length before the comparison, so the pitch does not
        // disturb the angle. A cosine is the same for either side, so this checks the 5 degrees
        // but not which way they go.
        EXPECT_NEAR((d[0] * f[0] + d[2] * f[2]) / flat, std::cos(0.08726646f), 1e-4f);
    }
    // No player, or no projectile source: no shot and no light.
    characters->m_pCurrentCharacter = nullptr;
    grunt->m_firingLightTimer = 0.0f;
    grunt->StartProjectileFromNode(&nodes[0]);
    EXPECT_EQ(grunt->m_firingLightTimer, 0.0f);
    // The player is put back before the weapon is taken away, so each refusal is tested with the
    // other condition met.
    characters->m_pCurrentCharacter = hero;
    grunt->m_pWeapon = nullptr;
    grunt->StartProjectileFromNode(&nodes[0]);
    EXPECT_EQ(grunt->m_firingLightTimer, 0.0f);
    delete weapon;
}

TEST_F(RoboticGrunts, OnItsBuiltActorTheShieldSitsOnSpine1AndTheShotAndBlowsLeaveTheirNodes)
{
    // The grunt stands away from the origin, so a node position that left out the grunt's own
    // place would fail the checks.
    CRoboticGrunt* grunt = Grunt(2, 100.0f, 200.0f);
    ASSERT_NO_FATAL_FAILURE(BuiltActor(grunt));
    grunt->Update();   // the shield is up: its centre follows "spine1"
    EXPECT_FLOAT_EQ(grunt->m_shieldCentre[0], 100.0f);
    EXPECT_FLOAT_EQ(grunt->m_shieldCentre[1], 90.0f);
    EXPECT_FLOAT_EQ(grunt->m_shieldCentre[2], 200.0f);
    // "projectilenode" at (140, 72, 230): the muzzle 12 lower.
    auto* weapon = new ("File", 0, BALLOC_GAME) CProjectileManager;
    weapon->fEntityClass = NewClass<CECProjectileManager>();
    grunt->m_pWeapon = weapon;
    Place(hero, 100.0f, 0.0f, 2000.0f);
    grunt->StartProjectileFromNode(actor->FindNode(bkStringCRC("projectilenode", 0)));
    EXPECT_FLOAT_EQ(grunt->m_shot.position[0], 140.0f);
    EXPECT_FLOAT_EQ(grunt->m_shot.position[1], 60.0f);
    EXPECT_FLOAT_EQ(grunt->m_shot.position[2], 230.0f);
    // The grunt lets go of the weapon before it is deleted, so the later tear-down does not meet a
    // dead pointer.
    grunt->m_pWeapon = nullptr;
    delete weapon;
    // The blows land 50 below the weapon's node, (140, 80, 200), and 40 beyond and 20 below the elbow, (60, 70, 200).
    const struct {
        const char* node;
        float x, y;
    } blows[] = {{"weaponattach", 140.0f, 30.0f}, {"lelbow", 100.0f, 50.0f}};
    for (const auto& b : blows) {
        SCOPED_TRACE(b.node);
        // HarmfulNodePoint is asked for index 0, so the node of the previous row has to be cleared
        // first or its point would be read again.
        grunt->ResetHarmfulNodes();
        grunt->SetNodeHarmful(actor->FindNode(bkStringCRC(b.node, 0)), true);
        float point[4];
        ASSERT_TRUE(grunt->HarmfulNodePoint(0, point));
        EXPECT_FLOAT_EQ(point[0], b.x);
        EXPECT_FLOAT_EQ(point[1], b.y);
        EXPECT_FLOAT_EQ(point[2], 200.0f);
    }
    // With the shield down the centre stays where it was.
    grunt->m_shieldStrength = 0;
    // The instance goes up by 500 and is prepped again, which puts "spine1" at 590. A centre still
    // at 90 shows that it no longer follows the node.
    built->position[1] = 500.0f;
    baPrepActorInstance(built, 1);
    grunt->Update();
    EXPECT_FLOAT_EQ(grunt->m_shieldCentre[1], 90.0f);
}

TEST_F(RoboticGrunts, ItsTextureClientsStayConstantOverRepeatedSpawnsAndGoOnTheLastPass)
{
    CRoboticGrunt* grunt = Grunt(2);
    // The baseline is taken once the grunt exists but before it has copied from a spawner, so the
    // three clients counted in the loop come from the copying.
    const int before = GruntTextureClients();
    CECRoboticGruntSpawner* c = Spawner();
    c->fHitPoints = 7;
    c->fStartState = 9;   // past the entry states: the first
    c->fAlwaysAware = 1;
    // Copy, restore and release make up one full spawn. The count is checked on every round: the
    // first registers the three clients and the later four must add none.
    for (int spawn = 0; spawn < 5; spawn++) {
        grunt->CopyAttributesFromSpawner(spawner);
        grunt->RestoreEnemy();
        grunt->ReleaseEnemy();
        EXPECT_EQ(GruntTextureClients(), before + 3) << "the shield, the red body and the eye, once";
    }
    EXPECT_EQ(grunt->m_maxHealth, 7);
    EXPECT_EQ(grunt->m_initialMode, 0);
    EXPECT_EQ(grunt->m_chaseWithoutSight, 1);
    EXPECT_EQ(grunt->m_pArm, nullptr) << "no arm named: it does without";
    // Only the last shutdown pass is run here. It has to unregister the clients, bringing the
    // count back to the baseline, and clear the grunt's pointers to them.
    grunt->PreShutdown(fLastShutdownPassNumber);
    EXPECT_EQ(GruntTextureClients(), before);
    EXPECT_EQ(grunt->m_bodyTexture, nullptr);
    EXPECT_EQ(grunt->m_eyeTexture, nullptr);
}

TEST_F(RoboticGrunts, BrokenPartsSwapTheBodyAlwaysAndTheRedEyeOnlyWhileItFightsThenLetBothGo)
{
    CRoboticGrunt* grunt = Grunt(1);
    Spawner();
    grunt->CopyAttributesFromSpawner(spawner);   // registers its body and eye textures
    // All four textures start zeroed, so none has a bind callback until the pre-render call sets
    // one.
    _TBTexture masterBody = {}, masterEye = {}, ownBody = {}, ownEye = {};
    grunt->m_bodyTexture->fTexture = &ownBody;
    grunt->m_eyeTexture->fTexture = &ownEye;
    // The broken parts are drawn with the master class's textures, so the callback goes on those,
    // with the grunt as its context. The post-render call has to take it off again, or the next
    // object drawn with the same texture would be swapped as well.
    auto* master = static_cast<CECMasterRoboticGrunt*>(grunt->fEntityClass);
    CFTextureResource* clients[2] = {new ("File", 0, BALLOC_GAME) CFTextureResource(0u, "masterbody"),
                                     new ("File", 0, BALLOC_GAME) CFTextureResource(0u, "mastereye")};
    clients[0]->fTexture = &masterBody;
    clients[1]->fTexture = &masterEye;
    master->fBodyTexture.client = clients[0];
    master->fEyeTexture.client = clients[1];
    const struct {
        CAIState* state;
        bool redEye;
    } cases[] = {{grunt->m_pPatrolState, false}, {grunt->m_pChaseState, true}, {grunt->m_pMenaceState, true}};
    for (const auto& c : cases) {
        grunt->RequestState(c.state);
        grunt->BrokenPartPreRenderMid_Ground(nullptr, nullptr);
        EXPECT_EQ(masterBody.bindCallback, &CRoboticGrunt::BrokenPartTextureSetCallback);
        EXPECT_EQ(masterBody.bindContext, grunt);
        EXPECT_EQ(masterEye.bindCallback, c.redEye ? &CRoboticGrunt::BrokenPartTextureSetEyeCallback : nullptr);
        grunt->BrokenPartPostRenderMid_Ground(nullptr, nullptr);
        EXPECT_EQ(masterBody.bindCallback, nullptr);
        EXPECT_EQ(masterEye.bindCallback, nullptr);
    }
    // The class drops its references before the clients are deleted, so it is not left pointing at
    // freed resources.
    master->fBodyTexture.client = master->fEyeTexture.client = nullptr;
    for (CFTextureResource* client : clients)
        delete client;
}

TEST_F(RoboticGrunts, AFlightToAPointCruisesAtMost4sThenFallsAndLandsOnlyOnSolidGround)
{
    CRoboticGrunt* grunt = Grunt(1);
    // The flight switches gravity on and off through flags on the body, so the grunt needs one
    // before it enters the state.
    MakeSphereBody(grunt);
    CAIGenericRoboticGruntFlyState* flight = grunt->m_pFlight;
    // The target is 50000 away and nothing here moves the grunt, so the cruise can only end by its
    // time limit: 4 s at 60 frames a second are 240 updates.
    const float far[4] = {0.0f, 0.0f, 50000.0f, 1.0f};
    flight->EnterState(grunt, nullptr, far);
    EXPECT_EQ(flight->m_phase, CAIGenericRoboticGruntFlyState::LAUNCH);
    EXPECT_TRUE(grunt->fGetBody()->flags & BBODYFLAG_NOGRAVITY);
    EXPECT_EQ(grunt->m_animDrivesMovement, 0);
    EXPECT_FLOAT_EQ(flight->m_desiredVelocity[1], 700.0f);
    flight->Update(grunt);   // no launch animation to wait for
    ASSERT_EQ(flight->m_phase, CAIGenericRoboticGruntFlyState::CRUISE);
    int frames = 0;
    while (flight->m_phase == CAIGenericRoboticGruntFlyState::CRUISE && frames < 400) {
        flight->Update(grunt);
        frames++;
    }
    EXPECT_NEAR(frames, 240, 1) << "4 s of cruise";
    EXPECT_EQ(flight->m_phase, CAIGenericRoboticGruntFlyState::FALLING);
    EXPECT_FLOAT_EQ(flight->m_desiredVelocity[1], -300.0f);
    EXPECT_FALSE(grunt->fGetBody()->flags & BBODYFLAG_NOGRAVITY);
    // Falling, it lands on scenery, the hero or a moving platform only.
    const struct {
        CFEntityClass* entityClass;
        bool lands;
    } grounds[] = {{NewClass<CECPropBodyBase>(), false},
                   {NewClass<CECScenic>(), true},
                   {NewClass<CECGulpo>(), true},
                   {NewClass<CECMovingPlatform>(), true}};
    for (const auto& g : grounds) {
        CHurtProp* other = MakeProp(g.entityClass, false);
        // Each row starts from falling again, since an earlier one may have landed. The last row
        // must be one that lands: the update after the loop carries on from the landing it leaves.
        flight->m_phase = CAIGenericRoboticGruntFlyState::FALLING;
        grunt->CollidedWith(g.entityClass->fId, other, nullptr, 0);
        EXPECT_EQ(flight->m_phase == CAIGenericRoboticGruntFlyState::LANDING, g.lands) << g.entityClass->fId;
        delete other;
    }
    // The cooldown is cleared so that the 5 s read below must come from the end of this flight.
    grunt->m_flightCooldown = 0.0f;
    flight->Update(grunt);   // the landing has played: it chases again
    EXPECT_EQ(flight->m_phase, CAIGenericRoboticGruntFlyState::IDLE);
    EXPECT_EQ(grunt->CurrentState(), grunt->m_pChaseState);
    EXPECT_FLOAT_EQ(grunt->m_flightCooldown, 5.0f);
    // Arriving within 200 ends the cruise at once.
    const float near[4] = {150.0f, 0.0f, 0.0f, 1.0f};
    // The grunt stands at the origin, 150 from the target. The first update turns the launch into
    // the cruise, and the second finds the target within 200 and lets the grunt fall.
    flight->EnterState(grunt, nullptr, near);
    flight->Update(grunt);
    flight->Update(grunt);
    EXPECT_EQ(flight->m_phase, CAIGenericRoboticGruntFlyState::FALLING);
    flight->LeaveState(grunt);
    EXPECT_EQ(grunt->m_animDrivesMovement, 1);
}

TEST_F(RoboticGrunts, AlongItsEntrySplineItBanksSettlesStopsNearTheEndAndLands)
{
    CRoboticGrunt* grunt = Grunt(1);
    MakeSphereBody(grunt);
    CWorldNodeSpline* spline = StraightSplineAlongX({0.0f, 1000.0f, 2000.0f});
    CAIGenericRoboticGruntFlyState* flight = grunt->m_pFlight;
    // Without its spline the fly state chases at once.
    grunt->RequestState(grunt->m_entryStates[2]);
    EXPECT_EQ(grunt->CurrentState(), grunt->m_pChaseState);
    EXPECT_EQ(flight->m_phase, CAIGenericRoboticGruntFlyState::IDLE);
    grunt->m_pEntrySpline = spline;
    // The start is well off the spline, so the position checked after the update can only have
    // come from the spline's first knot.
    Place(grunt, 500.0f, 300.0f, 500.0f);
    grunt->RequestState(grunt->m_entryStates[2]);
    flight->Update(grunt);   // put on the spline's start, the lag point 100 below
    EXPECT_EQ(flight->m_phase, CAIGenericRoboticGruntFlyState::CRUISE);
    // The update writes the place into the next transform, not the current one, so the test then
    // moves the grunt there itself.
    EXPECT_FLOAT_EQ(grunt->fNextTransform->fPosition[0], 0.0f);
    EXPECT_FLOAT_EQ(flight->m_lagPoint[1], -100.0f);
    Place(grunt, 0.0f, 0.0f, 0.0f);
    // Moving along it, 800 a second, the lag point trails: it banks, turning itself.
    for (int frame = 1; frame <= 30; frame++) {
        Place(grunt, frame * 800.0f / 60.0f, 0.0f, 0.0f);
        flight->Update(grunt);
    }
    EXPECT_EQ(flight->m_banking, 1);
    EXPECT_EQ(grunt->m_turnSpeed, 0.0f);
    EXPECT_NEAR(flight->m_heading, 1.5707964f, 1e-3f) << "the tangent's yaw, along +x";
    // Held still, the lag point settles under it and the turn speed comes back.
    int frames = 0;
    while (flight->m_banking && frames < 600) {
        flight->Update(grunt);
        frames++;
    }
    EXPECT_EQ(flight->m_banking, 0);
    EXPECT_FLOAT_EQ(grunt->m_turnSpeed, 0.1f);
    // Within 200 of the last knot: end, stop, fall (no animations to wait for), then land and chase.
    Place(grunt, 1850.0f, 0.0f, 0.0f);
    flight->Update(grunt);
    EXPECT_EQ(flight->m_phase, CAIGenericRoboticGruntFlyState::SPLINE_END);
    flight->Update(grunt);
    EXPECT_EQ(flight->m_phase, CAIGenericRoboticGruntFlyState::STOPPING);
    flight->Update(grunt);
    EXPECT_EQ(flight->m_phase, CAIGenericRoboticGruntFlyState::FALLING);
    SDamage hit{DAMAGEDBY_HIT, 1, {0, 0, 0, 1}, {0, 0, 1, 1}, hero};
    EXPECT_EQ(grunt->Damage(&hit), 0) << "still in flight";
    // Land is called directly in place of a collision with the ground. The next update ends the
    // landing and returns to the chase.
    flight->Land(grunt);
    flight->Update(grunt);
    EXPECT_EQ(flight->m_phase, CAIGenericRoboticGruntFlyState::IDLE);
    EXPECT_EQ(grunt->CurrentState(), grunt->m_pChaseState);
    delete spline;
}

TEST_F(RoboticGrunts, ShotCountsFollowTheirTableOverAFixedGenerator)
{
    // The rows are the two ends of each band of rolls from 0 to 99. The bands do not rise with the
    // count: 30 to 49 gives four shots and 50 to 99 gives three.
    const struct {
        int roll, shots;
    } bounds[] = {{0, 1}, {14, 1}, {15, 2}, {29, 2}, {30, 4}, {49, 4}, {50, 3}, {99, 3}};
    for (const auto& b : bounds)
        EXPECT_EQ(CAIRoboticGruntLaserAttackState::ShotsFor(b.roll), b.shots) << b.roll;
    CRoboticGrunt* grunt = Grunt(1);
    auto* attack = static_cast<CAIRoboticGruntLaserAttackState*>(grunt->m_pAttackState);
    // The fixed seed makes every run draw the same sequence, so the tolerances cannot fail by
    // chance from one run to the next. They are about four to five standard deviations wide: for
    // 15 % of 10000 the deviation is about 36, against 150 allowed.
    bHoldRand = 12345;
    int counts[5] = {};
    for (int draw = 0; draw < 10000; draw++) {
        // Each entry draws a new count, so the state is entered over and over without an update
        // between. The array has five places so that a count can index it directly; place 0 stays
        // unused.
        attack->EnterState(grunt, nullptr);
        counts[attack->m_shotsLeft]++;
    }
    // 15 %, 15 %, 50 % and 20 % for 1 to 4 shots.
    EXPECT_NEAR(counts[1], 1500, 150);
    EXPECT_NEAR(counts[2], 1500, 150);
    EXPECT_NEAR(counts[3], 5000, 250);
    EXPECT_NEAR(counts[4], 2000, 200);
}

TEST_F(RoboticGrunts, AfterFivePeriodsOfElevenCountedFramesItMayFireAndLeavingTheAttackClearsThat)
{
    CRoboticGrunt* grunt = Grunt(2);   // never flies
    auto* chase = static_cast<CAIRoboticGruntLaserChaseState*>(grunt->m_pChaseState);
    grunt->RequestState(grunt->m_pChaseState);
    // 55 frames with the player within 300, not in a row: frames with him at 301 do not count.
    int counted = 0;
    for (int frame = 0; counted < 55; frame++) {
        // Two near frames are followed by one far frame, so the 55th counted frame is the 82nd
        // update. A period that needed its frames in a row would never finish here.
        const bool near = frame % 3 != 2;
        Place(hero, near ? 299.0f : 301.0f, 0.0f, 0.0f);
        chase->Update(grunt);
        counted += near;
        // The permission has to come with the 55th counted frame and not before, so the check
        // covers every update short of that.
        if (counted < 55) {
            EXPECT_NE(grunt->m_laserPermission, 2) << counted;
        }
    }
    EXPECT_EQ(chase->m_periods, 5);
    EXPECT_EQ(grunt->m_laserPermission, 2);
    EXPECT_EQ(grunt->AttackCondition(), 1) << "at once, wherever it is";
    EXPECT_EQ(grunt->m_pFlight->m_phase, CAIGenericRoboticGruntFlyState::IDLE);
    // Passing through the attack uses up the permission. Back in the chase it is 0 and the attack
    // is refused until five more periods have been counted.
    grunt->RequestState(grunt->m_pAttackState);
    grunt->RequestState(grunt->m_pChaseState);
    EXPECT_EQ(grunt->m_laserPermission, 0);
    EXPECT_EQ(grunt->AttackCondition(), 0) << "the next attack needs a new permission";
}

TEST_F(RoboticGrunts, OnlyAType16OutOfItsCooldownHopsAndNeverFromTheRobotRival)
{
    const struct {
        uint32_t tier;
        float cooldown;
        bool rival, hops;
    } cases[] = {{1, 0.0f, false, true}, {2, 0.0f, false, false}, {1, 3.0f, false, false}, {1, 0.0f, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tier << " " << c.cooldown << " " << c.rival);
        // The id is written in both cases, so no row inherits the rival's id from the one before.
        hero->fEntityClass->fId = c.rival ? FENTITYCLASSID_MEKKOPLAYABLE : FENTITYCLASSID_GULPO;
        CRoboticGrunt* grunt = Grunt(c.tier);
        MakeSphereBody(grunt);
        Outline(grunt);   // the far points must be valid for its avoider
        auto* chase = static_cast<CAIRoboticGruntLaserChaseState*>(grunt->m_pChaseState);
        grunt->RequestState(grunt->m_pChaseState);
        Place(hero, 250.0f, 0.0f, 0.0f);
        bHoldRand = 777;
        bool hopped = false;
        // 40 periods: without a hop by then the chance would be 0.6^40.
        for (int frame = 0; frame < 440 && !hopped; frame++) {
            // The cooldown is written again before each update, so it holds the row's value for
            // the whole run and cannot expire in the row that tests it.
            grunt->m_flightCooldown = c.cooldown;
            chase->Update(grunt);
            hopped = !grunt->m_pFlight->Idle();
        }
        EXPECT_EQ(hopped, c.hops);
        if (hopped) {
            // A hop leaves the permission at 1, not the 2 that the full count of periods gives,
            // and its target lies 900 to 1200 from the hero on the ground plane.
            EXPECT_EQ(grunt->m_laserPermission, 1);
            const float d = AIFlatDistance(chase->m_target, hero->fTransform->fPosition);
            EXPECT_GE(d, 900.0f);
            EXPECT_LE(d, 1200.0f);
        }
        grunt->RequestState(grunt->m_pPatrolState);
    }
}

TEST_F(RoboticGrunts, WithoutAPlayerTheLaserAttackKeepsItsFacingAndEnds)
{
    CRoboticGrunt* grunt = Grunt(1);
    Place(hero, 0.0f, 0.0f, 500.0f);
    grunt->RequestState(grunt->m_pAttackState);
    // The player goes only after the attack has been entered, so this covers losing him partway
    // through it, not a refusal to start.
    characters->m_pCurrentCharacter = nullptr;
    float before[4];
    bmQuatCopy(before, grunt->m_targetOrientation);
    grunt->m_pAttackState->Update(grunt);
    EXPECT_EQ(grunt->FinishAttackCondition(), 1);
    // The bytes are compared, not the values within a tolerance, to show that the target
    // orientation was not even rewritten with a nearly equal one. The light timer at 0 shows that
    // no shot was fired.
    EXPECT_EQ(std::memcmp(before, grunt->m_targetOrientation, sizeof before), 0);
    EXPECT_EQ(grunt->m_firingLightTimer, 0.0f);
}

}   // namespace
