// Every engine handler over the fixture world: each condition node's
// operand is evaluated and its actions run whole, the nested list of a
// render callback among them, twice over (the second time after the first
// has deleted, attached, copied and registered); every handler named is
// built, and the fixture names each handler of the lists below.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Game/Framework/EngineHandlers/EngineHandlerTestEnv.h"
#include "GameSchema/fScriptBlocks.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFWorldNodeCondition.h"
#include "frRuntime/frRegistries.h"

namespace {

// The engine's handlers the fixture must run; each work adds its own.
const char* const kFixtureHandlers[] = {
    "ffNodeExists", "ffNodeEnabled", "ffNodeVisible", "ffConditionIsExecuting", "ffTestUserFlag",
    "ffTestNodeTimer", "ffTestNodeCounter", "ffInTriggerZone", "ffCrossedTriggerPlane", "ffInputEdge",
    "ffTestInputChannel", "ffIsInContact", "faShowNode", "faEnableNode", "faShowGroup", "faEnableGroup",
    "faDeleteNode", "faCreateNode", "faReplicateNode", "faAttachNode", "faDetachNode", "faPlaceNode",
    "faMoveNode", "faRotateNode", "faSetNodeCounter", "faRandomiseNodeCounter", "faIncrementNodeCounter",
    "faSetNodeTimer", "faRandomiseNodeTimer", "faIncrementNodeTimer", "faPauseNodeTimer", "faSetUserFlag",
    "faSetNodeCounterAsString", "faSetNodeTimerAsString", "faResetCondition", "faEnableActionList",
    "faAddRenderCallback", "faRemoveRenderCallback", "faDebugEcho", "faKorbaEvent",
};

// The actions of the list and of the lists their render callbacks hold, by identifier.
void CollectActions(CFActionListEntry* list, std::set<std::string>* names)
{
    CFActionListEntry* entry = list;
    do {
        if (entry->fRegistryEntry)
            names->insert(entry->fRegistryEntry->name);
        if (auto* callback = dynamic_cast<CFFaAddRenderCallback*>(entry); callback && callback->fActions)
            CollectActions(callback->fActions, names);
        entry = entry->fNext;
    } while (entry != list);
}

struct FixtureWorldRun : EngineHandlerTest {
    // The fixture's condition nodes, in world order.
    std::vector<CFWorldNodeCondition*> Conditions() const
    {
        std::vector<CFWorldNodeCondition*> found;
        CFWorldNode* first = level->fGlobalSector->fFirstNode;
        for (CFWorldNode* node = first; node; node = node->fNextSibling == first ? nullptr : node->fNextSibling)
            if (auto* condition = dynamic_cast<CFWorldNodeCondition*>(node))
                found.push_back(condition);
        return found;
    }
};

TEST_F(FixtureWorldRun, EveryHandlerRunsAndIsBuilt)
{
    std::set<std::string> names;
    const std::vector<CFWorldNodeCondition*> conditions = Conditions();
    ASSERT_FALSE(conditions.empty());
    for (int round = 0; round < 2; round++) {
        for (CFWorldNodeCondition* condition : conditions) {
            SCOPED_TRACE(condition->fName);
            TFExpressionOperand* operand = condition->fExpression.operands;
            ASSERT_NE(operand, nullptr);
            ASSERT_NE(operand->condition.entry, nullptr);
            names.insert(operand->condition.entry->name);
            frEvaluateExpression(&condition->fExpression);
            if (!condition->fActions)
                continue;
            CollectActions(condition->fActions, &names);
            fCurrentActionNode = condition;
            frExecCompleteActionList(condition->fActions);
            fCurrentActionNode = nullptr;
        }
    }
    for (const char* handler : kFixtureHandlers)
        EXPECT_TRUE(names.count(handler)) << handler << " is not in the fixture world";
    EXPECT_EQ(log.find("not built yet"), std::string::npos) << log;
    EXPECT_NE(log.find("input\n"), std::string::npos) << "faDebugEcho's line";
    EXPECT_EQ(level->FindNode("Ghost", nullptr, 1), nullptr) << "deleted";
}

}   // namespace
