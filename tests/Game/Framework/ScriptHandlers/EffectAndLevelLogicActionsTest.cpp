// The script actions on the fixture level's effects, the level's fog and its
// counters, timers and countdown: run times for 2, 0 and -1 seconds, a stop
// that clears the restart bit, the call-time lookup, the order of the walk
// below a node, effects from animation events, fog at once and over half a
// second, the counters' sums and 32-bit ends, and the countdown with and
// without a HUD.
#include <gtest/gtest.h>

#include <cstring>

#include "Effects/CEffectManager.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/LevelLogicNodes.h"
#include "FrontEnd/CComponent_Hud.h"
#include "Game/Framework/ScriptHandlers/ScriptHandlerTestEnv.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bActor/bActorTypes.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsMatrix.h"
#include "feCore/CFDisplayContext.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFActionListEntry.h"

namespace {

// Adds a display context and an effect manager where the base level has none. The two own pointers
// stay null unless this fixture made the object, and TearDown removes just what they name.
struct EffectAndLevelLogicActions : ScriptHandlerTest {
    CFDisplayContext* ownDisplay = nullptr;
    CEffectManager* ownEffects = nullptr;

    void SetUp() override
    {
        ScriptHandlerTest::SetUp();
        // The fog test writes to this context directly, so one must exist; a context the level
        // already has is kept.
        if (!level->fDisplayContext) {
            ownDisplay = new ("File", 0, BALLOC_GAME) CFDisplayContext("CFDisplayContext");
            level->fDisplayContext = ownDisplay;
        }
        if (!game->m_pEffectManager)
            game->m_pEffectManager = ownEffects = new ("File", 0, BALLOC_GAME) CEffectManager;
    }
    void TearDown() override
    {
        // A failed ASSERT returns from a test before its own clean-up, so the globals that name
        // the running node and the animation event are cleared here too.
        fCurrentActionNode = nullptr;
        fAnimEventActorInstance = nullptr;
        fAnimEventActorNodeInstance = nullptr;
        if (ownDisplay) {
            // The level lets go of the context before it is deleted, so the base's TearDown does
            // not meet a dead pointer.
            level->fDisplayContext = nullptr;
            delete ownDisplay;
        }
        if (ownEffects) {
            game->m_pEffectManager = nullptr;
            delete ownEffects;
        }
        ScriptHandlerTest::TearDown();
    }
    CFWorldNodeEffect* Effect(const char* name) const { return Get<CFWorldNodeEffect>(name); }
    // Returns a reference into the counter itself, so assigning to it sets the counter. The name
    // must belong to a counter, as the result of Get is used without a check.
    int32_t& Count(const char* name) const { return Get<CCounter>(name)->m_value; }
};

TEST_F(EffectAndLevelLogicActions, ResetTimesAndTheRunUntilSwitchedOff)
{
    CFWorldNodeEffect* spark = Effect("Spark");
    ASSERT_NE(spark, nullptr);
    struct Case {
        float time, duration;
        bool untimed;
    };
    // A positive time becomes the duration. Times of 0 and -1 give 5 and set the no-timeout bit,
    // which the last row must find cleared again with 0.5.
    const Case cases[] = {{2.0f, 2.0f, false}, {0.0f, 5.0f, true}, {-1.0f, 5.0f, true}, {0.5f, 0.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // The effect starts disabled and with 1.5 on its timer, so both the enabling and the reset
        // to 0 have to come from the handler.
        spark->EnableNode(0);
        spark->fEffectTimer = 1.5f;
        g_recorded.clear();
        CFResetAndEnableEffect block{};
        block.fEffect = Ref("Spark");
        block.fLifeTime = c.time;
        ResetAndEnableEffect(&block);
        EXPECT_FLOAT_EQ(spark->fDuration, c.duration);
        EXPECT_EQ((spark->fEffectFlags & FEFFECT_NOTIMEOUT) != 0, c.untimed);
        EXPECT_EQ(spark->fEffectTimer, 0.0f);
        EXPECT_TRUE(spark->fFlags & FWORLDNODE_ENABLED);
        EXPECT_EQ(g_recorded, (std::vector<std::string>{"reset Spark"}));
    }
    // A node that is no effect is left alone.
    CFResetAndEnableEffect block{};
    block.fEffect = Ref("Tally");
    ResetAndEnableEffect(&block);
}

TEST_F(EffectAndLevelLogicActions, TheChildrenWalkTakesEveryEffectBelowInOrderButNotTheRoot)
{
    g_recorded.clear();
    CFResetAndEnableEffectChildren block{};
    block.fParent = Ref("Sparks");
    block.fLifeTime = 3.0f;
    ResetAndEnableEffectChildren(&block);
    // Comparing the whole list checks the order and also that no effect is reset twice.
    EXPECT_EQ(g_recorded, (std::vector<std::string>{"reset Spark", "reset Ember", "reset Flare"}));
    EXPECT_FLOAT_EQ(Effect("Ember")->fDuration, 3.0f) << "below a plain node too";
    // From an effect itself: only what is below it (nothing here).
    g_recorded.clear();
    block.fParent = Ref("Spark");
    ResetAndEnableEffectChildren(&block);
    EXPECT_TRUE(g_recorded.empty());
}

TEST_F(EffectAndLevelLogicActions, StopClearsTheRestartBitAndBothLookTheEffectUpByName)
{
    CFWorldNodeEffect* ember = Effect("Ember");
    // The bit must be set to begin with, or finding it clear after the stop would prove nothing.
    ASSERT_TRUE(ember->fEffectFlags & FEFFECT_REPEAT);
    // A reference that did not resolve finds the effect of its name at call time.
    const TFNodeReference unresolved = {bkStringLwrCRC("Ember", 0), nullptr};
    CFStartEffect start{};
    start.fEffect = unresolved;
    ember->EnableNode(0);
    StartEffect(&start);
    EXPECT_TRUE(ember->fFlags & FWORLDNODE_ENABLED);
    CFStopEffect stop{};
    stop.fEffect = unresolved;
    StopEffect(&stop);
    EXPECT_FALSE(ember->fEffectFlags & FEFFECT_REPEAT);
    // The stop marks the effect as stopping; it is the restart bit cleared above that would
    // otherwise let it repeat.
    EXPECT_TRUE(ember->fEffectFlags & FEFFECT_STOPPING);
    EXPECT_EQ(stop.fEffect.node, nullptr) << "the lookup is not kept";
    // A name of no effect does nothing.
    stop.fEffect = {bkStringLwrCRC("Tally", 0), nullptr};
    StopEffect(&stop);
}

TEST_F(EffectAndLevelLogicActions, AnEffectOnANodeStartsOnlyFromAnAnimationEvent)
{
    CFPlayEffectOnNode block{};
    // The template is given as the hash of an effect's name, not as a node reference.
    block.fTemplate = bkStringLwrCRC("Flare", 0);
    block.fOffset[0] = 1.0f, block.fOffset[1] = 2.0f, block.fOffset[2] = 3.0f;
    CFWorldNode* walker = Get("Walker");
    fCurrentActionNode = walker;
    PlayEffectOnNode(&block);   // no animation event: no copy under the node
    EXPECT_EQ(walker->fFirstChild, nullptr);

    // In an event at an actor node standing at (100, 50, 0): a copy at the node plus the offset.
    _TBActorInstance instance{};
    _TBActorNodeInstance node{};
    // With identity matrices nothing turns or scales the offset. Row 3 of the node's matrix holds
    // its position, which is set to (100, 50, 0).
    std::memcpy(instance.objectMatrix, bIdentityMatrix, sizeof(TBMatrix));
    std::memcpy(node.nodeMatrix, bIdentityMatrix, sizeof(TBMatrix));
    node.nodeMatrix[3][0] = 100.0f;
    node.nodeMatrix[3][1] = 50.0f;
    // From here on the calls leave out one need at a time, first the running node and then the
    // template, before the last call has everything.
    fAnimEventActorInstance = &instance;
    fAnimEventActorNodeInstance = &node;
    fCurrentActionNode = nullptr;
    PlayEffectOnNode(&block);   // no running node: nothing
    EXPECT_EQ(walker->fFirstChild, nullptr);
    block.fTemplate = bkStringLwrCRC("NoSuchEffect", 0);
    fCurrentActionNode = walker;
    PlayEffectOnNode(&block);   // no template: nothing
    EXPECT_EQ(walker->fFirstChild, nullptr);
    block.fTemplate = bkStringLwrCRC("Flare", 0);
    PlayEffectOnNode(&block);
    // Both globals point at locals of this test, so they are cleared before the first assertion
    // that could end it early.
    fAnimEventActorInstance = nullptr;
    fAnimEventActorNodeInstance = nullptr;
    auto* copy = dynamic_cast<CFWorldNodeEffect*>(walker->fFirstChild);
    ASSERT_NE(copy, nullptr);
    // The new child must be a copy, with the template left where it was.
    EXPECT_NE(copy, Effect("Flare"));
    const float* at = copy->GetSafeTransform()->fPosition;
    // Node position plus offset: 100 + 1 = 101, 50 + 2 = 52 and 0 + 3 = 3.
    EXPECT_FLOAT_EQ(at[0], 101.0f);
    EXPECT_FLOAT_EQ(at[1], 52.0f);
    EXPECT_FLOAT_EQ(at[2], 3.0f);
}

TEST_F(EffectAndLevelLogicActions, FogAtOnceAndOverHalfASecond)
{
    CFDisplayContext* display = level->fDisplayContext;
    // Starts with the fog off and the scripted mark at 0, so the call must set both.
    display->fFlags &= ~FDISPLAYFLAG_FOG;
    game->m_pEffectManager->m_scriptedFog = 0;
    CFSetFogValues fog{};
    fog.fChangeColour = 1;
    fog.fColour[0] = 10, fog.fColour[1] = 20, fog.fColour[2] = 30;
    fog.fChangeDistances = 1;
    // Script distances are multiplied by 100 for the display: 5 becomes 500 and 40 becomes 4000.
    fog.fNear = 5.0f;
    fog.fFar = 40.0f;
    SetFogValues(&fog);
    EXPECT_FLOAT_EQ(display->fFogRange[0], 500.0f) << "at once";
    EXPECT_FLOAT_EQ(display->fFogRange[1], 4000.0f);
    EXPECT_EQ(display->fAppliedFogColour[2], 30);
    EXPECT_TRUE(display->fFlags & FDISPLAYFLAG_FOG);
    EXPECT_EQ(game->m_pEffectManager->m_scriptedFog, 1);

    fog.fChangeColour = 0;
    fog.fNear = 1.0f;
    fog.fFar = 10.0f;
    // The time in seconds becomes sixtieths, 0.5 * 60 = 30. With a time the new distances go into
    // the target and the range itself stays at 500 for now.
    fog.fDistanceTime = 0.5f;
    SetFogValues(&fog);
    EXPECT_EQ(display->fFogDistanceChange.type, FCHANGE_LINEAR);
    EXPECT_FLOAT_EQ(display->fFogDistanceChange.duration, 30.0f) << "sixtieths";
    EXPECT_FLOAT_EQ(display->fFogDistanceChange.target[0], 100.0f);
    EXPECT_FLOAT_EQ(display->fFogDistanceChange.target[1], 1000.0f);
    EXPECT_FLOAT_EQ(display->fFogRange[0], 500.0f) << "not yet moved";
    EXPECT_EQ(display->fAppliedFogColour[2], 30) << "the colour left alone";

    // The legacy row's swap reaches a call that changes nothing.
    CFSetLegacyFogValues legacy{};
    legacy.fFogOn = 1;
    legacy.fValues[0] = 1.0f, legacy.fValues[1] = 2.0f;
    SetLegacyFogValues(&legacy);
    EXPECT_FLOAT_EQ(display->fFogDistanceChange.target[0], 100.0f);
}

TEST_F(EffectAndLevelLogicActions, CountersAddAndWrapAtTheirEnds)
{
    int32_t& tally = Count("Tally");
    CFIncrementCounter up{};
    up.fCounter = Ref("Tally");
    CFDecrementCounter down{};
    down.fCounter = Ref("Tally");
    // One above 2147483647 wraps to -2147483648, and one below that wraps back, so the two calls
    // undo each other even across the end.
    tally = INT32_MAX;
    IncrementCounter(&up);
    EXPECT_EQ(tally, INT32_MIN);
    DecrementCounter(&down);
    EXPECT_EQ(tally, INT32_MAX);
    Get<CCounter>("Tally")->m_resetValue = 4;
    CFResetCounter reset{};
    reset.fCounter = Ref("Tally");
    ResetCounter(&reset);
    EXPECT_EQ(tally, 4);
    // The reference resolves to a timer, so the counter must keep its 4.
    up.fCounter = Ref("Stopwatch");   // no counter
    IncrementCounter(&up);
    EXPECT_EQ(tally, 4);

    // Sums of 2, 3 and 5 sources out of one counter named in several places, and without the first.
    struct Case {
        const char* name;
        const char* sources[4];
        int32_t value, sum;
    };
    // A source that is no counter adds nothing, but without the first source the sum is not
    // written at all: the 3 stays. In the wrapping row 2 * 2147483647 = 4294967294, which is -2 in
    // 32 bits.
    const Case cases[] = {
        {"two", {"Tally", "Tally", "Nowhere", "NoSuchNode"}, 3, 6},
        {"three", {"Tally", "Tally", "Tally", "Walker"}, 3, 9},
        {"five", {"Tally", "Tally", "Tally", "Tally"}, 3, 12},
        {"wrapping", {"Tally", "Tally", "NoSuchNode", "NoSuchNode"}, INT32_MAX, -2},
        {"no first", {"NoSuchNode", "Tally", "Tally", "Tally"}, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tally = c.value;
        CFAddCounters add{};
        // The sum goes into the counter that is also read as a source, so it must be complete
        // before it is written: 3 + 3 + 3 = 9, where adding in place would give 12.
        add.fSum = Ref("Tally");
        add.fFirst = Ref(c.sources[0]);
        add.fSecond = Ref(c.sources[1]);
        add.fThird = Ref(c.sources[2]);
        add.fFourth = Ref(c.sources[3]);
        AddCounters(&add);
        EXPECT_EQ(tally, c.sum);
    }
}

TEST_F(EffectAndLevelLogicActions, TimersKeepTheirTimeAndTheCountdownStartsWithAndWithoutAHud)
{
    auto* timer = Get<CTimer>("Stopwatch");
    // The time and the reset value differ, so a start that also reset the timer would show as 1
    // instead of 7.
    timer->m_time = 7.0f;
    timer->m_resetValue = 1.0f;
    CFStartTimer start{};
    start.fTimer = Ref("Stopwatch");
    StartTimer(&start);
    EXPECT_EQ(timer->m_stopped, 0);
    EXPECT_EQ(timer->m_time, 7.0f) << "the time kept";
    CFResetTimer reset{};
    reset.fTimer = Ref("Stopwatch");
    ResetTimer(&reset);
    EXPECT_EQ(timer->m_time, 1.0f);
    EXPECT_EQ(timer->m_stopped, 0) << "still running";
    CFStopTimer stop{};
    stop.fTimer = Ref("Stopwatch");
    StopTimer(&stop);
    EXPECT_EQ(timer->m_stopped, 1);

    auto* clock = Get<CCountdown>("Clock");
    CFStartCountdown go{};
    go.fCountdownNode = Ref("Clock");
    CFStopCountdown halt{};
    halt.fCountdownNode = Ref("Clock");
    // The first start and stop are meant to run without a HUD, so the test ends here if there is
    // one.
    ASSERT_EQ(game->m_pHud, nullptr);
    StartCountdown(&go);
    EXPECT_EQ(clock->m_stopped, 0);
    StopCountdown(&halt);
    EXPECT_EQ(clock->m_stopped, 1);
    game->m_pHud = new ("File", 0, BALLOC_GAME) CComponent_Hud;
    StartCountdown(&go);
    EXPECT_EQ(clock->m_stopped, 0);
    StopCountdown(&halt);
    // The HUD was made by this test and is deleted here, with its pointer cleared before the next
    // start.
    delete game->m_pHud;
    game->m_pHud = nullptr;
    // On a timer, nothing.
    go.fCountdownNode = Ref("Stopwatch");
    StartCountdown(&go);
    EXPECT_EQ(timer->m_stopped, 1);
}

}   // namespace
