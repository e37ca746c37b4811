// The demo disc's particles world loaded as the game loads a level, over the
// static world "S1": the drips land on the scenic floor and splash through
// the effect manager, a character standing in the gas is hurt once an
// interval by each zone and by the emitter, the emitter's feeding raises the
// zones' targets, the pebbles of the static world's package come to rest on
// the floor, the particle system goes through a checkpoint and back, and the
// ghost glow, handed the figure's actor, follows its four nodes. Drawn
// through the flying camera, the effects and the glows on the figure's nodes
// match a stored picture, written again with GULPO_UPDATE_PICTURES=1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "DemoLevelEnv.h"
#include "Effects/CDripEffect.h"
#include "Effects/CEffectManager.h"
#include "Effects/CGasCloud.h"
#include "Effects/CGasEmitter.h"
#include "Effects/CGhostGlow.h"
#include "Effects/CParticleMeshEmitter.h"
#include "Effects/CParticleSystem.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Saves/CLoadSave.h"
#include "GameSchema/fEntityClasses.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeProp.h"
#include "feCore/CFCameraContext.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/frRegistries.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"

namespace {

// A character that records the damage it is dealt and the frame of each.
class CParticlesVictim : public CPropCharacter {
public:
    int Damage(SDamage* damage) override
    {
        taken.push_back(*damage);
        frames.push_back(frame);
        return 1;
    }
    std::vector<SDamage> taken;
    std::vector<int> frames;
    int frame = 0;
};

struct DemoParticlesLevel : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        manager = new ("File", 0, BALLOC_GAME) CEffectManager;
        game->m_pEffectManager = manager;
        bHoldRand = 68;
        level = LoadLevel("particles", "levels\\demo");
        ASSERT_NE(level, nullptr);
        game->m_pStaticWorld = static_cast<CGameMode_World*>(level->m_pStaticWorld);
    }
    void TearDown() override
    {
        if (victim) {
            victim->fDetachFromSector();
            delete victim;
        }
        game->m_pStaticWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    // Frames of the level, the victim told of each.
    void Run(int frames)
    {
        for (int i = 0; i < frames; i++) {
            if (victim)
                victim->frame = ran;
            Frame();
            ran++;
        }
    }
    // A character of the hero's class, 150 tall, standing at the point of the level's sector.
    void PlaceVictim(float x, float y, float z)
    {
        victim = new ("File", 0, BALLOC_GAME) CParticlesVictim;
        victim->InitNode();
    victim->fType = FWORLDNODETYPE_PROP;
        victim->fEntityClass = frGetEntityClass(bkStringLwrCRC("gulpo", 0), 1);
        victim->m_radius = 100.0f;
        victim->m_height = 150.0f;
        victim->fTransform->SetPosition(x, y, z);
        victim->fAttachToSector(level->fGlobalSector);
    }

    CEffectManager* manager = nullptr;
    CGameMode_World* level = nullptr;
    CParticlesVictim* victim = nullptr;
    int ran = 0;
};

TEST_F(DemoParticlesLevel, DripsLandOnTheScenicFloorAndSplashThroughTheEffectManager)
{
    auto* drip = Get<CDripEffect>(level, "Drip");
    auto* splash = Get<CFWorldNodeEffect>(level, "Splash");
    ASSERT_NE(drip, nullptr);
    ASSERT_NE(splash, nullptr);
    ASSERT_EQ(drip->m_pSimulation, Get<CFWorldNode>(level, "Physics"));
    // The floor's top is at 30 and the plane at 300: a drop falls 270 under
    // the drip's gravity of g x 100 (metres to centimetres).
    Run(60);
    EXPECT_EQ(drip->m_boundsDone, 1);
    int falling = 0;
    for (int i = 0; i < drip->m_dropCount; i++) {
        const SDripDrop& drop = drip->m_pDrops[i];
        if (!drop.active)
            continue;
        falling++;
        EXPECT_FLOAT_EQ(drop.landingHeight, 30.0f) << i;
        EXPECT_GT(drop.position[1], 30.0f - 1e-3f) << i;
    }
    EXPECT_GT(falling, 0) << "drops leave the plane and find the floor";
    EXPECT_LT(drip->fBounds.min[1], 300.0f - 200.0f) << "the bounds reach down to the floor";
    // The splashes are copies of the template, beneath it, at the floor.
    int splashes = 0;
    for (CFWorldNode* copy = splash->fFirstChild; copy && (copy != splash->fFirstChild || !splashes);
         copy = copy->fNextSibling) {
        splashes++;
        EXPECT_EQ(std::string(copy->fName).rfind("Splash", 0), 0u) << copy->fName;
    }
    EXPECT_GT(splashes, 0);
}

TEST_F(DemoParticlesLevel, GasHurtsOnceAnIntervalAZoneAndFeedingRaisesTheTargets)
{
    auto* gas = Get<CGasCloud>(level, "Gas");
    auto* vent = Get<CGasEmitter>(level, "Vent");
    ASSERT_NE(gas, nullptr);
    ASSERT_NE(vent, nullptr);
    ASSERT_EQ(gas->m_zoneCount, 2);
    int targets[2] = {gas->m_pZones[0].targetCount, gas->m_pZones[1].targetCount};
    // Three seconds of puffing: the fed particles raise the zones' targets.
    Run(180);
    EXPECT_GT(gas->m_pZones[0].targetCount + gas->m_pZones[1].targetCount, targets[0] + targets[1]);
    for (int z = 0; z < 2; z++)
        EXPECT_GT(gas->m_pZones[z].liveCount, 0) << z;

    // A character 150 tall in both boxes: the cloud hurts it once a zone, by the gas damage.
    PlaceVictim(-300.0f, 0.0f, 200.0f);
    victim->fRoom = gas->fRoom;
    gas->CheckForDamagingEntities();
    ASSERT_EQ(victim->taken.size(), 2u) << "once a zone";
    for (const SDamage& damage : victim->taken) {
        EXPECT_EQ(damage.m_cause, DAMAGEDBY_GAS);
        EXPECT_EQ(damage.m_amount, SDamage::GetDamage(DAMAGEDBY_GAS));
    }
    // Over a second of frames the cloud hurts it every quarter second in each
    // zone, and the running emitter every quarter second: at most 4 x 3.
    victim->taken.clear();
    victim->frames.clear();
    Run(60);
    EXPECT_GE(victim->taken.size(), 6u);
    EXPECT_LE(victim->taken.size(), 12u);
    for (size_t i = 0; i < victim->frames.size(); i++) {
        int sameFrame = 0;
        for (int f : victim->frames)
            sameFrame += f == victim->frames[i];
        EXPECT_LE(sameFrame, 3) << "two zones and the emitter at most, frame " << victim->frames[i];
    }
}

TEST_F(DemoParticlesLevel, PebblesComeToRestOnTheFloorAndSparksGoThroughACheckpoint)
{
    auto* pebbles = Get<CParticleMeshEmitter>(level, "Pebbles");
    ASSERT_NE(pebbles, nullptr);
    for (int m = 0; m < PARTICLEMESH_MESHES; m++) {
        ASSERT_NE(pebbles->m_pMeshes[m], nullptr);
        EXPECT_NE(pebbles->m_pMeshes[m]->fInstance, nullptr) << "the static world's pebble " << m;
    }
    Run(240);
    int resting = 0;
    for (int i = 0; i < pebbles->fParticleCount; i++) {
        const TFParticle& p = pebbles->fParticles[i];
        if (p.lifeLeft > 0.0f && p.velocity[0] == 0.0f && p.velocity[1] == 0.0f && p.velocity[2] == 0.0f) {
            resting++;
            EXPECT_NEAR(p.position[1], 30.0f, 1.0f) << i;
        }
    }
    EXPECT_GT(resting, 0) << "landed pebbles stay where they fell";

    auto* sparks = Get<CParticleSystem>(level, "Sparks");
    ASSERT_NE(sparks, nullptr);
    ASSERT_EQ(sparks->fCurrentClass->fId, FENTITYCLASSID_PARTICLESYSTEM);
    game->m_pLoadSave->SaveCheckpoint(level, 0, false, 0);
    sparks->EnableNode(0);
    sparks->SwitchOff();
    game->m_pLoadSave->LoadCheckpoint(level, 0, 0, 0);
    EXPECT_TRUE(sparks->fFlags & FWORLDNODE_ENABLED);
    EXPECT_EQ(sparks->fEffectFlags & (FEFFECT_STOPPING | FEFFECT_IDLE), 0u) << "running again";
    EXPECT_EQ(sparks->fEmissionTimer, 0.0f) << "from its reset";
}

TEST_F(DemoParticlesLevel, TheGhostGlowTakesTheFiguresFourNodes)
{
    // The ghost glow takes the figure's actor, its four corner nodes and its
    // centre as the reference, the figure as its owner.
    auto* phantom = Get<CFWorldNodeProp>(level, "Phantom");
    auto* wisp = Get<CGhostGlow>(level, "Wisp");
    ASSERT_NE(phantom, nullptr);
    ASSERT_NE(wisp, nullptr);
    CFActorResource* const actor = phantom->fActorResource;
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(actor->fInstance, nullptr) << "the figure's actor is in";
    SGlowNodeInfo table[4] = {
        {"glow_a", {0.1f, 0.16f}}, {"glow_b", {0.1f, 0.16f}}, {"glow_c", {0.06f, 0.1f}}, {"glow_d", {0.06f, 0.1f}}};
    _TFNodeInstancePtr* const reference = actor->GetNewNodeInstancePtr(bkStringCRC("reference", 0));
    ASSERT_NE(reference, nullptr);
    wisp->Setnodes(actor, table, 4, reference);
    wisp->SetFlareNode(phantom);
    Run(2);
    // The figure stands at (0, 90, 500); its glow nodes sit 20 either side
    // and 55 or 5 up: (-20, 145), (20, 145), (-20, 95), (20, 95) at z 500.
    const float hand[4][3] = {{-20, 145, 500}, {20, 145, 500}, {-20, 95, 500}, {20, 95, 500}};
    for (int i = 0; i < 4; i++) {
        ASSERT_NE(wisp->m_ppNodes[i]->node, nullptr) << table[i].name;
        for (int axis = 0; axis < 3; axis++)
            EXPECT_NEAR(wisp->m_pPositions[i][axis], hand[i][axis], 0.01f) << table[i].name << " " << axis;
    }
    EXPECT_EQ(wisp->fEffectFlags & FEFFECT_IDLE, 0u) << "its owner is shown";
    wisp->Setnodes(nullptr, nullptr, 0, nullptr);
}

TEST_F(DemoParticlesLevel, TheEffectsAndTheGhostGlowDrawThroughTheFlyingCamera)
{
    auto* dolly = Get<CFWorldNodeCamera>(level, "Dolly");
    auto* phantom = Get<CFWorldNodeProp>(level, "Phantom");
    auto* wisp = Get<CGhostGlow>(level, "Wisp");
    ASSERT_NE(dolly, nullptr);
    ASSERT_NE(dolly->fCamera, nullptr);
    ASSERT_NE(phantom, nullptr);
    ASSERT_NE(wisp, nullptr);
    CFActorResource* const actor = phantom->fActorResource;
    ASSERT_NE(actor, nullptr);
    SGlowNodeInfo table[4] = {
        {"glow_a", {0.1f, 0.16f}}, {"glow_b", {0.1f, 0.16f}}, {"glow_c", {0.06f, 0.1f}}, {"glow_d", {0.06f, 0.1f}}};
    wisp->Setnodes(actor, table, 4, actor->GetNewNodeInstancePtr(bkStringCRC("reference", 0)));
    wisp->SetFlareNode(phantom);
    // The world looks through its camera context, as in the game, whichever
    // classes an earlier test left registered: the view is set after the
    // cameras have moved.
    if (!level->fCameraContext)
        level->SetCameraContext(static_cast<CFCameraContext*>(ClassFactory_CFCameraContext()));
    level->SetViewportCamera(dolly, 0);
    // Five seconds down the flight: the camera at (0, 120, -349.17) looks at (0, 60, 800).
    for (int frame = 0; frame < 300; frame++)
        FrameThrough(dolly->fCamera);
    DrawThrough(dolly->fCamera);
    bCheckPicture("effects/particles_level.png", 2);
    const auto pixel = [](int x, int y) {
        uint8_t rgba[4];
        plGXReadEFB(x, y, 1, 1, rgba);
        return std::vector<int>{rgba[0], rgba[1], rgba[2]};
    };
    // Additive cyan, (120, 200, 255) and (60, 120, 255), white where it saturates.
    const auto glowing = [](const std::vector<int>& c) { return c[2] > 150 && c[1] > 140 && c[2] >= c[0]; };
    // The camera is pitched down by atan(60 / 1149.17) = 2.99 degrees; with
    // 70 by 55.41 degrees of view, a point (x, y, depth) of the camera's frame
    // falls at 256 + 365.61 x / depth across and 224 - 426.63 y / depth down.
    // The figure's right side (x 20, front face at z 490, depth 836.7) is at
    // 264.74: pixel 264 is the figure's, 265 the glow on node glow_d, (20, 95,
    // 500) at (264.6, 214.3), over the black beyond it.
    EXPECT_EQ(pixel(264, 214), pixel(256, 200)) << "the figure";
    EXPECT_TRUE(glowing(pixel(265, 214)));
    EXPECT_TRUE(glowing(pixel(265, 213)));
    EXPECT_EQ(pixel(268, 214), (std::vector<int>{0, 0, 0}));
    // Node glow_a, (-20, 145, 500), at (247.4, 189.1): its left half over the
    // black, no wider than its larger diamond's 16 units (6.9 pixels).
    EXPECT_TRUE(glowing(pixel(245, 189)));
    EXPECT_TRUE(glowing(pixel(244, 189)));
    EXPECT_EQ(pixel(238, 189), (std::vector<int>{0, 0, 0}));
    // The vent, (-300, 10, 200) at depth 554.15, stands at (58.1, 286.5); its
    // gas, (60, 200, 80) as it starts, rises from it into the cloud, paler
    // than the cloud beside it.
    for (int y : {230, 260})
        for (int x : {40, 76})
            EXPECT_GE(pixel(58, y)[0], pixel(x, y)[0] + 25) << x << " " << y;
    // The cloud on the left is green; the smoke rises grey on the right.
    int green = 0, grey = 0;
    for (int y = 100; y < 350; y++)
        for (int x = 0; x < 150; x++) {
            const std::vector<int> c = pixel(x, y);
            green += c[1] > 120 && c[1] > 2 * c[0] && c[1] > 2 * c[2];
        }
    for (int y = 80; y < 300; y++)
        for (int x = 400; x < 512; x++) {
            const std::vector<int> c = pixel(x, y);
            grey += c[0] > 60 && std::abs(c[0] - c[1]) < 12 && std::abs(c[2] - c[1]) < 16;
        }
    EXPECT_GT(green, 5000);
    EXPECT_GT(grey, 3000);

    // Unspun, the first side vector is the camera's right: +x, the camera looking down +z.
    wisp->m_spinRate[0] = wisp->m_spinRate[1] = 0.0f;
    std::memset(wisp->m_angle, 0, sizeof wisp->m_angle);
    DrawThrough(dolly->fCamera);
    EXPECT_GT(wisp->m_side[0][0][0], 0.99f);
    wisp->Setnodes(nullptr, nullptr, 0, nullptr);
}

}   // namespace
