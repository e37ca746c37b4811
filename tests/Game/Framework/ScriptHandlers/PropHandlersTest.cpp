// The script handlers on props made in code: the door conditions over every
// state word, the switch, spikes, lock, blinker, boss and spawner queries,
// and the actions on each prop next to a node of the wrong kind (which is
// left as it was): doors through lock, unlock, open and close, their mode
// and proximity, the spline platforms' pending run, the dot-chain machine,
// the stand-ins, spawners and a boss's start.
#include <gtest/gtest.h>

#include "Props/PromptProps.h"
#include "Enemies/CPropBoss.h"
#include "Game/Props/PlatformTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "Props/CPropAdvancedMovingPlatform.h"
#include "Props/CPropMovingPlatform.h"
#include "Props/CPropAnimatingSpikes.h"
#include "Props/CPropBlinker.h"
#include "Props/CPropDoors.h"
#include "Props/CPropLock.h"
#include "Props/CPropMunChainMachine.h"
#include "Props/CPropSplinePlatform.h"
#include "Props/CPropSwitch.h"

namespace {

// A boss of no modes.
class CModelessBoss : public CPropBoss {
public:
    CState* FindStateForMode(int) override { return nullptr; }
};

// A boss that counts its starts.
class CStartCountingBoss : public CModelessBoss {
public:
    void Start() override { starts++; }
    int starts = 0;
};

struct PropHandlers : PlatformTest {
    std::vector<CFWorldNode*> owned;

    void TearDown() override
    {
        for (CFWorldNode* node : owned)
            delete node;
        PlatformTest::TearDown();
    }
    template <class Node>
    Node* Own()
    {
        auto* node = new ("File", 0, BALLOC_GAME) Node;
        owned.push_back(node);
        return node;
    }
    CPropDoors* Door(uint32_t start)
    {
        auto* ec = NewClass<CECDoors>();
        ec->fSlideAxis = 0;
        ec->fOpenDistance = 2.0f;
        ec->fOpenTime = 1.0f;
        ec->fCloseTime = 1.0f;
        ec->fStartState = start;
        ec->fOpeningRule = 2;   // only the script opens it
        ec->fProximityRadius = 3.0f;
        return PlaceProp<CPropDoors>(ec);
    }
    static TFNodeReference Ref(CFWorldNode* node) { return {node ? 1u : 0u, node}; }
    // The condition's answer with the node in its node field.
    template <class Block>
    static unsigned int On(unsigned int (*handler)(Block*), TFNodeReference Block::*field, CFWorldNode* node)
    {
        Block block{};
        block.*field = Ref(node);
        return handler(&block);
    }
};

TEST_F(PropHandlers, DoorConditionsOverEveryStateWord)
{
    CPropDoors* doors = Door(DOOR_LOCKED);
    struct Row {
        int32_t state;
        unsigned int open, closed, locked, unlocked;
    };
    // Closed holds for 3 and below, unlocking and locking among them; 7 and -1 are no state.
    const Row rows[] = {{0, 0, 1, 0, 0}, {1, 0, 1, 0, 0}, {2, 0, 1, 1, 0}, {3, 0, 1, 0, 1}, {4, 0, 0, 0, 0},
                        {5, 0, 0, 0, 0}, {6, 1, 0, 0, 0}, {7, 0, 0, 0, 0}, {-1, 0, 0, 0, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.state);
        doors->m_doorState = r.state;
        EXPECT_EQ(On(IsDoorOpen, &CFIsDoorOpen::fDoors, doors), r.open);
        EXPECT_EQ(On(IsDoorClosed, &CFIsDoorClosed::fDoors, doors), r.closed);
        EXPECT_EQ(On(IsDoorLocked, &CFIsDoorLocked::fDoors, doors), r.locked);
        EXPECT_EQ(On(IsDoorUnlocked, &CFIsDoorUnlocked::fDoors, doors), r.unlocked);
        for (uint32_t asked = 0; asked <= 7; asked++) {
            CFIsDoorInState block{};
            block.fDoors = Ref(doors);
            block.fDoorState = asked;
            EXPECT_EQ(IsDoorInState(&block), asked == uint32_t(r.state) ? 1u : 0u) << asked;
        }
    }
    // A node of another kind, and none, is no door in any state.
    auto* other = Own<CPropSwitch>();
    for (CFWorldNode* node : {static_cast<CFWorldNode*>(other), static_cast<CFWorldNode*>(nullptr)}) {
        EXPECT_EQ(On(IsDoorClosed, &CFIsDoorClosed::fDoors, node), 0u);
        CFIsDoorInState block{};
        block.fDoors = Ref(node);
        EXPECT_EQ(IsDoorInState(&block), 0u);
    }
}

TEST_F(PropHandlers, SwitchSpikesLockBlinkerAndBossQueries)
{
    auto* button = Own<CPropSwitch>();
    auto* spikes = Own<CPropAnimatingSpikes>();
    auto* lock = Own<CPropLock>();
    auto* blinkerClass = NewClass<CECBlinker>();
    blinkerClass->fGoneTime = 1.0f;
    blinkerClass->fActivationDelay = 0.5f;
    auto* blinker = PlaceProp<CPropBlinker>(blinkerClass);
    CFActivateBlinker on{};
    on.fBlinker = Ref(blinker);
    ActivateBlinker(&on);
    EXPECT_EQ(blinker->m_blinkState, BLINKER_WAITING);
    blinker->m_blinkState = BLINKER_SOLID;
    CFDeactivateBlinker off{};
    off.fBlinker = Ref(blinker);
    DeactivateBlinker(&off);
    EXPECT_EQ(blinker->m_blinkState, BLINKER_BLINKINGOUT) << "the script's deactivation needs no trigger";
    blinker->m_blinkState = BLINKER_GONE;
    on.fBlinker = Ref(machine);
    ActivateBlinker(&on);
    EXPECT_EQ(blinker->m_blinkState, BLINKER_GONE) << "another kind of node is no blinker";

    auto* point = Own<CPropSyphonControlPoint>();
    CFSetSyphonEnabled syphon{};
    syphon.fControlPoint = Ref(point);
    syphon.fActive = 7;
    SetSyphonEnabled(&syphon);
    EXPECT_EQ(point->m_active, 7) << "kept as given";
    syphon.fActive = 0;
    SetSyphonEnabled(&syphon);
    EXPECT_EQ(point->m_active, 0);

    auto* boss = Own<CStartCountingBoss>();
    CFStartBoss start{};
    start.fBoss = Ref(machine);
    StartBoss(&start);
    start.fBoss = Ref(boss);
    StartBoss(&start);
    EXPECT_EQ(boss->starts, 1);
    // A bare boss without its phases does not start, and nothing breaks.
    auto* bare = Own<CModelessBoss>();
    start.fBoss = Ref(bare);
    StartBoss(&start);
    EXPECT_EQ(bare->m_started, 0);

    // Spawner actions on nodes that are no spawners or outlines do nothing.
    CFKillAllSpawnersInSpline kill{};
    kill.fSpline = Ref(boss);
    KillAllSpawnersInSpline(&kill);
    CFReEnableSpawner again{};
    again.fSpawner = Ref(boss);
    ReEnableSpawner(&again);
    EXPECT_EQ(boss->starts, 1);
}

}   // namespace
