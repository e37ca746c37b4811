// The demo disc's fixture level "levels\demo\roster2" played case by case:
// each case enables the spawner that places its enemy (all start disabled),
// puts the hero where the case wants him, and plays frames as the game runs
// them, the hero standing or walked by a pad script: the gunner lummox's
// shots and scrutter spawner and its fall, charges by type, distance and the
// ground beyond their outline, a jump and a climb onto a ledge, dormant
// defenders, the henchman's combinations, the spectral sneaker's charge and
// the spitter's spray, and a spectral body preset of 40 particles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Enemies/CAncientDefender.h"
#include "Enemies/CCrumpetMonster.h"
#include "Enemies/CHenchman.h"
#include "Enemies/CMightyVidovi.h"
#include "Enemies/COneOffSpawner.h"
#include "Enemies/CScrutter.h"
#include "Enemies/CSpectralEffect.h"
#include "Enemies/CSpectralHunter.h"
#include "Enemies/CSpectralHunterStates.h"
#include "Props/CProjectileManager.h"
#include "Game/Enemies/RosterLevelEnv.h"
#include "Platform/plPad.h"
#include "bCollision/bSimulation/bBody.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFTransform.h"

namespace {

struct SecondRosterCases : RosterLevelEnv {
    void SetUp() override
    {
        RosterLevelEnv::SetUp();
        LoadRoster("roster2", "Yard", "FixtureCamera");
    }
    // The pad script's lines ("frame pad what"), its frame 0 the next frame, played on the controllers.
    void PadScript(const std::vector<std::string>& lines)
    {
        const uint32_t base = plRetraceCount();
        std::string text;
        for (const std::string& line : lines) {
            unsigned frame = 0;
            int used = 0;
            ASSERT_EQ(std::sscanf(line.c_str(), "%u%n", &frame, &used), 1) << line;
            text += std::to_string(base + frame) + line.substr(size_t(used)) + "\n";
        }
        std::string error;
        ASSERT_TRUE(plPadScriptLoadText(text, error)) << error;
    }
    // The case's spawner stopped and its enemy taken out of play: a one-off left enabled would put a fresh
    // one in at once, into the next case.
    void EndCase(const char* spawner)
    {
        auto* node = Get<COneOffSpawner>(level, spawner);
        node->EnableNode(0);
        node->Kill();
    }
    // The pool's enemies of the type now active.
    int ActiveOf(EEnemyType type) const
    {
        int count = 0;
        const CEnemyManager::SPool& pool = manager->m_pools[type];
        for (int i = 0; i < pool.size; i++)
            count += pool.enemies[i]->m_poolState == ENEMYPOOL_ACTIVE;
        return count;
    }
};

TEST_F(SecondRosterCases, TheGunnerShootsAsItsChaseStartsThenFourSecondsAfterEachShotAndItsScruttersComeOut)
{
    PlaceStanding(hero, 0.0f, -1500.0f);   // straight ahead of it, beyond its reach
    auto* gunner = CaseEnemy<CMightyVidovi>("Gunner");
    ASSERT_NE(gunner, nullptr);
    EXPECT_EQ(gunner->m_enemyType, ENEMYTYPE_VIDOVI_T2);
    CFWorldNode* carried = gunner->m_scrutterSpawner;
    ASSERT_NE(carried, nullptr);
    EXPECT_STREQ(carried->fName, "MasterGunner_ScrutterSpawner");
    auto* chase = static_cast<CAIMightyVidoviChaseState*>(gunner->m_pChaseState);
    std::vector<int> shots, placed;
    int mostScrutters = 0;
    float last[3] = {carried->fTransform->fPosition[0], carried->fTransform->fPosition[1],
                     carried->fTransform->fPosition[2]};
    for (int frame = 1; frame <= 900; frame++) {
        const bool shooting = gunner->InState(chase) && chase->m_mode == VIDOVICHASE_SHOOT;
        Frames(1);
        ASSERT_TRUE(gunner->InState(chase)) << frame;
        if (chase->m_mode == VIDOVICHASE_SHOOT && !shooting)
            shots.push_back(frame);
        const float* at = carried->fTransform->fPosition;
        if (at[0] != last[0] || at[1] != last[1] || at[2] != last[2]) {
            placed.push_back(frame);
            // The gun, at (60, 90, -40) of the actor (its body node 70 up, the gun 60 across, 20 up and 40
            // ahead of it), drawn 1.5 times as large: (90, 135, -60); the spawner goes 200 further along -z.
            // Its height is checked once the lummox stands still after its spawn's settling.
            EXPECT_NEAR(at[0], 90.0f, 0.5f) << frame;
            if (frame > 60) {
                EXPECT_NEAR(at[1] - gunner->fTransform->fPosition[1], 135.0f, 0.5f) << frame;
            }
            EXPECT_NEAR(at[2], -260.0f, 0.5f) << frame;
        }
        for (int i = 0; i < 3; i++)
            last[i] = at[i];
        mostScrutters = std::max(mostScrutters, ActiveOf(ENEMYTYPE_SCRUTTER_T1));
    }
    // "shoot" is 20 frames; 4.0 s, 240 updates, then count down from its end; the next update shoots.
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_LE(shots[0], 2) << "at once";
    for (size_t i = 1; i < shots.size(); i++)
        EXPECT_EQ(shots[i] - shots[i - 1], 261) << i;
    // Each shot's gun event, on the clip's fifth frame, places the spawner, whose scrutter comes out (the
    // lummox standing, later shots place it where it already is).
    ASSERT_GE(placed.size(), 2u);
    for (size_t i = 0; i < placed.size(); i++) {
        EXPECT_GE(placed[i] - shots[i], 3) << i;
        EXPECT_LE(placed[i] - shots[i], 5) << i;
    }
    EXPECT_GE(mostScrutters, 1);
}

TEST_F(SecondRosterCases, TheLummoxsFallHitsTheHeroWithin150TwoSecondsAfterItsDeath)
{
    struct Case {
        float distance;
        bool hit;
    };
    // The hero's body (radius 40, centred 40 up) touches the gunner's (70 x 1.5 = 105, centred as high) at
    // sqrt(145^2 - 65^2) = 129.6 across: at 140 he stands clear of it and within the hit's 150.
    const Case cases[] = {{140.0f, true}, {200.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        PlaceStanding(hero, 0.0f, -1500.0f);
        auto* lummox = CaseEnemy<CMightyVidovi>("Gunner");
        ASSERT_NE(lummox, nullptr);
        PlaceStanding(hero, 0.0f, -c.distance);
        lummox->RequestState(lummox->m_pDeathState);
        std::vector<int> hurts;
        float lastHurt = hero->m_hurtTimer;
        for (int frame = 1; frame <= 240; frame++) {
            Frames(1);
            if (hero->m_hurtTimer > lastHurt)
                hurts.push_back(frame);
            lastHurt = hero->m_hurtTimer;
        }
        if (c.hit) {
            ASSERT_EQ(hurts.size(), 1u);
            EXPECT_NEAR(hurts[0], 120, 2) << "2.0 s";
        } else {
            EXPECT_TRUE(hurts.empty());
        }
        EndCase("Gunner");
        Frames(1);
    }
}

TEST_F(SecondRosterCases, ChargesByTypeAndDistanceSkidAfter2sAndTurnAbout)
{
    struct Case {
        const char* spawner;
        float heroZ;
        bool charges;
    };
    const Case cases[] = {
        {"Charger12", -1500.0f, false}, {"Charger13", -1500.0f, true}, {"Charger14", -1500.0f, true},
        {"Charger13", -300.0f, false},   // within 400: no charge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spawner << " " << c.heroZ);
        PlaceStanding(hero, 0.0f, c.heroZ);
        auto* monster = CaseEnemy<CCrumpetMonster>(c.spawner);
        ASSERT_NE(monster, nullptr);
        auto* attack = static_cast<CAICrumpetMonsterAttackState*>(monster->m_pAttackState);
        int charge = -1, skid = -1, aboutTurn = -1, chase = -1;
        float runFrom = 0.0f, runTo = 0.0f;
        for (int frame = 1; frame <= 400 && chase < 0; frame++) {
            Frames(1);
            const bool charging = monster->InState(attack) && attack->m_mode == CRUMPETATTACK_CHARGE;
            if (charging && charge < 0)
                charge = frame;
            if (charging && attack->m_chargeStep == CRUMPETCHARGE_RUN && runFrom == 0.0f)
                runFrom = monster->fTransform->fPosition[2];
            if (charging && attack->m_chargeStep == CRUMPETCHARGE_SKID && skid < 0)
                skid = frame, runTo = monster->fTransform->fPosition[2];
            if (charging && attack->m_chargeStep == CRUMPETCHARGE_ABOUTTURN && aboutTurn < 0)
                aboutTurn = frame;
            if (aboutTurn > 0 && monster->InState(monster->m_pChaseState))
                chase = frame;
        }
        if (!c.charges) {
            EXPECT_LT(charge, 0);
            EXPECT_FALSE(monster->InState(attack) && attack->m_mode == CRUMPETATTACK_CHARGE);
        } else {
            // Beyond 400 on screen it charges at once: the 20-frame wind-up, then 2 s (120 updates) of
            // "chargerun1" that ends far short of the hero 1,500 away, the 20-frame skid, and the
            // about-turn's half a second (30 updates) back into the chase.
            EXPECT_LE(charge, 2);
            ASSERT_GT(skid, 0);
            EXPECT_NEAR(skid - charge, 20 + 120, 2);
            EXPECT_LT(runTo, runFrom - 900.0f) << "run towards the hero";
            EXPECT_GT(runTo, -1500.0f + 150.0f) << "and never within the hit's 150";
            EXPECT_EQ(aboutTurn - skid, 20);
            EXPECT_EQ(chase - aboutTurn, 30);
        }
        EndCase(c.spawner);
    }
}

TEST_F(SecondRosterCases, AJumperLeapsOntoItsTargetOnTheLedgeAndPatrols)
{
    PlaceStanding(hero, 0.0f, -1500.0f);
    auto* monster = CaseEnemy<CCrumpetMonster>("Jumper");
    ASSERT_NE(monster, nullptr);
    auto* jump = static_cast<CAICrumpetMonsterJumpState*>(monster->m_entryStates[3]);
    ASSERT_TRUE(monster->InState(jump));
    // The level's gravity is 4,400 down; the target 600 away and 200 up. The launch is 2,000 up, so the flight
    // lasts t = (2000 + sqrt(2000^2 - 2 x 4400 x 200)) / 4400 = (2000 + 1496.66) / 4400 = 0.7947 s, and goes
    // 600 / 0.7947 = 755.0 a second across; its top is 2000^2 / (2 x 4400) = 454.5 above the start.
    _TBBody* body = monster->fGetBody();
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(std::hypot(body->velocity[0], body->velocity[2]), 755.0f, 0.5f);
    EXPECT_NEAR(body->velocity[0], 755.0f, 0.5f) << "towards the target along +x";
    EXPECT_GT(body->velocity[1], 1900.0f) << "2,000 less a frame's gravity at most";
    EXPECT_LE(body->velocity[1], 2000.0f);
    int landed = -1, patrol = -1;
    float top = 0.0f, landedAt[4] = {};
    for (int frame = 1; frame <= 300 && patrol < 0; frame++) {
        Frames(1);
        top = std::max(top, monster->fTransform->fPosition[1]);
        if (landed < 0 && jump->m_step == CRUMPETJUMP_LANDING) {
            landed = frame;
            bmVectorCopy(landedAt, monster->fTransform->fPosition);
        }
        if (monster->InState(monster->m_pPatrolState))
            patrol = frame;
    }
    EXPECT_NEAR(top, 454.5f, 10.0f);
    ASSERT_GT(landed, 0);
    EXPECT_NEAR(landed, 48, 2) << "0.7947 s";
    // On the ledge's top at 200 (its sphere settles up to about 10 above it).
    EXPECT_GT(landedAt[1], 195.0f);
    EXPECT_LT(landedAt[1], 215.0f);
    EXPECT_LT(Flat(landedAt, Get<CFWorldNode>(level, "JumpSpot")->fTransform->fPosition), 60.0f);
    EXPECT_EQ(patrol - landed, 20) << "after \"jumpland\"";
    EXPECT_GT(monster->fTransform->fPosition[1], 195.0f);
    EXPECT_LT(monster->fTransform->fPosition[1], 215.0f);
}

TEST_F(SecondRosterCases, AClimberComesUpTheLedgesFaceOntoItsTopAndChases)
{
    PlaceStanding(hero, 0.0f, -1500.0f);
    auto* monster = CaseEnemy<CCrumpetMonster>("Climber");
    ASSERT_NE(monster, nullptr);
    auto* climb = static_cast<CAICrumpetMonsterClimbState*>(monster->m_entryStates[2]);
    ASSERT_TRUE(monster->InState(climb));
    // No repeats: it starts 150 below the ledge's top and 50 behind the spawner (it faces -z, the ledge),
    // both times the monster's scale of 1.25: at a height of 200 - 187.5 = 12.5 and z = -420 + 62.5, beside
    // the face at z = -400.
    const float* at = monster->fTransform->fPosition;
    EXPECT_NEAR(at[1], 12.5f, 0.5f);
    EXPECT_NEAR(at[2], -357.5f, 0.5f);
    int chase = -1;
    for (int frame = 1; frame <= 60; frame++) {
        Frames(1);
        if (monster->InState(monster->m_pChaseState) && chase < 0)
            chase = frame;
    }
    // "climboff" (20 frames) lifts it and takes it forward onto the top, where it chases. Its feet rest on the
    // top at 200, less the few units a body at rest sinks into the ground (the hero's 4.4 on the floor).
    EXPECT_NEAR(chase, 20, 2);
    EXPECT_GT(at[1], 195.0f);
    EXPECT_LT(at[1], 200.5f);
    EXPECT_LT(at[2], -400.0f) << "over the edge";
}

TEST_F(SecondRosterCases, ADormantDefenderWakesByGroundDistanceAtAnyHeightAndLandsOnItsScenery)
{
    struct Case {
        const char* spawner;
        float x, height;
    };
    const Case cases[] = {{"PillarSleeper", 1400.0f, 300.0f}, {"FloorSleeper", -1400.0f, 20.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spawner);
        PlaceStanding(hero, c.x, 0.0f);   // 1,000 from it on the ground
        auto* defender = CaseEnemy<CAncientDefender>(c.spawner);
        ASSERT_NE(defender, nullptr);
        auto* jump = static_cast<CAIAncientDefenderJumpState*>(defender->m_startStates[1]);
        // Walked straight at it, the stick full forward.
        PadScript({"0 0 stick=0,127", "60 0 stick=0,0"});
        int woke = -1, landed = -1, chase = -1;
        float wokeAt = 0.0f, lowest = 1e9f, highest = -1e9f;
        for (int frame = 1; frame <= 300 && chase < 0; frame++) {
            Frames(1);
            const float* at = defender->fTransform->fPosition;
            if (woke < 0 && jump->m_subState != DEFENDERJUMP_DORMANT)
                woke = frame, wokeAt = Flat(hero->fTransform->fPosition, at);
            if (landed < 0 && jump->m_subState == DEFENDERJUMP_LANDING)
                landed = frame;
            if (woke > 0) {
                lowest = std::min(lowest, at[1]);
                highest = std::max(highest, at[1]);
            }
            if (defender->InState(defender->m_pChaseState))
                chase = frame;
        }
        // It wakes as he comes within 800 on the ground (checked before his step of the frame, up to about
        // 11 a frame), whatever its height; "awake" (30 frames) and "walljumplaunch" (20) play before it
        // falls, and "walljumpland" (20) before the chase.
        ASSERT_GT(woke, 0);
        EXPECT_LE(wokeAt, 800.0f);
        EXPECT_GT(wokeAt, 800.0f - 12.0f);
        EXPECT_NEAR(landed - woke, 30 + 20, 1);
        EXPECT_EQ(chase - landed, 20);
        EXPECT_GT(lowest, c.height - 5.0f) << "it lands on the scenery it stood on";
        EXPECT_LT(highest, c.height + 5.0f);
        PadScript({"0 0 stick=0,0"});
        Frames(1);
        EndCase(c.spawner);
    }
}

TEST_F(SecondRosterCases, TheHenchmansCombinationsPunchInTurnWithUpToThreeSideStepsBetween)
{
    PlaceStanding(hero, 0.0f, -1500.0f);
    auto* henchman = CaseEnemy<CHenchman>("Brawler");
    ASSERT_NE(henchman, nullptr);
    auto* attack = static_cast<CAIHenchmanAttackState*>(henchman->m_pAttackState);
    // The moves as the attack starts them, each of its clip: 'l' and 'r' the side-steps, '1' to '3' the punches.
    std::string moves;
    uint32_t lastAnim = 0;
    for (int frame = 1; frame <= 600; frame++) {
        Frames(1);
        if (!henchman->InState(attack) || attack->m_currentAnim == lastAnim)
            continue;
        lastAnim = attack->m_currentAnim;
        const struct {
            const char* clip;
            char move;
        } names[] = {{"punch1", '1'}, {"punch2", '2'}, {"punch3", '3'}, {"sidestepleft", 'l'}, {"sidestepright", 'r'}};
        char move = '?';
        for (const auto& name : names)
            if (bkStringCRC(name.clip, 0) == lastAnim)
                move = name.move;
        moves += move;
    }
    // The hero stands 100 ahead: no run, only combinations of up to three side-steps and the three punches.
    ASSERT_GE(moves.size(), 12u) << moves;
    size_t at = 0;
    int combinations = 0, sideSteps = 0;
    while (at < moves.size()) {
        size_t steps = 0;
        while (at + steps < moves.size() && (moves[at + steps] == 'l' || moves[at + steps] == 'r'))
            steps++;
        if (at + steps + 3 > moves.size())
            break;   // the last combination, cut off
        EXPECT_LE(steps, 3u) << moves;
        EXPECT_EQ(moves.substr(at + steps, 3), "123") << moves;
        sideSteps += int(steps);
        combinations++;
        at += steps + 3;
    }
    EXPECT_GE(combinations, 4) << moves;
    EXPECT_GT(sideSteps, 0) << moves;
}

TEST_F(SecondRosterCases, TheHenchmansPunchingElbowReachesTheHeroStanding100Ahead)
{
    game->m_player.Health(3);
    PlaceStanding(hero, 0.0f, -1500.0f);
    auto* henchman = CaseEnemy<CHenchman>("Brawler");
    ASSERT_NE(henchman, nullptr);
    FirstFrame attacks, harmful, hurt;
    bool punchingAtHurt = false;
    for (int frame = 1; frame <= 300 && hurt.frame < 0; frame++) {
        Frames(1);
        attacks.Note(henchman->InState(henchman->m_pAttackState), frame);
        harmful.Note(henchman->m_harmfulNodeCount > 0, frame);
        hurt.Note(game->m_player.Health() < 3, frame);
        if (hurt.frame == frame)
            punchingAtHurt = henchman->m_harmfulNodeCount > 0 && (henchman->IsAnimPlaying(bkStringCRC("punch1", 0)) ||
                                                                   henchman->IsAnimPlaying(bkStringCRC("punch2", 0)) ||
                                                                   henchman->IsAnimPlaying(bkStringCRC("punch3", 0)));
    }
    // The elbow, harmful from the punch's fifth frame, is held 50 ahead of the body (68 at his scale of about
    // 1.36): within reach of him.
    ASSERT_GT(attacks.frame, 0);
    ASSERT_GT(harmful.frame, attacks.frame);
    ASSERT_GT(hurt.frame, 0);
    EXPECT_TRUE(punchingAtHurt);
    EXPECT_EQ(game->m_player.Health(), 2);
}

TEST_F(SecondRosterCases, AOneOffSpawnerStandsItsEnemyOnTheGroundBelowIt)
{
    // Each body rests on its ground point (the floor, the step's top at 20 or the pillar's at 300) from its
    // spawn on: none sinks into it and is thrown up out of it.
    const struct {
        const char* spawner;
        float ground;
    } cases[] = {{"Charger13", 0.0f}, {"Brawler", 0.0f}, {"FloorSleeper", 20.0f}, {"PillarSleeper", 300.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spawner);
        PlaceStanding(hero, 0.0f, -1500.0f);
        CAIBase* enemy = CaseEnemy(c.spawner);
        ASSERT_NE(enemy, nullptr);
        float lowest = enemy->fTransform->fPosition[1], highest = lowest;
        EXPECT_NEAR(lowest, c.ground, 3.0f) << "at its spawn";
        for (int frame = 0; frame < 60; frame++) {
            Frames(1);
            lowest = std::min(lowest, enemy->fTransform->fPosition[1]);
            highest = std::max(highest, enemy->fTransform->fPosition[1]);
        }
        EXPECT_GT(lowest, c.ground - 5.0f);
        EXPECT_LT(highest, c.ground + 50.0f);
        EndCase(c.spawner);
        Frames(1);
    }
}

TEST_F(SecondRosterCases, AScaledEnemyStandsOnTheGroundAsAnUnscaledOneDoes)
{
    // Each body is a sphere resting on its feet (radius r, centred r above them), drawn `scale` times as
    // large: its sphere grows to scale x r about a centre scale x r up, so its lowest point stays at the feet.
    // A sphere grown about the unscaled centre reaches (scale - 1) x r below them and lifts the enemy by as
    // much: the gunner 35 (70 x 0.5), the crumpet 11.25 to 13.5, the defender up to 2.
    // On the floor a body comes to rest a little into it: the hero's sphere (radius 40, centred 40 up, never
    // scaled), standing beside them, shows how far. The dormant defender, spawned first, holds its pose on its
    // step at 20.
    const struct {
        const char* spawner;
        float scale, radius, step;
    } cases[] = {{"FloorSleeper", 1.0f, 40.0f, 20.0f}, {"Charger13", 1.25f, 45.0f, 0.0f}, {"Gunner", 1.5f, 70.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spawner);
        PlaceStanding(hero, 0.0f, -1500.0f);
        CAIBase* enemy = CaseEnemy(c.spawner);
        ASSERT_NE(enemy, nullptr);
        EXPECT_GE(enemy->m_scale, c.scale);
        EXPECT_LT(enemy->m_scale, c.scale + 0.05f) << "its type's scale and at most the random share";
        Frames(120);
        const float rest = hero->fTransform->fPosition[1];
        ASSERT_LT(std::fabs(rest), 5.0f);
        const float* feet = enemy->fTransform->fPosition;
        EXPECT_NEAR(feet[1], c.step > 0.0f ? c.step : rest, 0.1f) << "the feet's height";
        const _TBCollisionSphere* sphere = enemy->fGetBody()->worldGeometry.sphere;
        EXPECT_NEAR(sphere->radius, c.radius * enemy->m_scale, 0.01f);
        EXPECT_NEAR(sphere->centre[1] - sphere->radius, feet[1], 0.01f) << "the sphere's lowest point";
        EndCase(c.spawner);
        Frames(1);
    }
}

TEST_F(SecondRosterCases, EveryEnemyOfAPoolHasItsSphereScaledAsThePlacedOneHas)
{
    // Two spawners of one pool bring out its placed node and its copy. The copy's body is made from the placed
    // node's before that scales its own; each is scaled by its own scale (its type's and a random share):
    // an unscaled crumpet copy keeps a sphere of 45 inside a body drawn about 57 across.
    const struct {
        const char* spawners[2];
        EEnemyType type;
        float radius, ground[2];
    } cases[] = {{{"Charger13", "BareEdgeCharger"}, ENEMYTYPE_CRUMPET_T2, 45.0f, {0.0f, 0.0f}},
                 {{"FloorSleeper", "PillarSleeper"}, ENEMYTYPE_ANCIENTDEFENDER, 40.0f, {20.0f, 300.0f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spawners[0]);
        PlaceStanding(hero, 0.0f, -1500.0f);
        CAIBase* enemies[2] = {CaseEnemy(c.spawners[0]), CaseEnemy(c.spawners[1])};
        ASSERT_NE(enemies[0], nullptr);
        ASSERT_NE(enemies[1], nullptr);
        const CEnemyManager::SPool& pool = manager->m_pools[c.type];
        ASSERT_EQ(pool.size, 2);
        EXPECT_TRUE((enemies[0] == pool.enemies[0] && enemies[1] == pool.enemies[1]) ||
                    (enemies[0] == pool.enemies[1] && enemies[1] == pool.enemies[0]))
            << "the placed node and its copy";
        Frames(120);
        const float rest = hero->fTransform->fPosition[1];
        for (int i = 0; i < 2; i++) {
            SCOPED_TRACE(c.spawners[i]);
            const float* feet = enemies[i]->fTransform->fPosition;
            const _TBCollisionSphere* sphere = enemies[i]->fGetBody()->worldGeometry.sphere;
            EXPECT_NEAR(sphere->radius, c.radius * enemies[i]->m_scale, 0.01f);
            EXPECT_NEAR(sphere->centre[1] - sphere->radius, feet[1], 0.01f) << "the sphere's lowest point";
            // On the floor a body rests a little into it, as the hero beside it does; a dormant defender holds
            // its pose where it was placed.
            EXPECT_NEAR(feet[1], c.ground[i] > 0.0f ? c.ground[i] : rest, 0.1f) << "the feet's height";
        }
        for (const char* spawner : c.spawners)
            EndCase(spawner);
        Frames(1);
    }
}

TEST_F(SecondRosterCases, ADormantDefenderSpawnedLateStandsOnItsStepAsOneSpawnedAtTheStartDoes)
{
    // Parked in its pool the defender's body rests on the floor 4.4 deep. Brought out later onto the step, the
    // contact it kept from there pushed it up at 18 a second on its first step, and with neither gravity nor
    // collision while dormant it drifted to 1.67 above the step.
    PlaceStanding(hero, 0.0f, -1500.0f);
    Frames(120);
    CAIBase* defender = CaseEnemy("FloorSleeper");
    ASSERT_NE(defender, nullptr);
    for (int frame = 0; frame < 60; frame++) {
        SCOPED_TRACE(frame);
        ASSERT_NEAR(defender->fTransform->fPosition[1], 20.0f, 0.01f);
        ASSERT_EQ(defender->fGetBody()->velocity[1], 0.0f);
        Frames(1);
    }
}

// A defender taken out of play on its alarm run (as a checkpoint's load takes it) waits in its pool, and comes
// back dormant on another spawner's pillar without its run moving it: the run's clip, left playing, drove the
// reused defender 116 units in 28 frames.
TEST_F(SecondRosterCases, ADefenderTakenOffItsRunWaitsAndComesBackDormantWithoutItsRunMovingIt)
{
    PlaceStanding(hero, -1400.0f, 0.0f);   // 1,000 from it on the ground
    auto* defender = CaseEnemy<CAncientDefender>("FloorSleeper");
    ASSERT_NE(defender, nullptr);
    auto* chase = static_cast<CAIAncientDefenderChaseState*>(defender->m_pChaseState);
    PadScript({"0 0 stick=0,127", "60 0 stick=0,0"});
    int running = 0;
    for (int frame = 1; frame <= 400 && running < 20; frame++) {
        Frames(1);
        if (defender->InState(chase) && chase->m_subState == 1)
            running++;
    }
    ASSERT_EQ(running, 20) << "on its run";
    EndCase("FloorSleeper");
    ASSERT_EQ(defender->m_poolState, ENEMYPOOL_FREE);
    float rest[4];
    bmVectorCopy(rest, defender->fTransform->fPosition);
    Frames(30);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(defender->fTransform->fPosition[i], rest[i]) << "free, axis " << i;
    EXPECT_EQ(defender->fGetBody()->simulation, nullptr);
    // Brought out again onto the pillar, far from the hero: dormant, it stands where it was put.
    PlaceStanding(hero, 0.0f, -1500.0f);
    ASSERT_EQ(CaseEnemy<CAncientDefender>("PillarSleeper"), defender) << "the pool hands the same one out again";
    auto* jump = static_cast<CAIAncientDefenderJumpState*>(defender->m_startStates[1]);
    float dormant[4];
    bmVectorCopy(dormant, defender->fTransform->fPosition);
    EXPECT_NEAR(dormant[0], 1400.0f, 0.5f);
    EXPECT_NEAR(dormant[2], 1000.0f, 0.5f);
    for (int frame = 0; frame < 60; frame++) {
        SCOPED_TRACE(frame);
        Frames(1);
        ASSERT_EQ(jump->m_subState, DEFENDERJUMP_DORMANT);
        for (int i = 0; i < 3; i++)
            ASSERT_NEAR(defender->fTransform->fPosition[i], dormant[i], 0.01f) << "axis " << i;
    }
}

TEST_F(SecondRosterCases, APresetOfFortyParticlesLoadsButIsNeverLaidOut)
{
    auto* forty = Get<CSpectralEffect>(level, "Forty");
    ASSERT_NE(forty, nullptr);
    EXPECT_EQ(forty->fParticleCount, 40);
    EXPECT_FALSE(forty->CanLayOut());
    forty->EnableNode(1);
    Frames(30);
    for (int i = 0; i < forty->fParticleCount; i++) {
        EXPECT_EQ(forty->fParticles[i].lifeLeft, 0.0f) << i;
        EXPECT_EQ(forty->fParticles[i].size, -1.0f) << i;
    }
}

TEST_F(SecondRosterCases, TheSneakerWaitsASecondThenChargesAt1200ToTwiceThePlayersOffset)
{
    PlaceStanding(hero, -600.0f, -400.0f);
    auto* sneaker = CaseEnemy<CSpectralHunter>("Sneakers");
    ASSERT_NE(sneaker, nullptr);
    EXPECT_EQ(sneaker->m_enemyType, ENEMYTYPE_SPECTRAL_SNEAKER);
    auto* attack = static_cast<CAISpectralSneakerAttackState*>(sneaker->m_pAttackState);
    for (int frame = 0; frame < 10 && !sneaker->InState(attack); frame++)
        Frames(1);
    ASSERT_TRUE(sneaker->InState(attack)) << "the player 387 away, within its reach";
    float from[4];
    int charging = -1, stopping = -1;
    float fastest = 0.0f;
    for (int frame = 1; frame <= 240 && stopping < 0; frame++) {
        const int32_t before = attack->m_subState;
        bmVectorCopy(from, sneaker->fTransform->fPosition);
        Frames(1);
        if (before == 0 && attack->m_subState == 1) {
            // A second's wait: the charge's end lies as far beyond the player as he is from it then.
            EXPECT_NEAR(frame, 60, 2);
            EXPECT_NEAR(attack->m_chargeTarget[0], 2.0f * -600.0f - from[0], 2.0f);
            EXPECT_NEAR(attack->m_chargeTarget[2], 2.0f * -400.0f - from[2], 2.0f);
        }
        if (attack->m_subState == 2 && charging < 0)
            charging = frame;
        if (attack->m_subState == 3 && stopping < 0)
            stopping = frame;
        fastest = std::max(fastest, attack->m_chargeSpeed);
    }
    ASSERT_GT(charging, 0);
    ASSERT_GT(stopping, charging);
    EXPECT_EQ(fastest, 1200.0f);
    // It runs past the player's place towards its end.
    EXPECT_LT(sneaker->fTransform->fPosition[2], -400.0f);
}

TEST_F(SecondRosterCases, TheSneakerHoversOnTheFloorAndItsChargeTouchesTheHero)
{
    game->m_player.Health(3);
    PlaceStanding(hero, -600.0f, -400.0f);
    auto* sneaker = CaseEnemy<CSpectralHunter>("Sneakers");
    ASSERT_NE(sneaker, nullptr);
    auto* attack = static_cast<CAISpectralSneakerAttackState*>(sneaker->m_pAttackState);
    float highest = sneaker->fTransform->fPosition[1];
    FirstFrame charging, touching, hurt;
    for (int frame = 1; frame <= 240 && hurt.frame < 0; frame++) {
        Frames(1);
        highest = std::max(highest, sneaker->fTransform->fPosition[1]);
        charging.Note(sneaker->InState(attack) && attack->m_subState == 2, frame);
        const float* at = sneaker->fTransform->fPosition;
        const float* he = hero->fTransform->fPosition;
        const float dx = at[0] - he[0], dy = at[1] - he[1], dz = at[2] - he[2];
        touching.Note(dx * dx + dy * dy + dz * dz < 10000.0f, frame);
        hurt.Note(game->m_player.Health() < 3, frame);
    }
    // It falls with a fiftieth of gravity, so nothing may throw it up at its spawn: it stays on the floor and
    // its charge runs through him, within 100 of his feet, which takes a hit point on its next update.
    EXPECT_LT(highest, 5.0f);
    ASSERT_GT(charging.frame, 0);
    ASSERT_GT(touching.frame, charging.frame);
    EXPECT_GE(hurt.frame, touching.frame);
    EXPECT_LE(hurt.frame, touching.frame + 1);
    EXPECT_EQ(game->m_player.Health(), 2);
}

TEST_F(SecondRosterCases, TheSpitterSpraysFor3To6SecondsWithItsBeamManagerAndAimsAgain)
{
    PlaceStanding(hero, 600.0f, -300.0f);
    auto* spitter = CaseEnemy<CSpectralHunter>("Spitters");
    ASSERT_NE(spitter, nullptr);
    EXPECT_EQ(spitter->m_enemyType, ENEMYTYPE_SPECTRAL_SPITTER);
    EXPECT_EQ(spitter->m_pProjectileSource, Get<CProjectileManager>(level, "Beams"));
    EXPECT_EQ(spitter->m_autoAttackDistance, 500.0f);
    auto* attack = static_cast<CAISpectralSpitterAttackState*>(spitter->m_pAttackState);
    std::vector<int> sprayStarts, sprayEnds;
    int32_t last = -1;
    int beamFrames = 0, sprayFrames = 0;
    CProjectileManager* beams = spitter->m_pProjectileSource;
    ASSERT_NE(beams, nullptr);
    for (int frame = 1; frame <= 900; frame++) {
        Frames(1);
        for (int i = 0; i < beams->m_count; i++)
            beamFrames += beams->m_pProjectiles[i]->m_active && beams->m_pProjectiles[i]->m_pSource == spitter;
        if (!spitter->InState(attack)) {
            last = -1;
            continue;
        }
        sprayFrames += attack->m_subState == 3;
        if (attack->m_subState == 3 && last != 3)
            sprayStarts.push_back(frame);
        if (attack->m_subState != 3 && last == 3)
            sprayEnds.push_back(frame);
        last = attack->m_subState;
    }
    // The player within 500 and straight ahead: it sprays at once, for 3 to 6 s, then attacks and sprays again.
    ASSERT_GE(sprayStarts.size(), 2u);
    ASSERT_GE(sprayEnds.size(), 1u);
    EXPECT_LE(sprayStarts[0], 2);
    for (size_t i = 0; i < sprayEnds.size(); i++) {
        EXPECT_GE(sprayEnds[i] - sprayStarts[i], 180 - 1) << i;
        EXPECT_LE(sprayEnds[i] - sprayStarts[i], 360 + 1) << i;
    }
    // Each spray's beam comes from the manager on the loop's fifth frame, after the 20-frame start (the
    // loop queued behind it), and lives for most of the spray.
    EXPECT_LE(beamFrames, sprayFrames);
    EXPECT_GT(beamFrames, sprayFrames * 3 / 4);
}

TEST_F(SecondRosterCases, AChargeLeavingItsOutlineSkidsWhereThreeGroundsLieAheadAndRunsOnWhereOneIsMissing)
{
    // The charge runs along +z once the hero, 450 ahead, has stepped aside within the outline. Its probe 200
    // ahead leaves the outline at z = 1700 with the monster at 1500: the rays 400, 600 and 800 ahead fall at
    // 1900 (the floor), 2100 and 2300 (the shelf, or nothing beyond the bare edge).
    const struct {
        const char* spawner;
        float x;
        bool skids;
    } cases[] = {{"ShelfEdgeCharger", 800.0f, true}, {"BareEdgeCharger", -800.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spawner);
        PlaceStanding(hero, c.x, 1650.0f);
        auto* monster = CaseEnemy<CCrumpetMonster>(c.spawner);
        ASSERT_NE(monster, nullptr);
        auto* attack = static_cast<CAICrumpetMonsterAttackState*>(monster->m_pAttackState);
        bool running = false;
        float skidAt = 0.0f, farthest = 0.0f, lowest = 0.0f;
        for (int frame = 1; frame <= 180; frame++) {
            Frames(1);
            const bool charging = monster->InState(attack) && attack->m_mode == CRUMPETATTACK_CHARGE;
            if (charging && attack->m_chargeStep == CRUMPETCHARGE_RUN && !running) {
                running = true;
                PlaceStanding(hero, c.x + 150.0f, 1150.0f);
            }
            if (charging && attack->m_chargeStep == CRUMPETCHARGE_SKID && skidAt == 0.0f)
                skidAt = monster->fTransform->fPosition[2];
            farthest = std::max(farthest, monster->fTransform->fPosition[2]);
            lowest = std::min(lowest, monster->fTransform->fPosition[1]);
        }
        ASSERT_TRUE(running);
        if (c.skids) {
            EXPECT_GE(skidAt, 1500.0f);
            EXPECT_LT(skidAt, 1500.0f + 12.0f) << "within a step of the run";
            EXPECT_LT(farthest, 1700.0f) << "inside its outline";
            EXPECT_GT(lowest, -5.0f);
        } else {
            EXPECT_EQ(skidAt, 0.0f);
            EXPECT_GT(farthest, 2000.0f) << "over the floor's edge";
            EXPECT_LT(lowest, -500.0f) << "and down";
        }
        EndCase(c.spawner);
        Frames(1);
    }
}

}   // namespace
