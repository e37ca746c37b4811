// The demo disc's fixture level "levels\demo\rosterfixture", loaded over the
// static world "S1" and run headless with the hero standing still: the
// bomber drone lobs its mortar manager's shells at him, upwards and without
// beam information, and the test enemy of the one-off spawner comes in
// along its fly-in spline before it patrols; three wall bugs run their
// three-segment wall splines, one turned back at the ends, one started
// again at the foot, one sent into the ground and out again; laser grunts
// fly to a Scenic slab, where they land, and over the plain floor, where
// they do not; a lone melee grunt attacks on foot as soon as it is within
// 140 of him; a floor bug held 201 ahead of him chases without biting and
// bites at 199, then runs home into its crack and comes out again; the
// bomber shrugs off the shells and blasts that hurt him; a scrutter held
// 201 to its side patrols on, at 199 lights its fuse and goes off a second
// later; the tier-1 spinner patrols its spline until he steps into its
// outline, and the electrified one hurts him landing on it but not butt
// bouncing onto it; a scrutter knocked back into a steep ramp goes off at
// once, one knocked back along the floor does not; a bomber whose outline
// holds no point at its distance from him keeps the last of its tries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Enemies/CDrone.h"
#include "Enemies/CFloorBug.h"
#include "Enemies/CRoboticGrunt.h"
#include "Enemies/CScrutter.h"
#include "Enemies/CSpinner.h"
#include "Enemies/CWallBug.h"
#include "Game/Enemies/RosterLevelEnv.h"
#include "Effects/CExplosionManager.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Props/CProjectileManager.h"
#include "Platform/plOS.h"
#include "Platform/plPad.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "bKernel/bString.h"
#include "feCore/CFTransform.h"

namespace {

struct RosterFixture : RosterLevelEnv {
    void SetUp() override
    {
        RosterLevelEnv::SetUp();
        LoadRoster("rosterfixture", "Yard", "FixtureCamera");
    }
};

TEST_F(RosterFixture, TheBomberLobsItsMortarShellsAtTheHeroSixAnAttack)
{
    auto* bomber = Pooled<CDrone>(ENEMYTYPE_BOMBERDRONE);
    ASSERT_NE(bomber, nullptr);
    auto* mortars = dynamic_cast<CProjectileManager*>(level->FindNode("Mortars", nullptr, 1));
    ASSERT_NE(mortars, nullptr);
    float lastLight = 0.0f;
    int attacks = 0, shotsThisAttack = 0;
    bool attacking = false;
    std::vector<int> shotsPerAttack;
    for (int frame = 1; frame <= 1500; frame++) {
        Frames(1);
        const bool now = bomber->InState(bomber->m_pAttackState);
        if (now && !attacking)
            attacks++, shotsThisAttack = 0;
        if (!now && attacking)
            shotsPerAttack.push_back(shotsThisAttack);
        attacking = now;
        if (bomber->m_firingLight > lastLight) {
            shotsThisAttack++;
            // Lobbed: the facing with an upward half, (f, 0.5) made unit, so 1 / sqrt(5) up; across the
            // ground towards the hero within the aim's 18 degrees.
            float direction[4];
            bmQuatToDirection(direction, bomber->m_shot.orientation, nullptr);
            EXPECT_NEAR(direction[1], 1.0f / std::sqrt(5.0f), 1e-3f) << frame;
            const float* from = bomber->m_shot.position;
            const float* to = hero->fTransform->fPosition;
            const float across = std::hypot(direction[0], direction[2]);
            const float cosine = ((to[0] - from[0]) * direction[0] + (to[2] - from[2]) * direction[2]) /
                                 (across * Flat(from, to));
            EXPECT_GT(cosine, std::cos(18.0f * 3.14159265f / 180.0f)) << frame;
            // From the mortar on its back (75 above its feet less the body's bob).
            EXPECT_NEAR(from[1] - bomber->fTransform->fPosition[1], 75.0f, 5.0f) << frame;
        }
        lastLight = bomber->m_firingLight;
    }
    EXPECT_EQ(bomber->m_weapon, mortars) << "the spawner's projectile manager";
    ASSERT_GE(shotsPerAttack.size(), 2u) << attacks << " attacks";
    for (int shots : shotsPerAttack)
        EXPECT_EQ(shots, 6);
}

TEST_F(RosterFixture, TheTestEnemyComesInAlongItsFlyInSplineThenPatrols)
{
    CAIBase* flier = Pooled(ENEMYTYPE_TESTENEMY);
    ASSERT_NE(flier, nullptr);
    Frames(1);
    EXPECT_EQ(flier->m_enteredBySpline, 1);
    ASSERT_TRUE(flier->InState(flier->m_pSplineEntranceState));
    const float corner[4] = {-600.0f, 0.0f, 0.0f, 1.0f}, end[4] = {-600.0f, 0.0f, 600.0f, 1.0f};
    float nearestCorner = 1e9f, leftAt[4] = {};
    int left = -1;
    for (int frame = 2; frame <= 900 && left < 0; frame++) {
        Frames(1);
        const float* at = flier->fTransform->fPosition;
        if (flier->InState(flier->m_pSplineEntranceState)) {
            nearestCorner = std::min(nearestCorner, Flat(at, corner));
            // Along the spline: on the first leg's line or the second's.
            EXPECT_LT(std::min(std::fabs(at[2]), std::fabs(at[0] + 600.0f)), 30.0f) << frame;
        } else {
            left = frame;
            bmVectorCopy(leftAt, at);
        }
    }
    // 1,200 of spline at the walk's 2 a frame, the last tenth's step cut short where it is passed.
    ASSERT_GT(left, 480);
    EXPECT_LT(left, 620);
    EXPECT_LT(nearestCorner, 30.0f);
    EXPECT_LT(Flat(leftAt, end), 130.0f);
    EXPECT_TRUE(flier->InState(flier->m_pPatrolState));
}

TEST_F(RosterFixture, WallBugsRunTheirThreeSegmentsAndTurnBackWrapOrGoInAtTheTop)
{
    struct Case {
        const char* spawner;
        bool turnsBack, jumpsToTheFoot, goesIn;
    } const cases[] = {
        {"Turner", true, false, false},
        {"Wrapper", false, true, false},
        {"Diver", false, false, true},
    };
    struct Seen {
        CWallBug* bug = nullptr;
        float top = 0.0f, lastY = 0.0f;
        int segments = 0;   // a bit for each segment run on
        bool backwards = false, jumped = false, wentIn = false, cameOutAgain = false;
    } seen[3];
    Frames(1);   // each spawner has its bug out
    for (int i = 0; i < 3; i++) {
        auto* bug = Pooled<CWallBug>(ENEMYTYPE_WALLBUG, i);
        ASSERT_NE(bug, nullptr);
        ASSERT_NE(bug->m_pSpawnerNode, nullptr) << i;
        for (int c = 0; c < 3; c++)
            if (std::string(bug->m_pSpawnerNode->fName) == cases[c].spawner)
                seen[c].bug = bug;
    }
    for (const Seen& s : seen)
        ASSERT_NE(s.bug, nullptr);
    for (int frame = 2; frame <= 1500; frame++) {
        Frames(1);
        for (Seen& s : seen) {
            auto* patrol = static_cast<CAIWallBugPatrolState*>(s.bug->m_pPatrolState);
            const float y = s.bug->fTransform->fPosition[1];
            // The bug stays on its spline's line, 1000 across at its spot.
            EXPECT_NEAR(s.bug->fTransform->fPosition[0], 1000.0f, 1.0f) << s.bug->m_pSpawnerNode->fName << " " << frame;
            if (patrol->m_stage == WALLBUG_RUNNING) {
                s.segments |= 1 << patrol->m_segment;
                s.backwards |= patrol->m_forward == 0;
                s.jumped |= s.lastY - y > 250.0f;
                s.top = std::max(s.top, y);
            }
            s.wentIn |= patrol->m_stage == WALLBUG_GOINGIN;
            s.cameOutAgain |= s.wentIn && patrol->m_stage == WALLBUG_COMINGOUT;
            s.lastY = y;
        }
    }
    for (int c = 0; c < 3; c++) {
        const Seen& s = seen[c];
        SCOPED_TRACE(cases[c].spawner);
        EXPECT_EQ(s.segments, 0b111) << "each of the three segments";
        EXPECT_NEAR(s.top, 300.0f, 10.0f);
        EXPECT_EQ(s.backwards, cases[c].turnsBack);
        EXPECT_EQ(s.jumped, cases[c].jumpsToTheFoot);
        EXPECT_EQ(s.wentIn, cases[c].goesIn);
        EXPECT_EQ(s.cameOutAgain, cases[c].goesIn);
    }
}

TEST_F(RosterFixture, AGruntsFlightLandsOnTheScenicSlabButNotOnThePlainFloor)
{
    using Flight = CAIGenericRoboticGruntFlyState;
    struct Case {
        const char* spawner;
        float target[4];
        bool lands;
        float top;   // of the ground it comes down on
    } const cases[] = {
        {"SlabGrunt", {1200.0f, 20.0f, 1000.0f, 1.0f}, true, 20.0f},
        {"FloorGrunt", {-1200.0f, 0.0f, 1000.0f, 1.0f}, false, 0.0f},
    };
    Frames(1);
    CRoboticGrunt* grunts[2] = {};
    for (int i = 0; i < 2; i++) {
        auto* grunt = Pooled<CRoboticGrunt>(ENEMYTYPE_ROBOGRUNT_T2, i);
        ASSERT_TRUE(grunt && grunt->m_pSpawnerNode && grunt->m_pFlight) << i;
        for (int c = 0; c < 2; c++)
            if (std::string(grunt->m_pSpawnerNode->fName) == cases[c].spawner)
                grunts[c] = grunt;
    }
    ASSERT_TRUE(grunts[0] && grunts[1]);
    for (int c = 0; c < 2; c++) {
        grunts[c]->RequestState(grunts[c]->m_pChaseState);
        Frames(1);
        grunts[c]->m_pFlight->EnterState(grunts[c], nullptr, cases[c].target);
    }
    FirstFrame falls[2], lands[2], backInChase[2];
    float fallFromTarget[2] = {}, foot[2] = {};
    for (int frame = 1; frame <= 600; frame++) {
        Frames(1);
        for (int c = 0; c < 2; c++) {
            const Flight* flight = grunts[c]->m_pFlight;
            const float* at = grunts[c]->fTransform->fPosition;
            falls[c].Note(flight->m_phase == Flight::FALLING, frame);
            if (falls[c].frame == frame)
                fallFromTarget[c] = Flat(at, cases[c].target);
            // Its body's foot (a sphere of radius 50 centred 60 above its position) as it lands or, on the
            // floor, at the end.
            if (lands[c].frame < 0)
                foot[c] = at[1] + 10.0f;
            lands[c].Note(flight->m_phase == Flight::LANDING, frame);
            backInChase[c].Note(lands[c].frame > 0 && flight->Idle() && grunts[c]->InState(grunts[c]->m_pChaseState),
                                frame);
        }
    }
    for (int c = 0; c < 2; c++) {
        SCOPED_TRACE(cases[c].spawner);
        CRoboticGrunt* grunt = grunts[c];
        // Within the 4 s cruise (240 frames) and the stop it comes down, 300 a second, near its point.
        ASSERT_GT(falls[c].frame, 0);
        EXPECT_LT(falls[c].frame, 300);
        EXPECT_LT(fallFromTarget[c], 250.0f);
        EXPECT_EQ(lands[c].frame > falls[c].frame, cases[c].lands);
        EXPECT_EQ(backInChase[c].frame > lands[c].frame, cases[c].lands);
        // Down either way, on the slab's top or on the floor's (where it still waits to touch ground): its foot
        // within the contact's give below the top.
        EXPECT_LE(foot[c], cases[c].top + 0.5f);
        EXPECT_GT(foot[c], cases[c].top - 15.0f);
        if (!cases[c].lands) {
            EXPECT_EQ(grunt->m_pFlight->m_phase, Flight::FALLING);
        }
    }
}

TEST_F(RosterFixture, ALoneMeleeGruntRunsInAndAttacksOnFootWithin140)
{
    auto* grunt = Pooled<CRoboticGrunt>(ENEMYTYPE_ROBOGRUNT_T1);
    ASSERT_NE(grunt, nullptr);
    Frames(1);
    EXPECT_NE(grunt->m_poolState, ENEMYPOOL_ACTIVE) << "asleep while he is 1,500 away";
    PlaceStanding(hero, 1500.0f, -1100.0f);
    FirstFrame chases, within, attacks;
    float atAttack = 0.0f;
    int mode = -1;
    for (int frame = 1; frame <= 400; frame++) {
        Frames(1);
        const float distance = Flat(grunt->fTransform->fPosition, hero->fTransform->fPosition);
        chases.Note(grunt->InState(grunt->m_pChaseState), frame);
        within.Note(distance < 140.0f, frame);
        attacks.Note(grunt->InState(grunt->m_pAttackState), frame);
        if (attacks.frame == frame) {
            atAttack = distance;
            mode = static_cast<CAIRoboticGruntMeleeAttackState*>(grunt->m_pAttackState)->m_mode;
        }
    }
    ASSERT_GT(chases.frame, 0);
    ASSERT_GT(within.frame, chases.frame);
    // The chase runs in until he is under 140 away and attacks on the next update; alone, it never leaps.
    EXPECT_GE(attacks.frame, within.frame);
    EXPECT_LE(attacks.frame, within.frame + 1);
    EXPECT_LT(atAttack, 140.0f);
    EXPECT_EQ(mode, 0) << "on foot";
}

TEST_F(RosterFixture, TheMeleeGruntsPunchesSwingItsArmOrElbowIntoTheHeroAndHurtHim)
{
    auto* grunt = Pooled<CRoboticGrunt>(ENEMYTYPE_ROBOGRUNT_T1);
    ASSERT_NE(grunt, nullptr);
    game->m_player.Health(3);
    PlaceStanding(hero, 1500.0f, -1100.0f);
    FirstFrame attacks, harmful, hurt;
    std::string punches;   // each punch's clip as it starts: '1' to '3'
    bool harmfulAtHurt = false;
    for (int frame = 1; frame <= 400 && hurt.frame < 0; frame++) {
        const bool punching = grunt->IsAnimPlaying(bkStringCRC("attack1", 0)) ||
                              grunt->IsAnimPlaying(bkStringCRC("attack2", 0)) ||
                              grunt->IsAnimPlaying(bkStringCRC("attack3", 0));
        Frames(1);
        attacks.Note(grunt->InState(grunt->m_pAttackState), frame);
        harmful.Note(grunt->m_harmfulNodeCount > 0, frame);
        hurt.Note(game->m_player.Health() < 3, frame);
        if (hurt.frame == frame)
            harmfulAtHurt = grunt->m_harmfulNodeCount > 0;
        auto* attack = static_cast<CAIRoboticGruntMeleeAttackState*>(grunt->m_pAttackState);
        for (const char* clip : {"attack1", "attack2", "attack3"})
            if (!punching && grunt->IsAnimPlaying(bkStringCRC(clip, 0))) {
                // The first clip starts the right fist's trail, the second the left's, the third both.
                punches += clip[6];
                EXPECT_EQ(game->m_pEffectManager->Resolve(attack->m_rightPunch) != nullptr, clip[6] != '2') << clip;
                EXPECT_EQ(game->m_pEffectManager->Resolve(attack->m_leftPunch) != nullptr, clip[6] != '1') << clip;
            }
    }
    // A punch is one of the three clips of its kind, with its trails; its arm or elbow is harmful from the
    // clip's fifth frame and swings out 90 to 100 ahead, into him standing under 140 away.
    ASSERT_GT(attacks.frame, 0);
    EXPECT_FALSE(punches.empty());
    ASSERT_GT(harmful.frame, attacks.frame);
    ASSERT_GT(hurt.frame, 0) << "punches " << punches;
    EXPECT_TRUE(harmfulAtHurt);
    EXPECT_TRUE(grunt->InState(grunt->m_pAttackState));
    EXPECT_EQ(game->m_player.Health(), 2);
}

TEST_F(RosterFixture, TheBomberChoosesAPointClearOfItselfAndShrugsOffShellsAndBlastsThatHurtTheHero)
{
    auto* bomber = Pooled<CDrone>(ENEMYTYPE_BOMBERDRONE);
    ASSERT_NE(bomber, nullptr);
    auto* chase = static_cast<CAIDroneChaseState*>(bomber->m_pChaseState);
    // Its first chase heads for a point 1,500 from him, inside the outline and more than 800 from where it
    // stood.
    float stood[4] = {};
    int chased = -1;
    for (int frame = 1; frame <= 600 && chased < 0; frame++) {
        bmVectorCopy(stood, bomber->fTransform->fPosition);
        Frames(1);
        if (bomber->InState(chase))
            chased = frame;
    }
    ASSERT_GT(chased, 0);
    EXPECT_NEAR(Flat(chase->m_target, hero->fTransform->fPosition), 1500.0f, 2.0f);
    EXPECT_GT(Flat(chase->m_target, stood), 800.0f);
    EXPECT_LT(std::max(std::fabs(chase->m_target[0]), std::fabs(chase->m_target[2])), 1900.0f);

    // A direct hit of a shell of the level's mortar manager (cause 13) and a blast of the explosion manager
    // (cause 22), each dealt to the hero as well: he loses a hit point to each, the bomber nothing.
    auto* mortars = dynamic_cast<CProjectileManager*>(level->FindNode("Mortars", nullptr, 1));
    ASSERT_TRUE(mortars && mortars->PoolSize() > 0);
    ASSERT_NE(level->m_pExplosionManager, nullptr);
    PlaceStanding(hero, 0.0f, -1500.0f);
    struct Case {
        const char* by;
        bool blast;
        CPropObjectBase* target;
        bool hurt;
    } const cases[] = {
        {"shell", false, hero, true},
        {"shell", false, bomber, false},
        {"blast", true, hero, true},
        {"blast", true, bomber, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.by) + (c.hurt ? " on the hero" : " on the bomber"));
        game->m_player.Health(3);
        hero->m_hurtTimer = 0.0f;
        const int bomberHealth = bomber->m_health;
        if (c.blast) {
            float at[4];
            bmVectorCopy(at, c.target->fTransform->fPosition);
            level->m_pExplosionManager->StartExplosion(nullptr, at, c.target->fRoom, 100.0f, EXPLOSIONTYPE_FIXED,
                                                       10.0f, 0.0f, 0, 0);
        } else {
            mortars->m_pProjectiles[0]->ApplyDamage(c.target, PROJECTILEDAMAGE_HIT);
        }
        Frames(15);   // the blast grows through its 100
        EXPECT_EQ(game->m_player.Health(), c.hurt ? 2 : 3);
        EXPECT_EQ(bomber->m_health, bomberHealth);
        EXPECT_GT(bomber->m_health, 0);
    }
}

// Stands the hero `away` from the enemy along the flat direction `way`.
static void RosterFixtureStandAhead(CPropGulpo* hero, const CAIBase* enemy, float away, const float* way)
{
    const float* at = enemy->fTransform->fPosition;
    RosterLevelEnv::PlaceStanding(hero, at[0] + away * way[0], at[2] + away * way[2]);
}

// The flat unit direction from a to b; unchanged where they meet.
static void RosterFixtureWay(float* way, const float* a, const float* b)
{
    const float length = std::hypot(b[0] - a[0], b[2] - a[2]);
    if (length < 1.0f)
        return;
    way[0] = (b[0] - a[0]) / length, way[1] = 0.0f, way[2] = (b[2] - a[2]) / length;
}

TEST_F(RosterFixture, TheFloorBugBitesWithin200ThenRunsHomeIntoItsCrackAndComesOutAgain)
{
    auto* bug = Pooled<CFloorBug>(ENEMYTYPE_FLOORBUG);
    ASSERT_NE(bug, nullptr);
    const float crack[4] = {-1300.0f, 0.0f, -1300.0f, 1.0f};
    Frames(1);
    EXPECT_NE(bug->m_poolState, ENEMYPOOL_ACTIVE) << "asleep while he is 1,200 away";
    PlaceStanding(hero, -1300.0f, -1000.0f);   // inside its outline, 300 from the crack
    FirstFrame out;
    for (int frame = 1; frame <= 300 && out.frame < 0; frame++) {
        Frames(1);
        out.Note(bug->m_poolState == ENEMYPOOL_ACTIVE && bug->InState(bug->m_spawnState) && !bug->m_spawnState->m_goingIn,
                 frame);
    }
    ASSERT_GT(out.frame, 0) << "out of the crack once he is near";
    EXPECT_LT(Flat(bug->fTransform->fPosition, crack), 10.0f);
    // Kept 201 ahead of it towards the middle of its outline, it chases him without biting; at 199 it bites
    // at once. His way is fixed as the chase starts, so it runs straight at him.
    struct Case {
        float away;
        bool bites;
    } const cases[] = {{201.0f, false}, {199.0f, true}};
    float way[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    int chasedFrames = 0;
    for (int frame = 1; frame <= 900 && chasedFrames == 0; frame++) {
        RosterFixtureWay(way, bug->fTransform->fPosition, crack);
        RosterFixtureStandAhead(hero, bug, 201.0f, way);
        Frames(1);
        ASSERT_FALSE(bug->InState(bug->m_pAttackState));
        chasedFrames += bug->InState(bug->m_pChaseState);
    }
    ASSERT_EQ(chasedFrames, 1) << "its chase begins after its first 2 to 12 s";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.away);
        FirstFrame bites;
        for (int frame = 1; frame <= 30 && bites.frame < 0; frame++) {
            RosterFixtureStandAhead(hero, bug, c.away, way);
            Frames(1);
            bites.Note(bug->InState(bug->m_pAttackState), frame);
            if (bites.frame < 0) {
                ASSERT_TRUE(bug->InState(bug->m_pChaseState)) << frame;
            }
        }
        EXPECT_EQ(bites.frame, c.bites ? 1 : -1);
    }
    // Let go, it bites once, runs home, goes in (released as a death) and, he still being near, comes out
    // again.
    FirstFrame bit, home, goesIn, gone, outAgain;
    auto* bite = static_cast<CAIFloorBugAttackState*>(bug->m_pAttackState);
    for (int frame = 1; frame <= 900 && outAgain.frame < 0; frame++) {
        Frames(1);
        bit.Note(bug->InState(bite) && bite->m_stage == FLOORBUG_ATTACK_BITE, frame);
        home.Note(bit.frame > 0 && bug->InState(bug->m_returnState), frame);
        goesIn.Note(home.frame > 0 && bug->InState(bug->m_spawnState) && bug->m_spawnState->m_goingIn, frame);
        if (goesIn.frame == frame) {
            EXPECT_LT(Flat(bug->fTransform->fPosition, crack), 50.0f);
        }
        gone.Note(goesIn.frame > 0 && bug->m_poolState == ENEMYPOOL_FREE, frame);
        outAgain.Note(gone.frame > 0 && bug->m_poolState == ENEMYPOOL_ACTIVE && bug->InState(bug->m_spawnState) &&
                          !bug->m_spawnState->m_goingIn,
                      frame);
    }
    ASSERT_GT(bit.frame, 0);
    ASSERT_GT(home.frame, bit.frame);
    ASSERT_GT(goesIn.frame, home.frame);
    ASSERT_GT(gone.frame, goesIn.frame);
    EXPECT_GT(outAgain.frame, gone.frame);
    EXPECT_FALSE(bug->InState(bite)) << "the attack never finished by itself";
}

// The flat unit direction square to the enemy's facing on the side towards the point: its step along its
// facing in the coming frame takes it no nearer to what stands there.
static void RosterFixtureSideways(float* way, const CAIBase* enemy, const float* towards)
{
    float facing[4];
    bmQuatToDirection(facing, enemy->fTransform->fOrientation, nullptr);
    const float across = std::hypot(facing[0], facing[2]);
    way[0] = facing[2] / across, way[1] = 0.0f, way[2] = -facing[0] / across;
    const float* at = enemy->fTransform->fPosition;
    if (way[0] * (towards[0] - at[0]) + way[2] * (towards[2] - at[2]) < 0.0f)
        way[0] = -way[0], way[2] = -way[2];
}

TEST_F(RosterFixture, TheScrutterLightsItsFuseWithin200AndGoesOffASecondLater)
{
    auto* scrutter = Pooled<CScrutter>(ENEMYTYPE_SCRUTTER_T2);
    ASSERT_NE(scrutter, nullptr);
    const float inside[4] = {-1000.0f, 0.0f, 1000.0f, 1.0f};   // well inside the outline, off the nest
    PlaceStanding(hero, -1500.0f, 1050.0f);                      // 450 from the nest: it wakes
    float way[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    int patrolled = 0;
    for (int frame = 1; frame <= 600 && patrolled < 60; frame++) {
        if (scrutter->m_poolState == ENEMYPOOL_ACTIVE) {
            RosterFixtureSideways(way, scrutter, inside);
            RosterFixtureStandAhead(hero, scrutter, 201.0f, way);
        }
        Frames(1);
        patrolled += scrutter->InState(scrutter->m_pPatrolState);
    }
    ASSERT_EQ(patrolled, 60) << "out of its nest and patrolling";
    // Held 201 to its side, it patrols on with its fuse cold; at 199 it chases and lights it at once.
    struct Case {
        float away;
        bool chases;
    } const cases[] = {{201.0f, false}, {199.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.away);
        FirstFrame chases;
        for (int frame = 1; frame <= 120 && chases.frame < 0; frame++) {
            RosterFixtureSideways(way, scrutter, inside);
            RosterFixtureStandAhead(hero, scrutter, c.away, way);
            Frames(1);
            chases.Note(scrutter->InState(scrutter->m_pChaseState), frame);
        }
        EXPECT_EQ(chases.frame, c.chases ? 1 : -1);
        EXPECT_EQ(scrutter->m_vaziLit, c.chases ? 1 : 0);
    }
    // Let go, it burns its 1 s fuse down (60 frames, give or take the frame it was lit on) and detonates,
    // then dies.
    FirstFrame detonates, dies;
    for (int frame = 1; frame <= 400 && dies.frame < 0; frame++) {
        Frames(1);
        detonates.Note(scrutter->InState(scrutter->m_explosionState), frame);
        dies.Note(scrutter->InState(scrutter->m_pDeathState), frame);
    }
    EXPECT_NEAR(detonates.frame, 60, 1);
    EXPECT_GT(dies.frame, detonates.frame);
}

TEST_F(RosterFixture, TheTierOneSpinnerPatrolsItsSplineUntilHeStepsIntoItsOutline)
{
    auto* top = Pooled<CSpinner>(ENEMYTYPE_SPINNER_T1);
    ASSERT_NE(top, nullptr);
    // He stands outside its outline: it runs TopPath, x 300 to 700, along z = -900 the whole time, each turn
    // a little past the knot and swinging it some 50 off the line.
    float minX = 1e9f, maxX = -1e9f, offLine = 0.0f;
    bool alwaysPatrols = true;
    for (int frame = 1; frame <= 600; frame++) {
        Frames(1);
        const float* at = top->fTransform->fPosition;
        minX = std::min(minX, at[0]), maxX = std::max(maxX, at[0]);
        offLine = std::max(offLine, std::fabs(at[2] + 900.0f));
        alwaysPatrols &= top->InState(top->m_pPatrolState);
    }
    EXPECT_EQ(top->m_enemyType, ENEMYTYPE_SPINNER_T1);
    EXPECT_TRUE(alwaysPatrols);
    EXPECT_LT(minX, 300.0f);
    EXPECT_GT(minX, 200.0f);
    EXPECT_GT(maxX, 700.0f);
    EXPECT_LT(maxX, 800.0f);
    EXPECT_LT(offLine, 60.0f);
    EXPECT_EQ(top->ElectricityEffect(), nullptr) << "the lowest tier has no arc";
    // Inside it, beside the middle of its path, he is charged.
    PlaceStanding(hero, 500.0f, -780.0f);
    FirstFrame charges;
    for (int frame = 1; frame <= 300 && charges.frame < 0; frame++) {
        Frames(1);
        charges.Note(top->InState(top->m_pChaseState), frame);
    }
    EXPECT_GT(charges.frame, 0);
}

TEST_F(RosterFixture, TheElectrifiedSpinnerHurtsTheHeroLandingOnItButNotWhenHeButtBouncesOntoIt)
{
    auto* sparky = Pooled<CSpinner>(ENEMYTYPE_SPINNER_T2);
    ASSERT_NE(sparky, nullptr);
    Frames(30);
    ASSERT_EQ(sparky->m_isElectrified, 1);
    ASSERT_TRUE(sparky->InState(sparky->m_pPatrolState));
    struct Case {
        bool bounces;
        bool hurt;
    } const cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bounces ? "butt bounce" : "fall");
        game->m_player.Health(3);
        hero->m_hurtTimer = 0.0f;
        // Dropped from 300 above it and kept over it as he falls; for the bounce the jump button pressed once
        // he falls (in the air it is the butt bounce).
        PlaceStanding(hero, sparky->fTransform->fPosition[0], sparky->fTransform->fPosition[2], 300.0f);
        std::string error;
        ASSERT_TRUE(plPadScriptLoadText(std::to_string(plRetraceCount() + 1) + " 0 buttons=\n", error)) << error;
        bool pressed = false, bouncingAtTouch = false;
        FirstFrame hurt, touches;
        for (int frame = 1; frame <= 90 && (touches.frame < 0 || frame <= touches.frame + 5); frame++) {
            const float* at = sparky->fTransform->fPosition;
            const float y = hero->fTransform->fPosition[1];
            for (CFTransform* t : {hero->fTransform, hero->fNextTransform})
                t->SetPosition(at[0], y, at[2]);
            const float over[4] = {at[0], hero->fGetBody()->position[1], at[2], 1.0f};
            bcBodySetPosition(hero->fGetBody(), over, BBODYPOSREF_ROTATION, 1, 0);
            if (c.bounces && !pressed && hero->InState(hero->m_pFallingState)) {
                pressed = true;
                const uint32_t now = plRetraceCount();
                ASSERT_TRUE(plPadScriptLoadText(std::to_string(now + 1) + " 0 buttons=A\n" + std::to_string(now + 3) +
                                                    " 0 buttons=\n",
                                                error))
                    << error;
            }
            Frames(1);
            // His sphere (40 across, 40 up) on its sphere (45 across, 45 up): his feet 90 above its own.
            touches.Note(hero->fTransform->fPosition[1] - sparky->fTransform->fPosition[1] < 92.0f, frame);
            if (touches.frame == frame)
                bouncingAtTouch = hero->IsButtBouncing() != 0;
            hurt.Note(game->m_player.Health() < 3, frame);
        }
        ASSERT_GT(touches.frame, 0) << "he came down on it";
        EXPECT_EQ(bouncingAtTouch, c.bounces);
        EXPECT_EQ(hurt.frame > 0, c.hurt);
        EXPECT_GE(game->m_player.Health(), 2) << "one hit point at most";
        // Off it again before the next case.
        PlaceStanding(hero, 0.0f, -1500.0f);
        Frames(60);
    }
}

TEST_F(RosterFixture, AScrutterKnockedBackIntoASteepFaceGoesOffOnTheNextUpdateButNotAlongTheFloor)
{
    // The nest's scrutter, once out and patrolling, set down and knocked straight away from the hero standing
    // 250 off (beyond its 200 reach, so its fuse is cold): first towards the ramp's 60-degree face, whose
    // normal (-0.866, 0.5, 0) is 0.5 up, then, when the nest has sent out the next, over the floor, whose
    // normal is straight up.
    struct Case {
        float z;
        bool intoTheRamp;
    } const cases[] = {{-300.0f, true}, {-800.0f, false}};
    auto* scrutter = Pooled<CScrutter>(ENEMYTYPE_SCRUTTER_T2);
    ASSERT_NE(scrutter, nullptr);
    const float rampFoot = 1589.2f;   // where the face meets the floor's top
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        PlaceStanding(hero, 0.0f, -1500.0f);
        int patrolled = 0;
        for (int frame = 1; frame <= 600 && patrolled < 30; frame++) {
            Frames(1);
            patrolled = scrutter->m_poolState == ENEMYPOOL_ACTIVE && scrutter->InState(scrutter->m_pPatrolState)
                            ? patrolled + 1
                            : 0;
        }
        ASSERT_EQ(patrolled, 30) << "out of its nest and patrolling";
        ASSERT_EQ(scrutter->m_vaziLit, 0);
        // Set down where wanted, it pops out of the floor and settles within 20 frames, still patrolling.
        PlaceStanding(scrutter, 1540.0f, c.z);
        Frames(20);
        _TBBody* body = scrutter->fGetBody();
        ASSERT_TRUE(body && body->geometry->type == BBODYTYPE_SPHERE);
        const float radius = body->geometry->data.sphere->radius;
        PlaceStanding(hero, body->position[0] - 250.0f, body->position[2]);
        scrutter->HurtEnemy(EAIBaseHurtReason(3), 1);
        FirstFrame lit, goesOff;
        float furthest = 0.0f, faceGap = 0.0f;
        for (int frame = 1; frame <= 300 && goesOff.frame < 0; frame++) {
            Frames(1);
            const bool hurt = scrutter->InState(scrutter->m_pHurtState);
            if (!hurt && lit.frame < 0)
                break;   // up from its knock-down into the chase, which lights it anyway
            const float* at = body->position;   // its sphere's centre
            lit.Note(scrutter->m_vaziLit == 1, frame);
            if (lit.frame == frame) {
                EXPECT_TRUE(hurt);
                EXPECT_EQ(scrutter->m_vaziTimer, 0.0f) << "no fuse left to burn";
                // From the face's plane, through the foot with the normal (-0.866, 0.5, 0).
                faceGap = -0.8660254f * (at[0] - rampFoot) + 0.5f * at[1];
            }
            goesOff.Note(scrutter->InState(scrutter->m_explosionState), frame);
            furthest = std::max(furthest, at[0]);
        }
        if (c.intoTheRamp) {
            ASSERT_GT(lit.frame, 0);
            EXPECT_EQ(goesOff.frame, lit.frame + 1);
            EXPECT_NEAR(faceGap, radius, 2.0f) << "touching the face";
        } else {
            EXPECT_EQ(lit.frame, -1);
            EXPECT_EQ(goesOff.frame, -1);
            EXPECT_GT(furthest, rampFoot) << "its centre past where the face meets the floor in the other case";
        }
    }
}

TEST_F(RosterFixture, ABomberWithNoClearPointInItsOutlineKeepsTheLastOfItsTries)
{
    // The yard's bomber blown up, its pool's drone comes again for the spawner Cornered, inside an outline
    // 400 across with the hero: every point 1,500 from him lies outside it, so each of its 37 tries fails.
    auto* drone = Pooled<CDrone>(ENEMYTYPE_BOMBERDRONE);
    ASSERT_NE(drone, nullptr);
    for (int frame = 1; frame <= 600 && drone->m_poolState != ENEMYPOOL_ACTIVE; frame++)
        Frames(1);
    ASSERT_EQ(drone->m_poolState, ENEMYPOOL_ACTIVE);
    drone->m_health = 0;
    drone->Die();
    for (int frame = 1; frame <= 600 && drone->m_poolState != ENEMYPOOL_FREE; frame++)
        Frames(1);
    ASSERT_EQ(drone->m_poolState, ENEMYPOOL_FREE);
    PlaceStanding(hero, 1500.0f, 1500.0f);
    ASSERT_EQ(CaseEnemy<CDrone>("Cornered"), drone);
    auto* chase = static_cast<CAIDroneChaseState*>(drone->m_pChaseState);
    float stood[4];
    bmVectorCopy(stood, drone->fTransform->fPosition);
    for (int frame = 1; frame <= 60 && !drone->InState(chase); frame++) {
        bmVectorCopy(stood, drone->fTransform->fPosition);
        Frames(1);
    }
    ASSERT_TRUE(drone->InState(chase));
    EXPECT_LT(Flat(stood, Get<CFWorldNode>(level, "Cornered")->fTransform->fPosition), 50.0f);
    const float* he = hero->fTransform->fPosition;
    EXPECT_NEAR(Flat(chase->m_target, he), 1500.0f, 2.0f);
    // The first try turns its own side of him by up to a quarter turn either way; the tries after it turn
    // 10, 20, ... 360 degrees more, 6,660 in all, so the last lies on his far side from the drone.
    const float towardsTarget = (chase->m_target[0] - he[0]) * (stood[0] - he[0]) +
                                (chase->m_target[2] - he[2]) * (stood[2] - he[2]);
    EXPECT_LT(towardsTarget, 0.0f);
    // With him within its 1,200 it attacks from where it stands, inside its outline.
    for (int frame = 1; frame <= 300; frame++) {
        Frames(1);
        const float* at = drone->fTransform->fPosition;
        EXPECT_LT(std::max(std::fabs(at[0] - 1600.0f), std::fabs(at[2] - 1600.0f)), 200.0f) << frame;
    }
    EXPECT_TRUE(drone->InState(drone->m_pAttackState));
}

TEST_F(RosterFixture, OnceTheHeroHasLeftTheCharacterListNoEnemyReadsHimAndNoneFires)
{
    auto* bomber = Pooled<CDrone>(ENEMYTYPE_BOMBERDRONE);
    ASSERT_NE(bomber, nullptr);
    for (int frame = 1; frame <= 1500 && !bomber->InState(bomber->m_pAttackState); frame++)
        Frames(1);
    ASSERT_TRUE(bomber->InState(bomber->m_pAttackState));
    CCharacterManager::m_pCharacterManager->RemoveFromList(hero);
    ASSERT_EQ(CCharacterManager::CurrentCharacter(), nullptr);
    std::vector<CAIBase*> enemies;
    for (const CEnemyManager::SPool& pool : manager->m_pools)
        for (int i = 0; i < pool.size; i++)
            enemies.push_back(pool.enemies[i]);
    std::vector<int> attacking(enemies.size());
    for (size_t i = 0; i < enemies.size(); i++)
        attacking[i] = enemies[i]->InState(enemies[i]->m_pAttackState);
    FirstFrame attackEnds;
    float light = bomber->m_firingLight;
    for (int frame = 1; frame <= 900; frame++) {
        Frames(1);
        // Its attack keeps its facing and finishes without a shot, and no enemy starts an attack or a shot.
        EXPECT_LE(bomber->m_firingLight, light) << frame;
        light = bomber->m_firingLight;
        attackEnds.Note(!bomber->InState(bomber->m_pAttackState), frame);
        for (size_t i = 0; i < enemies.size(); i++) {
            const int now = enemies[i]->InState(enemies[i]->m_pAttackState);
            EXPECT_LE(now, attacking[i]) << enemies[i]->fName << " " << frame;
            attacking[i] = now;
            if (auto* grunt = dynamic_cast<CRoboticGrunt*>(enemies[i])) {
                EXPECT_EQ(grunt->m_firingLightTimer, 0.0f) << grunt->fName << " " << frame;
            }
        }
    }
    EXPECT_GT(attackEnds.frame, 0);
}

}   // namespace
