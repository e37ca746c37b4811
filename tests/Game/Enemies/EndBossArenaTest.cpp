// The demo disc's play level "levels\demo\endboss", the end boss's arena,
// loaded over the static world "S1" and played headless: the test starts the
// boss; it pounces onto its target with its landing shock and light and
// launches a salvo of rockets from alternating launchers under the rocket
// camera, which rise, turn over, dive onto their markers, wobble on their
// fuse with their armed loop's pitch rising (the level has its sound context,
// as in the program) and explode; the next round's rocket dives onto the hero's shadow
// point once he has stepped aside. The hero is walked by pad scripts alone:
// from there he runs to pillar B, jumps onto its plate and revs it to the
// top, its crystal lighting there, while the boss turns, walks and sweeps
// one beam and then two across him; then he runs to pillar A and waits on
// its plate. In the next launch he revs on it while a rocket dives for him:
// both crystals lit zap the boss, and the zap destroys the rockets in flight.
// Breaking a cage releases its ghost under the cut camera for 3 s; blows on
// its weak point (collision records from its collision mesh) change its
// phase and kill it, dead once the super nova has burst. One run serves
// every check; the landing, the double beam and a diving rocket (the last
// two through fixed views) match the stored pictures under endboss/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Cameras/CFixedCamera.h"
#include "Enemies/CBossStates.h"
#include "Enemies/CEndBossStates.h"
#include "Enemies/CMidGameBossCrystalEffect.h"
#include "Enemies/CPropEndBossCrystalPillar.h"
#include "Enemies/CPropEndGameBoss.h"
#include "Enemies/CPropMortarRocket.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "Game/Enemies/BossArenaEnv.h"
#include "Game/Framework/Overlays/PixelCheck.h"
#include "Props/CPropDestructableObject.h"
#include "Props/CPropRevRollPlate.h"
#include "bKernel/bString.h"
#include "feCore/CFSoundContext.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "Props/CProjectileManager.h"

namespace {

unsigned Crc(const char* name) { return bkStringCRC(name, 0); }

// Where the pictures of the fight look from, each along +z: behind pillar A and above it (beams.png, tilted
// down 0.45), and level with the rockets' climb behind the hero's start (diving.png).
const float kBeamsView[4] = {-1000.0f, 1500.0f, -2200.0f, 1.0f};
const float kRocketView[4] = {0.0f, 1000.0f, -600.0f, 1.0f};

struct EndBossArena : BossArenaEnv {
    void SetUp() override
    {
        BossArenaEnv::SetUp();
        // The level's own sound context, as in the program, so that the rockets' loops play on voices.
        feRegisterClass("CFSoundContext", ClassFactory_CFSoundContext);
        LoadArena("endboss");
        boss = Get<CPropEndGameBoss>(level, "Vezez");
        ASSERT_NE(boss, nullptr);
    }
    CState* BodyState() const { return BossArenaEnv::BodyState(boss); }
    // The boss's rockets in flight (enabled and not landed), and those landed.
    int Rockets(bool landed) const
    {
        int count = 0;
        for (int i = 0; i < boss->m_rocketCount; i++) {
            const CPropMortarRocket* rocket = boss->m_rockets[i];
            if (rocket && (rocket->fFlags & FWORLDNODE_ENABLED) && (rocket->m_landed != 0) == landed)
                count++;
        }
        return count;
    }

    static bool Enabled(const CFWorldNode* node) { return node && (node->fFlags & FWORLDNODE_ENABLED); }
    // The distance between two points across the ground.
    static float FlatDistance(const float* a, const float* b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }
    // The beam's heading less the hero's bearing from its origin, within -pi to pi.
    float BeamOffHero(const SBeamLaserInfo& beam) const
    {
        float d[4];
        bmQuatToDirection(d, beam.orientation, nullptr);
        const float* at = hero->fTransform->fPosition;
        const float off = std::atan2(d[0], d[2]) - std::atan2(at[0] - beam.position[0], at[2] - beam.position[2]);
        return std::remainder(off, 2.0f * 3.14159265f);
    }

    CPropEndGameBoss* boss = nullptr;
};

}   // namespace

TEST_F(EndBossArena, ItPouncesLaunchesAndIsBrokenCageByCage)
{
    // The data as loaded: the actor's nodes and segments, the ghosts' segments, the rack, the ghosts matched
    // to the cages holding them, the weak point's surface word, the sounds.
    for (const char* node : {"e_root", "gunspin", "upperpincerend", "rightpincerend", "leftpincerend",
                             "lowerpincerend"})
        EXPECT_NE(boss->fActorResource->FindNode(Crc(node)), nullptr) << node;
    auto* actor = dynamic_cast<CFBaseAnimActorResource*>(boss->fActorResource);
    ASSERT_TRUE(actor && actor->GetAnimationResource());
    for (const char* clip : {"breathe", "walk", "turnleft", "turnright", "gunfire", "pouncestart", "pounceclimb",
                             "pouncemidair", "pouncefall", "pounceland", "rocketbreathe", "rocketstart", "rocketfire",
                             "rocketend", "takedamage", "electrocuted", "shieldoff", "shieldoffloop", "recover"})
        EXPECT_NE(actor->GetAnimationResource()->FindSegment(Crc(clip)), nullptr) << clip;
    auto* ghostL = Get<CSimpleAnimObject>(level, "GhostL");
    auto* ghostR = Get<CSimpleAnimObject>(level, "GhostR");
    auto* cageL = Get<CPropDestructableObject>(level, "CageL");
    auto* cageR = Get<CPropDestructableObject>(level, "CageR");
    ASSERT_TRUE(ghostL && ghostR && cageL && cageR);
    auto* ghostActor = dynamic_cast<CFBaseAnimActorResource*>(ghostL->fActorResource);
    ASSERT_TRUE(ghostActor && ghostActor->GetAnimationResource());
    for (const char* clip : {"breathe", "help", "released"})
        EXPECT_NE(ghostActor->GetAnimationResource()->FindSegment(Crc(clip)), nullptr) << clip;
    EXPECT_EQ(boss->m_ghosts[0], ghostL);
    EXPECT_EQ(boss->m_ghosts[1], ghostR);
    EXPECT_EQ(boss->m_ghostComponents[0], cageL) << "the ghost at x -120 sits in the cage at x -120";
    EXPECT_EQ(boss->m_ghostComponents[1], cageR);
    EXPECT_EQ(boss->m_rocketCount, 4) << "the target group's capacity";
    const _TBCollisionMesh* mesh = BossMesh("endboss_col.cms");
    ASSERT_NE(mesh, nullptr);
    // The weak point's top at height 390 (its middle 375, 30 high), the torso's front at z -120.
    _TBCollision weak = {}, torso = {};
    ASSERT_TRUE(Touch(mesh, 0.0f, 405.0f, 40.0f, &weak));
    ASSERT_TRUE(Touch(mesh, 0.0f, 280.0f, -135.0f, &torso));
    EXPECT_EQ(weak.side[1].userWord, BOSS_WEAK_POINT_SURFACE);
    EXPECT_EQ(torso.side[1].userWord, 0u);
    for (const char* sample : {"s_missile_rocket_loop.wav", "s_missile_armed_loop.wav", "s_missile_target.wav",
                               "s_missle_fire.wav", "s_missile_impact.wav", "s_missile_explosion.wav",
                               "s_vezez_land.wav"})
        EXPECT_NE(bkFindResourceByCRC(BRESOURCETYPE_SAMPLE, Crc(sample), 0, BRESOURCEGROUP_ANY, 0), nullptr) << sample;
    for (const char* patch : {"boss-idle-sound", "launch-rocket", "pouncestart", "pouncejump", "launchstart",
                              "launchend"})
        EXPECT_NE(bkFindSoundPatchByCRC(bkStringLwrCRC(patch, 0), 0, BRESOURCEGROUP_ANY, 0), nullptr) << patch;

    Run(2);
    KeepView();
    EXPECT_FALSE(boss->fFlags & FWORLDNODE_ENABLED);
    EXPECT_EQ(boss->m_maxHealth, 100);
    boss->Start();
    EXPECT_TRUE(boss->fFlags & FWORLDNODE_ENABLED);
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_SAVE);

    // Phase one opens with a pounce onto its target, the landing shock and its light, then a launch of two
    // rounds: a salvo of two rockets from alternating launchers under the rocket camera, the first followed;
    // once the launch view has ended, the next round's rocket goes for the hero.
    FirstFrame pounced, landed, launched, rocketCam, second;
    CCamera* const rocketView = CameraOf("RocketCam");
    ASSERT_NE(rocketView, nullptr);
    auto* landing = Get<CFWorldNodeEffect>(level, "Landing");
    ASSERT_NE(landing, nullptr);
    int firstLauncher = -1;
    bool shotLanding = false, shotRockets = false, shotDive = false;
    const CFWorldNode* spot = Get<CFWorldNode>(level, "PounceSpot");
    ASSERT_TRUE(spot && spot->fTransform);
    float landedAt = -1.0f;
    // The first rocket to land: how high it rose, where it came down, its largest wobble on the fuse (1 s),
    // its explosion.
    FirstFrame down, exploded;
    CPropMortarRocket* lander = nullptr;
    float wobble = 0.0f, landedOff = -1.0f, launchHeight = 0.0f, peak = -1e9f;
    std::vector<float> pitches;   // its armed loop's, each frame from its landing to its explosion
    // The rocket sent for the hero: his shadow point when it went, where it came down, his state after.
    CPropMortarRocket* hunter = nullptr;
    FirstFrame hunterDown, hunterGone;
    float shadow[4] = {}, hunterOff = -1.0f;
    int toPillarB = -1;   // the frame he sets off for pillar B
    std::vector<bool> wasEnabled(size_t(boss->m_rocketCount), false);
    const int started = frame;
    while (hunterGone.frame < 0 && frame < 800) {
        Run(1);
        // Its idle loop (a patch) sounds from its start. (Its loops, as the crystals', played only once taken
        // from whichever package holds their samples.)
        if (frame == started + 1) {
            EXPECT_TRUE(Sounding(boss->m_idleSound)) << "the idle loop";
        }
        pounced.Note(boss->Modes()->CurrentState() == boss->m_pounceMode && boss->m_pounceMode->m_phase == 2, frame);
        landed.Note(boss->Modes()->CurrentState() == boss->m_pounceMode && boss->m_pounceMode->m_phase == 4, frame);
        launched.Note(Rockets(false) > 0, frame);
        if (launched.frame == frame) {
            firstLauncher = boss->m_launcher;
            launchHeight = boss->m_rockets[0]->fTransform->fPosition[1];
        }
        if (launched.frame >= 0 && down.frame < 0) {
            const float y = boss->m_rockets[0]->fTransform->fPosition[1];
            peak = std::max(peak, y);
            if (!shotDive && y < peak - 300.0f) {
                shotDive = true;
                ShootFrom(kRocketView, 0.0f, "diving.png");
                // Nose down, seen level from 1000 up: where the view sees its middle, not the black sky
                // around it, which 20 pixels aside it is.
                int x = 0, y = 0;
                ViewPixel(kRocketView, 0.0f, boss->m_rockets[0]->fTransform->fPosition, &x, &y);
                uint8_t rgba[4];
                plGXReadEFB(x, y, 1, 1, rgba);
                EXPECT_GT(rgba[0] + rgba[1] + rgba[2], 60) << x << ", " << y;
                ExpectPixelByHand(x + 20, y, 0, 0, 0);
                ExpectPixelByHand(x - 20, y, 0, 0, 0);
            }
        }
        second.Note(Rockets(false) > 1, frame);
        rocketCam.Note(cameras->TopCamera() == rocketView, frame);
        if (landed.frame >= 0 && !shotLanding) {
            shotLanding = true;
            // Onto its target: from (0, 0, 700) toward the pounce spot at (0, 0, 200).
            landedAt = FlatDistance(boss->fTransform->fPosition, spot->fTransform->fPosition);
            EXPECT_TRUE(landing->fFlags & FWORLDNODE_ENABLED) << "the landing shock";
            Run(5);
            EXPECT_GT(boss->m_lightIntensity, 0.0f) << "the recovery light";
            Shoot("landed.png");
            // Above the floor's far edge (row 124) nothing; the boss under its shield, the shield's blue
            // (70, 140, 255) over the torso at its middle, 280 up.
            ExpectPixelByHand(256, 100, 0, 0, 0);
            const float* at = boss->fTransform->fPosition;
            const float torsoMiddle[3] = {at[0], at[1] + 280.0f, at[2]};
            uint8_t rgba[4];
            Pixel(torsoMiddle, rgba);
            EXPECT_GT(rgba[2], rgba[0] + 40);
        }
        for (int i = 0; i < boss->m_rocketCount && !lander; i++)
            if (CPropMortarRocket* rocket = boss->m_rockets[i]; rocket && rocket->m_landed && rocket->m_target) {
                lander = rocket;
                down.Note(true, frame);
                landedOff = FlatDistance(rocket->fNextTransform->fPosition, rocket->m_target->fTransform->fPosition);
               
            }
        if (lander && exploded.frame < 0) {
            pitches.push_back(Pitch(lander->m_armedLoop));
            for (int i = 0; i < 3; i++)
                wobble = std::max(wobble, std::fabs(lander->fNextTransform->fScale[i] - 1.0f));
            exploded.Note(lander->m_deathState != DESTRUCTABLE_ALIVE && lander->m_deathState != DESTRUCTABLE_HIT, frame);
        }
        if (second.frame >= 0 && !shotRockets) {
            shotRockets = true;
            EXPECT_NE(boss->m_launcher, firstLauncher) << "the launchers alternate";
        }
        // A rocket launched with no boss camera running goes for the hero's shadow point; he runs aside (pad
        // script).
        for (int i = 0; i < boss->m_rocketCount && !hunter; i++)
            if (CPropMortarRocket* rocket = boss->m_rockets[i];
                Enabled(rocket) && !wasEnabled[size_t(i)] && boss->m_cameraTimer == 0.0f) {
                hunter = rocket;
                bmVectorCopy(shadow, hero->m_rayHitPoint);
                EXPECT_LT(FlatDistance(rocket->m_target->fTransform->fPosition, shadow), 0.01f);
                EXPECT_NEAR(rocket->m_target->fTransform->fPosition[1], shadow[1] + 5.0f, 0.01f);
                PlayPadFile("endboss/aside.pad");
            }
        for (int i = 0; i < boss->m_rocketCount; i++)
            wasEnabled[size_t(i)] = Enabled(boss->m_rockets[i]);
        if (hunter && hunter->m_landed && hunterDown.frame < 0) {
            hunterDown.Note(true, frame);
            hunterOff = FlatDistance(hunter->fNextTransform->fPosition, shadow);
            // Once it is down he runs on to pillar B, onto its plate, and revs it to the top (pad script).
            toPillarB = frame;
            PlayPadFile("endboss/toB.pad");
        }
        hunterGone.Note(hunterDown.frame >= 0 && !Enabled(hunter), frame);
    }
    EXPECT_GE(pounced.frame, 0);
    EXPECT_GT(landed.frame, pounced.frame);
    // Drawn toward the spot through the climb (at the distance left a second) and the damped hover, then
    // falling straight: it covers about 300 of the 500.
    EXPECT_LT(landedAt, 250.0f) << "onto its target";
    EXPECT_GT(landedAt, 100.0f);
    EXPECT_GT(launched.frame, landed.frame);
    EXPECT_EQ(rocketCam.frame, launched.frame) << "the rocket camera with the first rocket";
    EXPECT_GT(second.frame, launched.frame);
    // The rockets rise, turn over and dive onto their markers: the first down sits exactly on its marker,
    // wobbles on its fuse by up to a fifth (more than a tenth by its end), and explodes when the fuse has burnt.
    EXPECT_GT(peak, launchHeight + 100.0f) << "it rises first";
    ASSERT_GT(down.frame, second.frame);
    EXPECT_LT(landedOff, 0.01f);
    EXPECT_GT(wobble, 0.1f);
    EXPECT_LE(wobble, 0.2f + 1e-4f);
    EXPECT_NEAR(exploded.frame, down.frame + 60, 2) << "the fuse of 1 s";
    // Its armed loop plays at the sample's own rate in the frame it lands, then at 0.5 + 1.5 u with u the
    // share of the fuse burnt, a sixtieth more each frame: from 0.525 up by 0.025 a frame to 2.0; silent once
    // it has gone off. (The loops played only once taken from whichever package holds their samples.)
    ASSERT_GE(pitches.size(), 4u);
    EXPECT_NEAR(pitches[0], 1.0f, 0.001f);
    EXPECT_NEAR(pitches[1], 0.525f, 0.001f);
    for (size_t i = 2; i + 1 < pitches.size(); i++)
        EXPECT_NEAR(pitches[i] - pitches[i - 1], 0.025f, 0.001f) << i;
    EXPECT_NEAR(pitches[pitches.size() - 2], 2.0f, 0.001f);
    EXPECT_EQ(pitches.back(), 0.0f);
    // The hero's rocket comes down on the point where his shadow fell and goes off there, clear of him.
    ASSERT_NE(hunter, nullptr);
    ASSERT_GE(hunterDown.frame, 0);
    EXPECT_LT(hunterOff, 0.01f);
    EXPECT_GT(FlatDistance(hero->fTransform->fPosition, shadow), 300.0f) << "he ran aside";
    EXPECT_GT(hero->fTransform->fPosition[1], -5.0f) << "on the floor";
    EXPECT_FALSE(hero->IsDead());

    // The laser modes: the boss turns toward a patrol point playing a turn animation, walks there, then
    // turns onto the hero and sweeps one beam across him; in the next mode two, the second leading. While
    // these run, the hero revs on plate B (pad script): the pillar climbs its spline carrying the plate and
    // him, its crystal's strength following it, and at the top the crystal lights.
    auto* plateB = Get<CPropRevRollPlate>(level, "PlateB");
    auto* pillarB = Get<CPropEndBossCrystalPillar>(level, "PillarB");
    auto* pillarA = Get<CPropEndBossCrystalPillar>(level, "PillarA");
    auto* crystalB = Get<CMidGameBossCrystalEffect>(level, "CrystalB");
    auto* crystalA = Get<CMidGameBossCrystalEffect>(level, "CrystalA");
    const CFWorldNode* shield = Get<CFWorldNode>(level, "Shield");
    const CFWorldNode* patrolWest = Get<CFWorldNode>(level, "PatrolWest");
    ASSERT_TRUE(plateB && pillarB && pillarA && crystalB && crystalA && shield && patrolWest);
    FirstFrame turned, walked, single, twin, drivenB, halfB, litB;
    const unsigned turnAnims[2] = {Crc("turnleft"), Crc("turnright")};
    // Each beam's heading less the hero's bearing from its origin, at its least and most while it fires.
    float sweep1[2] = {1e9f, -1e9f}, sweep2[2][2] = {{1e9f, -1e9f}, {1e9f, -1e9f}};
    float heroAtLitB = 0.0f, plateAtLitB = 0.0f, strengthAtHalfB = 0.0f, shareAtHalfB = 0.0f;
    // How far crystal B strays from its place 180 above its pillar, at the most.
    float crystalOffB = 0.0f;
    int laserSilent = 0;
    bool onB = false;
    while (boss->Modes()->CurrentState() != boss->m_launchMode && frame < 2000) {
        Run(1);
        CState* const body = BodyState();
        const bool walking = body == boss->m_walkState;
        turned.Note(walking && !boss->m_walkState->m_walking &&
                        (boss->m_turnAnim == turnAnims[0] || boss->m_turnAnim == turnAnims[1]),
                    frame);
        walked.Note(walking && boss->m_walkState->m_walking && boss->m_walkState->m_progress > 0.0f, frame);
        CEndBossLaserState* const laser = boss->m_laserState;
        if (laser->m_projectile1 && !laser->m_projectile2) {
            single.Note(!boss->m_laserMode->m_doubleBeam, frame);
            laserSilent += !Sounding(boss->m_laserLoopSound);
            const float r = BeamOffHero(laser->m_beam1);
            sweep1[0] = std::min(sweep1[0], r), sweep1[1] = std::max(sweep1[1], r);
        }
        if (laser->m_projectile1 && laser->m_projectile2) {
            twin.Note(boss->m_laserMode->m_doubleBeam, frame);
            const SBeamLaserInfo* beams[2] = {&laser->m_beam1, &laser->m_beam2};
            if (frame == twin.frame + 12) {
                // Walked to the west patrol point, it carries its shield, cages and ghosts along: each at its
                // place about it (the shield 280 up on its axis, the cages 120 aside and the ghosts 60 before
                // them, 300 up), within a frame's lag.
                const float* at = boss->fTransform->fPosition;
                EXPECT_LT(FlatDistance(at, patrolWest->fTransform->fPosition), 50.0f);
                const struct {
                    const CFWorldNode* node;
                    float across, up;
                } riders[] = {{shield, 0.0f, 280.0f}, {cageL, 120.0f, 300.0f}, {cageR, 120.0f, 300.0f},
                              {ghostL, std::hypot(120.0f, 60.0f), 300.0f}, {ghostR, std::hypot(120.0f, 60.0f), 300.0f}};
                for (const auto& rider : riders) {
                    EXPECT_NEAR(FlatDistance(rider.node->fTransform->fPosition, at), rider.across, 5.0f)
                        << rider.node->fName;
                    EXPECT_NEAR(rider.node->fTransform->fPosition[1] - at[1], rider.up, 5.0f) << rider.node->fName;
                }
                ShootFrom(kBeamsView, 0.45f, "beams.png");
                // Each beam's look, orange over the green floor (40, 89, 48), runs from its origin: within 5
                // pixels of where the view sees the point 60 along it (about 10 pixels out, the look being
                // a line of 2 that wavers).
                for (int k = 0; k < 2; k++) {
                    float d[4], at[4];
                    bmQuatToDirection(d, beams[k]->orientation, nullptr);
                    for (int i = 0; i < 3; i++)
                        at[i] = beams[k]->position[i] + 60.0f * d[i];
                    int x = 0, y = 0, orange = 0;
                    ViewPixel(kBeamsView, 0.45f, at, &x, &y);
                    for (int dy = -5; dy <= 5; dy++)
                        for (int dx = -5; dx <= 5; dx++) {
                            uint8_t rgba[4];
                            plGXReadEFB(x + dx, y + dy, 1, 1, rgba);
                            orange += rgba[0] > rgba[1] + 40 && rgba[0] > rgba[2] + 40;
                        }
                    EXPECT_GT(orange, 0) << "beam " << k << " near " << x << ", " << y;
                }
            }
            for (int k = 0; k < 2; k++) {
                const float r = BeamOffHero(*beams[k]);
                sweep2[k][0] = std::min(sweep2[k][0], r), sweep2[k][1] = std::max(sweep2[k][1], r);
            }
        }
        drivenB.Note(plateB->m_driven != 0, frame);
        crystalOffB = std::max(crystalOffB, std::abs(crystalB->fTransform->fPosition[1] -
                                                     pillarB->fTransform->fPosition[1] - 180.0f));
        if (halfB.frame < 0 && pillarB->m_distance >= 150.0f) {
            halfB.Note(true, frame);
            strengthAtHalfB = crystalB->m_strength;
            shareAtHalfB = pillarB->m_distance / 300.0f;
        }
        if (litB.frame < 0 && crystalB->m_activated) {
            litB.Note(true, frame);
            heroAtLitB = hero->fTransform->fPosition[1];
            plateAtLitB = plateB->fTransform->fPosition[1];
            onB = Sounding(crystalB->m_onSound);
            // He walks off the top to pillar A and onto its plate (pad script), where he waits.
            PlayPadFile("endboss/toA.pad");
        }
    }
    EXPECT_GT(turned.frame, hunterGone.frame);
    EXPECT_GT(walked.frame, turned.frame) << "it walks once turned";
    EXPECT_GT(single.frame, walked.frame) << "then fires one beam";
    EXPECT_EQ(laserSilent, 0) << "its laser loop sounds while the beam fires";
    EXPECT_LT(sweep1[0], 0.0f) << "swept across him";
    EXPECT_GT(sweep1[1], 0.0f);
    EXPECT_GT(twin.frame, single.frame) << "then two";
    for (int k = 0; k < 2; k++) {
        EXPECT_LT(sweep2[k][0], 0.0f) << k;
        EXPECT_GT(sweep2[k][1], 0.0f) << k;
    }
    ASSERT_GE(toPillarB, 0);
    EXPECT_GT(drivenB.frame, toPillarB) << "the plate is driven once he revs on it";
    EXPECT_GT(halfB.frame, drivenB.frame);
    // The share of the climb times the base strength 1.5, less the crystal's own run-down of a frame (5 a second).
    EXPECT_NEAR(strengthAtHalfB, shareAtHalfB * 1.5f - 5.0f / 60.0f, 0.01f) << "the strength follows the climb";
    ASSERT_GT(litB.frame, halfB.frame) << "crystal B lights at the top";
    EXPECT_FLOAT_EQ(pillarB->m_distance, 300.0f);
    EXPECT_NEAR(plateAtLitB, 330.0f, 1.0f) << "the plate rides up with its pillar";
    EXPECT_LT(crystalOffB, 1.0f) << "and the crystal, 180 above it all the way";
    EXPECT_GT(heroAtLitB, 320.0f) << "and carries him, above the pillar's top";
    EXPECT_TRUE(onB) << "the crystal's on loop once lit";

    // The next launch: once its view has ended, the hero, waiting on plate A, steps to its middle and revs (pad
    // script), and the round's rocket goes for his shadow point. Crystal A lights with B still lit, the boss is
    // zapped within a frame, and the zap destroys the rockets in flight, his among them.
    FirstFrame viewOver, litA, zapped;
    bool viewRan = false;
    std::vector<CPropMortarRocket*> flying;
    CPropMortarRocket* seeker = nullptr;
    for (int i = 0; i < boss->m_rocketCount; i++)
        wasEnabled[size_t(i)] = Enabled(boss->m_rockets[i]);
    while (zapped.frame < 0 && frame < 2600) {
        viewRan = viewRan || boss->m_cameraTimer > 0.0f;
        flying.clear();
        for (int i = 0; i < boss->m_rocketCount; i++)
            if (CPropMortarRocket* rocket = boss->m_rockets[i]; Enabled(rocket) && !rocket->m_landed)
                flying.push_back(rocket);
        Run(1);
        viewOver.Note(viewRan && boss->m_cameraTimer == 0.0f, frame);
        if (viewOver.frame == frame)
            PlayPadFile("endboss/revA.pad");
        for (int i = 0; i < boss->m_rocketCount && viewOver.frame >= 0 && !seeker; i++)
            if (CPropMortarRocket* rocket = boss->m_rockets[i]; Enabled(rocket) && !wasEnabled[size_t(i)]) {
                seeker = rocket;
                EXPECT_LT(FlatDistance(rocket->m_target->fTransform->fPosition, hero->m_rayHitPoint), 0.01f);
            }
        for (int i = 0; i < boss->m_rocketCount; i++)
            wasEnabled[size_t(i)] = Enabled(boss->m_rockets[i]);
        EXPECT_TRUE(crystalB->m_activated) << "B stays lit at the top while A climbs";
        litA.Note(crystalA->m_activated, frame);
        zapped.Note(BodyState() == boss->m_zappedState, frame);
        if (zapped.frame == frame) {
            EXPECT_TRUE(Sounding(boss->m_zapSound)) << "the zap's sound";
        }
    }
    ASSERT_GE(viewOver.frame, 0);
    ASSERT_NE(seeker, nullptr) << "a rocket goes for him";
    ASSERT_GT(litA.frame, viewOver.frame) << "A lights";
    EXPECT_FLOAT_EQ(pillarA->m_distance, 300.0f);
    EXPECT_GE(zapped.frame, litA.frame) << "both lit: zapped";
    EXPECT_LE(zapped.frame, litA.frame + 1);
    ASSERT_NE(std::find(flying.begin(), flying.end(), seeker), flying.end()) << "still in flight at the zap";
    for (CPropMortarRocket* rocket : flying)
        EXPECT_NE(rocket->m_deathState, DESTRUCTABLE_ALIVE) << "the zap destroys the rockets in flight";
    EXPECT_FALSE(hero->IsDead());

    // Breaking the left cage releases its ghost under the cut camera for 3 s.
    CCamera* const cutCam = CameraOf("CutCam");
    SDamage blow = Blow(20, nullptr);
    EXPECT_EQ(cageL->Damage(&blow), 1);
    EXPECT_EQ(boss->m_ghostComponents[0], nullptr);
    EXPECT_EQ(ghostL->fAttachedTo, nullptr) << "released";
    Run(2);
    EXPECT_EQ(cameras->TopCamera(), cutCam);
    EXPECT_GT(boss->m_cameraTimer, -3.0f) << "the release view's 3 s running";
    EXPECT_LT(boss->m_cameraTimer, -2.9f);
    const int released = frame - 2;
    // Meanwhile the zapped boss falls vulnerable: once down, its vulnerable loop (a patch) sounds.
    FirstFrame fell, heardFallen;
    const auto step = [&] {
        Run(1);
        const bool fallen = BodyState() == boss->m_vulnerableState && boss->m_vulnerableState->m_landed;
        fell.Note(fallen, frame);
        heardFallen.Note(fallen && Sounding(boss->m_vulnerableSound), frame);
    };
    while (boss->m_cameraTimer != 0.0f && frame < released + 240)
        step();
    EXPECT_NEAR(frame - released, 180, 1) << "and no longer";
    EXPECT_NE(cameras->TopCamera(), cutCam);

    // Past the hurt time the other cage breaks (60 % left); weak-point blows count three times, the
    // torso's not; 45 % is phase two's; the last kills.
    for (int i = 0; i < 60; i++)
        step();
    ASSERT_GE(fell.frame, 0);
    EXPECT_GE(heardFallen.frame, fell.frame) << "its vulnerable loop";
    EXPECT_LE(heardFallen.frame, fell.frame + 1);
    blow = Blow(20, nullptr);
    EXPECT_EQ(cageR->Damage(&blow), 1);
    EXPECT_EQ(boss->m_health, 60);
    EXPECT_EQ(boss->m_ghostComponents[1], nullptr);
    Run(1);
    blow = Blow(5, &torso);
    EXPECT_EQ(boss->Damage(&blow), 0);
    Run(1);
    for (int expected : {45, 30, 15, 0}) {
        blow = Blow(5, &weak);
        EXPECT_EQ(boss->Damage(&blow), 1) << expected;
        EXPECT_EQ(boss->m_health, expected);
        if (expected == 45) {
            EXPECT_EQ(boss->m_phaseIndex, 1);
        }
        Run(1);
    }
    // Dying: explosions while the hero is held; dead only once the super nova has finished, about 5 s on.
    // Its rays are drawn (the burst waits for them) into a viewport of a few pixels: the same frames at a
    // small part of the fill.
    // The nova bursts where the boss stands, 280 up in its space (it has come to rest tilted a little),
    // though it walked and pounced away from where both loaded.
    FirstFrame dead, burst;
    const CFWorldNode* nova = Get<CFWorldNode>(level, "Nova");
    ASSERT_TRUE(nova && nova->fTransform);
    float novaOff = -1.0f, bossFromStart = 0.0f;
    const int dying = frame;
    RunSmall([&] {
        while (dead.frame < 0 && frame < dying + 600) {
            Run(1);
            EXPECT_EQ(boss->IsDead(), boss->m_superNovaFinished) << frame;
            dead.Note(boss->IsDead() == 1, frame);
            burst.Note(boss->m_superNovaStarted != 0, frame);
            if (burst.frame == frame) {
                TBMatrix placed;
                boss->fTransform->GetMatrix(placed);
                TBVector above = {0.0f, 280.0f, 0.0f, 1.0f};
                bmMatMultiplyVector(placed, above);
                novaOff = bmVectorDistance(nova->fTransform->fPosition, above);
                const float start[3] = {0.0f, 0.0f, 700.0f};
                bossFromStart = FlatDistance(boss->fTransform->fPosition, start);
            }
        }
    });
    ASSERT_GE(burst.frame, 0) << "the nova bursts";
    EXPECT_GT(bossFromStart, 100.0f) << "away from where it loaded";
    EXPECT_LT(novaOff, 0.01f) << "the burst at the boss";
    ASSERT_GE(dead.frame, 0) << "dead";
    EXPECT_GT(dead.frame - dying, 240) << "not before the nova has burst";
    Run(1);
    EXPECT_EQ(boss->IsDead(), 1) << "and stays dead";
}

// The hero takes the level's frictionless material, as on Zarvos Pit's floor: run by the pad script for a
// second from his start he covers what he covers there, about 290 (6 a frame once up to speed; at the
// floor's friction he crept 22), sitting in the floor no deeper than there (the contacts' give, 4.4).
TEST_F(EndBossArena, TheHeroRunsItsFloorAsHeRunsZarvosPits)
{
    EXPECT_EQ(hero->fGetBody()->material, 14);
    const float from = hero->fTransform->fPosition[2];
    PlayPadFile("endboss/run.pad");
    Run(60);
    const float* at = hero->fTransform->fPosition;
    EXPECT_GT(at[2] - from, 270.0f);
    EXPECT_NEAR(at[0], 0.0f, 0.01f);
    EXPECT_GT(at[1], -5.0f);
    EXPECT_LT(at[1], 0.0f);
}

// "StartBoss" run again once the fight is under way changes nothing: no second checkpoint, the mode and
// its slot as they were, and the boss hovering at the top of its pounce keeps its hover (its body's
// no-gravity flag), where it would drop from the air.
TEST_F(EndBossArena, ASecondStartMidPounceChangesNothing)
{
    Run(2);
    boss->Start();
    EXPECT_TRUE(TakeCheckpointRequest());
    while (!(boss->Modes()->CurrentState() == boss->m_pounceMode && boss->m_pounceMode->m_phase == 2) && frame < 300)
        Run(1);
    ASSERT_EQ(boss->m_pounceMode->m_phase, 2) << "hovering";
    _TBBody* const body = boss->fGetBody();
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(body->flags & 0x100u);
    const int mode = boss->m_mode, health = boss->m_health;
    boss->Start();
    EXPECT_FALSE(TakeCheckpointRequest());
    EXPECT_TRUE(body->flags & 0x100u) << "still hovering";
    EXPECT_EQ(boss->Modes()->CurrentState(), boss->m_pounceMode);
    EXPECT_EQ(boss->m_mode, mode);
    EXPECT_EQ(boss->m_health, health);
    EXPECT_EQ(boss->m_pounceMode->m_phase, 2);
}

// A checkpoint reload during each of its modes brings it back as its record says: at the place it saved
// (where it stood when the fight began), idle for 3 s with its modes held, its health, phase and mode slot
// as they were in memory; then the mode of that slot again.
TEST_F(EndBossArena, ACheckpointReloadInEachModeBringsItBackAsItsRecordSays)
{
    Run(2);
    boss->Start();
    char record[64] = {};
    char* write = record;
    ASSERT_EQ(boss->SaveNode(&write), 1);
    const long size = write - record;
    const float saved[3] = {boss->fTransform->fPosition[0], boss->fTransform->fPosition[1],
                            boss->fTransform->fPosition[2]};
    const struct {
        const char* what;
        CState* mode;
    } cases[] = {{"pounce", boss->m_pounceMode}, {"launch", boss->m_launchMode}, {"laser", boss->m_laserMode}};
    for (const auto& c : cases) {
        const int until = frame + 1500;
        while (boss->Modes()->CurrentState() != c.mode && frame < until)
            Run(1);
        ASSERT_EQ(boss->Modes()->CurrentState(), c.mode) << c.what;
        Run(20);
        ASSERT_EQ(boss->Modes()->CurrentState(), c.mode) << c.what << ": still in it";
        const int mode = boss->m_mode, health = boss->m_health, phase = boss->m_phaseIndex;
        char* read = record;
        boss->LoadNode(&read);
        EXPECT_EQ(read - record, size) << c.what;
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(boss->fTransform->fPosition[i], saved[i]) << c.what << " " << i;
        Run(1);
        EXPECT_EQ(BodyState(), boss->m_idleState) << c.what;
        EXPECT_NEAR(boss->m_idleState->m_timer, 3.0f - 1.0f / 60.0f, 0.001f) << c.what;
        EXPECT_EQ(boss->m_modesRunning, 0) << c.what;
        EXPECT_EQ(boss->m_mode, mode) << c.what;
        EXPECT_EQ(boss->m_health, health) << c.what;
        EXPECT_EQ(boss->m_phaseIndex, phase) << c.what;
        Run(178);
        EXPECT_EQ(boss->m_modesRunning, 0) << c.what << ": held 3 s";
        // Standing there: only its animations' own root motion may have shifted it a little, not the speed
        // of the move it was making (a pounce's leap would carry it hundreds away).
        for (int i = 0; i < 3; i += 2)
            EXPECT_NEAR(boss->fTransform->fPosition[i], saved[i], 50.0f) << c.what << " " << i << ": standing there";
        Run(2);
        EXPECT_EQ(boss->m_modesRunning, 1) << c.what;
        EXPECT_EQ(boss->Modes()->CurrentState(), boss->FindStateForMode(mode)) << c.what << ": its slot's mode again";
    }
}

// The level left in the middle of a launch, under the rocket camera: the boss goes with its world (the game's
// boss pointer cleared) and the camera manager is left with none of its cameras.
TEST_F(EndBossArena, LeftMidLaunchItTakesItsCamerasAlong)
{
    Run(2);
    boss->Start();
    CCamera* const rocketView = CameraOf("RocketCam");
    ASSERT_NE(rocketView, nullptr);
    while (cameras->TopCamera() != rocketView && frame < 800)
        Run(1);
    ASSERT_EQ(cameras->TopCamera(), rocketView);
    ASSERT_EQ(g_boss, boss);
    feModeStack->fFlushNow(1, nullptr);
    game->m_pLevelWorld = nullptr;
    game->m_pCurrentWorld = nullptr;
    level = nullptr;
    boss = nullptr;
    EXPECT_EQ(g_boss, nullptr);
    EXPECT_NE(cameras->TopCamera(), rocketView);
}

// Zapped, the boss is seen through its zap camera turned onto it: the view the game draws through looks
// from the camera's place straight at the boss (within 2 degrees), wherever it stands.
TEST_F(EndBossArena, TheZapCameraLooksAtTheBoss)
{
    Run(2);
    boss->Start();
    while (boss->Modes()->CurrentState() != boss->m_laserMode && frame < 1500)
        Run(1);
    Run(120);   // walked off toward a patrol point
    // The arena's zap camera tracks the hero's focus; here it shows the view it is turned to, as a level's may.
    auto* const zapNode = Get<CWorldNodeCamera>(level, "ZapCam");
    ASSERT_NE(zapNode, nullptr);
    auto* const zapClass = const_cast<CECFixedCamera*>(FixedCameraClass(zapNode));
    ASSERT_NE(zapClass, nullptr);
    zapClass->fTrackFocus = 0;
    boss->Zapped();
    Run(2);
    ASSERT_EQ(cameras->TopCamera(), CameraOf("ZapCam"));
    const CFCamera* const active = level->fCameraContext->fActiveCamera;
    ASSERT_NE(active, nullptr);
    const CFTransform* const view = const_cast<CFCamera*>(active)->GetTransform();
    float m[4][4];
    bmQuatToMatrix(m, view->fOrientation);
    const float* at = boss->fTransform->fPosition;
    float toBoss[3] = {at[0] - view->fPosition[0], at[1] - view->fPosition[1], at[2] - view->fPosition[2]};
    const float length = std::sqrt(toBoss[0] * toBoss[0] + toBoss[1] * toBoss[1] + toBoss[2] * toBoss[2]);
    const float forward = std::sqrt(m[2][0] * m[2][0] + m[2][1] * m[2][1] + m[2][2] * m[2][2]);
    const float cosine = (toBoss[0] * m[2][0] + toBoss[1] * m[2][1] + toBoss[2] * m[2][2]) / (length * forward);
    EXPECT_GT(cosine, std::cos(2.0f * 3.14159265f / 180.0f)) << at[0] << ", " << at[2];
}
