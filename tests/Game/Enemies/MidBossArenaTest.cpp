// The demo disc's play level "levels\demo\midboss", the mid boss's arena,
// loaded over the static world "S1" and played headless: the test starts the
// boss; it walks and fires its beam, opens its spawners under the spawn
// camera, which release grunts, and lobs a mortar at the distant hero; the
// hero revs on both rev-roll plates (pad script), the crystals light and zap
// the boss, which falls vulnerable; blows on its thrusters bring phase two,
// in which it drops containers onto its turret points that open into
// turrets; the hero revs on the plates again, the boss is zapped again, and
// blows on its weak point (collision records from its collision mesh) bring
// phase three and kill it; it dies in explosions and its super nova, and its
// escape pod leaves. One run serves every check; chosen frames match stored
// pictures under midboss/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Effects/CBossShieldEffect.h"
#include "Enemies/CBossStates.h"
#include "Enemies/CGenericSpawner.h"
#include "Enemies/CMidBossStates.h"
#include "Enemies/CMidGameBossCrystalEffect.h"
#include "Enemies/CPropMidGameBoss.h"
#include "Game/Enemies/BossArenaEnv.h"
#include "Game/Framework/Overlays/PixelCheck.h"
#include "Props/CProjectileManager.h"
#include "Props/CPropDestructableObject.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "feCore/CFLightingContext.h"
#include "feCore/CFSoundContext.h"

namespace {

unsigned MidCrc(const char* name) { return bkStringCRC(name, 0); }

struct MidBossArena : BossArenaEnv {
    void SetUp() override
    {
        BossArenaEnv::SetUp();
        // The level's own sound context, as in the program, so that the boss's and the crystals' loops play.
        feRegisterClass("CFSoundContext", ClassFactory_CFSoundContext);
        LoadArena("midboss");
        smallFrames = true;   // its checks draw frames of their own
        // The level world's lighting context, which the game's start gives every level world: the shield
        // draws through lights of its own and puts back the context that was current.
        if (!level->fLightingContext)
            level->SetLightingContext(new ("File", 0, BALLOC_ENGINE) CFLightingContext("CFLightingContext"));
        boss = Get<CPropMidGameBoss>(level, "Zarvo");
        ASSERT_NE(boss, nullptr);
    }
    CState* BodyState() const { return BossArenaEnv::BodyState(boss); }
    // The frames at which the crystals lit, the boss was zapped and fell vulnerable: zapped as the second
    // crystal lights, for 3 s; then it falls to the floor's mesh and, landed, drops its shield.
    void ExpectZapAndFall(int litA, int litB, int zapped, int vulnerable)
    {
        EXPECT_GT(litB, litA);
        EXPECT_GE(zapped, litB) << "both lit: zapped";
        EXPECT_LE(zapped, litB + 1);
        EXPECT_NEAR(vulnerable - zapped, 180, 2);
        for (int wait = 0; wait < 120 && !boss->m_vulnerableState->m_landed; wait++)
            Run(1);
        EXPECT_EQ(boss->m_vulnerableState->m_landed, 1);
        Run(2);
        EXPECT_FALSE(boss->m_shield->fFlags & FWORLDNODE_ENABLED) << "the shield dropped";
        EXPECT_LT(boss->fTransform->fPosition[1], 0.0f) << "on the floor";
    }
    // A frame drawn through the arena camera, whichever camera the game's camera manager shows then,
    // checked against the stored picture. The foreground effects (the shield's bolts) set the view of the
    // manager's active camera again as they finish, so that camera is the arena camera for the frame.
    void ShootThroughArenaCamera(const char* stored)
    {
        CFCameraContext* const context = cameras->m_pCameraContext;
        CFCamera* const shown = context->fActiveCamera;
        context->fActiveCamera = camera->fCamera;
        Shoot(stored);
        context->fActiveCamera = shown;
    }

    CPropMidGameBoss* boss = nullptr;
};

}   // namespace

TEST_F(MidBossArena, TheHeroZapsAndBreaksTheMidBossAndItsPodEscapes)
{
    // The data as loaded: the actor's nodes and segments, the spawners' segments, the weak point's surface
    // word in the collision mesh, the sounds by the names the boss asks for.
    for (const char* node : {"zarvoroot", "laser_attach", "upperpincerend", "rightpincerend", "leftpincerend",
                             "lowerpincerend", "weakpoint"})
        EXPECT_NE(boss->fActorResource->FindNode(MidCrc(node)), nullptr) << node;
    auto* actor = dynamic_cast<CFBaseAnimActorResource*>(boss->fActorResource);
    ASSERT_TRUE(actor && actor->GetAnimationResource());
    for (const char* clip : {"breathe", "move", "takedamage", "electrocuted", "shieldoff", "shieldoffloop", "recover",
                             "firestart", "fireloop", "fireend"})
        EXPECT_NE(actor->GetAnimationResource()->FindSegment(MidCrc(clip)), nullptr) << clip;
    auto* left = Get<CGenericSpawner>(level, "SpawnerL");
    auto* right = Get<CGenericSpawner>(level, "SpawnerR");
    ASSERT_TRUE(left && right);
    EXPECT_EQ(boss->m_spawners[0], left);
    EXPECT_EQ(boss->m_spawners[1], right);
    auto* spawnerActor = dynamic_cast<CFBaseAnimActorResource*>(left->fActorResource);
    ASSERT_TRUE(spawnerActor && spawnerActor->GetAnimationResource());
    for (const char* clip : {"spawnerclosed", "spawneropening", "spawnerbreathe"})
        EXPECT_NE(spawnerActor->GetAnimationResource()->FindSegment(MidCrc(clip)), nullptr) << clip;
    const _TBCollisionMesh* mesh = BossMesh("midboss_col.cms");
    ASSERT_NE(mesh, nullptr);
    // The weak point's top at height 160 (its middle 145, 30 high) and the hull's side at x 150.
    _TBCollision weak = {}, hull = {};
    ASSERT_TRUE(Touch(mesh, 0.0f, 175.0f, 0.0f, &weak));
    ASSERT_TRUE(Touch(mesh, 165.0f, 60.0f, 0.0f, &hull));
    EXPECT_EQ(weak.side[1].userWord, BOSS_WEAK_POINT_SURFACE);
    EXPECT_EQ(hull.side[1].userWord, 0u);
    for (const char* sample : {"s_laser_loop.wav", "s_crystal_attack.wav", "s_rocket_loop.wav", "s_laser_charge.wav",
                               "s_laser_end.wav", "s_crystal_on_loop.wav", "s_crystal_charge_up_loop.wav"})
        EXPECT_NE(bkFindResourceByCRC(BRESOURCETYPE_SAMPLE, MidCrc(sample), 0, BRESOURCEGROUP_ANY, 0), nullptr) << sample;
    for (const char* patch : {"boss-vulnerable-sound", "takedamage", "shieldoff", "spawneropen"})
        EXPECT_NE(bkFindSoundPatchByCRC(bkStringLwrCRC(patch, 0), 0, BRESOURCEGROUP_ANY, 0), nullptr) << patch;

    // Waiting: hidden and disabled, its thrusters and spawners found, 60 + 2 x 20 hit points under the mini
    // shield, two bolts a crystal, a turret record a turret point.
    Run(2);
    EXPECT_EQ(g_boss, boss);
    EXPECT_FALSE(boss->fFlags & FWORLDNODE_ENABLED);
    EXPECT_EQ(boss->m_numComponents, 2);
    EXPECT_EQ(boss->m_maxHealth, 100);
    EXPECT_EQ(boss->m_miniShieldActive, 1);
    EXPECT_EQ(boss->m_numZapBolts, 4);
    EXPECT_EQ(boss->m_numTurrets, 4);

    TakeCheckpointRequest();
    CProgressBar* const bar = BossBar();
    bar->SetPercentage(0.25f);
    boss->Start();
    EXPECT_FLOAT_EQ(bar->GetCurrentPercentage(), 1.0f) << "the boss bar full as the fight starts";
    EXPECT_TRUE(boss->fFlags & FWORLDNODE_ENABLED);
    EXPECT_TRUE(TakeCheckpointRequest()) << "the fight's start saves a checkpoint";
    EXPECT_EQ(game->m_resetPointCRC, bkStringLwrCRC("Checkpoint", 0));
    EXPECT_EQ(boss->Modes()->CurrentState(), boss->m_laserMode) << "phase one's first slot: the laser";
    // The arena as the fight starts, lit by the ambient alone: the floor (90, 150, 80) x 60 / 128 at (150, 380),
    // (-749, 0, -1613); above the floor's far edge (row 124) nothing.
    Run(1);
    Shoot("start.png");
    ExpectPixelByHand(150, 380, 42, 70, 38);
    ExpectPixelByHand(256, 100, 0, 0, 0);

    // Phase one: the walk and the laser, then the spawn mode under the spawn camera; once the spawning is
    // over, mortars at a hero farther than 2,500 (none while he stands on a plate, nearer). Meanwhile the hero
    // revs on plate A (pad script, frames 40 to 133), waits in a far corner for a mortar and revs on plate B
    // (frames 570 to 690).
    auto* crystalA = Get<CMidGameBossCrystalEffect>(level, "CrystalA");
    auto* crystalB = Get<CMidGameBossCrystalEffect>(level, "CrystalB");
    ASSERT_TRUE(crystalA && crystalB);
    PlaceStanding(hero, -1200.0f, -600.0f, 8.0f);
    PlayPadFile("midboss/fight.pad");
    FirstFrame walked, fired, spawnCamera, opened, released, spawned, mortar, litA, litB, zapped, vulnerable;
    auto* mortars = Get<CProjectileManager>(level, "Mortars");
    ASSERT_NE(mortars, nullptr);
    const auto mortarFlying = [mortars] {
        for (int i = 0; i < mortars->m_count; i++)
            if (mortars->m_pProjectiles[i] && mortars->m_pProjectiles[i]->m_active)
                return true;
        return false;
    };
    bool shotBeam = false;
    // Its idle loop's rate follows the thrust homer's value (frames heard, and the largest gap); crystal A's
    // charge loop sounds while the hero revs it up. (They played only once taken from whichever package
    // holds their samples.)
    int idleHeard = 0, chargeHeard = 0;
    float idleOff = 0.0f, lastThrust = 0.0f;
    CCamera* const spawnCam = CameraOf("SpawnCam");
    ASSERT_NE(spawnCam, nullptr);
    while (frame < 950 && vulnerable.frame < 0) {
        Run(1);
        walked.Note(BodyState() == boss->m_walkState, frame);
        fired.Note(boss->m_laserState->m_beam != nullptr, frame);
        spawnCamera.Note(cameras->TopCamera() == spawnCam, frame);
        opened.Note(!(left->fFlags & 0x1000000u) && boss->Modes()->CurrentState() == boss->m_spawnMode, frame);
        released.Note(left->m_numAlive + right->m_numAlive > 0 && cameras->TopCamera() == spawnCam, frame);
        litA.Note(crystalA->m_activated, frame);
        litB.Note(crystalB->m_activated, frame);
        // The voice takes a new rate at the mixer's next frame: the value set a frame before.
        if (boss->m_idleSound && boss->m_idleSound->IsActive() && lastThrust > 0.1f) {
            idleHeard++;
            idleOff = std::max(idleOff, std::fabs(Pitch(boss->m_idleSound) - lastThrust));
        }
        lastThrust = boss->m_idleSound && boss->m_idleSound->IsActive() ? boss->m_thrustHomer.m_value : 0.0f;
        chargeHeard += crystalA->m_strength > 0.0f && !crystalA->m_activated && Sounding(crystalA->m_chargeSound);
        zapped.Note(BodyState() == boss->m_zappedState, frame);
        vulnerable.Note(BodyState() == boss->m_vulnerableState, frame);
        // Put on plate B while the spawn camera holds him; once the spawning is over, off to the far corner
        // (3,100 from the launch point) until a mortar flies, then back on plate B to rev.
        if (frame == 140)
            PlaceStanding(hero, 1200.0f, -600.0f, 8.0f);
        const bool spawnedNow = spawned.frame < 0 && opened.frame >= 0 && boss->m_spawnMode->m_spawnTime == 0.0f;
        spawned.Note(spawnedNow, frame);
        if (spawnedNow)
            PlaceStanding(hero, -1900.0f, -1900.0f, 8.0f);
        if (mortar.frame < 0 && mortarFlying()) {
            mortar.Note(true, frame);
            PlaceStanding(hero, 1200.0f, -600.0f, 8.0f);
        }
        // The beam shows once it has grown out of the shield (60 a frame from the laser point inside it).
        const CProjectile* const beam = boss->m_laserState->m_beam;
        if (beam && beam->m_beamLength >= 600.0f && !shotBeam) {
            shotBeam = true;
            Shoot("beam.png");
            // The boss under its shield: the shield's blue (70, 140, 255) over the hull at its middle.
            const float* at = boss->fTransform->fPosition;
            const float middle[3] = {at[0], at[1] + 60.0f, at[2]};
            uint8_t rgba[4];
            Pixel(middle, rgba);
            EXPECT_GT(rgba[2], rgba[0] + 40);
            EXPECT_GT(rgba[2], rgba[1]);
            // 500 along the beam, outside the shield (260 round its middle): the beam's white core over its
            // cyan glow, (110, 127, 127) doubled and the glow added, so nearly white, where the floor
            // around it is dim green.
            float forward[4];
            bmQuatToForwardVector(forward, beam->m_orientation);
            const float along[3] = {beam->m_position[0] + 500.0f * forward[0], beam->m_position[1] + 500.0f * forward[1],
                                    beam->m_position[2] + 500.0f * forward[2]};
            Pixel(along, rgba);
            for (int k = 0; k < 3; k++)
                EXPECT_GT(rgba[k], 200) << "the beam: " << k;
        }
    }
    EXPECT_GE(walked.frame, 0) << "it walks to a patrol point";
    EXPECT_GT(fired.frame, walked.frame) << "then fires its beam";
    EXPECT_TRUE(shotBeam) << "the beam grown out of the shield";
    EXPECT_GT(spawnCamera.frame, fired.frame) << "the spawn mode pushes its camera";
    EXPECT_GE(opened.frame, spawnCamera.frame) << "and opens its spawners";
    EXPECT_GT(released.frame, opened.frame) << "which release grunts under the spawn camera";
    ASSERT_GT(spawned.frame, opened.frame);
    EXPECT_GT(mortar.frame, spawned.frame) << "no mortar at him near, on plate B";
    EXPECT_LE(mortar.frame, spawned.frame + 121) << "far off, a mortar within the interval of 2 s";
    EXPECT_GE(litA.frame, 0);
    EXPECT_GT(idleHeard, 0);
    EXPECT_LT(idleOff, 0.01f) << "the idle loop's rate";
    EXPECT_GT(chargeHeard, 30) << "the crystal's charge loop";
    ExpectZapAndFall(litA.frame, litB.frame, zapped.frame, vulnerable.frame);

    // Blows while it lies vulnerable: a body blow is refused under the mini shield; each thruster counts,
    // and the second (60 % left) brings phase two.
    auto* thrusterL = Get<CPropDestructableObject>(level, "ThrusterL");
    auto* thrusterR = Get<CPropDestructableObject>(level, "ThrusterR");
    ASSERT_TRUE(thrusterL && thrusterR);
    SDamage blow = Blow(15, &weak);
    EXPECT_EQ(boss->Damage(&blow), 0) << "the mini shield stands";
    blow = Blow(20, nullptr);
    EXPECT_EQ(thrusterL->Damage(&blow), 1);
    EXPECT_EQ(boss->m_health, 80);
    EXPECT_FLOAT_EQ(bar->GetCurrentPercentage(), 0.8f) << "the bar follows the health";
    EXPECT_TRUE(TakeCheckpointRequest());
    Run(61);   // past the hurt time
    blow = Blow(20, nullptr);
    EXPECT_EQ(thrusterR->Damage(&blow), 1);
    EXPECT_EQ(boss->m_health, 60);
    EXPECT_EQ(boss->m_miniShieldActive, 0) << "no thruster left: the mini shield goes";
    EXPECT_EQ(boss->m_phaseIndex, 1) << "60 % is within phase two's 70 %";
    Run(1);

    // Phase two: the vulnerable time, cut to the shield's 4 s by the new phase, runs out; the boss recovers
    // (a checkpoint) under its shield and summons on the west points, then, 5 s after that launch, on the
    // east. A launch drops two containers 1 s apart from 1,000 above their points; each falls for 38 frames
    // after its first (by hand: the fall after n frames is 5000 / 3600 x n (n + 1) / 2, first 1,000 or more
    // at n = 38) and is seen on its point the frame after, lies 1 s and breaks open into a turret standing
    // on its point. The grunts the spawners
    // released, which would wear the hero down through the cycle, are blown up as soon as each has landed (a
    // blast of their three hit points). With every turret out, the hero revs on both plates again
    // (second.pad) and the boss is zapped a second time.
    struct Stages {
        FirstFrame launched, landed, opened;
    };
    Stages records[4];
    ASSERT_EQ(boss->m_numTurrets, 4);
    FirstFrame gruntsGone, recovered, summonA, summonB, allOut, litA2, litB2, zapped2, vulnerable2;
    bool recoveryCheckpoint = false;
    TakeCheckpointRequest();
    const int phaseTwo = frame;
    while (frame < phaseTwo + 1500 && vulnerable2.frame < 0) {
        Run(1);
        for (CGenericSpawner* spawner : {left, right})
            for (int i = 0; i < spawner->m_numSlots; i++)
                if (CAIBase* const grunt = spawner->m_enemies[i]) {
                    SDamage blast = Blow(3, nullptr);
                    blast.m_cause = DAMAGEDBY_EXPLOSION;
                    grunt->Damage(&blast);
                }
        gruntsGone.Note(left->m_numAlive + right->m_numAlive == 0, frame);
        if (recovered.frame < 0 && BodyState() != boss->m_vulnerableState) {
            recovered.Note(true, frame);
            recoveryCheckpoint = TakeCheckpointRequest();
        }
        CState* const mode = boss->Modes()->CurrentState();
        summonA.Note(mode == boss->m_summonMode && boss->m_summonMode->m_pointGroup == 0, frame);
        summonB.Note(mode == boss->m_summonMode && boss->m_summonMode->m_pointGroup == 1, frame);
        for (int i = 0; i < 4; i++) {
            const CMidGameBossTurretInfo& record = boss->m_turrets[i];
            const bool container = record.m_container->fFlags & FWORLDNODE_ENABLED;
            records[i].launched.Note(container, frame);
            records[i].landed.Note(container && record.m_timer != 0.0f, frame);
            records[i].opened.Note(record.m_turret->fFlags & FWORLDNODE_ENABLED, frame);
        }
        // Every turret out: the hero back on plate A, then (at the script's frame 140) on plate B.
        if (allOut.frame < 0 &&
            std::all_of(records, records + 4, [](const Stages& r) { return r.opened.frame >= 0; })) {
            allOut.Note(true, frame);
            PlaceStanding(hero, -1200.0f, -600.0f, 8.0f);
            PlayPadFile("midboss/second.pad");
        }
        if (allOut.frame >= 0 && frame == allOut.frame + 30) {
            // Seen through the arena camera, as at the start: the four turrets on their points; the top of
            // the west's far one (170, 60, 60) x 60 / 128.
            ShootThroughArenaCamera("turrets.png");
            const float top[3] = {-1500.0f, 90.0f, 800.0f};
            uint8_t rgba[4];
            Pixel(top, rgba);
            const int lit[3] = {80, 28, 28};
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(rgba[k], lit[k], 3) << k;
        }
        if (allOut.frame >= 0 && frame == allOut.frame + 140)
            PlaceStanding(hero, 1200.0f, -600.0f, 8.0f);
        litA2.Note(allOut.frame >= 0 && crystalA->m_activated, frame);
        litB2.Note(allOut.frame >= 0 && crystalB->m_activated, frame);
        zapped2.Note(BodyState() == boss->m_zappedState, frame);
        vulnerable2.Note(zapped2.frame >= 0 && BodyState() == boss->m_vulnerableState, frame);
    }
    EXPECT_GE(gruntsGone.frame, 0);
    // 4 s, then the "recover" clip.
    EXPECT_GE(recovered.frame - phaseTwo, 240);
    EXPECT_LT(recovered.frame - phaseTwo, 300);
    EXPECT_TRUE(recoveryCheckpoint) << "the vulnerable state's exit saves a checkpoint";
    EXPECT_EQ(summonA.frame, recovered.frame) << "phase two's first slot: the summon on the west points";
    // Records 0 and 1 serve the west points, 2 and 3 the east; the first launch of each summon 1 s after it
    // began, the second container of a launch 1 s after the first.
    const int firstWest = std::min(records[0].launched.frame, records[1].launched.frame);
    const int firstEast = std::min(records[2].launched.frame, records[3].launched.frame);
    EXPECT_NEAR(firstWest - summonA.frame, 60, 1);
    EXPECT_NEAR(std::max(records[0].launched.frame, records[1].launched.frame) - firstWest, 60, 1);
    EXPECT_NEAR(summonB.frame - firstWest, 300, 1) << "the next mode 5 s after the launch";
    EXPECT_NEAR(firstEast - summonB.frame, 60, 1);
    EXPECT_NEAR(std::max(records[2].launched.frame, records[3].launched.frame) - firstEast, 60, 1);
    for (int i = 0; i < 4; i++) {
        const CMidGameBossTurretInfo& record = boss->m_turrets[i];
        ASSERT_NE(record.m_point, nullptr) << i;
        const float* const point = record.m_point->fTransform->fPosition;
        EXPECT_FLOAT_EQ(point[0], i < 2 ? -1500.0f : 1500.0f) << i;
        EXPECT_EQ(records[i].landed.frame - records[i].launched.frame, 39) << i;
        EXPECT_NEAR(records[i].opened.frame - records[i].landed.frame, 60, 1) << "1 s on the ground: " << i;
        EXPECT_EQ(MidBossTurretSlot(record.m_point), i) << "the point held by its record";
        EXPECT_FALSE(record.m_container->fFlags & FWORLDNODE_ENABLED) << "the container broken open: " << i;
        const float* const turret = record.m_turret->fTransform->fPosition;
        for (int k = 0; k < 3; k++)
            EXPECT_FLOAT_EQ(turret[k], point[k]) << "the turret on its point: " << i;
    }
    EXPECT_NE(boss->m_turrets[0].m_point, boss->m_turrets[1].m_point);
    EXPECT_NE(boss->m_turrets[2].m_point, boss->m_turrets[3].m_point);
    EXPECT_GT(litA2.frame, allOut.frame);
    ExpectZapAndFall(litA2.frame, litB2.frame, zapped2.frame, vulnerable2.frame);

    // Weak-point records count three times, the hull's none; 30 % is phase three's; the last blow kills.
    blow = Blow(5, &hull);
    EXPECT_EQ(boss->Damage(&blow), 0) << "a hull triangle";
    Run(1);
    for (int expected : {45, 30, 15, 0}) {
        blow = Blow(5, &weak);
        EXPECT_EQ(boss->Damage(&blow), 1) << expected;
        EXPECT_EQ(boss->m_health, expected);
        EXPECT_TRUE(TakeCheckpointRequest()) << expected;
        if (expected == 30) {
            EXPECT_EQ(boss->m_phaseIndex, 2);
        }
        Run(1);
    }

    // The death: the hero held; explosions over the body, more as the death goes on (about 33 by the burst: a
    // chance of 25 % x t / 4.5 s a frame); the super nova's twelve rays begin 0.4 s apart, and once the last has begun
    // (drawn) it bursts; the death camera cuts in at 4.5 s and goes when the burst has finished, and only then
    // is the boss dead; the pod leaves 5 s after the death, rising.
    auto* pod = Get<CFWorldNodeAdvanced>(level, "Pod");
    ASSERT_NE(pod, nullptr);
    EXPECT_EQ(pod->fAttachedTo, boss);
    FirstFrame deathCamera, burst, dead, podLeft;
    const int death = frame;
    const uint32_t effectCopies = game->m_pEffectManager->m_replicaCounter;
    uint32_t explosions = 0;
    while (frame < death + 400 && (podLeft.frame < 0 || dead.frame < 0)) {
        Run(1);
        EXPECT_EQ(boss->IsDead(), boss->m_superNovaFinished) << frame;
        if (burst.frame < 0)
            explosions = (game->m_pEffectManager->m_replicaCounter + EFFECTMANAGER_REPLICAS - effectCopies) %
                         EFFECTMANAGER_REPLICAS;
        burst.Note(boss->m_superNovaStarted, frame);
        dead.Note(boss->IsDead(), frame);
        deathCamera.Note(boss->m_deathCameraState == 1, frame);
        podLeft.Note(pod->fAttachedTo == nullptr, frame);
        if (frame == death + 60)
            Shoot("dying.png");
    }
    EXPECT_EQ(boss->m_health, 0);
    EXPECT_FLOAT_EQ(bar->GetCurrentPercentage(), 0.0f);
    EXPECT_GT(explosions, 10u) << "the death explosions";
    EXPECT_LT(explosions, 70u);
    EXPECT_NEAR(burst.frame - death, 264, 2) << "the last ray begins 11 x 0.4 s after the death";
    EXPECT_NEAR(deathCamera.frame - death, 270, 2) << "the death camera at 4.5 s";
    ASSERT_GT(dead.frame, deathCamera.frame) << "dead once the burst has finished";
    // The burst by hand: 23 sixtieths of implosion by 0.97 to half its size, 21 of expansion by 1.2 to 20 times.
    EXPECT_NEAR(dead.frame - burst.frame, 44, 2);
    EXPECT_EQ(boss->m_deathCameraState, 2) << "the death camera gone with the burst";
    EXPECT_NEAR(podLeft.frame - death, 300, 2) << "5 s after the death";
    const float podY = pod->fTransform->fPosition[1];
    Run(30);
    EXPECT_GT(pod->fTransform->fPosition[1], podY) << "the pod rises";
    Shoot("escaped.png");
}

TEST_F(MidBossArena, ASecondStartLeavesTheFightAsItIs)
{
    Run(2);
    TakeCheckpointRequest();
    boss->Start();
    EXPECT_TRUE(TakeCheckpointRequest());
    Run(90);
    boss->m_health = 70;
    const CState* const mode = boss->Modes()->CurrentState();
    const CState* const body = BodyState();
    const float shieldTimer = boss->m_shield->m_turnOnTimer;
    boss->Start();
    EXPECT_FALSE(TakeCheckpointRequest()) << "no second checkpoint";
    EXPECT_EQ(boss->m_health, 70);
    EXPECT_EQ(boss->Modes()->CurrentState(), mode) << "the mode runs on";
    EXPECT_EQ(BodyState(), body);
    EXPECT_EQ(boss->m_shield->m_turnOnTimer, shieldTimer) << "the shield not switched on again";
}

TEST_F(MidBossArena, ACheckpointLoadInEachModeBringsItBackWhereItsRecordSays)
{
    // In each mode the boss's record is taken, the boss moves on and elsewhere, and the record is loaded:
    // it stands where the record holds it (whole units, each below 32,000: the compression's scale is 1),
    // idles 3 s with its modes held, and then takes up the mode of its slot again; its health, phase and
    // slot are not in the record and stay as they are.
    Run(2);
    boss->Start();
    Run(1);
    // The mode that runs once the modes run again: the slot's own, but for the spawn mode, whose spawning is
    // over with no grunt alive by then, which hands on to the next slot's at its first update.
    struct Case {
        const char* name;
        int phase, slot;
        CState* mode;
        int resumedSlot;
        CState* resumed;
    };
    const Case cases[] = {
        {"laser", 0, 0, boss->m_laserMode, 0, boss->m_laserMode},
        {"spawn", 0, 1, boss->m_spawnMode, 2, boss->m_laserMode},
        {"summon", 1, 0, boss->m_summonMode, 0, boss->m_summonMode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boss->m_phaseIndex = c.phase;
        boss->m_phaseClass = boss->PhaseClass(c.phase);
        boss->m_mode = c.slot;
        boss->Modes()->RequestStateChange(boss->FindStateForMode(c.slot), false, false, nullptr, false);
        Run(40);
        ASSERT_EQ(boss->Modes()->CurrentState(), c.mode);
        boss->m_health = 77 - c.slot;
        char record[256] = {};
        char* cursor = record;
        EXPECT_EQ(boss->SaveNode(&cursor), 1);
        float saved[3];
        for (int k = 0; k < 3; k++)
            saved[k] = std::trunc(boss->fTransform->fPosition[k]);
        Run(20);
        for (CFTransform* t : {boss->fTransform, boss->fNextTransform})
            t->fPosition[0] += 321.0f;
        cursor = record;
        boss->LoadNode(&cursor);
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(boss->fTransform->fPosition[k], saved[k], 0.001f) << k;
        EXPECT_EQ(BodyState(), boss->m_idleState);
        EXPECT_FLOAT_EQ(boss->m_idleState->m_timer, 3.0f);
        EXPECT_EQ(boss->m_modesRunning, 0);
        EXPECT_EQ(boss->m_health, 77 - c.slot);
        EXPECT_EQ(boss->m_phaseIndex, c.phase);
        EXPECT_EQ(boss->m_mode, c.slot);
        // The idle's 3 s, then the modes run again, the slot's mode first.
        int idled = 0;
        while (idled < 400 && !boss->m_modesRunning) {
            EXPECT_EQ(boss->Modes()->CurrentState(), c.mode) << "held while it idles";
            Run(1);
            idled++;
        }
        EXPECT_NEAR(idled, 180, 2);
        EXPECT_EQ(boss->m_mode, c.resumedSlot);
        EXPECT_EQ(boss->Modes()->CurrentState(), c.resumed) << "the slot's mode taken up again";
    }
}

TEST_F(MidBossArena, ALevelLeftMidFightComesBackWithItsBossWaiting)
{
    // The fight started and a thruster broken (a checkpoint saved); then the level is left, its worlds given
    // back: the boss goes with them. Loaded again, the level's boss waits as at the first load, hidden and
    // unstarted at its full health, whatever the fight it left had come to.
    Run(2);
    boss->Start();
    Run(60);
    auto* thruster = Get<CPropDestructableObject>(level, "ThrusterL");
    ASSERT_NE(thruster, nullptr);
    SDamage blow = Blow(20, nullptr);
    ASSERT_EQ(thruster->Damage(&blow), 1);
    EXPECT_EQ(boss->m_health, 80);
    EXPECT_TRUE(TakeCheckpointRequest());
    Run(10);
    game->m_pCurrentWorld = nullptr;
    game->m_pLevelWorld = nullptr;
    game->m_pStaticWorld = nullptr;
    feModeStack->fFlushNow(1, nullptr);
    EXPECT_EQ(g_boss, nullptr) << "the boss went with its level";
    delete game->m_pEffectManager;
    LoadRoster("midboss", "Arena", "ArenaCamera");
    if (!level->fLightingContext)
        level->SetLightingContext(new ("File", 0, BALLOC_GAME) CFLightingContext("CFLightingContext"));
    boss = Get<CPropMidGameBoss>(level, "Zarvo");
    ASSERT_NE(boss, nullptr);
    Run(2);
    EXPECT_EQ(g_boss, boss);
    EXPECT_EQ(boss->m_started, 0);
    EXPECT_FALSE(boss->fFlags & FWORLDNODE_ENABLED);
    EXPECT_EQ(boss->m_health, 100);
    EXPECT_EQ(boss->m_maxHealth, 100);
    EXPECT_EQ(boss->m_miniShieldActive, 1);
    EXPECT_FALSE(TakeCheckpointRequest());
    boss->Start();
    EXPECT_EQ(boss->Modes()->CurrentState(), boss->m_laserMode) << "its fight starts over";
}
