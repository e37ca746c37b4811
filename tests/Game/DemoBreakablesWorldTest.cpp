// The breakables world of the demo disc, loaded headless in both forms as a
// level over the static world: the crate takes its stage looks from the
// world's package at 8, 5 and 2 hit points and breaks into shards of its two
// shard looks; each projectile manager fills its pool from the bolt actor;
// the turret finds the "gun" node of its actor; and the falling-object
// managers hold their rocks, the timed one dropping one in its interval;
// an enemy driven into a crate fast, or attacking, breaks a piece off it,
// and the crate's dots fountain out when it breaks; a rock falls on the
// character that comes below it. The level's package
// brings the samples the crate, the projectiles and the turret's beam play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "Enemies/CAIBase.h"
#include "Enemies/CSpawnerBase.h"
#include "Game/Audio/TestSamples.h"
#include "Game/DemoLevelEnv.h"
#include "Game/Framework/Props/PropTestEnv.h"
#include "Game/Enemies/EnemyTestEnv.h"
#include "Framework/Player/SDamage.h"
#include "Props/CMundotFountainManager.h"
#include "bCollision/bSimulation/bBody.h"
#include "feCore/CFTransform.h"
#include "frRuntime/frRegistries.h"
#include "Props/CProjectileManager.h"
#include "Props/CPropDestructableObject.h"
#include "Props/CPropFallingObject.h"
#include "Props/CPropGunTurret.h"
#include "feCore/CFActorResource.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFSoundContext.h"

namespace {

// The rammer: the state bases' test enemy, which goes nowhere by itself (in this world of no rooms a game
// enemy would stay parked).
CFWorldNode* MakeRammerEnemy() { return new ("File", 0, BALLOC_GAME) CTestAIEnemy; }
// The catcher: a character that records the damage it takes.
CFWorldNode* MakeCatcherCharacter() { return new ("File", 0, BALLOC_GAME) CHurtCharacter; }

struct BreakablesWorld : DemoLevelEnv, testing::WithParamInterface<const char*> {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        frRegisterNodeFactory("CRammerEnemy", MakeRammerEnemy);
        frRegisterNodeFactory("CCatcherCharacter", MakeCatcherCharacter);
        feRegisterClass("CFSoundContext", ClassFactory_CFSoundContext);   // a level sound context, as in the program
        world = LoadLevel(GetParam(), "levels\\demo");
        ASSERT_NE(world, nullptr);
    }
    void TearDown() override
    {
        bkHeapFree(spawner.m_enemies);
        spawner.m_enemies = nullptr;
        DemoLevelEnv::TearDown();
    }
    // Frames until the prop's actor is in (at most 100); whether it is.
    static bool ActorIn(CFWorldNodeProp* prop)
    {
        for (int frame = 0; frame < 100 && !(prop->fActorResource && prop->fActorResource->fInstance); frame++)
            Frame();
        return prop->fActorResource && prop->fActorResource->fInstance;
    }
    // A character 500 before the turret (it looks along +z), in its sector, made the current character of a
    // character manager of its own; the test deletes both.
    static std::pair<CCharacterManager*, CHurtCharacter*> WalkerBeforeTurret(const CPropGunTurret* turret)
    {
        auto* characters = new ("File", 0, BALLOC_GAME) CCharacterManager;
        auto* walker = new ("File", 0, BALLOC_GAME) CHurtCharacter;
        walker->InitNode();
        walker->fTransform->SetPosition(1000.0f, 0.0f, 500.0f);
        walker->fSector = turret->fSector;
        characters->m_pCurrentCharacter = walker;
        return {characters, walker};
    }
    CGameMode_World* world = nullptr;
    CSpawnerBase spawner;
};

TEST_P(BreakablesWorld, TheCrateShowsItsStagesAndBreaksIntoShardsOfBothLooks)
{
    auto* crate = Get<CPropDestructableObject>(world, "Crate");
    ASSERT_NE(crate, nullptr);
    ASSERT_TRUE(ActorIn(crate));
    EXPECT_EQ(crate->m_hitPoints, 10);
    EXPECT_EQ(crate->m_numShards, 6);
    EXPECT_EQ(crate->m_numShardActors, 2);
    struct Step {
        int amount, hitPointsLeft, stage;
        const char* look;
    } steps[] = {
        {2, 8, 1, "crate_cracked.act"},
        {2, 6, 1, "crate_cracked.act"},
        {1, 5, 2, "crate_split.act"},
        {3, 2, 3, "crate_broken.act"},
    };
    const float at[4] = {0, 0, 0, 1};
    for (const Step& s : steps) {
        SDamage damage = SDamage::Of(DAMAGEDBY_HIT, at, at);
        damage.m_amount = s.amount;
        ASSERT_EQ(crate->Damage(&damage), 1) << s.amount;
        EXPECT_EQ(crate->m_hitPoints, s.hitPointsLeft);
        EXPECT_EQ(crate->m_damageStage, s.stage);
        Frame();   // no attack runs: the hit is over
        ASSERT_TRUE(ActorIn(crate)) << s.look << " comes from the world's package";
        EXPECT_EQ(crate->fActorResource->fNameCRC, bkStringLwrCRC(s.look, 0));
    }
    SDamage last = SDamage::Of(DAMAGEDBY_HIT, at, at);
    last.m_amount = 5;
    ASSERT_EQ(crate->Damage(&last), 1);
    EXPECT_EQ(last.m_amount, 2) << "only what was left is taken";
    EXPECT_TRUE(crate->IsDead());
    Frame();   // the wreck's first frame throws the shards
    EXPECT_EQ(crate->m_deathState, DESTRUCTABLE_SHARDS);
    EXPECT_EQ(crate->m_numLiveShards, 6);
    int looks[2] = {};
    for (int i = 0; i < 6; i++) {
        ASSERT_TRUE(crate->m_pShards[i].alive);
        const int index = crate->m_pShards[i].actorIndex;
        ASSERT_TRUE(index == 0 || index == 1) << index;
        looks[index]++;
    }
    // The draws start where a fresh program's do: both looks come out.
    EXPECT_GT(looks[0], 0);
    EXPECT_GT(looks[1], 0);
    // The shards live 1 to 2 s.
    for (int frame = 0; frame < 150; frame++)
        Frame();
    EXPECT_EQ(crate->m_numLiveShards, 0);
}

TEST_P(BreakablesWorld, EachProjectileManagerFillsItsPoolAndTheTurretFindsItsGun)
{
    const struct {
        const char* name;
        int pool;
    } managers[] = {{"Shots", 3}, {"Lobs", 2}, {"Beams", 1}};
    for (const auto& m : managers) {
        auto* manager = Get<CProjectileManager>(world, m.name);
        ASSERT_NE(manager, nullptr) << m.name;
        EXPECT_EQ(manager->m_count, m.pool) << m.name;
        ASSERT_NE(manager->m_pProjectiles, nullptr) << m.name;
        for (int i = 0; i < m.pool; i++)
            EXPECT_NE(manager->m_pProjectiles[i], nullptr) << m.name << " " << i;
    }
    // Shots and lobs have a bolt actor each, loaded from the package "<folder><world>_<sector>" (the world lies
    // below the disc's root); beams none.
    for (const char* name : {"Shots", "Lobs"}) {
        CFActorResource* bolt = Get<CProjectileManager>(world, name)->m_pProjectiles[0]->m_pActor;
        ASSERT_NE(bolt, nullptr) << name;
        EXPECT_TRUE(bolt->fIsLoaded()) << name;
    }
    EXPECT_EQ(Get<CProjectileManager>(world, "Beams")->m_pProjectiles[0]->m_pActor, nullptr);
    auto* turret = Get<CPropGunTurret>(world, "Turret");
    ASSERT_NE(turret, nullptr);
    ASSERT_TRUE(ActorIn(turret));
    Frame();
    EXPECT_NE(turret->m_pGunNode, nullptr) << "the turret's actor has its gun node";
    EXPECT_EQ(turret->m_hitPoints, 6);
}

TEST_P(BreakablesWorld, TheFallingObjectManagersHoldTheirRocks)
{
    auto* timed = Get<CFallingObjectManager>(world, "Timed");
    auto* proximity = Get<CFallingObjectManager>(world, "Proximity");
    ASSERT_TRUE(timed && proximity);
    EXPECT_EQ(timed->m_numObjects, 3);
    EXPECT_EQ(proximity->m_numObjects, 1);
    EXPECT_EQ(timed->m_pObjects[0], Get<CPropFallingObject>(world, "RockA"));
    EXPECT_EQ(proximity->m_pObjects[0], Get<CPropFallingObject>(world, "RockD"));
    // The timed manager drops a rock every 1 to 2 s: within 2 s one warns or falls; with no player
    // below it the proximity manager's rock hangs on.
    int dropped = 0;
    for (int frame = 0; frame < 2 * 60 + 1 && !dropped; frame++) {
        Frame();
        for (int i = 0; i < 3; i++)
            dropped += timed->m_pObjects[i]->m_fallState != FALLING_HANGING;
    }
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(proximity->m_pObjects[0]->m_fallState, FALLING_HANGING);
}

// Driven into the crate at 400 (past the 250 a ram needs) the rammer breaks off 3 hit points; at 240 it
// does nothing (too slow even to strike: it only touches). Still but attacking, its touch breaks off 3 more.
// Broken, the crate fountains out its 5 dots.
TEST_P(BreakablesWorld, AnEnemyRammingOrAttackingTheCrateTakesThreeAndTheBrokenCratesDotsFountainOut)
{
    auto* crate = Get<CPropDestructableObject>(world, "RamCrate");
    CFWorldNode* start = world->FindNode("Rammer", nullptr, 1);
    ASSERT_TRUE(crate && start);
    spawner.SetupSpawner(1);
    CAIBase* rammer = spawner.SpawnEnemy(ENEMYTYPE_TESTENEMY, start);
    ASSERT_NE(rammer, nullptr) << "the rammer's pool holds its master";
    rammer->RestoreEnemy();
    for (const auto& [speed, hitPointsLeft] : {std::pair{240.0f, 10}, std::pair{400.0f, 7}}) {
        SCOPED_TRACE(speed);
        PlaceStanding(rammer, -2000.0f, -200.0f);
        const float velocity[4] = {0.0f, 0.0f, speed, 1.0f};
        for (int frame = 0; frame < 60; frame++) {
            if (frame < 30)   // driven until it meets the crate's face, then a moment to settle
                bcBodySetVelocity(rammer->fGetBody(), velocity, BBODYSPACE_WORLD);
            Frame();
        }
        EXPECT_GT(rammer->fTransform->fPosition[2], -130.0f) << "it reached the crate (its face at -40, 40 more)";
        EXPECT_EQ(crate->m_hitPoints, hitPointsLeft);
    }
    rammer->RequestState(rammer->m_pAttackState);
    PlaceStanding(rammer, -2000.0f, -80.0f);
    crate->CollidedWith(FENTITYCLASSID_MASTERENEMY, rammer, nullptr, 0);
    EXPECT_EQ(crate->m_hitPoints, 4);
    rammer->RequestState(rammer->m_pPatrolState);
    PlaceStanding(rammer, -2000.0f, -250.0f);
    Frame();   // the blow is over
    const int before = world->m_pMundotFountainManager->m_nextBody;
    const float at[4] = {-2000.0f, 40.0f, 0.0f, 1.0f};
    SDamage last = SDamage::Of(DAMAGEDBY_HIT, at, at);
    last.m_amount = 10;
    ASSERT_EQ(crate->Damage(&last), 1);
    EXPECT_TRUE(crate->IsDead());
    Frame();
    EXPECT_EQ(world->m_pMundotFountainManager->m_nextBody - before, 5);
}

// The level's package s_demohazards holds the samples its classes name: a shot flying at the crate plays its
// loop, then its impact and the crate's hit where it strikes; a lob plays the fourth sound, its loop when the
// second is unset; the broken crate plays its break; and the turret's beam hums once it fires on a character
// standing in its sight.
TEST_P(BreakablesWorld, TheCrateTheProjectilesAndTheTurretsBeamPlayTheLevelsSamples)
{
    const char* const loop = "s_demo_bolt_loop.wav";
    for (int frame = 0; frame < 100 && !SampleLoaded(loop); frame++)
        Frame();
    ASSERT_TRUE(SampleLoaded(loop)) << "the level's package is loaded with it";
    auto* crate = Get<CPropDestructableObject>(world, "Crate");
    auto* shots = Get<CProjectileManager>(world, "Shots");
    auto* lobs = Get<CProjectileManager>(world, "Lobs");
    auto* turret = Get<CPropGunTurret>(world, "Turret");
    ASSERT_TRUE(crate && shots && lobs && turret);
    ASSERT_TRUE(ActorIn(crate) && ActorIn(turret));
    bsStopAllChannels();

    // From 400 before the crate's middle along +z, at 500 a second: through its face (40 before it) in 0.72 s.
    float from[4] = {0.0f, 0.0f, -400.0f, 1.0f};
    TBQuaternion alongZ = {0.0f, 0.0f, 0.0f, 1.0f};
    _TBSimulation* simulation = crate->GetMainBody()->simulation;
    CProjectile* shot = shots->FireProjectile(from, alongZ, simulation, nullptr, nullptr);
    ASSERT_NE(shot, nullptr);
    Frame();
    EXPECT_EQ(ChannelsNamed(loop).size(), 1u) << "the shot's loop sounds while it flies";
    for (int frame = 0; frame < 120 && shot->m_active; frame++)
        Frame();
    EXPECT_EQ(shot->m_active, 0) << "it hit the crate";
    EXPECT_EQ(crate->m_hitPoints, 9);
    EXPECT_TRUE(ChannelsNamed(loop).empty()) << "its loop stopped with it";
    EXPECT_EQ(ChannelsNamed("s_demo_bolt_impact.wav").size(), 1u);
    EXPECT_EQ(ChannelsNamed("s_demo_crate_hit.wav").size(), 1u);

    float high[4] = {0.0f, 2000.0f, 2000.0f, 1.0f};
    ASSERT_NE(lobs->FireProjectile(high, alongZ, simulation, nullptr, nullptr), nullptr);
    Frame();
    EXPECT_EQ(ChannelsNamed(loop).size(), 1u) << "a lob plays the loop named as its fourth sound";

    EXPECT_TRUE(ChannelsNamed("s_demo_crate_break.wav").empty());
    const float at[4] = {0, 0, 0, 1};
    SDamage last = SDamage::Of(DAMAGEDBY_HIT, at, at);
    last.m_amount = 10;
    ASSERT_EQ(crate->Damage(&last), 1);
    Frame();
    EXPECT_TRUE(crate->IsDead());
    EXPECT_EQ(ChannelsNamed("s_demo_crate_break.wav").size(), 1u);

    // A character before the turret: 2 s of warning, then the beam.
    auto [characters, walker] = WalkerBeforeTurret(turret);
    const char* const hum = "s_demo_beam_loop.wav";
    int firstFire = -1, firstHum = -1;
    for (int frame = 0; frame < 4 * 60 && firstHum < 0; frame++) {
        Frame();
        if (firstFire < 0 && turret->m_pProjectile)
            firstFire = frame;
        if (firstHum < 0 && !ChannelsNamed(hum).empty())
            firstHum = frame;
    }
    EXPECT_GE(firstFire, 2 * 60 - 2) << "not before its warning";
    EXPECT_EQ(firstHum, firstFire) << "the beam hums from the frame it is fired";
    characters->m_pCurrentCharacter = nullptr;
    walker->fSector = nullptr;
    Frame();   // out of the sector: the beam is dropped, its hum stopped
    EXPECT_TRUE(ChannelsNamed(hum).empty());
    delete walker;
    delete characters;
}

// With no current character PadDrop's rock hangs on; once the catcher standing below it is the current
// character the rock warns, falls, and lands on the catcher's top (the sphere's centre 40 above its feet, its
// radius 40: 80 above them), hurting it once as a falling object, and breaks with its sample. Broken, it is back
// at its start (400 up), hanging, and drops again on the catcher still below it.
TEST_P(BreakablesWorld, ARockFallsOnTheCharacterBelowItHurtsItOnceBreaksAndComesBack)
{
    auto* catcher = Get<CHurtCharacter>(world, "Catcher");
    auto* rock = Get<CPropFallingObject>(world, "RockE");
    ASSERT_TRUE(catcher && rock);
    const char* const smash = "s_demo_crate_break.wav";
    for (int frame = 0; frame < 100 && !SampleLoaded(smash); frame++)
        Frame();
    for (int frame = 0; frame < 30; frame++)
        Frame();
    EXPECT_EQ(rock->m_fallState, FALLING_HANGING);

    auto* characters = new ("File", 0, BALLOC_GAME) CCharacterManager;
    characters->m_pCurrentCharacter = catcher;
    FirstFrame warned, fell, landed, broke, back;
    for (int frame = 0; frame < 5 * 60 && back.frame < 0; frame++) {
        Frame();
        warned.Note(rock->m_fallState >= FALLING_WARNING, frame);
        fell.Note(rock->m_fallState >= FALLING_FALLING, frame);
        landed.Note(rock->m_fallState == FALLING_LANDED, frame);
        broke.Note(!ChannelsNamed(smash).empty(), frame);
        back.Note(landed.frame >= 0 && rock->m_fallState != FALLING_LANDED, frame);
    }
    EXPECT_EQ(warned.frame, 0) << "the catcher is below it at once";
    EXPECT_GT(fell.frame, warned.frame);
    EXPECT_GT(landed.frame, fell.frame);
    EXPECT_EQ(broke.frame, landed.frame) << "it breaks as it lands";
    ASSERT_GT(back.frame, landed.frame);
    ASSERT_EQ(catcher->taken.size(), 1u) << "once for one fall";
    const SDamage& blow = catcher->taken[0];
    EXPECT_EQ(blow.m_cause, DAMAGEDBY_FALLINGOBJECT);
    EXPECT_EQ(blow.m_pSource, rock);
    EXPECT_NEAR(blow.m_position[0], -2200.0f, 1.0f);
    // Within the few units the rock sinks into the sphere in its last step.
    EXPECT_NEAR(blow.m_position[1], catcher->fTransform->fPosition[1] + 80.0f, 5.0f);
    EXPECT_FLOAT_EQ(rock->fNextTransform->fPosition[1], 400.0f) << "back at its start";
    EXPECT_EQ(rock->m_hitPoints, 1) << "whole again";

    for (int frame = 0; frame < 5 * 60 && catcher->taken.size() < 2; frame++)
        Frame();
    EXPECT_EQ(catcher->taken.size(), 2u) << "it falls on the catcher again";
    characters->m_pCurrentCharacter = nullptr;
    delete characters;
}

// A character behind the pillar, 500 before the turret: the gun fires along +z, where it looks, from its muzzle
// 130 ahead of the turret's middle and 60 up; then it swings about as it tracks. The beam grows at 500 a second
// and never passes the pillar: aimed at it, it ends on its face (z 350, x within 150 of 1000).
TEST_P(BreakablesWorld, TheTurretsBeamLeavesItsMuzzleAndIsCutByThePillarInItsWay)
{
    auto* turret = Get<CPropGunTurret>(world, "Turret");
    ASSERT_NE(turret, nullptr);
    ASSERT_TRUE(ActorIn(turret));
    auto [characters, walker] = WalkerBeforeTurret(turret);
    for (int frame = 0; frame < 4 * 60 && !turret->m_pProjectile; frame++)
        Frame();
    CProjectile* beam = turret->m_pProjectile;
    ASSERT_NE(beam, nullptr);
    EXPECT_FLOAT_EQ(turret->m_yaw, 0.0f) << "the gun holds still while it warns";
    EXPECT_NEAR(beam->m_pBeamInfo->position[0], 1000.0f, 0.01f);
    EXPECT_NEAR(beam->m_pBeamInfo->position[1], 60.0f, 0.01f);
    EXPECT_NEAR(beam->m_pBeamInfo->position[2], 130.0f, 0.01f);
    int cut = 0;
    for (int frame = 0; frame < 60; frame++) {
        Frame();
        TBVector forward;
        bmQuatToForwardVector(forward, beam->m_orientation);
        // The muzzle stays 130 ahead of the turret's middle along the beam.
        EXPECT_NEAR((beam->m_position[0] - 1000.0f) * forward[0] + beam->m_position[2] * forward[2], 130.0f, 0.01f);
        const float endZ = beam->m_position[2] + forward[2] * beam->m_beamLength;
        const float faceX = beam->m_position[0] + forward[0] * (350.0f - beam->m_position[2]) / forward[2];
        if (std::fabs(faceX - 1000.0f) < 149.0f) {
            EXPECT_LE(endZ, 350.1f) << frame;
        }
        cut += std::fabs(endZ - 350.0f) < 0.1f;
    }
    EXPECT_GT(cut, 10);
    characters->m_pCurrentCharacter = nullptr;
    Frame();
    delete walker;
    delete characters;
}

// A lob fired at 45 degrees from 20 above the pad, 500 behind the catcher (the current character), at the
// catcher: its range, 500 less the height it is fired from above the catcher's feet, is held at 500, so it leaves
// at √(980 · 500) = 700, upwards and forwards at 700 · sin 45° = 494.97 each; it would come down 500 away after
// 500 / 494.97 = 1.01 s (61 frames). Its speed falls by 980 / 60 = 16.33 before each step of a sixtieth: it rises
// for 30 steps, (30 · 494.97 − 16.33 · (1 + ... + 30)) / 60 = 120.9. It strikes the catcher's sphere on its way
// down, a little before the 61st frame, hurting it once as a projectile, and dies.
TEST_P(BreakablesWorld, ALobFallsOntoTheCharacterItIsAimedAt)
{
    auto* catcher = Get<CHurtCharacter>(world, "Catcher");
    auto* lobs = Get<CProjectileManager>(world, "Lobs");
    auto* crate = Get<CPropDestructableObject>(world, "Crate");
    auto* rocks = Get<CFallingObjectManager>(world, "PadDrop");
    ASSERT_TRUE(catcher && lobs && crate && rocks);
    rocks->Enable(0);   // the rock above the catcher stays up
    for (int frame = 0; frame < 30; frame++)
        Frame();
    auto* characters = new ("File", 0, BALLOC_GAME) CCharacterManager;
    characters->m_pCurrentCharacter = catcher;
    float from[4] = {-2200.0f, 20.0f, -300.0f, 1.0f};
    TBQuaternion up45;
    bmQuatXRotation(up45, 0.78539816f);
    CProjectile* lob = lobs->FireProjectile(from, up45, crate->GetMainBody()->simulation, nullptr, nullptr);
    ASSERT_NE(lob, nullptr);
    const float speed = std::sqrt(lob->m_velocity[1] * lob->m_velocity[1] + lob->m_velocity[2] * lob->m_velocity[2]);
    EXPECT_NEAR(speed, 700.0f, 0.05f);
    float top = from[1];
    int frames = 0;
    for (; frames < 90 && lob->m_active; frames++) {
        Frame();
        top = std::max(top, lob->m_position[1]);
    }
    EXPECT_EQ(lob->m_active, 0);
    EXPECT_NEAR(top - from[1], 120.9f, 0.05f);
    EXPECT_GE(frames, 50);
    EXPECT_LE(frames, 61);
    ASSERT_EQ(catcher->taken.size(), 1u);
    EXPECT_EQ(catcher->taken[0].m_cause, DAMAGEDBY_PROJECTILE);
    characters->m_pCurrentCharacter = nullptr;
    delete characters;
}

INSTANTIATE_TEST_SUITE_P(BothForms, BreakablesWorld, testing::Values("breakables", "breakablestext"));

}   // namespace
