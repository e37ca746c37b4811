// The chain-dots world of the demo disc, loaded headless in both forms: a
// waiting machine's chain and a line of dots share the dot splines' class
// as it is, and the chain leaves the line alone: the line's dots still drop
// onto the floor and rest 50 above it, while the chain's stay where they
// were laid, switched off until the machine runs.
#include <gtest/gtest.h>

#include <vector>

#include "Framework/Nodes/CRoom.h"
#include "Game/DemoClassWorldEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CMunDotManager.h"
#include "Props/CMunDotSpline.h"
#include "Props/CPropMunChainMachine.h"
#include "frRuntime/CFWorldSector.h"

namespace {

using SMunDot = CMunDotManager::SMunDot;

struct ChainDotsWorld : DemoClassWorld {
    void SetUp() override
    {
        DemoClassWorld::SetUp();
        world = Load();
        ASSERT_EQ(world->m_loaded, 1) << log;
        auto* hall = dynamic_cast<CRoom*>(world->FindNode("Hall", nullptr, 1));
        ASSERT_TRUE(hall && hall->m_pDotManager);
        dots = hall->m_pDotManager;
        chain = dynamic_cast<CMunDotSpline*>(world->FindNode("Chain", nullptr, 1));
        line = dynamic_cast<CMunDotSpline*>(world->FindNode("Line", nullptr, 1));
        ASSERT_TRUE(chain && line);
    }
    void TearDown() override
    {
        if (world) {
            feModeStack->fExtractModeNow(world, nullptr);
            feClientShutdown();
        }
        DemoClassWorld::TearDown();
    }
    std::vector<SMunDot*> DotsOf(const CMunDotSpline* spline) const
    {
        std::vector<SMunDot*> found;
        for (int i = 0; i < spline->m_dotCount; i++)
            found.push_back(dots->GetDot(spline->m_firstDotId + i));
        return found;
    }

    CTestWorld* world = nullptr;
    CMunDotManager* dots = nullptr;
    CMunDotSpline* chain = nullptr;
    CMunDotSpline* line = nullptr;
};

TEST_P(ChainDotsWorld, AWaitingChainLeavesTheLineItSharesItsClassWithSnappingToTheFloor)
{
    auto* machine = dynamic_cast<CPropMunChainMachine*>(world->FindNode("Machine", nullptr, 1));
    ASSERT_NE(machine, nullptr);
    EXPECT_EQ(machine->m_state, MUNCHAIN_WAITING);
    EXPECT_EQ(chain->m_pMachine, machine);
    EXPECT_EQ(line->m_pMachine, nullptr);
    // One class instance for both splines, and the chain has not changed it.
    ASSERT_EQ(chain->fEntityClass, line->fEntityClass);
    EXPECT_EQ(static_cast<CECMunDotSpline*>(line->fEntityClass)->fSnapToGround, 1);

    ASSERT_EQ(chain->m_dotCount, 6);
    ASSERT_EQ(line->m_dotCount, 5);
    for (SMunDot* dot : DotsOf(chain)) {
        ASSERT_NE(dot, nullptr);
        EXPECT_EQ(dot->flags & (MUNDOT_SNAP | MUNDOT_CHAIN), uint32_t(MUNDOT_CHAIN));
        EXPECT_TRUE(dots->IsDotInDisabledList(dot->id)) << "hidden until the machine runs";
    }
    for (SMunDot* dot : DotsOf(line)) {
        ASSERT_NE(dot, nullptr);
        EXPECT_EQ(dot->flags & (MUNDOT_SNAP | MUNDOT_CHAIN), uint32_t(MUNDOT_SNAP));
        EXPECT_TRUE(dots->IsDotInActiveList(dot->id));
    }

    // Once the sector's package is in, the room grounds its active dots:
    // laid at height 100 over the floor's top at 0, the line's come to rest
    // at 0 + 50. The chain's, off, keep their 30.
    CFPackage* package = LoadPackage(world, world->fGlobalSector->fPackageName);
    ASSERT_NE(package, nullptr);
    ASSERT_EQ(package->fState, FPACKAGESTATE_LOADED);
    dots->Update();
    ASSERT_EQ(dots->m_grounded, 1);
    float x = -400.0f;
    for (SMunDot* dot : DotsOf(line)) {
        EXPECT_TRUE(dot->flags & MUNDOT_GROUNDED);
        EXPECT_NEAR(dot->basePosition[0], x, 0.01f);
        EXPECT_NEAR(dot->basePosition[1], 50.0f, 0.01f);
        EXPECT_NEAR(dot->finalGroundHeight, 0.0f, 0.01f);
        x += 200.0f;
    }
    for (SMunDot* dot : DotsOf(chain))
        EXPECT_NEAR(dot->basePosition[1], 30.0f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(BothForms, ChainDotsWorld, testing::Values("chaindots", "chaindotstext"));

}   // namespace
