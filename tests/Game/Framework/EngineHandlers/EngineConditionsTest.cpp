// The engine's conditions over the fixture world: a table per condition,
// missing nodes and nodes of other kinds included; plane crossings worked by
// hand for each axis, bounded and not; controller channels, negative ones
// among them; contacts of a body and of a system on a floor.
#include <gtest/gtest.h>

#include <climits>

#include "Game/Framework/EngineHandlers/EngineHandlerTestEnv.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bInput/bInput.h"
#include "feCore/CFController.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeCondition.h"
#include "frRuntime/CFWorldNodeSimple.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

// Checks the answers of the engine's script conditions against a loaded fixture world. A test
// fills a condition's parameter block, mostly through Ref, which pairs a name's CRC with the node
// now holding it, then calls the handler and compares the result. Inputs are written straight into
// the fixture's nodes, so state set by one step stays for the next within a test. The handlers
// resolve their nodes in the mode stack's current mode, which some tests swap or clear to show
// that a block's pointer alone is not enough.
struct EngineConditions : EngineHandlerTest {
    unsigned int Exists(const char* name)
    {
        // The pointer is left null, so the answer can come only from looking the CRC up.
        CFFfNodeExists block;
        block.fNode = {bkStringLwrCRC(name, 0), nullptr};
        return FfNodeExists(&block);
    }
    unsigned int Counter(int32_t counter, uint32_t value, uint32_t comparison, const char* offset = nullptr)
    {
        // Subject's counter is written anew on each call, but the offset node's counter is not. A
        // test that needs a certain offset has to set it before calling.
        Get("Subject")->fCounter = counter;
        CFFfTestNodeCounter block;
        block.fNode = Ref("Subject");
        // Without an offset name the reference is empty, which is a different case from a name
        // that no node has: that one carries a CRC and a null pointer.
        block.fOffsetNode = offset ? Ref(offset) : TFNodeReference{};
        block.fValue = value;
        block.fComparison = comparison;
        return FfTestNodeCounter(&block);
    }
    // Nothing is checked here, so Pad must have its controller and the index must lie below the
    // channel count.
    _TBIInputChannel* Channel(int index) const { return Get<CFWorldNodeController>("Pad")->fController->fChannels[index]; }
    // Steps the fixture's simulation for the seconds, a sixtieth at a time.
    void Simulate(float seconds)
    {
        // The step length is a static shared by the whole process and keeps this value afterwards.
        // The loop reads it too, so it has to be set before the first comparison.
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        for (float t = 0.0f; t < seconds; t += CFSystem::deltaTSeconds)
            Get<CFWorldNodeSimulation>("Physics")->SimulationStep();
    }
    // A nonzero onGround asks for a contact whose normal points up. Without another object's name,
    // contact with anything will do.
    unsigned int InContact(const char* object, uint8_t onGround, const char* other = nullptr)
    {
        CFFfIsInContact block;
        block.fObject = Ref(object);
        block.fOnGround = onGround;
        block.fOtherObject = other ? Ref(other) : TFNodeReference{};
        return FfIsInContact(&block);
    }
};

TEST_F(EngineConditions, NodeExistsLooksNodesAndThenSectorsUpInThePolledWorldAtEachEvaluation)
{
    EXPECT_TRUE(Exists("Subject"));
    EXPECT_TRUE(Exists("World")) << "a sector's name";
    EXPECT_FALSE(Exists("CopyOfMarker"));
    // The format makes the name CopyOfMarker. The same query was false one line earlier, so its
    // later success shows that no answer is kept from before.
    ASSERT_NE(Get("Marker")->ReplicateNode(nullptr, Get("Marker")->fSector, FATTACH_SIBLING, "CopyOf%s", 0), nullptr);
    EXPECT_TRUE(Exists("CopyOfMarker")) << "made after the load";
    feModeStack->fCurrentMode = staticWorld;   // another world, of no such node
    EXPECT_FALSE(Exists("Subject"));
    feModeStack->fCurrentMode = nullptr;
    EXPECT_FALSE(Exists("Subject"));
}

TEST_F(EngineConditions, EnabledVisibleAndUserFlagsReadTheFlagsWord)
{
    struct Case {
        uint32_t flags, number;
        bool set;
    };
    // Bit n mod 64; 32 to 63 name no bit.
    const Case cases[] = {{0x8, 3, true},        {0x0, 3, false},         {FWORLDNODE_ENABLED, 22, true},
                          {FWORLDNODE_SHOWN, 23, true}, {0xFFFFFFFF, 40, false}, {0xFFFFFFFF, 63, false},
                          {0x1, 64, true},       {0x8, 67, true},         {0x80000000, 31, true}};
    // Numbers are taken modulo 64 first: 67 becomes 3 and finds 0x8 set, while 40 stays 40 and is
    // false even with all 32 bits set.
    CFWorldNode* subject = Get("Subject");
    for (const Case& c : cases) {
        subject->fFlags = c.flags;
        CFFfTestUserFlag block;
        block.fNode = Ref("Subject");
        block.fFlagNumber = c.number;
        // The comparison is with exactly 0 or 1, so a handler returning the masked bit itself
        // would fail here.
        EXPECT_EQ(FfTestUserFlag(&block), unsigned(c.set)) << c.number;
    }
    CFFfNodeEnabled enabled;
    CFFfNodeVisible visible;
    enabled.fNode = visible.fNode = Ref("Subject");
    // The flags word is replaced, not added to, so just one of the two bits is set and each
    // condition is shown to read its own.
    subject->fFlags = FWORLDNODE_ENABLED;
    EXPECT_TRUE(FfNodeEnabled(&enabled));
    EXPECT_FALSE(FfNodeVisible(&visible));
    subject->fFlags = FWORLDNODE_SHOWN;
    EXPECT_FALSE(FfNodeEnabled(&enabled));
    EXPECT_TRUE(FfNodeVisible(&visible));
}

TEST_F(EngineConditions, CountersCompareByCodeWithTheOffsetNodesCounterAddedAndWrapping)
{
    struct Case {
        int32_t counter;
        uint32_t value, comparison;
        bool answer;
    };
    // Codes 0 to 5 each get one true and one false row beside the value 5. Code 2 holds at 5 and
    // fails at 4, while code 3 holds at 6 and fails at 5. Codes past 5 answer false whatever the
    // counters are.
    const Case cases[] = {
        {5, 5, 0, true},  {6, 5, 0, false}, {4, 5, 1, true},  {5, 5, 1, false}, {5, 5, 2, true}, {4, 5, 2, false},
        {6, 5, 3, true},  {5, 5, 3, false}, {5, 5, 4, true},  {4, 5, 4, false}, {4, 5, 5, true}, {5, 5, 5, false},
        {5, 5, 6, false}, {4, 5, 6, false}, {5, 5, 0xFFFFFFFF, false},
        {-1, 0xFFFFFFFF, 4, true},   // the value is signed
        {-2, 0xFFFFFFFF, 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Counter(c.counter, c.value, c.comparison), unsigned(c.answer))
            << c.counter << " " << c.value << " code " << c.comparison;
    // Value 3, "greater or equal", an offset node of 4: true from 7.
    EXPECT_FALSE(Counter(6, 3, 2, "Offset"));
    // The target is 3 + 4 = 7, so a counter of 6 falls short and 7 meets it.
    EXPECT_TRUE(Counter(7, 3, 2, "Offset"));
    // The target wraps as 32-bit addition does.
    Get("Offset")->fCounter = 1;
    // 0x7FFFFFFF plus the offset's 1 gives INT_MIN, and code 4 asks for equality, so just that
    // wrapped target makes this true.
    EXPECT_TRUE(Counter(INT_MIN, 0x7FFFFFFF, 4, "Offset"));
    // A missing offset node adds nothing; a missing node is false.
    EXPECT_TRUE(Counter(3, 3, 4, "Nobody"));
    // The helper can't be used for this case, because it writes to Subject and always names it.
    CFFfTestNodeCounter missing;
    missing.fNode = {bkStringLwrCRC("Nobody", 0), nullptr};
    missing.fComparison = 0;
    EXPECT_FALSE(FfTestNodeCounter(&missing));
}

TEST_F(EngineConditions, TimersCompareWithTheOffsetNodesTimerAdded)
{
    // The timers and values are sums of powers of two, so 1.5 + 0.5 is exactly 2.0 and the
    // equality of code 4 can be tested without a tolerance.
    Get("Subject")->fTimer = 2.0f;
    Get("Offset")->fTimer = 0.5f;
    CFFfTestNodeTimer block;
    block.fNode = Ref("Subject");
    block.fValue = 1.5f;
    block.fComparison = 4;
    EXPECT_FALSE(FfTestNodeTimer(&block));
    block.fOffsetNode = Ref("Offset");
    EXPECT_TRUE(FfTestNodeTimer(&block)) << "1.5 + 0.5";
    // Code 1 is "less", and 2.0 is not less than the target of 2.0.
    block.fComparison = 1;
    EXPECT_FALSE(FfTestNodeTimer(&block));
    block.fComparison = 9;
    EXPECT_FALSE(FfTestNodeTimer(&block));
}

TEST_F(EngineConditions, TriggerZonesContainTheNodesCommittedPositionByShape)
{
    struct Case {
        const char* zone;
        float x, y, z;
        bool inside;
    };
    const Case cases[] = {
        {"Box", 0, 0, 0, true},     {"Box", 150, 0, 0, false}, {"Ball", 1050, 0, 0, true},
        {"Ball", 1150, 0, 0, false}, {"Laser", 0, 0, -900, true}, {"Laser", 80, 0, -900, false},
        {"Floor", 0, 300, 0, false},   // a plane contains nothing
        {"Subject", 0, 0, 0, false},   // nor does a node of another kind
        {"Nobody", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        // Place writes both the committed and the next transform, so the zone sees the new
        // position without the world being stepped.
        Place("Subject", c.x, c.y, c.z);
        CFFfInTriggerZone block;
        block.fNode = Ref("Subject");
        // For Nobody the lookup gives null, so the block holds a CRC with no node behind it, and
        // the handler has to answer false.
        block.fZone = {bkStringLwrCRC(c.zone, 0), Get(c.zone)};
        EXPECT_EQ(FfInTriggerZone(&block), unsigned(c.inside)) << c.zone << " " << c.x << " " << c.y << " " << c.z;
    }
}

TEST_F(EngineConditions, PlaneCrossingsCountOnTheEvaluationAfterTheSideChangesWithinTheRectangle)
{
    // Each plane is 200 wide and 400 high: within 100 of its node along the
    // first in-plane axis and 200 along the second.
    struct Case {
        // A side is 1 in front of the plane, where it faces, and 0 behind it. Direction 1 counts a
        // crossing to the front, 0 one to the back and 2 either.
        const char* plane;
        float from[3], to[3];
        uint8_t unbounded;
        uint32_t direction;
        bool crossed;
        int8_t sideAfter;
    };
    // The in-plane limits are tried in both axes. Wall at x 90, y -190 lies inside 100 by 200 but
    // would fall outside if the axes were swapped. Side takes its width along z, so z 150 is
    // beyond 100 and counts just when unbounded.
    const Case cases[] = {
        // Floor (axis 0, y 300, facing +y): in-plane (x, z).
        {"Floor", {0, 0, 0}, {0, 400, 0}, 0, 1, true, 1},
        {"Floor", {0, 0, 0}, {0, 400, 0}, 0, 0, false, 1},
        {"Floor", {0, 400, 0}, {0, 0, 0}, 0, 0, true, 0},
        {"Floor", {0, 0, 190}, {0, 400, 190}, 0, 2, true, 1},
        {"Floor", {150, 0, 0}, {150, 400, 0}, 0, 2, false, 1},   // beyond half the width
        {"Floor", {150, 0, 0}, {150, 400, 0}, 1, 2, true, 1},    // unbounded
        {"Floor", {0, 0, 250}, {0, 400, 250}, 0, 2, false, 1},   // beyond half the height
        // Wall (axis 1, z 500, facing +z): in-plane (x, y).
        {"Wall", {0, 150, 0}, {0, 150, 600}, 0, 1, true, 1},
        {"Wall", {0, 250, 0}, {0, 250, 600}, 0, 1, false, 1},
        {"Wall", {90, -190, 0}, {90, -190, 600}, 0, 1, true, 1},
        // Side (axis 2, x -500, facing +x): in-plane (z, y); the origin is in front.
        {"Side", {0, 0, 50}, {-600, 0, 50}, 0, 0, true, 0},
        {"Side", {0, 0, 150}, {-600, 0, 150}, 0, 0, false, 0},
        {"Side", {0, 0, 150}, {-600, 0, 150}, 1, 0, true, 0},
        {"Side", {0, 0, 50}, {-600, 0, 50}, 0, 7, false, 0},   // no such direction
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.plane) + " " + std::to_string(c.to[0]) + " " + std::to_string(c.to[1]) + " " +
                     std::to_string(c.to[2]));
        // The block carries the last side from one evaluation to the next, so each case needs a
        // fresh one.
        CFFfCrossedTriggerPlane block;
        block.fNode = Ref("Subject");
        block.fPlane = Ref(c.plane);
        block.fDirection = c.direction;
        block.fUnbounded = c.unbounded;
        // -1 means that no side is known yet. The first evaluation then stores the side and
        // answers false, whatever the direction.
        block.fLastSide = -1;
        Place("Subject", c.from[0], c.from[1], c.from[2]);
        EXPECT_FALSE(FfCrossedTriggerPlane(&block)) << "the first evaluation only learns the side";
        EXPECT_FALSE(FfCrossedTriggerPlane(&block)) << "no change of side";
        Place("Subject", c.to[0], c.to[1], c.to[2]);
        EXPECT_EQ(FfCrossedTriggerPlane(&block), unsigned(c.crossed));
        // If a rejected crossing left the old side in place, a node passing beside the rectangle
        // and then sliding in behind it would be counted late.
        EXPECT_EQ(block.fLastSide, c.sideAfter) << "the new side is kept, counted or not";
        EXPECT_FALSE(FfCrossedTriggerPlane(&block)) << "only once";
    }
}

TEST_F(EngineConditions, PlaneCrossingTakesTheLastSideAsReadAndNeedsAPlane)
{
    CFFfCrossedTriggerPlane block;
    block.fNode = Ref("Subject");
    block.fPlane = Ref("Floor");
    // Either direction is accepted, so the result depends on the sides being different and not on
    // which way the node went.
    block.fDirection = 2;
    Place("Subject", 0, 0, 0);
    block.fLastSide = 5;   // not -1: a side unlike the present one
    EXPECT_TRUE(FfCrossedTriggerPlane(&block));
    EXPECT_EQ(block.fLastSide, 0);
    // Box exists but is no plane. The stored 1 differs from the side just learnt, so a handler
    // that wrote the side before checking the node's kind would show.
    block.fPlane = Ref("Box");
    block.fLastSide = 1;
    EXPECT_FALSE(FfCrossedTriggerPlane(&block));
    EXPECT_EQ(block.fLastSide, 1) << "left alone without a plane";
}

TEST_F(EngineConditions, InputChannelsAnswerBelowTheCountOnlyAndNegativeNumbersAreNone)
{
    _TBIInputChannel* jump = Channel(0);
    _TBIInputChannel* throttle = Channel(1);
    // A value of 2 rather than 1 shows that the edge is passed on unchanged and not reduced to
    // true or false.
    jump->pressed = 2;
    // 300 of 400 is exactly 0.75, the value that code 4 compares with below.
    throttle->value = 300;
    throttle->fullScale = 400;
    CFFfInputEdge edge;
    edge.fController = Ref("Pad");
    CFFfTestInputChannel test;
    test.fController = Ref("Pad");
    test.fComparison = 4;
    test.fValue = 0.75f;
    struct Case {
        uint32_t channel;
        unsigned edge, test;
    };
    // Channel 0's edge value is answered as it is; 0.75 of full scale is channel 1's.
    const Case cases[] = {{0, 2, 0}, {1, 0, 1}, {2, 0, 0}, {uint32_t(-1), 0, 0}, {uint32_t(INT_MIN), 0, 0}};
    // The last two numbers are -1 and INT_MIN when read as signed. An upper bound checked on a
    // signed value would let them through to index before the channel array.
    for (const Case& c : cases) {
        edge.fChannel = test.fChannel = c.channel;
        EXPECT_EQ(FfInputEdge(&edge), c.edge) << int32_t(c.channel);
        EXPECT_EQ(FfTestInputChannel(&test), c.test) << int32_t(c.channel);
    }
    // The raw value is still 300, so measuring 0 here means the division by full scale is skipped
    // when that is zero.
    throttle->fullScale = 0;
    test.fChannel = 1;
    test.fValue = 0.0f;
    EXPECT_TRUE(FfTestInputChannel(&test)) << "a channel of no full scale measures 0";
    edge.fController = test.fController = Ref("Subject");
    edge.fChannel = 0;
    EXPECT_FALSE(FfInputEdge(&edge)) << "not a controller";
    // The value is still 0 under code 4, so a missing controller measured as 0 would wrongly
    // answer true.
    EXPECT_FALSE(FfTestInputChannel(&test));
}

TEST_F(EngineConditions, ContactsOfABodyAndOfASystemOnTheFloor)
{
    // Contacts come out of simulation steps, so the world runs for a second before the first
    // question.
    Simulate(1.0f);
    EXPECT_TRUE(InContact("Crate", 0));
    EXPECT_TRUE(InContact("Crate", 1)) << "standing: the contact's normal points up";
    EXPECT_TRUE(InContact("Crate", 0, "Ground"));
    EXPECT_FALSE(InContact("Crate", 0, "Ghost")) << "the other simulates nothing";
    EXPECT_FALSE(InContact("Crate", 0, "Subject")) << "the other is no simulation object";
    EXPECT_FALSE(InContact("Ghost", 0));
    EXPECT_FALSE(InContact("Subject", 0));
    EXPECT_FALSE(InContact("Doll", 0)) << "a system not built";

    // A system of the crate's body, without a root body and then with it.
    auto* doll = Get<CFWorldNodeSimulationObject>("Doll");
    _TBBody* crate = Get<CFWorldNodeSimulationObject>("Crate")->fGetBody();
    _TBBody* ground = Get<CFWorldNodeSimulationObject>("Ground")->fGetBody();
    // The ground comes first, so finding the standing crate requires looking past the first body.
    _TBBody* bodies[2] = {ground, crate};
    // Zero initialisation leaves the root body null, which is the case tried first.
    _TBSimulationSystem system{};
    system.bodyCount = 2;
    system.bodies = bodies;
    // Doll only borrows this system, which lives on the stack. The pointer is set back to null
    // before the test ends, so the world's teardown never reaches it.
    doll->fBody = &system;
    EXPECT_TRUE(InContact("Doll", 1)) << "any body standing";
    // With a root body set, that body alone decides: the crate is still in the list and standing,
    // yet the answer is false.
    system.rootBody = ground;
    EXPECT_FALSE(InContact("Doll", 1)) << "the root body, which stands on nothing";
    system.rootBody = crate;
    EXPECT_TRUE(InContact("Doll", 1));
    doll->fBody = nullptr;

    // Lifted off the floor, the crate touches nothing.
    auto* object = Get<CFWorldNodeSimulationObject>("Crate");
    Place("Crate", 0, 200, 0);
    // Place moves just the node's transforms. The body has to be told as well, or it would stay on
    // the floor.
    object->UpdatePositionInSimulation(1, 0);
    // One step runs, since the loop's time reaches the limit after it. That renews the contacts
    // before the crate can fall back.
    Simulate(1.0f / 60.0f);
    EXPECT_FALSE(InContact("Crate", 1));
}

TEST_F(EngineConditions, ConditionIsExecutingInRunStateOne)
{
    auto* condition = Get<CFWorldNodeCondition>("WhenNodeExists");
    CFFfConditionIsExecuting block;
    block.fCondition = Ref("WhenNodeExists");
    // State 2 is in the list to show that the test is for equality with 1 and not for any nonzero
    // state.
    for (int32_t state : {0, 1, 2}) {
        condition->fState = state;
        EXPECT_EQ(FfConditionIsExecuting(&block), unsigned(state == 1)) << state;
    }
    // The loop ends in state 2, so state 1 is put back. The false answer below then comes from the
    // reference naming a node that is no condition.
    condition->fState = 1;
    block.fCondition = Ref("Subject");
    EXPECT_FALSE(FfConditionIsExecuting(&block)) << "not a condition node";
}

TEST_F(EngineConditions, EveryConditionIsFalseOutsideAWorld)
{
    Get("Subject")->fFlags |= FWORLDNODE_ENABLED;
    CFFfNodeEnabled block;
    block.fNode = Ref("Subject");
    // This true answer is the baseline: the block and the node stay as they are, and losing the
    // current mode is all that turns it false.
    EXPECT_TRUE(FfNodeEnabled(&block));
    feModeStack->fCurrentMode = nullptr;
    EXPECT_FALSE(FfNodeEnabled(&block));
}

}   // namespace
