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
    // With null for each mode asked, a boss of this class has no state to enter. Start is not
    // overridden here, so a bare CModelessBoss still runs the one from CPropBoss, which the last
    // boss check depends on.
    CState* FindStateForMode(int) override { return nullptr; }
};

// A boss that counts its starts.
class CStartCountingBoss : public CModelessBoss {
public:
    // Counts and does not call the base Start, so a count of 1 says that the handler's call
    // arrived and nothing about phases or m_started.
    void Start() override { starts++; }
    int starts = 0;
};

// Tests get their props in two ways. Own makes a bare node without an entity class, for tests that
// write the state fields by hand; PlaceProp, from PlatformTest, takes a class block and suits the
// tests where the prop's settings matter. Handlers are then called directly with a block on the
// stack, with no script running.
struct PropHandlers : PlatformTest {
    std::vector<CFWorldNode*> owned;

    // The owned nodes are deleted before the base teardown, while what PlatformTest set up is
    // still there. The vector keeps its stale pointers afterwards, which does no harm because
    // gtest makes a new fixture object for each test.
    void TearDown() override
    {
        for (CFWorldNode* node : owned)
            delete node;
        PlatformTest::TearDown();
    }
    // Node is built by its default constructor and handed to owned, so the caller must not delete
    // it. It has to derive from CFWorldNode, since TearDown deletes it through that type.
    template <class Node>
    Node* Own()
    {
        auto* node = new ("File", 0, BALLOC_GAME) Node;
        owned.push_back(node);
        return node;
    }
    // A pair of doors that starts in the given state and takes 1.0 to open and 1.0 to close. The
    // test of the door actions picks its number of steps to outlast those times.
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
    // The first word is 1 for a node and 0 for none. The pointer is filled in directly, so these
    // tests need no level and no lookup by name.
    static TFNodeReference Ref(CFWorldNode* node) { return {node ? 1u : 0u, node}; }
    // The condition's answer with the node in its node field.
    template <class Block>
    static unsigned int On(unsigned int (*handler)(Block*), TFNodeReference Block::*field, CFWorldNode* node)
    {
        // The braces zero every other field of the block. Block is deduced from the handler and
        // from the field pointer alike, so pairing a handler with another block's field does not
        // compile.
        Block block{};
        block.*field = Ref(node);
        return handler(&block);
    }
};

// The state word is written straight into the doors, so no frame has to run and values that are no
// state can be tried too. The four conditions overlap: state 2 is both closed and locked, state 3
// both closed and unlocked, while 0 and 1 are closed only.
TEST_F(PropHandlers, DoorConditionsOverEveryStateWord)
{
    CPropDoors* doors = Door(DOOR_LOCKED);
    struct Row {
        // Signed, so that the -1 row can be held. That row expects closed to be 0, which means a
        // bare signed test for 3 or below would not pass.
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
        // IsDoorInState is plain equality with the word asked for. In the row of 7, asking for 7
        // answers 1 although the four conditions all answer 0; in the row of -1 the cast gives
        // 0xFFFFFFFF, which matches none of the eight values asked.
        for (uint32_t asked = 0; asked <= 7; asked++) {
            CFIsDoorInState block{};
            block.fDoors = Ref(doors);
            block.fDoorState = asked;
            EXPECT_EQ(IsDoorInState(&block), asked == uint32_t(r.state) ? 1u : 0u) << asked;
        }
    }
    // A node of another kind, and none, is no door in any state.
    auto* other = Own<CPropSwitch>();
    // The casts give both entries one type, which the braced list needs. The block's fDoorState
    // stays 0, a state that real doors can match (the first row), so the 0 expected here comes
    // from the node and not from the state asked for.
    for (CFWorldNode* node : {static_cast<CFWorldNode*>(other), static_cast<CFWorldNode*>(nullptr)}) {
        EXPECT_EQ(On(IsDoorClosed, &CFIsDoorClosed::fDoors, node), 0u);
        CFIsDoorInState block{};
        block.fDoors = Ref(node);
        EXPECT_EQ(IsDoorInState(&block), 0u);
    }
}

// Each query is asked with its field set by hand to a value that answers 1 and to one that answers
// 0. For switch and spikes the second value is a state of movement: a sinking switch is not on and
// retracting spikes are not extended, so only the state at rest counts.
TEST_F(PropHandlers, SwitchSpikesLockBlinkerAndBossQueries)
{
    auto* button = Own<CPropSwitch>();
    auto* spikes = Own<CPropAnimatingSpikes>();
    auto* lock = Own<CPropLock>();
    auto* blinker = Own<CPropBlinker>();
    auto* boss = Own<CStartCountingBoss>();
    EXPECT_EQ(On(IsSwitchOn, &CFIsSwitchOn::fSwitch, button), 0u);
    button->m_state = SWITCH_PRESSED;
    EXPECT_EQ(On(IsSwitchOn, &CFIsSwitchOn::fSwitch, button), 1u);
    button->m_state = SWITCH_SINKING;
    EXPECT_EQ(On(IsSwitchOn, &CFIsSwitchOn::fSwitch, button), 0u);
    spikes->m_state = SPIKES_EXTENDED;
    EXPECT_EQ(On(AreSpikesExtended, &CFAreSpikesExtended::fSpikes, spikes), 1u);
    spikes->m_state = SPIKES_RETRACTING;
    EXPECT_EQ(On(AreSpikesExtended, &CFAreSpikesExtended::fSpikes, spikes), 0u);
    EXPECT_EQ(On(IsLockComplete, &CFIsLockComplete::fLock, lock), 0u);
    lock->m_unlocked = 1;
    EXPECT_EQ(On(IsLockComplete, &CFIsLockComplete::fLock, lock), 1u);
    // Of the two values tried, 3 answers opaque and 2 does not.
    blinker->m_blinkState = 3;
    EXPECT_EQ(On(IsBlinkerOpaque, &CFIsBlinkerOpaque::fBlinker, blinker), 1u);
    blinker->m_blinkState = 2;
    EXPECT_EQ(On(IsBlinkerOpaque, &CFIsBlinkerOpaque::fBlinker, blinker), 0u);
    EXPECT_EQ(On(IsBossDead, &CFIsBossDead::fBoss, boss), 0u);
    boss->m_dead = 1;
    EXPECT_EQ(On(IsBossDead, &CFIsBossDead::fBoss, boss), 1u);

    // Each asked of a node of another kind (the pressed switch, the dead boss) and of none.
    EXPECT_EQ(On(AreSpikesExtended, &CFAreSpikesExtended::fSpikes, button), 0u);
    // The boss is still dead and the lock still complete from the steps above. A handler that
    // skipped the test of the node's kind would read another class's memory here.
    EXPECT_EQ(On(IsLockComplete, &CFIsLockComplete::fLock, boss), 0u);
    EXPECT_EQ(On(IsSwitchOn, &CFIsSwitchOn::fSwitch, spikes), 0u);
    EXPECT_EQ(On(IsBlinkerOpaque, &CFIsBlinkerOpaque::fBlinker, lock), 0u);
    EXPECT_EQ(On(IsBossDead, &CFIsBossDead::fBoss, lock), 0u);
    EXPECT_EQ(On(IsBossDead, &CFIsBossDead::fBoss, nullptr), 0u);
    // A missing spawner, or a node that is none, is dead; such an outline is not finished.
    EXPECT_EQ(On(IsSpawnerDead, &CFIsSpawnerDead::fSpawner, nullptr), 1u);
    // The two defaults are opposite: a condition on a missing spawner holds at once, while one on
    // a missing outline does not hold.
    EXPECT_EQ(On(IsSpawnerDead, &CFIsSpawnerDead::fSpawner, lock), 1u);
    EXPECT_EQ(On(AreAllSpawnersDeadInSpline, &CFAreAllSpawnersDeadInSpline::fSpline, nullptr), 0u);
    EXPECT_EQ(On(AreAllSpawnersDeadInSpline, &CFAreAllSpawnersDeadInSpline::fSpline, lock), 0u);
}

// Takes one pair of doors through a full round, from locked to open and back to locked, and then
// checks the two settings a script can change.
TEST_F(PropHandlers, DoorActionsLockUnlockOpenCloseAndSetTheirMode)
{
    CPropDoors* doors = Door(DOOR_LOCKED);
    auto* other = Own<CPropLock>();
    struct Step {
        // A plain function pointer is enough because the lambdas below capture nothing; Ref is
        // static and needs no fixture object.
        void (*act)(CFWorldNode*);
        int32_t state;
    };
    auto unlock = [](CFWorldNode* n) { CFUnlockDoors b{}; b.fDoors = Ref(n); UnlockDoors(&b); };
    auto open = [](CFWorldNode* n) { CFOpenDoors b{}; b.fDoors = Ref(n); OpenDoors(&b); };
    auto close = [](CFWorldNode* n) { CFCloseDoors b{}; b.fDoors = Ref(n); CloseDoors(&b); };
    auto lock = [](CFWorldNode* n) { CFLockDoors b{}; b.fDoors = Ref(n); LockDoors(&b); };
    // The round has to begin at locked, or the first step, unlock, would have nothing to undo;
    // hence the fatal assert.
    ASSERT_EQ(doors->m_doorState, DOOR_LOCKED);
    const Step steps[] = {{unlock, DOOR_UNLOCKING}, {open, DOOR_OPENING}, {close, DOOR_CLOSING}, {lock, DOOR_LOCKING}};
    // The order of the steps matters, since each action starts from the rest state that the one
    // before it left. The state is compared before Run, so the handler itself must begin the
    // movement, not a later frame. 40 steps of 0.1 come to 4.0, well past the 1.0 given for
    // opening and for closing.
    for (const Step& s : steps) {
        s.act(other);   // left alone
        s.act(nullptr);
        s.act(doors);
        EXPECT_EQ(doors->m_doorState, s.state);
        Run(doors, 40, 0.1f);   // to rest
    }
    EXPECT_EQ(doors->m_doorState, DOOR_LOCKED);

    CFSetOpeningFunctionality mode{};
    mode.fDoors = Ref(doors);
    // Door set an opening rule of 2, so reading back 0 shows that the handler wrote the mode.
    mode.fMode = 0;
    SetOpeningFunctionality(&mode);
    EXPECT_EQ(doors->m_openMode, 0);
    CFSetOpeningProximity proximity{};
    proximity.fDoors = Ref(doors);
    proximity.fDistance = 3.0f;
    SetOpeningProximity(&proximity);
    // The distance is scaled by 100 and then squared: 3.0 becomes 300, and 300 * 300 is 90000.
    EXPECT_FLOAT_EQ(doors->m_proximityRadiusSquared, 90000.0f);
    // The block now names the lock, so the doors keep their 90000; a distance of 1.0 would have
    // given 10000.
    proximity.fDoors = Ref(other);
    proximity.fDistance = 1.0f;
    SetOpeningProximity(&proximity);
    mode.fDoors = Ref(other);
    SetOpeningFunctionality(&mode);
    EXPECT_FLOAT_EQ(doors->m_proximityRadiusSquared, 90000.0f);
}

// Each action is tried from the rest state it leaves. Those states are written by hand between the
// calls, so no frames are run to finish a movement.
TEST_F(PropHandlers, SwitchAndSpikeActions)
{
    auto* ec = NewClass<CECSwitch>();
    ec->fLatching = 1;
    auto* button = PlaceProp<CPropSwitch>(ec);
    CFPressSwitch press{};
    press.fSwitch = Ref(button);
    PressSwitch(&press);
    EXPECT_EQ(button->m_state, SWITCH_SINKING);
    button->m_state = SWITCH_PRESSED;
    CFUnpressSwitch unpress{};
    unpress.fSwitch = Ref(button);
    UnpressSwitch(&unpress);
    EXPECT_EQ(button->m_state, SWITCH_RISING);

    auto* spikesClass = NewClass<CECAnimatingSpikes>();
    spikesClass->fTriggeredOnly = 1;
    auto* spikes = PlaceProp<CPropAnimatingSpikes>(spikesClass);
    spikes->m_state = SPIKES_RETRACTED;
    CFExtendSpikes extend{};
    extend.fSpikes = Ref(spikes);
    ExtendSpikes(&extend);
    EXPECT_EQ(spikes->m_state, SPIKES_EXTENDING);
    spikes->m_state = SPIKES_EXTENDED;
    CFRetractSpikes retract{};
    retract.fSpikes = Ref(spikes);
    RetractSpikes(&retract);
    EXPECT_EQ(spikes->m_state, SPIKES_RETRACTING);

    // Each on the other's kind changes nothing.
    spikes->m_state = SPIKES_RETRACTED;
    // Up and retracted are the states from which a press and an extension would start a movement,
    // so an action that reached the wrong prop would show.
    button->m_state = SWITCH_UP;
    extend.fSpikes = Ref(button);
    ExtendSpikes(&extend);
    press.fSwitch = Ref(spikes);
    PressSwitch(&press);
    EXPECT_EQ(spikes->m_state, SPIKES_RETRACTED);
    EXPECT_EQ(button->m_state, SWITCH_UP);
}

// The handler leaves the run in the platform's m_new fields and raises m_newInfoPending. No frame
// runs here, so the test covers the storing and not the platform's taking it up.
TEST_F(PropHandlers, BothSplinePlatformsTakeTheirPendingRun)
{
    CPropSplinePlatform* const platforms[] = {Own<CPropMovingPlatform>(), Own<CPropAdvancedMovingPlatform>()};
    for (CPropSplinePlatform* platform : platforms) {
        CFSetMovingPlatform block{};
        block.fPlatform = Ref(platform);
        block.fPingPong = 1;
        block.fRepeat = 0;
        block.fOrient = 1;
        block.fRunTime = 10.0f;
        // Acceleration and deceleration are percentages of the run time and are stored as times:
        // 10.0 * 25 / 100 is 2.5, and 10.0 * 10 / 100 is 1.0.
        block.fAcceleration = 25.0f;
        block.fDeceleration = 10.0f;
        block.fWhen = 1;
        SetMovingPlatform(&block);
        EXPECT_EQ(platform->m_newInfoPending, 1);
        EXPECT_EQ(platform->m_newPingPong, 1);
        EXPECT_EQ(platform->m_newLoop, 0);
        EXPECT_FLOAT_EQ(platform->m_newLegTime, 10.0f);
        EXPECT_FLOAT_EQ(platform->m_newAccelTime, 2.5f);
        EXPECT_FLOAT_EQ(platform->m_newDecelTime, 1.0f);
        EXPECT_EQ(int(platform->m_newInfoTime), 1);
    }
    // There is no field to compare on a lock; the check is that the call returns and the teardown
    // still succeeds.
    auto* notAPlatform = Own<CPropLock>();
    CFSetMovingPlatform block{};
    block.fPlatform = Ref(notAPlatform);
    SetMovingPlatform(&block);   // nothing to set
}

TEST_F(PropHandlers, MachineStandInsAndBoss)
{
    auto* machine = Own<CPropMunChainMachine>();
    machine->m_state = MUNCHAIN_READY;
    CFEnableMunChainMachine enable{};
    enable.fMachine = Ref(machine);
    enable.fEnable = 2;   // only 1 enables
    EnableMunChainMachine(&enable);
    EXPECT_EQ(machine->m_state, MUNCHAIN_READY);
    enable.fEnable = 1;
    EnableMunChainMachine(&enable);
    EXPECT_EQ(machine->m_state, MUNCHAIN_DISPENSING);

    auto* blinkerClass = NewClass<CECBlinker>();
    blinkerClass->fGoneTime = 1.0f;
    // With a delay set, activation is expected to lead to the waiting state first.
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
    // The same block is pointed at the machine, so the blinker must stay gone; an activation that
    // reached it would have changed its state.
    on.fBlinker = Ref(machine);
    ActivateBlinker(&on);
    EXPECT_EQ(blinker->m_blinkState, BLINKER_GONE) << "another kind of node is no blinker";

    auto* point = Own<CPropSyphonControlPoint>();
    CFSetSyphonEnabled syphon{};
    syphon.fControlPoint = Ref(point);
    // A value other than 0 and 1 shows that the word is stored whole and not reduced to a flag.
    syphon.fActive = 7;
    SetSyphonEnabled(&syphon);
    EXPECT_EQ(point->m_active, 7) << "kept as given";
    syphon.fActive = 0;
    SetSyphonEnabled(&syphon);
    EXPECT_EQ(point->m_active, 0);

    auto* boss = Own<CStartCountingBoss>();
    CFStartBoss start{};
    // The machine comes first and the real boss second, so a total of 1 covers both calls.
    start.fBoss = Ref(machine);
    StartBoss(&start);
    start.fBoss = Ref(boss);
    StartBoss(&start);
    EXPECT_EQ(boss->starts, 1);
    // A bare boss without its phases does not start, and nothing breaks.
    auto* bare = Own<CModelessBoss>();
    // This boss runs the Start of CPropBoss, whose search for a state gets null, and m_started has
    // to stay 0.
    start.fBoss = Ref(bare);
    StartBoss(&start);
    EXPECT_EQ(bare->m_started, 0);

    // Spawner actions on nodes that are no spawners or outlines do nothing.
    CFKillAllSpawnersInSpline kill{};
    // The boss serves as a node that is neither outline nor spawner; its count must still be 1
    // after both calls.
    kill.fSpline = Ref(boss);
    KillAllSpawnersInSpline(&kill);
    CFReEnableSpawner again{};
    again.fSpawner = Ref(boss);
    ReEnableSpawner(&again);
    EXPECT_EQ(boss->starts, 1);
}

}   // namespace
