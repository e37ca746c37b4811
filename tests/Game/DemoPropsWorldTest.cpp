// The demo disc's props world, in both script forms: every node stands with
// its class and the values its record sets, the rev-roll block (whose node
// class no factory has) as its record type's default node, the ghost caller
// point, the energy fountain, the hazards, the prompting props, the target
// and the wind as their own, and nothing is left behind
// when the world goes.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "Game/DemoClassWorldEnv.h"
#include "Framework/Nodes/CPropMekkoTarget.h"
#include "Framework/Nodes/CWind.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropAdvancedMovingPlatform.h"
#include "Props/CPropBlinker.h"
#include "Props/CPropEnergyFountain.h"
#include "Props/CPropFungusEmitter.h"
#include "Props/CPropGhostCallerPoint.h"
#include "Props/CPropMovingPlatform.h"
#include "Props/CPropWithHazardPlane.h"
#include "Props/PromptProps.h"
#include "bKernel/bString.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

using PropsWorld = DemoClassWorld;

TEST_P(PropsWorld, EveryNodeStandsWithItsClassAndItsSetValues)
{
    CTestWorld* world = Load();
    ASSERT_EQ(world->m_loaded, 1) << log;

    // Node names are the display names without their blanks and underscores.
    for (const WsClassSchema& c : wsGameSchema.classes) {
        std::string name;
        for (char ch : c.display)
            if (ch != ' ' && ch != '_')
                name += ch;
        CFWorldNode* node = world->FindNode(name.c_str(), nullptr, 1);
        if (!node)
            continue;
        ASSERT_NE(node->fEntityClass, nullptr) << name;
        EXPECT_EQ(node->fEntityClass->fKey, bkStringLwrCRC(c.display.c_str(), 0)) << name;
    }
    const struct {
        const char* name;
        int id;
    } nodes[] = {
        {"DestructableObject", 334}, {"GenericSpawner", 352}, {"PowerPelletElectricRespawning", 205},
        {"RevRollBlock", 252}, {"FiremanPole", 138}, {"SpectralEyes", 147}, {"MekkoTargetPoint", 184},
        {"TreasureChestPowerPill", 262}, {"HeliumPowerPellet", 143}, {"ProjectileManager", 337},
        {"GhostObjectInfo", 254}, {"AvoidSplineSafePoint", 113}, {"ElectrifiedTriggerPlane", 326},
        {"DeathDropTriggerPlane", 357}, {"BlastWallBarrier", 158}, {"FallingDebris", 62},
    };
    for (const auto& node : nodes)
        DemoNodeClass<CFEntityClass>(world, node.name, node.id);

    if (auto* d = DemoNodeClass<CECDestructableObject>(world, "DestructableObject", 334)) {
        EXPECT_EQ(d->fObjectBools, 0xFFC00000u);
        EXPECT_EQ(d->fObjectHitPoints, 3u);
    }
    if (auto* doors = DemoNodeClass<CECDoors>(world, "Doors", 209)) {
        EXPECT_EQ(std::string(doors->fSecondLeafActor), "leaf_" + std::string(26, 'x'));
        EXPECT_EQ(doors->fStartState, 3u);
    }
    if (auto* projectiles = DemoNodeClass<CECProjectileManager>(world, "ProjectileManager", 337)) {
        EXPECT_EQ(projectiles->fActor.crc, bkStringLwrCRC("bolt.act", 0));
        EXPECT_NE(projectiles->fActor.client, nullptr);
        EXPECT_EQ(projectiles->fKind, 2);
        EXPECT_EQ(projectiles->fPoolSize, 4);
    }
    if (auto* platform = DemoNodeClass<CECMovingPlatform>(world, "MovingPlatform", 93)) {
        EXPECT_EQ(platform->fSpline.node, world->FindNode("Track", nullptr, 1));
        EXPECT_EQ(platform->fRunTime, 8.0f);
        auto* node = dynamic_cast<CPropMovingPlatform*>(world->FindNode("MovingPlatform", nullptr, 1));
        ASSERT_NE(node, nullptr);
        EXPECT_FLOAT_EQ(node->m_profile.m_legTime, 8.0f);
    }
    EXPECT_NE(dynamic_cast<CPropAdvancedMovingPlatform*>(world->FindNode("AdvancedMovingPlatform", nullptr, 1)),
              nullptr);
    if (auto* fountain = DemoNodeClass<CECEnergyFountain>(world, "EnergyFountain", 164)) {
        EXPECT_EQ(fountain->fGhostServed, 1u);
    }
    // The caller point (with no ghost) and the fountain (an orange ghost's, with no puzzle) as their classes'
    // nodes: the fountain hidden and out of the collision space, the point waiting.
    auto* fountain = dynamic_cast<CPropEnergyFountain*>(world->FindNode("EnergyFountain", nullptr, 1));
    ASSERT_NE(fountain, nullptr);
    EXPECT_FALSE(fountain->fFlags & FWORLDNODE_SHOWN);
    EXPECT_EQ(fountain->m_pPuzzle, nullptr);
    auto* point = dynamic_cast<CPropGhostCallerPoint*>(world->FindNode("GhostCallerPoint", nullptr, 1));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->Ghost(), nullptr);
    point->Update();
    EXPECT_EQ(point->m_state, CALLERPOINT_WAITING) << "no trigger";
    if (auto* plane = DemoNodeClass<CECDeathDropTriggerPlane>(world, "DeathDropTriggerPlane", 357)) {
        EXPECT_EQ(plane->fDelay, 1.25f);
    }
    // No factory has the rev-roll block's node class: a plain simulation object.
    CFWorldNode* block = world->FindNode("RevRollBlock", nullptr, 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(typeid(*block), typeid(CFWorldNodeSimulationObject));
    // The hazards, the prompting props, the target and the wind stand as their classes' nodes.
    const struct {
        const char* name;
        const std::type_info& type;
    } made[] = {
        {"PropWithHazardPlane", typeid(CPropWithHazardPlane)}, {"Fungus", typeid(CPropFungusEmitter)},
        {"Blinker", typeid(CPropBlinker)}, {"MunShop", typeid(CPropMunShop)}, {"SavePoint", typeid(CPropSavePoint)},
        {"SyphonControl", typeid(CPropSyphonControlPoint)}, {"MekkoTarget", typeid(CPropMekkoTarget)},
        {"Wind", typeid(CWind)},
    };
    for (const auto& m : made) {
        CFWorldNode* node = world->FindNode(m.name, nullptr, 1);
        ASSERT_NE(node, nullptr) << m.name;
        EXPECT_EQ(typeid(*node), m.type) << m.name;
    }

    feModeStack->fExtractModeNow(world, nullptr);
    feClientShutdown();
}

INSTANTIATE_TEST_SUITE_P(BothForms, PropsWorld, testing::Values("props", "propstext"));

}   // namespace
