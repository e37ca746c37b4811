// The demo disc's particles world, in both script forms: every node stands
// with its class, the drip finds its simulation and splash, the emitter its
// cloud and jet, and after two seconds the drip has sized its bounds and its
// drops fall onto the floor, the motes are about the camera, the cloud holds
// gas and the smoke puffs.
#include <gtest/gtest.h>

#include "Effects/CDripEffect.h"
#include "Effects/CGasCloud.h"
#include "Effects/CGasEmitter.h"
#include "Effects/CGasJet.h"
#include "Effects/CParticleArea.h"
#include "Effects/CSmokeEffect.h"
#include "Game/DemoClassWorldEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "feCore/CFCamera.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

using ParticlesWorld = DemoClassWorld;

TEST_P(ParticlesWorld, TheEffectsStandAndRun)
{
    CTestWorld* world = Load();
    ASSERT_EQ(world->m_loaded, 1) << log;
    const struct {
        const char* name;
        int id;
    } nodes[] = {{"Slab", 279},   {"Drip", 282},    {"Motes", 156},  {"Gas", 101},    {"Vent", 264},
                 {"Nozzle", 165}, {"Chimney", 295}, {"Pebbles", 349}, {"Beacon", 285}, {"Lantern", 285},
                 {"Wisp", 274}};
    for (const auto& node : nodes)
        DemoNodeClass<CFEntityClass>(world, node.name, node.id);
    auto* drip = dynamic_cast<CDripEffect*>(world->FindNode("Drip", nullptr, 1));
    auto* vent = dynamic_cast<CGasEmitter*>(world->FindNode("Vent", nullptr, 1));
    auto* gas = dynamic_cast<CGasCloud*>(world->FindNode("Gas", nullptr, 1));
    auto* smoke = dynamic_cast<CSmokeEffect*>(world->FindNode("Chimney", nullptr, 1));
    ASSERT_NE(drip, nullptr);
    ASSERT_NE(vent, nullptr);
    ASSERT_NE(gas, nullptr);
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(drip->m_pSimulation, world->FindNode("Physics", nullptr, 1));
    EXPECT_NE(drip->m_pPlane, nullptr);
    EXPECT_EQ(vent->m_pCloud, gas);
    EXPECT_EQ(vent->Jet(), world->FindNode("Nozzle", nullptr, 1));
    EXPECT_EQ(gas->m_zoneCount, 2);

    // The world's camera current through the frames, as the game's camera context keeps it.
    auto* dolly = dynamic_cast<CFWorldNodeCamera*>(world->FindNode("Dolly", nullptr, 1));
    ASSERT_NE(dolly, nullptr);
    ASSERT_NE(dolly->fCamera, nullptr);
    for (int frame = 0; frame < 120; frame++) {
        fCurrentCamera = dolly->fCamera;
        feModeStack->Poll(0);
        bdFlip(0, 0, 0, 127, 1);
    }
    fCurrentCamera = nullptr;
    EXPECT_EQ(drip->m_boundsDone, 1) << "sized once its sector has loaded";
    // The floor is a scenic prop whose body the drip's ray finds: its drops
    // land on its top at 30.
    int falling = 0;
    for (int i = 0; i < drip->m_dropCount; i++)
        if (drip->m_pDrops[i].active) {
            falling++;
            EXPECT_FLOAT_EQ(drip->m_pDrops[i].landingHeight, 30.0f) << i;
        }
    EXPECT_GT(falling, 0);
    int live = 0;
    for (int i = 0; i < gas->m_particleCount; i++)
        live += gas->m_pParticles[i].life > 0.0f;
    EXPECT_GT(live, 0);
    // The motes take part in the update and foreground passes: scattered about the flying camera.
    auto* motes = dynamic_cast<CParticleArea*>(world->FindNode("Motes", nullptr, 1));
    ASSERT_NE(motes, nullptr);
    EXPECT_EQ(motes->m_active.m_count, 200);
    EXPECT_EQ(motes->m_state, CParticleArea::STATE_RUNNING);
    int puffs = 0;
    for (int i = 0; i < smoke->fParticleCount; i++)
        puffs += smoke->fParticles[i].lifeLeft > 0.0f;
    EXPECT_GT(puffs, 0);

    feModeStack->fExtractModeNow(world, nullptr);
    feClientShutdown();
}

INSTANTIATE_TEST_SUITE_P(BothForms, ParticlesWorld, testing::Values("particles", "particlestext"));

}   // namespace
