// Every built game handler run over the fixture level through the
// registries, as a world file reaches it: each condition evaluated and each
// action run with every node argument naming, in turn, each kind of node
// the level holds (and a name of none), sector arguments a sector (and a
// name of none). Nothing may crash or leak, whatever kind of node a handler
// is given, and the level frees cleanly afterwards.
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "Cameras/CWorldNodeCamera.h"
#include "Game/Framework/ScriptHandlers/ScriptHandlerTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "GameSchema/fScriptHandlers.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/frExpression.h"

namespace {

// The handlers still placeholders.
const std::set<std::string>& Placeholders()
{
    // The set is built once, on the first call, by expanding both placeholder lists with a macro
    // that turns each handler's name into a string and drops its block. A handler taken off those
    // lists counts as built from then on and is run by the test below.
    static const std::set<std::string> names = {
#define PLACEHOLDER_NAME(handler, block) #handler,
        FSCRIPT_PLACEHOLDER_CONDITIONS_GAME(PLACEHOLDER_NAME) FSCRIPT_PLACEHOLDER_ACTIONS_GAME(PLACEHOLDER_NAME)
#undef PLACEHOLDER_NAME
    };
    return names;
}

// The game's identifiers whose handlers are built.
std::vector<const WsIdentifierSchema*> BuiltGameIdentifiers()
{
    std::vector<const WsIdentifierSchema*> built;
    for (const WsIdentifierSchema& id : wsGameSchema.identifiers) {
        // The schema name is copied because its first letter is raised before the lookup, so
        // "isFoo" is sought as "IsFoo". The cast to unsigned char is needed since toupper is
        // undefined for negative values.
        std::string handler = id.name;
        handler[0] = char(std::toupper(static_cast<unsigned char>(handler[0])));
        // A find anchored at position 0 is a starts-with test. It looks at the schema's own
        // spelling, not the capitalised copy, so the case of the prefix matters.
        const bool engine = id.name.rfind("ff", 0) == 0 || id.name.rfind("fa", 0) == 0;
        if (!engine && !Placeholders().count(handler))
            built.push_back(&id);
    }
    return built;
}

using FixtureLevelRun = ScriptHandlerTest;

// That is 41 nodes by 2 sectors by 206 handlers, 16892 rounds on one level. Nothing is put back
// between rounds, so a handler meets the nodes as the earlier ones left them.
TEST_F(FixtureLevelRun, EveryBuiltHandlerRunsOverEveryKindOfNode)
{
    ASSERT_NE(Get<CWorldNodeCamera>("Cam"), nullptr) << "the camera actions get a camera node";
    ASSERT_NE(Get<CWorldNodeCamera>("IntroCam"), nullptr);
    const std::vector<const WsIdentifierSchema*> built = BuiltGameIdentifiers();
    // An EXPECT, so a changed count is reported and the handlers still run. The number has to move
    // whenever a placeholder is built or a game identifier is added or removed.
    EXPECT_EQ(built.size(), 206u) << "the handlers built so far";
    const char* const nodes[] = {"Walker", "Nowhere", "Box",      "Ball",     "Floor",  "Askew",   "Tally",
                                 "Stopwatch", "Clock", "Pulse",   "Locator",  "Targets", "Top",    "Bottom",
                                 "TreeProp", "QueueProp", "Statue", "Dancer", "Crate",  "Lid",     "Doll",
                                 "Physics",  "Hall",   "Door",    "InHall",   "Sparks", "Spark",   "Gate",   "Button",  "Spikes",
                                 "Padlock",  "Coin",   "Disc",    "Ribbon",   "Ferry",  "Barge",   "Blinker",
                                 "Syphon",   "Cam",    "IntroCam", "NoSuchNode"};
    const char* const sectors[] = {"Attic", "NoSuchSector"};
    Place("Walker", 0, 0, 0);
    for (const char* node : nodes) {
        for (const char* sector : sectors) {
            for (const WsIdentifierSchema* id : built) {
                SCOPED_TRACE(id->name + " on " + node + ", " + sector);
                WsValues values;
                // A node argument takes the sector's name only when both the handler's and the
                // argument's names contain "Sector"; in SetSectorsForRoom, fFirstSector would get
                // "Attic" while fRoom gets the node. Arguments of kinds not handled here, and
                // integers with a count other than 1, are left out of the values, and the record
                // must still be accepted without them.
                for (const WsFieldSchema& argument : id->arguments) {
                    if (argument.kind == WsFieldKind::Node)
                        values.push_back({argument.name, id->name.find("Sector") != std::string::npos &&
                                                                 argument.name.find("Sector") != std::string::npos
                                                             ? sector
                                                             : node});
                    else if (argument.kind == WsFieldKind::Float) {
                        WsValue value(2.5);
                        // The value starts as one number and is widened to the argument's count,
                        // so a count of 3 gives 2.5, 2.5, 2.5.
                        value.numbers.assign(size_t(argument.count), 2.5);
                        values.push_back({argument.name, value});
                    }
                    else if (argument.kind == WsFieldKind::Int && argument.count == 1)
                        values.push_back({argument.name, 1});
                }
                WsTokens tokens;
                std::string error;
                if (id->condition) {
                    WsOperand operand;
                    ASSERT_TRUE(wsConditionOperand(wsGameSchema, id->name, values, &operand, &error)) << error;
                    WsOperator op;
                    op.operands = {operand};
                    wsExpression(&tokens, op);
                } else {
                    WsAction action;
                    ASSERT_TRUE(wsActionRecord(wsGameSchema, id->name, values, &action, &error)) << error;
                    wsActionList(&tokens, {action});
                }
                CFWorldFileParser parser;
                std::vector<uint8_t> bytes;
                CFWorldFileParser& stream = OpenScript(parser, bytes, tokens, WsForm::Binary, level);
                if (id->condition) {
                    TFExpressionOperator expression;
                    ASSERT_EQ(fParseOperatorFrom(&stream, &expression), 1);
                    // The references are fixed up against the level before the first evaluation,
                    // as they are for the action list below.
                    fPostLoadFixupOperator(&expression, level);
                    // The answers are ignored; repeating lets a condition meet whatever its
                    // earlier evaluations left in its block.
                    for (int i = 0; i < 3; i++)
                        frEvaluateExpression(&expression);
                    fFreeOperator(&expression);
                } else {
                    CFActionListEntry* list = stream.fParseActionList(1);
                    ASSERT_NE(list, nullptr);
                    fPostLoadFixupActionList(list, level);
                    frExecCompleteActionList(list);
                    // The second run meets a level the first has already changed, such as a node
                    // already hidden.
                    frExecCompleteActionList(list);
                    list->DeleteActionList();
                }
            }
        }
    }
    EXPECT_EQ(log.find("not built yet"), std::string::npos) << "no placeholder ran";
}

}   // namespace
