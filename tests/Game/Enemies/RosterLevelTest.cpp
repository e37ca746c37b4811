// The demo disc's play level "levels\demo\roster", loaded over the static
// world "S1" and played headless with the hero walked up the road by a pad
// script: he punches the test enemy dead, waits by the crack while the
// floor bugs come out and bite and walks on (they go back in), passes the
// spinner patrolling its spline with its arc and beam, draws a scrutter off
// its knot (it lights its fuse and explodes), passes the wall bug running
// up its pillar and back, stops before the gunner drone, which fires at
// him from the point it chose, and walks on to wake the laser grunt at the
// road's end, which hops and fires at him. The enemies wear the actors built from glTF
// with the clips their classes play. The pools' free enemies wait out of the
// simulation, unmoved, and come back where their spawners put them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Enemies/CAIBase.h"
#include "Enemies/CDrone.h"
#include "Enemies/CFloorBug.h"
#include "Enemies/COneOffSpawner.h"
#include "Enemies/CRoboticGrunt.h"
#include "Enemies/CScrutter.h"
#include "Enemies/CSpinner.h"
#include "Enemies/CWallBug.h"
#include "Game/Enemies/RosterLevelEnv.h"
#include "Game/Framework/Overlays/PixelCheck.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

struct RosterRoad : RosterLevelEnv {
    void SetUp() override
    {
        RosterLevelEnv::SetUp();
        LoadRoster("roster", "Road", "RoadCamera");
    }
    // One frame drawn through the road's camera, checked against the stored picture under roster/.
    void Shoot(const char* stored)
    {
        DrawThrough(camera->fCamera);
        bCheckPicture(std::string("roster/") + stored, 2);
    }
    // Pixels worked out by hand. The camera stands at (0, 2600, -3600) looking at the origin (35.8 degrees
    // down); its 60 degrees across the 4:3 view are 443 pixels for a tangent of 1 across and 517 up and
    // down from the middle (256, 224). The ambient of 60 alone lights a face at 60 / 128 of its colour.
    //   - row 107 the floor's far edge (z = 2500): above it nothing, (256, 90) black;
    //   - (150, 380) the floor at (-749, 0, -1613), (90, 150, 80) -> (42, 70, 38);
    //   - (297, 135) the pillar's near face at (500, 200, 1300), (150, 110, 80) -> (70, 52, 38);
    //   - (202, 176) the nest's top at (-600, 60, 700), (110, 90, 130) -> (52, 42, 61);
    //   - (227, 278) the crack's top at (-250, 4, -700), (40, 30, 25) -> (19, 14, 12).
    static void ExpectRoad()
    {
        ExpectPixelByHand(256, 90, 0, 0, 0);
        ExpectPixelByHand(150, 380, 42, 70, 38);
        ExpectPixelByHand(297, 135, 70, 52, 38);
        ExpectPixelByHand(202, 176, 52, 42, 61);
    }
    // The body of a type-16 grunt, its box 55 above its feet projected by the road's camera, shows the static
    // world's orange (176, 90, 22) in place of its actor's own yellow (172, 142, 30): whatever the light's
    // strength, red stands to green as 1.96 (the yellow's 1.21, the floor's green 0.6) and green is over twice
    // blue.
    static void ExpectOrangeGruntAt(const float* feet)
    {
        const float body[3] = {feet[0], feet[1] + 55.0f, feet[2]};
        int x = 0, y = 0;
        RoadPixel(body, &x, &y);
        uint8_t rgba[4];
        plGXReadEFB(x, y, 1, 1, rgba);
        EXPECT_GT(rgba[0], 40) << x << ", " << y;
        EXPECT_NEAR(float(rgba[0]) / float(std::max<uint8_t>(rgba[1], 1)), 1.96f, 0.2f) << x << ", " << y;
        EXPECT_GT(rgba[1], 2 * rgba[2]);
    }
};

TEST_F(RosterRoad, TheEnemiesWearTheirActorsWithTheClipsTheirClassesPlay)
{
    Frames(1);
    struct Case {
        EEnemyType type;
        std::vector<const char*> clips;
    };
    const Case cases[] = {
        {ENEMYTYPE_TESTENEMY, {"walk", "run", "breathe", "attack1", "gethit", "death"}},
        {ENEMYTYPE_FLOORBUG, {"breathe", "attack1", "struggle", "getoutcrack", "getincrack", "run", "runattack"}},
        {ENEMYTYPE_WALLBUG, {"out_ground", "wallrun", "in_ground"}},
        {ENEMYTYPE_SCRUTTER_T1, {"scrutterwalk", "scrutterrun", "detonate", "breathe"}},
        {ENEMYTYPE_GUNNERDRONE, {"breathe", "idle", "walk", "run", "fireloop", "gethitleft", "gethitright"}},
        {ENEMYTYPE_ROBOGRUNT_T2, {"breathe", "idle", "walk", "run", "attackrun", "attack1", "attack2",
                                  "attack3", "sidestepleft", "sidestepright", "block", "enterfly", "boostlaunch",
                                  "boost", "enterfall", "enterstop", "enterland", "boostland", "aimstart", "aimloop",
                                  "aimfire", "fireloop", "gethit", "gethitbuttbounce", "death2"}},
    };
    for (const Case& c : cases) {
        CAIBase* enemy = Pooled(c.type);
        ASSERT_NE(enemy, nullptr) << c.type;
        // An enemy's own named set, found in whichever package holds it.
        CFAnimationResource* set = Clips(enemy);
        ASSERT_TRUE(set && set->fSet) << "the set of enemy type " << c.type << " is loaded";
        for (const char* clip : c.clips)
            EXPECT_NE(set->FindSegment(bkStringCRC(clip, 0)), nullptr) << c.type << " " << clip;
    }
    // The grunt's punch is played by type: its three punches are the variants of "attack".
    const _TBActorAnimSegment* punch = Clips(Pooled(ENEMYTYPE_ROBOGRUNT_T2))->FindSegmentOfType(bkStringCRC("attack", 0), 0);
    ASSERT_NE(punch, nullptr);
    EXPECT_EQ(punch->crc, bkStringCRC("attack1", 0));
    EXPECT_EQ(punch->variantCount, 3);
    // The nodes the classes name: the spinner's electrode and head, the critter's canopy sockets.
    auto* spinner = Pooled<CSpinner>(ENEMYTYPE_SPINNER_T2);
    ASSERT_NE(spinner, nullptr);
    for (const char* node : {"spine", "head"})
        EXPECT_NE(spinner->fActorResource->FindNode(bkStringCRC(node, 0)), nullptr) << node;
    CAIBase* critter = Pooled(ENEMYTYPE_SCRUTTER_T1);
    for (const char* node : {"attach_left", "attach_right"})
        EXPECT_NE(critter->fActorResource->FindNode(bkStringCRC(node, 0)), nullptr) << node;
    // The grunt's flight node, its arm's socket, its dangerous elbow and its muzzle; its arm and weapon.
    auto* grunt = Pooled<CRoboticGrunt>(ENEMYTYPE_ROBOGRUNT_T2);
    ASSERT_NE(grunt, nullptr);
    for (const char* node : {"spine1", "weaponattach", "lelbow", "projectilenode"})
        EXPECT_NE(grunt->fActorResource->FindNode(bkStringCRC(node, 0)), nullptr) << node;
}

TEST_F(RosterRoad, TheGruntCopiesItsArmOnceAndKeepsItOverRespawns)
{
    auto* grunt = Pooled<CRoboticGrunt>(ENEMYTYPE_ROBOGRUNT_T2);
    CFWorldNode* laser = Get<CFWorldNode>(level, "Laser");
    ASSERT_TRUE(grunt && laser);
    CFWorldSector* sector = laser->fSector;
    const int nodes = sector->fNodeCount;
    const std::string armName = std::string(grunt->fName) + "_Arm";
    CFWorldNode* arm = nullptr;
    for (int spawn = 0; spawn < 4; spawn++) {
        grunt->CopyAttributesFromSpawner(laser);
        grunt->RestoreEnemy();
        if (spawn == 0)
            arm = grunt->m_pArm;
        ASSERT_NE(arm, nullptr);
        EXPECT_EQ(grunt->m_pArm, arm) << "spawn " << spawn;
        EXPECT_EQ(sector->fNodeCount, nodes + 1) << "one copy of GruntArm, spawn " << spawn;
        EXPECT_EQ(sector->FindNode(armName.c_str()), arm);
        EXPECT_TRUE(arm->fFlags & FWORLDNODE_SHOWN);
        grunt->ReleaseEnemy();
        EXPECT_FALSE(arm->fFlags & FWORLDNODE_SHOWN) << "hidden with its released grunt";
    }
    EXPECT_EQ(armName, arm->fName);
}

// The pools' free enemies wait with their bodies out of the road's simulation, moved by nothing: left in it,
// they rested at their masters' places pushing each other about. Handed out, each body is back in the
// simulation where its spawner puts it.
TEST_F(RosterRoad, FreeEnemiesWaitOutOfTheSimulationUnmovedAndComeBackAtTheirSpawnersPlaces)
{
    auto* physics = Get<CFWorldNodeSimulation>(level, "RoadPhysics");
    ASSERT_NE(physics, nullptr);
    struct Watched {
        CAIBase* enemy;
        int32_t state;
        float restsAt[3];
    };
    std::vector<Watched> watched;
    for (const CEnemyManager::SPool& pool : manager->m_pools)
        for (int i = 0; i < pool.size; i++) {
            CAIBase* enemy = pool.enemies[i];
            ASSERT_NE(enemy, nullptr);
            const float* at = enemy->fTransform->fPosition;
            watched.push_back({enemy, enemy->m_poolState, {at[0], at[1], at[2]}});
        }
    ASSERT_EQ(watched.size(), 10u);
    int spawns = 0, freed = 0;
    PlayPadFile("roster/walk.pad");
    for (int frame = 1; frame <= 2000; frame++) {
        Frames(1);
        for (Watched& w : watched) {
            SCOPED_TRACE(std::string(w.enemy->fName) + " at frame " + std::to_string(frame));
            const float* at = w.enemy->fTransform->fPosition;
            const _TBBody* body = w.enemy->fGetBody();
            if (w.enemy->m_poolState == ENEMYPOOL_FREE) {
                if (w.state != ENEMYPOOL_FREE) {
                    freed++;
                    for (int i = 0; i < 3; i++)
                        w.restsAt[i] = at[i];
                }
                ASSERT_EQ(body->simulation, nullptr);
                for (int i = 0; i < 3; i++)
                    ASSERT_EQ(at[i], w.restsAt[i]) << "axis " << i;
            } else if (w.state == ENEMYPOOL_FREE) {
                spawns++;
                ASSERT_EQ(body->simulation, &physics->fSimulation);
                const CFWorldNode* spawner = w.enemy->m_pSpawnerNode;
                ASSERT_NE(spawner, nullptr);
                EXPECT_LT(Flat(at, spawner->fTransform->fPosition), 100.0f) << "its masters place is over 1,000 away";
            }
            w.state = w.enemy->m_poolState;
        }
    }
    // Every enemy of the pools came out, the floor bugs again and again out of their crack; the probe, the bugs
    // and a scrutter went back to their pools.
    EXPECT_GE(spawns, 10);
    EXPECT_GE(freed, 4);
}

// A checkpoint's load kills a one-off spawner, which puts a fresh enemy into play on the next frame: the probe's
// spawner stands outside the road's simulation node, and its enemy comes back with its body in its own
// simulation, where it stands on the floor and the hero can meet it.
TEST_F(RosterRoad, AOneOffsEnemyBroughtBackAfterAKillHasItsBodyInTheSimulation)
{
    auto* physics = Get<CFWorldNodeSimulation>(level, "RoadPhysics");
    auto* spawner = Get<COneOffSpawner>(level, "Probe");
    ASSERT_TRUE(physics && spawner);
    EXPECT_EQ(spawner->m_simulationNode, nullptr);
    Frames(1);
    CAIBase* probe = spawner->m_enemies[0];
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->fGetBody()->simulation, &physics->fSimulation);
    for (int kill = 0; kill < 2; kill++) {
        SCOPED_TRACE(kill);
        Frames(30);
        spawner->Kill();
        EXPECT_EQ(probe->m_poolState, ENEMYPOOL_FREE);
        EXPECT_EQ(probe->fGetBody()->simulation, nullptr);
        Frames(1);
        ASSERT_EQ(spawner->m_enemies[0], probe) << "the pool's one probe, put into play again";
        EXPECT_EQ(probe->fGetBody()->simulation, &physics->fSimulation);
        EXPECT_LT(Flat(probe->fTransform->fPosition, spawner->fTransform->fPosition), 20.0f);
        Frames(60);
        EXPECT_NEAR(probe->fTransform->fPosition[1], hero->fTransform->fPosition[1], 0.1f)
            << "resting a little into the floor, as the hero stands";
        EXPECT_EQ(probe->fGetBody()->simulation, &physics->fSimulation);
    }
}

TEST_F(RosterRoad, TheHeroMeetsEachEnemyInTurn)
{
    CAIBase* probe = Pooled(ENEMYTYPE_TESTENEMY);
    CFloorBug* bugs[2] = {Pooled<CFloorBug>(ENEMYTYPE_FLOORBUG, 0), Pooled<CFloorBug>(ENEMYTYPE_FLOORBUG, 1)};
    auto* spinner = Pooled<CSpinner>(ENEMYTYPE_SPINNER_T2);
    auto* wallBug = Pooled<CWallBug>(ENEMYTYPE_WALLBUG);
    auto* drone = Pooled<CDrone>(ENEMYTYPE_GUNNERDRONE);
    auto* grunt = Pooled<CRoboticGrunt>(ENEMYTYPE_ROBOGRUNT_T2);
    ASSERT_TRUE(probe && bugs[0] && bugs[1] && spinner && wallBug && drone && grunt);
    CScrutter* scrutters[3];
    for (int i = 0; i < 3; i++) {
        scrutters[i] = Pooled<CScrutter>(ENEMYTYPE_SCRUTTER_T1, i);
        ASSERT_NE(scrutters[i], nullptr);
    }
    const int startHealth = game->m_player.Health();

    FirstFrame probeChases, probeDead, bugOut, bugBites, bugHeadsHome, bugGoesIn, bugGone, heroBitten;
    FirstFrame fuseLit, exploded, scrutterDead, wallUp, wallDown, droneAttacks, firstShot;
    FirstFrame gruntWakes, gruntHops, gruntLands, gruntAims, gruntShot;
    float hopTop = 0.0f, gruntFloor = 0.0f;
    int gruntShots = 0;
    std::vector<int> flying;
    float fromChosen = -1.0f, fromHero = -1.0f, shotDistance = 0.0f;
    float spinnerMinX = 1e9f, spinnerMaxX = -1e9f, wallTop = 0.0f;
    bool spinnerAlwaysPatrols = true;
    int shots = 0;
    float lastLight = 0.0f;
    CScrutter* lit = nullptr;
    float knotX[3] = {};
    PlayPadFile("roster/walk.pad");
    // The grunt's first hop waits out the five seconds of its landing before it woke, then takes its chance
    // at each count of its chase: the run goes on well past the pad script's end for it.
    for (int frame = 1; frame <= 3200; frame++) {
        Frames(1);
        const float* heroAt = hero->fTransform->fPosition;
        probeChases.Note(probe->InState(probe->m_pChaseState), frame);
        probeDead.Note(probe->m_health < 1 && probe->InState(probe->m_pDeathState), frame);
        for (CFloorBug* bug : bugs) {
            const bool active = bug->m_poolState == ENEMYPOOL_ACTIVE;
            bugOut.Note(active && bug->InState(bug->m_spawnState) && !bug->m_spawnState->m_goingIn, frame);
            auto* bite = static_cast<CAIFloorBugAttackState*>(bug->m_pAttackState);
            bugBites.Note(bug->InState(bite) && bite->m_stage == FLOORBUG_ATTACK_BITE, frame);
            bugHeadsHome.Note(bugBites.frame > 0 && bug->InState(bug->m_returnState), frame);
            bugGoesIn.Note(bugHeadsHome.frame > 0 && bug->InState(bug->m_spawnState) && bug->m_spawnState->m_goingIn, frame);
        }
        bugGone.Note(bugGoesIn.frame > 0 && bugs[0]->m_poolState == ENEMYPOOL_FREE && bugs[1]->m_poolState == ENEMYPOOL_FREE,
                     frame);
        heroBitten.Note(game->m_player.Health() < startHealth, frame);
        spinnerMinX = std::min(spinnerMinX, spinner->fTransform->fPosition[0]);
        spinnerMaxX = std::max(spinnerMaxX, spinner->fTransform->fPosition[0]);
        spinnerAlwaysPatrols &= spinner->InState(spinner->m_pPatrolState);
        for (CScrutter* scrutter : scrutters)
            if (scrutter->m_vaziLit && !lit)
                lit = scrutter;
        if (frame == 880) {
            // Before he walks on, each scrutter of the nest has walked to its own knot of NestKnots.
            for (int i = 0; i < 3; i++) {
                const CFWorldNode* goTo = scrutters[i]->m_pSecondPathNode;
                ASSERT_NE(goTo, nullptr) << i;
                knotX[i] = goTo->fTransform->fPosition[0];
                EXPECT_NEAR(goTo->fTransform->fPosition[2], 800.0f, 1.0f) << i;
                EXPECT_LT(Flat(scrutters[i]->fTransform->fPosition, goTo->fTransform->fPosition), 100.0f) << i;
                // Its two canopies, copied from the level's at its spawn, sit on its sockets.
                const struct {
                    CFWorldNode* canopy;
                    const char* socket;
                } wings[2] = {{scrutters[i]->m_leftCanopy, "attach_left"}, {scrutters[i]->m_rightCanopy, "attach_right"}};
                for (const auto& wing : wings) {
                    SCOPED_TRACE(wing.socket);
                    ASSERT_NE(wing.canopy, nullptr) << i;
                    ASSERT_NE(wing.canopy->fTransform, nullptr) << i << ": a canopy with no transform stays put";
                    CFActorResource* body = scrutters[i]->fActorResource;
                    _TFNodeInstancePtr* socket = body->GetNewNodeInstancePtr(bkStringCRC(wing.socket, 0));
                    float at[4] = {};
                    ASSERT_TRUE(socket && body->GetNodeInfo(socket, at, nullptr, nullptr)) << i;
                    for (int k = 0; k < 3; k++)
                        EXPECT_NEAR(wing.canopy->fTransform->fPosition[k], at[k], 1.0f) << i << ", " << k;
                }
            }
        }
        fuseLit.Note(lit != nullptr, frame);
        exploded.Note(lit && lit->InState(lit->m_explosionState), frame);
        scrutterDead.Note(lit && lit->InState(lit->m_pDeathState), frame);
        auto* wall = static_cast<CAIWallBugPatrolState*>(wallBug->m_pPatrolState);
        const float wallY = wallBug->fTransform->fPosition[1];
        wallTop = std::max(wallTop, wallY);
        wallUp.Note(wall->m_stage == WALLBUG_RUNNING && wallY > 250.0f, frame);
        wallDown.Note(wallUp.frame > 0 && wallY < 50.0f, frame);
        if (droneAttacks.frame < 0 && drone->InState(drone->m_pAttackState)) {
            fromChosen = Flat(drone->fTransform->fPosition, static_cast<CAIDroneChaseState*>(drone->m_pChaseState)->m_target);
            fromHero = Flat(drone->fTransform->fPosition, heroAt);
        }
        droneAttacks.Note(drone->InState(drone->m_pAttackState), frame);
        if (frame == bugBites.frame) {
            // A floor bug bites beside the hero, by the crack.
            Shoot("bite.png");
            ExpectRoad();
            ExpectPixelByHand(227, 278, 19, 14, 12);
        }
        if (frame == exploded.frame) {
            // The scrutter that chased him has burnt its fuse down: it detonates.
            Shoot("fuse.png");
            ExpectRoad();
        }
        if (frame == 1700) {
            // He stands before the pillar; the drone fires at him.
            Shoot("drone.png");
            ExpectRoad();
        }
        if (drone->m_firingLight > lastLight) {
            shots++;
            if (firstShot.frame < 0)
                shotDistance = Flat(drone->fTransform->fPosition, heroAt);
            firstShot.Note(true, frame);
        }
        lastLight = drone->m_firingLight;
        // The grunt: woken, hopping (a flight out of the chase), aiming, and each projectile of its own
        // manager newly flying counted as a shot.
        gruntWakes.Note(grunt->m_poolState == ENEMYPOOL_ACTIVE && grunt->InState(grunt->m_pChaseState), frame);
        const bool hopping = grunt->m_pFlight && !grunt->m_pFlight->Idle() && grunt->InState(grunt->m_pChaseState);
        if (hopping)
            hopTop = std::max(hopTop, grunt->fTransform->fPosition[1]);
        gruntHops.Note(hopping, frame);
        if (gruntWakes.frame == frame) {
            gruntFloor = grunt->fTransform->fPosition[1];
            DrawThrough(camera->fCamera);
            ExpectOrangeGruntAt(grunt->fTransform->fPosition);
        }
        // Down again: its flight over, standing on the floor it woke on, chasing or aiming.
        gruntLands.Note(gruntHops.frame > 0 && grunt->m_pFlight->Idle() && grunt->m_poolState == ENEMYPOOL_ACTIVE &&
                            std::fabs(grunt->fTransform->fPosition[1] - gruntFloor) < 2.0f &&
                            (grunt->InState(grunt->m_pChaseState) || grunt->InState(grunt->m_pAttackState)),
                        frame);
        gruntAims.Note(grunt->InState(grunt->m_pAttackState), frame);
        if (CProjectileManager* weapon = grunt->m_pWeapon) {
            flying.resize(weapon->m_count);
            for (int i = 0; i < weapon->m_count; i++) {
                const int now = weapon->m_pProjectiles[i]->m_active;
                if (now && !flying[i])
                    gruntShots++;
                flying[i] = now;
            }
        }
        gruntShot.Note(gruntShots > 0, frame);
        if (frame == gruntShot.frame) {
            // The grunt's first shot leaves its muzzle; its orange body is drawn where it stands.
            Shoot("grunt.png");
            ExpectRoad();
            ExpectOrangeGruntAt(grunt->fTransform->fPosition);
        }
    }
    // The test enemy runs at him from the start, bites him once and is punched dead by the first punch's blow
    // (1 hit point); it scores nothing.
    EXPECT_GT(probeChases.frame, 0);
    EXPECT_LT(probeChases.frame, 10);
    ASSERT_GT(probeDead.frame, 100) << "the first punch is pressed on frame 100";
    EXPECT_LT(probeDead.frame, 115);
    EXPECT_GT(heroBitten.frame, probeChases.frame);
    EXPECT_LT(heroBitten.frame, probeDead.frame);
    // The floor bugs come out of the crack once he is near, bite, head home and go back in; both end back
    // in their pool.
    ASSERT_GT(bugOut.frame, probeDead.frame);
    ASSERT_GT(bugBites.frame, bugOut.frame);
    ASSERT_GE(bugHeadsHome.frame, bugBites.frame);
    ASSERT_GT(bugGoesIn.frame, bugHeadsHome.frame);
    EXPECT_GT(bugGone.frame, bugGoesIn.frame);
    // The tier-1 spinner patrols its spline (x 300 to 700, each turn a little past the knot) the whole
    // time, its arc and its beam's head node with it.
    EXPECT_TRUE(spinnerAlwaysPatrols);
    EXPECT_LT(spinnerMinX, 300.0f);
    EXPECT_GT(spinnerMinX, 200.0f);
    EXPECT_GT(spinnerMaxX, 700.0f);
    EXPECT_LT(spinnerMaxX, 800.0f);
    EXPECT_EQ(spinner->m_enemyType, ENEMYTYPE_SPINNER_T2);
    EXPECT_NE(spinner->ElectricityEffect(), nullptr);
    EXPECT_NE(spinner->m_headNode, nullptr);
    // The nest's three knots, one to each scrutter.
    std::sort(knotX, knotX + 3);
    EXPECT_NEAR(knotX[0], -450.0f, 1.0f);
    EXPECT_NEAR(knotX[1], -300.0f, 1.0f);
    EXPECT_NEAR(knotX[2], -150.0f, 1.0f);
    // A scrutter lights its fuse as he walks by; its second of fuse burns and it detonates, then dies.
    ASSERT_GT(fuseLit.frame, 900);
    EXPECT_NEAR(exploded.frame - fuseLit.frame, 60, 1);
    EXPECT_GT(scrutterDead.frame, exploded.frame);
    // The wall bug runs up the pillar's face to the top knot (300) and back down.
    ASSERT_GT(wallUp.frame, 0);
    EXPECT_GT(wallDown.frame, wallUp.frame);
    EXPECT_NEAR(wallTop, 300.0f, 1.0f);
    // The drone, woken as he walks on, flies to a firing point round him (1,500 or 1,800 away, on whichever
    // side the shared random sequence turns it), attacks once there (within 300 of it) or once he walks within
    // 1,200 of it, and fires bursts from its gun.
    ASSERT_GT(droneAttacks.frame, 900);
    EXPECT_TRUE(fromChosen < 300.0f || fromHero < 1200.0f) << fromChosen << " from its point, " << fromHero
                                                            << " from him";
    ASSERT_GT(firstShot.frame, droneAttacks.frame);
    EXPECT_LT(firstShot.frame, droneAttacks.frame + 30);
    EXPECT_GE(shots, 5);
    EXPECT_LT(shotDistance, 1800.0f + 300.0f);
    // The laser grunt waits at the road's end until he walks on (frame 1800), wakes into its chase, hops
    // (boosts up off the floor) and fires through its own projectile manager after aiming.
    ASSERT_NE(grunt->m_pWeapon, nullptr);
    EXPECT_NE(grunt->m_pArm, nullptr) << "the arm copied from GruntArm";
    ASSERT_GT(gruntWakes.frame, 1800);
    ASSERT_GT(gruntHops.frame, gruntWakes.frame);
    EXPECT_GT(hopTop, 50.0f);
    // Its hop ends 900 to 1,200 from him, within its wake distance (1,300): it comes down on the floor and
    // fights on, never parked in mid-air.
    EXPECT_GT(gruntLands.frame, gruntHops.frame);
    EXPECT_EQ(grunt->m_poolState, ENEMYPOOL_ACTIVE);
    ASSERT_GT(gruntAims.frame, gruntWakes.frame);
    ASSERT_GT(gruntShot.frame, gruntAims.frame);
    EXPECT_GE(gruntShots, 1);
    // Nothing he met scored: the test enemy is past the score table (worth nothing) and the scrutter blew
    // itself up.
    EXPECT_GE(int(ENEMYTYPE_TESTENEMY), ENEMYSCORE_COUNT);
    EXPECT_EQ(game->m_player.Score(), 0);
}

}   // namespace
