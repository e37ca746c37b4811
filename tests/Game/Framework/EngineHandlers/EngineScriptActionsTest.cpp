// The engine's actions on nodes' script state over the fixture world:
// counters (wrapping, the random range in 64 bits reaching its maximum),
// timers, user flags, their text in an overlay, conditions and action
// lists; render callbacks, their ids and their lists freed while
// registered, and a world freed with its callbacks.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "Game/Framework/EngineHandlers/EngineHandlerTestEnv.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bKernel/bString.h"
#include "feCore/CFModeStack.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFWorldNodeCondition.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "frRuntime/frRegistries.h"
#include "worldscript/worldscriptSchema.h"

namespace {

// Checks the actions that change nodes' script state and those that register lists of actions as
// render callbacks. The first group runs a block and reads the node back. The callback tests build
// blocks on the heap, register them in the level's callback table and find the entries again by
// id. A registered entry points at its block's action list, so the order of freeing matters: the
// entries must leave the table before the list is gone.
struct EngineScriptActions : EngineHandlerTest {
    int32_t Counter(const char* name) const { return Get(name)->fCounter; }
    std::string Text(const char* name) const
    {
        // Each UTF-16 unit is cut to a char, which is enough for the digits, signs and points
        // written here. A null text gives an empty string.
        const char16_t* text = Get<CFWorldNodeStringOverlay>(name)->fText;
        std::string out;
        for (; text && *text; text++)
            out += char(*text);
        return out;
    }
    // A render-callback block whose list adds one to Marker's counter.
    CFFaAddRenderCallback* CallbackBlock(uint32_t id, int32_t priority, int32_t after)
    {
        // The caller owns the block and has to release it through Free, or the heap's leak report
        // at the end of the test will not be empty.
        auto* block = new ("File", 0, BALLOC_GAME) CFFaAddRenderCallback;
        block->fId = id;
        block->fPriority = priority;
        block->fAfter = after;
        // The action is found by the key the schema gives its name, so the entry comes from the
        // same registry row and factory that the name stands for.
        const TFSimpleActionEntry* row =
            fFindSimpleAction(wsFindIdentifier(wsGameSchema, "faIncrementNodeCounter")->key);
        auto* increment = static_cast<CFFaIncrementNodeCounter*>(row->factory());
        increment->fRegistryEntry = row;
        increment->fNode = Ref("Marker");
        increment->fAmount = 1;
        // From here the list belongs to the block and is freed with it.
        block->fActions = increment;
        return block;
    }
    static void Free(CFFaAddRenderCallback* block)
    {
        // FreeData has to come first: it takes the block's callbacks out of the world and frees
        // the list, and needs the block intact for that.
        block->FreeData();
        delete block;
    }
    // The render-callback block of the fixture's WhenIsInContact, or null.
    CFFaAddRenderCallback* FixtureCallback() const
    {
        auto* node = Get<CFWorldNodeCondition>("WhenIsInContact");
        CFActionListEntry* entry = node ? node->fActions : nullptr;
        // The action list is a ring, so without the limit of eight a list holding no such block
        // would be walked forever.
        for (int i = 0; entry && i < 8; i++, entry = entry->fNext)
            if (auto* block = dynamic_cast<CFFaAddRenderCallback*>(entry))
                return block;
        return nullptr;
    }
    // The world's callback of the id, or null.
    const TFRenderCallback* Callback(uint32_t id) const
    {
        // The result points into the table itself, so it should not be used after callbacks have
        // been added or removed.
        for (int i = 0; i < level->fRenderCallbackCount; i++)
            if (level->fRenderCallbacks[i].id == id)
                return &level->fRenderCallbacks[i];
        return nullptr;
    }
};

TEST_F(EngineScriptActions, CountersSetAddAndWrapAsThirtyTwoBitIntegers)
{
    // The field before is the counter expected after the set action, and after is the one expected
    // once the increment has run on top of it.
    struct Case {
        const char* base;
        int32_t baseCounter, value, before, increment, after;
    };
    const Case cases[] = {
        {nullptr, 0, 3, 3, 0, 3},   {"Offset", 5, 3, 8, 0, 8},         {"Nobody", 5, 3, 3, 0, 3},
        {"Offset", 1, INT_MAX, INT_MIN, 0, INT_MIN}, {nullptr, 0, INT_MAX, INT_MAX, 1, INT_MIN},
        {nullptr, 0, INT_MIN, INT_MIN, -1, INT_MAX}, {nullptr, 0, 10, 10, -12, -2},
    };
    for (const Case& c : cases) {
        // In the Nobody row Offset holds 5 but is not named, so the expected 3 shows that a
        // missing base adds nothing.
        Get("Offset")->fCounter = c.baseCounter;
        CFFaSetNodeCounter set;
        set.fNode = Ref("Subject");
        set.fBase = c.base ? Ref(c.base) : TFNodeReference{};
        set.fValue = c.value;
        FaSetNodeCounter(&set);
        EXPECT_EQ(Counter("Subject"), c.before) << c.value;
        CFFaIncrementNodeCounter increment;
        increment.fNode = Ref("Subject");
        increment.fAmount = c.increment;
        FaIncrementNodeCounter(&increment);
        // Two rows cross the limits by one: INT_MAX + 1 gives INT_MIN and INT_MIN - 1 gives
        // INT_MAX.
        EXPECT_EQ(Counter("Subject"), c.after) << c.value << " + " << c.increment;
    }
}

TEST_F(EngineScriptActions, RandomCountersStayInTheirRangeAndReachBothEnds)
{
    CFFaRandomiseNodeCounter block;
    block.fNode = Ref("Subject");
    // With equal ends the draw cannot matter, so each result must be exactly 5.
    block.fMinimum = block.fMaximum = 5;
    for (int i = 0; i < 100; i++) {
        FaRandomiseNodeCounter(&block);
        ASSERT_EQ(Counter("Subject"), 5);
    }
    // A draw of 1 gives the maximum: one draw in 32768.
    block.fMinimum = 0;
    block.fMaximum = 1;
    std::set<int32_t> seen;
    // At one draw in 32768 the maximum is expected about twelve times in 400000, so missing it is
    // very unlikely. The loop stops once both values have been seen.
    for (int i = 0; i < 400000 && seen.size() < 2; i++) {
        FaRandomiseNodeCounter(&block);
        seen.insert(Counter("Subject"));
    }
    EXPECT_EQ(seen, (std::set<int32_t>{0, 1}));
    // The widest range is computed without overflow.
    block.fMinimum = INT_MIN;
    // The span from INT_MIN to INT_MAX is 4294967295, which does not fit a signed 32-bit integer.
    block.fMaximum = INT_MAX;
    for (int i = 0; i < 1000; i++)
        FaRandomiseNodeCounter(&block);   // the sanitizers watch the arithmetic
    block.fMinimum = 10;
    // The ends are not swapped by the test; results must still lie between them when the maximum
    // is the lower one.
    block.fMaximum = -10;   // a range downward
    for (int i = 0; i < 100; i++) {
        FaRandomiseNodeCounter(&block);
        ASSERT_LE(Counter("Subject"), 10);
        ASSERT_GE(Counter("Subject"), -10);
    }
}

TEST_F(EngineScriptActions, TimersSetAddRandomiseAndPauseWithoutTouchingPolling)
{
    CFWorldNode* subject = Get("Subject");
    Get("Offset")->fTimer = 0.25f;
    CFFaSetNodeTimer set;
    set.fNode = Ref("Subject");
    set.fBase = Ref("Offset");
    set.fValue = 1.0f;
    FaSetNodeTimer(&set);
    // 1.0 + 0.25 is exact in binary, as are the later sums, so plain equality is enough.
    EXPECT_EQ(subject->fTimer, 1.25f);
    CFFaIncrementNodeTimer increment;
    increment.fNode = Ref("Subject");
    increment.fSeconds = -0.5f;
    FaIncrementNodeTimer(&increment);
    EXPECT_EQ(subject->fTimer, 0.75f);
    CFFaRandomiseNodeTimer random;
    random.fNode = Ref("Subject");
    // Equal ends make the random timer predictable, and 2.5 is then the value that pausing has to
    // keep.
    random.fMinimum = random.fMaximum = 2.5f;
    FaRandomiseNodeTimer(&random);
    EXPECT_EQ(subject->fTimer, 2.5f);

    const uint32_t polling = subject->fPollingFlags;
    CFFaPauseNodeTimer pause;
    pause.fNode = Ref("Subject");
    // The flag means running, the opposite of the block's pause. Bit zero decides, so 3 pauses
    // just as 1 does.
    for (int8_t paused : {1, 0, 3, 0}) {
        pause.fPause = paused;
        FaPauseNodeTimer(&pause);
        EXPECT_EQ(bool(subject->fFlags & FWORLDNODE_TIMERRUNNING), paused == 0) << int(paused);
    }
    EXPECT_EQ(subject->fPollingFlags, polling);
    EXPECT_EQ(subject->fTimer, 2.5f) << "kept";
}

TEST_F(EngineScriptActions, UserFlagsChangeBitNModuloSixtyFourAndNoneFromThirtyTwo)
{
    struct Case {
        uint32_t before, number;
        int8_t on;
        uint32_t after;
    };
    // Setting bit 3 turns 0x1 into 0x9 and clearing it turns 0xF into 0x7. 64 wraps to bit 0,
    // while 40 and 63 lie in the upper half and change nothing.
    const Case cases[] = {{0x1, 3, 1, 0x9}, {0xF, 3, 0, 0x7},          {0x0, 40, 1, 0x0},
                          {0xFFFFFFFF, 63, 0, 0xFFFFFFFF}, {0x0, 64, 1, 0x1}, {0x0, 31, 2, 0x80000000}};
    CFWorldNode* subject = Get("Subject");
    for (const Case& c : cases) {
        subject->fFlags = c.before;
        CFFaSetUserFlag block;
        block.fNode = Ref("Subject");
        block.fFlag = c.number;
        // Here any nonzero value sets the flag: the last row passes 2 and expects bit 31 set,
        // though 2 would mean off for the actions that go by bit zero.
        block.fSet = c.on;
        FaSetUserFlag(&block);
        EXPECT_EQ(subject->fFlags, c.after) << c.number;
    }
}

TEST_F(EngineScriptActions, CountersAndTimersShowInATextOverlayOnly)
{
    Get("Subject")->fCounter = -42;
    Get("Subject")->fTimer = 1.5f;
    CFFaSetNodeCounterAsString counter;
    counter.fNode = Ref("Subject");
    counter.fOverlay = Ref("Tally");
    FaSetNodeCounterAsString(&counter);
    EXPECT_EQ(Text("Tally"), "-42");
    CFFaSetNodeTimerAsString timer;
    timer.fNode = Ref("Subject");
    timer.fOverlay = Ref("Tally");
    FaSetNodeTimerAsString(&timer);
    // Timers are written with two decimals, so 1.5 gains a trailing zero.
    EXPECT_EQ(Text("Tally"), "1.50");
    // Another kind of node is no text overlay: nothing is written into it.
    counter.fOverlay = Ref("Screen");
    FaSetNodeCounterAsString(&counter);
    counter.fOverlay = Ref("Offset");
    FaSetNodeCounterAsString(&counter);
    // Neither refused call may touch Tally either, so it still shows the timer's text and not -42
    // again.
    EXPECT_EQ(Text("Tally"), "1.50");
}

TEST_F(EngineScriptActions, ConditionsResetAndActionListsSwitchByBitZero)
{
    auto* condition = Get<CFWorldNodeCondition>("WhenNodeExists");
    // Starting from another state makes the reset visible.
    condition->fState = FCONDITION_FIRING;
    CFFaResetCondition reset;
    reset.fNode = Ref("WhenNodeExists");
    FaResetCondition(&reset);
    EXPECT_EQ(condition->fState, FCONDITION_TESTING);
    CFFaEnableActionList list;
    list.fNode = Ref("Subject");
    // 2 is nonzero but has bit zero clear, so it has to switch the list off.
    for (int8_t value : {1, 0, 3, 2}) {
        list.fEnable = value;
        FaEnableActionList(&list);
        EXPECT_EQ(bool(Get("Subject")->fFlags & FWORLDNODE_ACTIONLISTRUNNING), bool(value & 1)) << int(value);
    }
}

TEST_F(EngineScriptActions, RenderCallbacksTakeTheWorldsIdsAndRunTheirListWhole)
{
    // An id of 0 in a block takes the world's next one, so the two blocks below become 7 and 8 in
    // the order they are added.
    level->fNextRenderCallbackId = 7;
    CFFaAddRenderCallback* first = CallbackBlock(0, 0x1FF, 1);   // the low byte: -1
    CFFaAddRenderCallback* second = CallbackBlock(0, 3, 0);
    // The fixture may have callbacks of its own, so the count is compared with this one and not
    // with zero.
    const int before = level->fRenderCallbackCount;
    FaAddRenderCallback(first);
    FaAddRenderCallback(second);
    ASSERT_EQ(level->fRenderCallbackCount, before + 2);
    const TFRenderCallback* seven = Callback(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->priority, -1);
    EXPECT_EQ(seven->flags, FRENDERCALLBACK_AFTER);
    EXPECT_EQ(seven->data, first->fActions);
    ASSERT_NE(Callback(8), nullptr);
    EXPECT_EQ(Callback(8)->flags, FRENDERCALLBACK_BEFORE);
    const int32_t counter = Counter("Marker");
    // The entry's function is called directly, with no rendering, and runs the block's one-action
    // list once: Marker's counter rises by 1.
    seven->function(level, seven->data);
    EXPECT_EQ(Counter("Marker"), counter + 1);

    CFFaRemoveRenderCallback remove;
    remove.fId = 7;
    FaRemoveRenderCallback(&remove);
    EXPECT_EQ(Callback(7), nullptr);
    FaRemoveRenderCallback(&remove);   // no such id: nothing
    EXPECT_NE(Callback(8), nullptr);
    Free(first);
    Free(second);
    // Callback 8 was never removed by id, so it is gone because freeing its block took it out.
    EXPECT_EQ(Callback(8), nullptr);
}

TEST_F(EngineScriptActions, ABlockFreedWhileRegisteredTakesItsCallbacksOutOfTheWorld)
{
    CFFaAddRenderCallback* block = CallbackBlock(0, 2, 1);
    FaAddRenderCallback(block);
    FaAddRenderCallback(block);   // twice: two ids
    // After the free this pointer serves only as an address to compare with and is never followed.
    const CFActionListEntry* list = block->fActions;
    Free(block);
    for (int i = 0; i < level->fRenderCallbackCount; i++)
        EXPECT_NE(level->fRenderCallbacks[i].data, list) << "a callback left running a freed list";
}

TEST_F(EngineScriptActions, AFullTableAddsNothing)
{
    std::vector<CFFaAddRenderCallback*> blocks;
    // The loop goes by the table's own count and capacity, so entries already there just shorten
    // it.
    while (level->fRenderCallbackCount < level->fRenderCallbackCapacity) {
        blocks.push_back(CallbackBlock(0, 1, 0));
        FaAddRenderCallback(blocks.back());
    }
    // An explicit id lets the refused callback be looked for by a number that is known beforehand.
    CFFaAddRenderCallback* extra = CallbackBlock(0x500, 1, 0);
    FaAddRenderCallback(extra);
    EXPECT_EQ(Callback(0x500), nullptr);
    Free(extra);
    for (CFFaAddRenderCallback* block : blocks)
        Free(block);
    // No entry running an action list may be left, which also means that none of the freed blocks
    // is still referred to.
    for (int i = 0; i < level->fRenderCallbackCount; i++)
        EXPECT_NE(level->fRenderCallbacks[i].function, ActionListRenderCallback);
}

TEST_F(EngineScriptActions, TheCallbacksListIsWrittenAndReadInBothForms)
{
    for (WsForm form : {WsForm::Text, WsForm::Binary}) {
        // Each pass frees the world and loads it again in the other form, so the block must be
        // fetched anew inside the loop.
        ASSERT_EQ(Reload(form), 1);
        CFFaAddRenderCallback* block = FixtureCallback();
        ASSERT_NE(block, nullptr);
        auto* increment = dynamic_cast<CFFaIncrementNodeCounter*>(block->fActions);
        ASSERT_NE(increment, nullptr) << "the list written in the world";
        // A list of one closes on itself, so the entry's next is the entry.
        EXPECT_EQ(increment->fNext, increment) << "one action";
        // The pointer matching Marker shows that references inside a nested list are resolved
        // after parsing too, and not just read as CRCs.
        EXPECT_EQ(increment->fNode.node, Get("Marker"));
        EXPECT_EQ(increment->fAmount, 1);
        EXPECT_EQ(block->fPriority, 5);
        EXPECT_EQ(block->fAfter, 1);
    }
}

TEST_F(EngineScriptActions, ATokenLongerThanItsBufferIsCutAndTheRecordStaysInStep)
{
    auto* node = Get<CFWorldNodeCondition>("WhenTestInputChannel");
    ASSERT_NE(node, nullptr);
    auto* event = dynamic_cast<CFFaKorbaEvent*>(node->fActions);
    ASSERT_NE(event, nullptr);
    EXPECT_STREQ(event->fEvent, "FixtureEventWithANameLongerThan") << "31 characters kept";
    // The field after the cut name reads correctly, so the rest of the long token was consumed and
    // not taken for the next value.
    EXPECT_STREQ(event->fParameters, "raised");
    // The following action in the list must come out whole as well, which it would not if reading
    // had slipped by a token.
    auto* echo = dynamic_cast<CFFaDebugEcho*>(event->fNext);
    ASSERT_NE(echo, nullptr);
    EXPECT_STREQ(echo->fText, "input");
}

TEST_F(EngineScriptActions, AWorldFreedWithItsCallbacksIsNotCalledIntoAfterwards)
{
    // The fixture's WhenIsInContact registers its callback list; the world is
    // then freed, with the blocks and their lists.
    CFFaAddRenderCallback* block = FixtureCallback();
    ASSERT_NE(block, nullptr);
    FaAddRenderCallback(block);
    // The count is taken after registering, so it includes this callback together with any others
    // the level holds.
    const int registered = level->fRenderCallbackCount;
    level->Free();
    // Exactly one entry is gone, so the others stay registered. Teardown frees the level once
    // more, which means Free has to bear a second call.
    EXPECT_EQ(level->fRenderCallbackCount, registered - 1) << "the world's scripted callback went first";
}

}   // namespace
