// Condition nodes read from their records: when they test, what each
// evaluation returns through firing, re-arming and finishing, watched
// nodes, and the edges that their expressions start from.
#include <algorithm>

#include "bKernel/bString.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFWorldNodeCondition.h"
#include "frWorldTestEnv.h"

namespace {

class ConditionNode : public WorldNodeTest {
protected:
    // A condition read from the record and fixed up as a world's load does.
    CFWorldNodeCondition* Load(const std::string& name, const WsCondition& record, WsForm form = WsForm::Text)
    {
        auto* node = static_cast<CFWorldNodeCondition*>(Make(FWORLDNODETYPE_CONDITION, name));
        WsTokens tokens;
        wsCondition(&tokens, record);
        Read(node, tokens, form);
        EXPECT_FALSE(world->fParser.fFailed);
        FixUp({node});
        return node;
    }

    // The results of so many evaluations.
    static std::vector<int> Evaluate(CFWorldNodeCondition* node, int times)
    {
        std::vector<int> results;
        for (int i = 0; i < times; i++)
            results.push_back(node->Eval());
        return results;
    }

    // The actions' entries of the schema log, without the conditions' "flag N".
    static int Fired(const std::string& tag)
    {
        return int(std::count(gSchemaLog.begin(), gSchemaLog.end(), tag));
    }
};

TEST_F(ConditionNode, ReadsItsRecordInBothForms)
{
    for (WsForm form : {WsForm::Text, WsForm::Binary}) {
        WsCondition record;
        record.group = 0;
        record.priority = -7;
        record.pollMode = 2;
        record.pollInterval = 250;
        record.repeatMode = 2;
        record.repeatCount = 4;
        record.rearmUnit = 1;
        record.rearmDelay = 9;
        record.testAgainWhenDone = true;
        record.deleteWhenDone = true;
        record.expression.operands = {FlagOperand(1)};
        record.actions = {LogAction("a"), LogAction("b")};
        record.watched = {{"Door", true}, {"Lamp", false}};
        CFWorldNodeCondition* node = Load(form == WsForm::Text ? "text" : "binary", record, form);
        EXPECT_EQ(node->fEvaluationGroup, 0);
        EXPECT_EQ(node->fPriority, -7);
        EXPECT_EQ(node->fPollMode, FCONDITIONPOLL_SECONDS);
        EXPECT_FLOAT_EQ(node->fPollInterval.seconds, 0.25f);
        EXPECT_EQ(node->fRepeatMode, FCONDITIONREPEAT_REPEAT);
        EXPECT_EQ(node->fRepeatCount, 4);
        EXPECT_EQ(node->fRearmUnit, 1);
        EXPECT_EQ(node->fRearmDelay.frames, 9u);
        EXPECT_EQ(node->fTestAgainWhenDone, 1);
        EXPECT_EQ(node->fDeleteWhenDone, 1);
        EXPECT_EQ(node->fExpression.operandCount, 1);
        EXPECT_EQ(node->fActionCount, 2);
        ASSERT_EQ(node->fWatchedCount, 2);
        EXPECT_EQ(node->fWatched[0].crc, bkStringLwrCRC("door", 0));
        EXPECT_EQ(node->fWatched[1].enabled, 0);
        EXPECT_NE(node->fPollingFlags & FNODEPOLL_CONDITION, 0u);
    }
}

// A condition made at run time has every field set: it tests every frame, in
// group 0, with nothing to test (which holds) and nothing to run.
TEST_F(ConditionNode, OneMadeWithoutARecordIsSafeToEvaluate)
{
    CFWorldNodeCondition* node = static_cast<CFWorldNodeCondition*>(Make(FWORLDNODETYPE_CONDITION, "bare"));
    node->fFlags |= FWORLDNODE_ENABLED;
    EXPECT_EQ(node->fEvaluationGroup, 0);
    EXPECT_EQ(node->fRepeatMode, FCONDITIONREPEAT_TESTAGAIN);
    EXPECT_EQ(node->fWatchedCount, 0);
    EXPECT_EQ(node->fActions, nullptr);
    EXPECT_EQ(Evaluate(node, 3), (std::vector<int>{6, 6, 6}));
}

// What each evaluation returns, condition by condition (6 back to testing,
// 5 disabled, 4 deleted, 3 running, 2 re-armed, 1 re-arming, 0 nothing).
TEST_F(ConditionNode, EvaluatesStepByStep)
{
    auto record = [](auto&& change) {
        WsCondition condition;
        change(condition);
        return condition;
    };
    const struct {
        const char* name;
        WsCondition condition;
        std::vector<int> results;
        int fired;   // how often its "Log" ran
    } cases[] = {
        {"EveryThirdFrame", record([](WsCondition& c) { c.pollMode = 1, c.pollInterval = 3; }), {0, 0, 6, 0, 0, 6}, 0},
        {"IntervalZero", record([](WsCondition& c) { c.pollMode = 1, c.pollInterval = 0; }), {6, 6, 6}, 0},
        {"OnceWithoutActions", record([](WsCondition& c) { c.repeatMode = 1; }), {5, 0, 0}, 0},
        {"TestAgainFiresEachTime", record([](WsCondition& c) { c.actions = {LogAction("go")}; }), {6, 6, 6}, 3},
        {"FalseDoesNothing", record([](WsCondition& c) { c.expression.operands = {FlagOperand(0)}; }), {0, 0}, 0},
        {"ThreeRepeats",
         record([](WsCondition& c) {
             c.repeatMode = 2, c.repeatCount = 3, c.rearmUnit = 1, c.rearmDelay = 2;
             c.actions = {LogAction("go")};
         }),
         {1, 0, 2, 3, 0, 2, 5, 0},
         1},
        {"ThreeRepeatsThenTestAgain",
         record([](WsCondition& c) {
             c.repeatMode = 2, c.repeatCount = 3, c.rearmUnit = 1, c.rearmDelay = 1, c.testAgainWhenDone = true;
         }),
         {1, 2, 3, 2, 6, 1},
         0},
        {"OneRepeatFinishes", record([](WsCondition& c) { c.repeatMode = 2, c.repeatCount = 1; }), {5}, 0},
        {"RepeatsWithoutEnd",
         record([](WsCondition& c) { c.repeatMode = 2, c.repeatCount = 0, c.rearmUnit = 1, c.rearmDelay = 0; }),
         {1, 2, 3, 2, 3}, 0},
        {"UnknownRepeatModeKeepsFiring", record([](WsCondition& c) { c.repeatMode = 9; }), {3, 3}, 0},
    };
    gSchemaFlags[0] = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gSchemaLog.clear();
        CFWorldNodeCondition* node = Load(c.name, c.condition);
        EXPECT_EQ(Evaluate(node, int(c.results.size())), c.results);
        EXPECT_EQ(Fired("go"), c.fired);
    }
}

TEST_F(ConditionNode, WaitsSecondsOfFrameTime)
{
    WsCondition record;
    record.pollMode = 2;
    record.pollInterval = 100;   // 0.1 s: the sixth frame of 1/60 s
    CFWorldNodeCondition* node = Load("timed", record);
    float counter = 0.0f;
    std::vector<int> expected;
    for (int i = 0; i < 14; i++) {
        counter += CFSystem::deltaTSeconds;
        expected.push_back(counter < 0.1f ? 0 : 6);
        if (counter >= 0.1f)
            counter = 0.0f;
    }
    EXPECT_EQ(Evaluate(node, 14), expected);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), 6), 2);
}

TEST_F(ConditionNode, DeletesItselfWhenDoneIfItSaysSo)
{
    WsCondition record;
    record.repeatMode = 1;
    record.deleteWhenDone = true;
    CFWorldNodeCondition* node = Load("once", record);
    const int nodes = sector->fNodeCount;
    EXPECT_EQ(node->Eval(), 4);
    EXPECT_EQ(sector->fNodeCount, nodes - 1);
    EXPECT_EQ(world->FindNode("once", nullptr, 1), nullptr);
}

// Watched nodes are looked up at each test: as required, it tests; in the
// other state, or not found at all (never made, or deleted since), never.
TEST_F(ConditionNode, TestsOnlyWhileItsWatchedNodesAreAsRequired)
{
    CFWorldNode* door = Make(FWORLDNODETYPE_NODE, "Door");
    door->fFlags |= FWORLDNODE_ENABLED;
    WsCondition record;
    record.watched = {{"Door", true}};
    CFWorldNodeCondition* node = Load("watcher", record);
    EXPECT_EQ(node->Eval(), 6);
    door->fFlags &= ~FWORLDNODE_ENABLED;
    EXPECT_EQ(node->Eval(), 0);
    record.watched = {{"Door", false}};
    CFWorldNodeCondition* opposite = Load("opposite", record);
    EXPECT_EQ(opposite->Eval(), 6);
    door->Delete();
    EXPECT_EQ(opposite->Eval(), 0);
    record.watched = {{"Nobody", false}};
    EXPECT_EQ(Load("lost", record)->Eval(), 0);
}

// A rising edge counts from the state after loading, and from the state
// when the condition is enabled again.
TEST_F(ConditionNode, EdgesStartFromTheLoadedAndReenabledState)
{
    WsCondition record;
    record.expression.operands = {FlagOperand(2, FMODIFIER_RISING)};
    record.actions = {LogAction("edge")};
    gSchemaFlags[2] = true;
    CFWorldNodeCondition* already = Load("already", record);   // true when fixed up: no edge
    EXPECT_EQ(already->Eval(), 0);
    gSchemaFlags[2] = false;
    CFWorldNodeCondition* rising = Load("rising", record);
    EXPECT_EQ(rising->Eval(), 0);
    gSchemaFlags[2] = true;
    EXPECT_EQ(rising->Eval(), 6);
    EXPECT_EQ(Fired("edge"), 1);

    gSchemaFlags[2] = false;
    rising->Eval();
    rising->EnableNode(0);
    gSchemaFlags[2] = true;
    EXPECT_EQ(rising->Eval(), 0);   // disabled
    rising->EnableNode(1);          // sees the flag up already
    EXPECT_EQ(rising->Eval(), 0);
    EXPECT_EQ(Fired("edge"), 1);
}

TEST_F(ConditionNode, ACopyHasNoExpressionActionsOrWatchedNodes)
{
    WsCondition record;
    record.expression.operands = {FlagOperand(1)};
    record.actions = {LogAction("a")};
    record.watched = {{"Door", true}};
    record.priority = 3;
    CFWorldNodeCondition* node = Load("original", record);
    auto* copy = static_cast<CFWorldNodeCondition*>(Make(FWORLDNODETYPE_CONDITION, "copy"));
    node->fReplicateNodeData(copy);
    EXPECT_EQ(copy->fExpression.operandCount, 0);
    EXPECT_EQ(copy->fActions, nullptr);
    EXPECT_EQ(copy->fWatchedCount, 0);
    EXPECT_EQ(copy->fPriority, 0);
}

}   // namespace
