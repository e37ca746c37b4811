// The puzzles world of the demo disc, loaded headless in both forms: the
// lock finds its doors and both keys, whose objects hide in it; the doors
// of two leaves lie locked with their open positions a slide of 100 apart;
// the switch sinks 35 on a press; and the two discs set spinning bring the
// counter to 2, which lights the ribbon puzzle.
#include <gtest/gtest.h>

#include "Framework/Nodes/LevelLogicNodes.h"
#include "Game/DemoClassWorldEnv.h"
#include "Props/CPropDoors.h"
#include "Props/CPropKeyCollectible.h"
#include "Props/CPropLock.h"
#include "Props/CPropRibbonPuzzle.h"
#include "Props/CPropSwitch.h"
#include "Props/CPropTimedCollectible.h"
#include "bCollision/bSimulation/bBody.h"
#include "feCore/CFSystem.h"

namespace {

struct PuzzlesWorld : DemoClassWorld {
    void SetUp() override
    {
        DemoClassWorld::SetUp();
        world = Load();
        ASSERT_EQ(world->m_loaded, 1) << log;
        CFSystem::deltaTSeconds = 0.1f;
    }
    void TearDown() override
    {
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        if (world) {
            feModeStack->fExtractModeNow(world, nullptr);
            feClientShutdown();
        }
        DemoClassWorld::TearDown();
    }
    template <class Node>
    Node* Get(const char* name)
    {
        auto* node = dynamic_cast<Node*>(world->FindNode(name, nullptr, 1));
        EXPECT_NE(node, nullptr) << name;
        return node;
    }
    CTestWorld* world = nullptr;
};

TEST_P(PuzzlesWorld, TheLockFindsItsDoorsAndKeysAndTheDoorsLieLocked)
{
    auto* lock = Get<CPropLock>("Lock");
    auto* gate = Get<CPropDoors>("Gate");
    auto* keyA = Get<CPropKeyCollectible>("KeyA");
    ASSERT_TRUE(lock && gate && keyA);
    EXPECT_EQ(lock->m_pDoors, gate);
    EXPECT_EQ(lock->m_numKeys, 2);
    EXPECT_EQ(lock->m_numKeysStored, 2);
    EXPECT_FLOAT_EQ(lock->m_useRadiusSquared, 90000.0f);
    EXPECT_EQ(keyA->m_pLock, lock);
    ASSERT_NE(keyA->m_pKeyObject, nullptr);
    EXPECT_FALSE(keyA->m_pKeyObject->fFlags & FWORLDNODE_SHOWN);
    EXPECT_EQ(gate->m_doorState, DOOR_LOCKED);
    EXPECT_NE(gate->m_pLeaf2Body, nullptr);
    // A slide of 1 (x 100) along x: the first leaf opens to 700, the second to 500.
    EXPECT_FLOAT_EQ(gate->m_openPosition[0], 700.0f);
    EXPECT_FLOAT_EQ(gate->m_leaf2OpenPosition[0], 500.0f);
    EXPECT_EQ(gate->m_openMode, 1);
}

TEST_P(PuzzlesWorld, TheSwitchSinksAndTheDiscsLightTheRibbonPuzzle)
{
    auto* button = Get<CPropSwitch>("Button");
    auto* tally = Get<CCounter>("Tally");
    auto* ribbon = Get<CPropRibbonPuzzle>("Ribbon");
    ASSERT_TRUE(button && tally && ribbon);
    button->DepressSwitch();
    for (int frame = 0; frame < 3; frame++)
        button->Update();
    EXPECT_EQ(button->m_state, SWITCH_PRESSED);
    EXPECT_NEAR(button->GetMainBody()->position[1], button->m_restPosition[1] - 35.0f, 1e-3f);
    // A press by script has no move time of its own: down at its first frame, then 0.2 s of the 3 s gone.
    EXPECT_NEAR(button->m_moveTimer, 2.8f, 1e-5f);

    for (const char* name : {"DiscA", "DiscB"}) {
        auto* disc = Get<CPropTimedCollectible>(name);
        ASSERT_NE(disc, nullptr);
        disc->m_state = TIMEDDISC_TOUCHED;   // as the hero's touch leaves it
        disc->Update();
    }
    EXPECT_EQ(tally->m_value, 2);
    ribbon->Update();
    ribbon->Update();
    EXPECT_NEAR(ribbon->m_opacity, RIBBONPUZZLE_DIM + 0.2f, 1e-5f) << "lit: fading up a unit a second";
}

INSTANTIATE_TEST_SUITE_P(BothForms, PuzzlesWorld, testing::Values("puzzles", "puzzlestext"));

}   // namespace
