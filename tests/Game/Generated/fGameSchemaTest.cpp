// The game's generated schema: every condition and action read through the
// registries in both forms and run into its placeholder handler, the
// registries' rows, the signatures and the resource blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "Platform/plOS.h"
#include "bKernel/bKernel.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "fGameClassesTestSupport.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/frExpression.h"
#include "frRuntime/frRegistries.h"
#include "worldscript/worldscriptSchema.h"

namespace {

// Everything the engine printed while this file's tests ran: a placeholder
// handler says it is not built the first time it runs, in whichever test.
std::string gPrinted;

// Starts the kernel, the resource handler and the world in that order for every test and takes
// them down in reverse. All tests parse through Stream(), which refills one byte buffer and
// reopens one parser, so whatever is opened must be read to its end before the next call.
struct GameSchema : testing::Test {
    CFMode_World* world = nullptr;
    // Every action runs here with zero arguments, so the friction action
    // zeroes material 0 of the program-wide table: put it back for later tests.
    _TBMaterialPair materials[BSIM_DEFAULTMATERIALS];

    void SetUp() override
    {
        std::copy(bSimDefaultMaterialTable, bSimDefaultMaterialTable + BSIM_DEFAULTMATERIALS, materials);
        plOSReset();
        // The sink only appends to the file-wide string, so text adds up across tests and nothing
        // clears it. It is set before bkInit() so that the start-up output is caught too.
        plSetDebugSink([](const char* text, void*) { gPrinted += text; }, nullptr);
        // If this fails, gtest skips the test body but still runs TearDown(), where deleting the
        // null world does nothing.
        ASSERT_EQ(bkInit(nullptr, 16 << 20, 0), 1);
        // The extra arguments pick the engine's own operator new, so this object and the world
        // must be deleted before bkShutdown().
        feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
        world = new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World");
    }

    void TearDown() override
    {
        // Reverse order of SetUp(): the world first, then the handler, then the kernel. The sink
        // goes last, so anything printed by the shutdown still reaches gPrinted.
        delete world;
        delete feResourceHandler;
        feResourceHandler = nullptr;
        bkShutdown();
        plSetDebugSink(nullptr, nullptr);
        std::copy(materials, materials + BSIM_DEFAULTMATERIALS, bSimDefaultMaterialTable);
    }

    // The parser over the tokens in the form, kept for the test.
    CFWorldFileParser& Stream(const WsTokens& tokens, WsForm form)
    {
        return OpenScript(parser, bytes, tokens, form, world);
    }

    // A failed parser is never at its end. When a token is left, the check itself skips it, so
    // call this only when nothing more is to be read from the stream.
    bool AtEnd() { return !parser.fFailed && !parser.fSkipNextToken(); }

    std::vector<uint8_t> bytes;
    CFWorldFileParser parser;
};

// How often the handler has said it is not built.
size_t Reports(const std::string& identifier)
{
    // Identifiers such as faDebugEcho start in lower case while the report starts with a capital,
    // so the line searched for is "FaDebugEcho: not built yet". The cast keeps toupper() defined
    // for negative char values.
    std::string handler = identifier;
    handler[0] = char(std::toupper(static_cast<unsigned char>(handler[0])));
    const std::string line = handler + ": not built yet\n";
    size_t count = 0;
    // A hit counts only at the start of a line. Otherwise a report of a handler whose name merely
    // ends in this one would be counted as well.
    for (size_t at = gPrinted.find(line); at != std::string::npos; at = gPrinted.find(line, at + 1))
        count += at == 0 || gPrinted[at - 1] == '\n';
    return count;
}

// How often a handler of the identifier should have said so by now: once
// while it is a placeholder, never once it is built.
size_t PlaceholderReports(const std::string& identifier)
{
    // The generated lists call the macro once for each placeholder. It keeps the handler's name as
    // a string with a trailing comma and drops the block, so the expansion is the initialiser of
    // the set.
    static const std::set<std::string> placeholders = {
#define PLACEHOLDER_NAME(handler, block) #handler,
        FSCRIPT_PLACEHOLDER_CONDITIONS_GAME(PLACEHOLDER_NAME) FSCRIPT_PLACEHOLDER_ACTIONS_GAME(PLACEHOLDER_NAME)
#undef PLACEHOLDER_NAME
    };
    // Capitalised the same way as in Reports(), so both functions look for the same spelling.
    std::string handler = identifier;
    handler[0] = char(std::toupper(static_cast<unsigned char>(handler[0])));
    // A set counts a name as 0 or 1, which is exactly the number of reports expected.
    return placeholders.count(handler);
}

// Whether the condition holds with its arguments all zero: a placeholder
// never does, nor a built condition but those that hold for a missing node
// (a missing spawner is dead) or a state of 0.
bool HoldsWithZeroArguments(const std::string& identifier)
{
    // These are spelt as in the schema and matched with their case, without the capital that the
    // handler names get. A condition that comes to hold for zero arguments has to be added here,
    // or the test of every identifier fails.
    static const std::set<std::string> holding = {"IsNodeInFrontOfTriggerPlane", "IsCutsceneFinished",
                                                  "IsBriefingTaskInState", "IsSpawnerDead"};
    return holding.count(identifier);
}

// A record that cannot be built fails the test with the schema's error text, but does not stop it:
// the caller goes on with whatever the record holds by then.
WsAction Action(const std::string& identifier, const WsValues& values = {})
{
    WsAction action;
    std::string error;
    EXPECT_TRUE(wsActionRecord(wsGameSchema, identifier, values, &action, &error)) << error;
    return action;
}

// The counterpart of Action() for expressions: the condition comes wrapped as an operand, ready to
// be put into a WsOperator.
WsOperand Condition(const std::string& identifier, const WsValues& values = {})
{
    WsOperand operand;
    std::string error;
    EXPECT_TRUE(wsConditionOperand(wsGameSchema, identifier, values, &operand, &error)) << error;
    return operand;
}

// Each identifier goes through the whole life of a block twice, once in each form: encode, parse,
// fix up, run and free. No values are given, so the handlers see the schema's defaults.
TEST_F(GameSchema, EveryIdentifierReadsItsRecordInBothFormsAndRunsItsPlaceholderOnce)
{
    // A fixed count, so that a schema which lost entries cannot pass by looping over fewer of
    // them. It has to be changed along with the schema.
    ASSERT_EQ(wsGameSchema.identifiers.size(), 296u);
    for (const WsIdentifierSchema& id : wsGameSchema.identifiers) {
        for (WsForm form : {WsForm::Text, WsForm::Binary}) {
            WsTokens tokens;
            if (id.condition) {
                WsOperator op;
                op.kind = 2;   // none: every operand is evaluated
                op.operands = {Condition(id.name)};
                wsExpression(&tokens, op);
                TFExpressionOperator parsed;
                // An assertion, because the lines below index the first operand, which is there
                // only if the parse succeeded.
                ASSERT_EQ(fParseOperatorFrom(&Stream(tokens, form), &parsed), 1) << id.name;
                EXPECT_TRUE(AtEnd()) << id.name;
                ASSERT_NE(parsed.operands[0].condition.block, nullptr) << id.name;
                EXPECT_EQ(parsed.operands[0].condition.entry->key, id.key);
                // The signature held by the parsed block must be the schema's. On a mismatch the
                // arguments would be skipped and left at zero, as ABlockThatReadNothingHoldsZeros
                // shows.
                EXPECT_EQ(parsed.operands[0].condition.block->fLayoutSignature, id.signature);
                EXPECT_EQ(parser.fStatus, 0) << id.name;
                fPostLoadFixupOperator(&parsed, world);
                // The operator is "none", so the result is inverted: a condition that does not
                // hold gives 1, and one of the four listed by HoldsWithZeroArguments() gives 0.
                EXPECT_EQ(frEvaluateExpression(&parsed), !HoldsWithZeroArguments(id.name)) << id.name;
                // The operator itself is a local, but the blocks parsed into it are not, so they
                // are freed by hand before the next form.
                fFreeOperator(&parsed);
            } else {
                wsActionList(&tokens, {Action(id.name)});
                CFActionListEntry* list = Stream(tokens, form).fParseActionList(1);
                ASSERT_NE(list, nullptr) << id.name;
                EXPECT_TRUE(AtEnd()) << id.name;
                EXPECT_EQ(list->fRegistryEntry->key, id.key);
                EXPECT_EQ(list->fLayoutSignature, id.signature);
                // Lists are circular: a lone entry is its own successor.
                EXPECT_EQ(list->fNext, list);
                fPostLoadFixupActionList(list, world);
                frExecCompleteActionList(list);
                list->DeleteActionList();
            }
        }
        // Checked after both forms, when the handler has run at least twice: a placeholder must
        // still have reported once, a built handler not at all. The count covers all the text so
        // far, so it holds whichever tests ran earlier.
        EXPECT_EQ(Reports(id.name), PlaceholderReports(id.name)) << id.name;
    }
}

// The engine's own conditions and actions are all built: the schema table
// marks every one, so the generator lists no engine placeholder.
TEST_F(GameSchema, EveryEngineHandlerIsBuilt)
{
    // With nothing to list, both macros expand to nothing and the vector is empty. Comparing whole
    // vectors, not sizes, makes a failure print the names of the handlers that are not built.
    const std::vector<std::string> placeholders = {
#define PLACEHOLDER_NAME(handler, block) #handler,
        FSCRIPT_PLACEHOLDER_CONDITIONS_ENGINE(PLACEHOLDER_NAME) FSCRIPT_PLACEHOLDER_ACTIONS_ENGINE(PLACEHOLDER_NAME)
#undef PLACEHOLDER_NAME
    };
    EXPECT_EQ(placeholders, std::vector<std::string>{});
}

// The signature follows the shape of the arguments, not their names or meaning: a block with one
// node and a block with one sector share 0x59724EB8, and two nodes match a node with a sector.
TEST_F(GameSchema, ShapesOfLayoutsGiveTheirSignatures)
{
    struct Case {
        // The lambdas turn whatever each factory returns into the common base pointer, so that
        // conditions and actions fit in one table.
        CFFunctionActionParms* (*make)();
        // A signature of 0 does not prove that a block has no arguments: NumberOfCollectibles has
        // one and gives 0 too.
        uint32_t signature;
    };
    const Case cases[] = {
        {[]() -> CFFunctionActionParms* { return PbfIsSwitchOn(); }, 0x59724EB8},           // one node
        {[]() -> CFFunctionActionParms* { return PbfPreLoadSector(); }, 0x59724EB8},        // one sector
        {[]() -> CFFunctionActionParms* { return PbfIsPlatformOnSpline(); }, 0xBC1921D3},   // two nodes
        {[]() -> CFFunctionActionParms* { return PbfMoveToSector(); }, 0xBC1921D3},         // a node and a sector
        {[]() -> CFFunctionActionParms* { return PbfLevelComplete(); }, 0},                 // no arguments
        {[]() -> CFFunctionActionParms* { return PbfNumberOfCollectibles(); }, 0},          // one of code 0
        {[]() -> CFFunctionActionParms* { return PbfStartMazeLevel(); }, 0x59724EB8},       // a leading int, a node
    };
    for (const Case& c : cases) {
        CFFunctionActionParms* block = c.make();
        EXPECT_EQ(block->fLayoutSignature, c.signature) << block->GetObjectName();
        delete block;
    }
}

// The registry key is computed from the name without blanks, while the row keeps the spaced name
// for display.
TEST_F(GameSchema, TheSpacedNamesAreKeyedWithoutTheirBlanks)
{
    const TFSimpleActionEntry* row = fFindSimpleAction(0x256F6826);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->factory, PbfUnlockLevel);
    EXPECT_STREQ(row->name, "Unlock Level");
    CFActionListEntry* block = row->factory();
    EXPECT_EQ(block->GetObjectName(), row->name);
    delete block;
    // The lookup does not strip blanks itself, so the CRC of the spaced name finds nothing. A
    // caller has to remove them before computing the key.
    EXPECT_EQ(fFindSimpleAction(bkStringLwrCRC("Unlock Level", 0)), nullptr);
    for (const char* spaced : {"Set Sector Visibility", "Enable Mun Chain Machine"}) {
        std::string compact;
        // "Set Sector Visibility" becomes "SetSectorVisibility", and the CRC of that finds the row
        // whose name still has its blanks.
        for (const char* c = spaced; *c; c++)
            if (*c != ' ')
                compact.push_back(*c);
        const TFSimpleActionEntry* found = fFindSimpleAction(bkStringLwrCRC(compact.c_str(), 0));
        ASSERT_NE(found, nullptr) << spaced;
        EXPECT_STREQ(found->name, spaced);
    }
}

TEST_F(GameSchema, TheRegistriesHoldEveryIdentifierInKeyOrder)
{
    EXPECT_EQ(fSimpleFunctionRegistry.count, 83);
    // Row 0 of this table is empty, with key 0 and no factory, so 215 rows hold 214 actions.
    EXPECT_EQ(fSimpleActionRegistry.count, 215);
    EXPECT_EQ(fCompoundFunctionRegistry.count, 1);
    EXPECT_EQ(fSimpleActionRegistry.entries[0].key, 0u);
    EXPECT_EQ(fSimpleActionRegistry.entries[0].factory, nullptr);
    // Starts by comparing row 2 with row 1, which leaves row 0 out. The comparison is strict, so
    // two rows with the same key fail as well as two in the wrong order.
    for (int row = 2; row < fSimpleActionRegistry.count; row++)
        EXPECT_LT(fSimpleActionRegistry.entries[row - 1].key, fSimpleActionRegistry.entries[row].key);
    for (int row = 2; row < fSimpleFunctionRegistry.count; row++)
        EXPECT_LT(fSimpleFunctionRegistry.entries[row - 1].key, fSimpleFunctionRegistry.entries[row].key);
    // The first and the last row are found, 0 and absent keys not; keys are case-blind.
    EXPECT_EQ(fFindSimpleAction(fSimpleActionRegistry.entries[1].key), &fSimpleActionRegistry.entries[1]);
    // With 215 rows, index 214 is the last one. A search that left out its upper end would miss
    // it.
    EXPECT_EQ(fFindSimpleAction(fSimpleActionRegistry.entries[214].key), &fSimpleActionRegistry.entries[214]);
    EXPECT_EQ(fFindSimpleFunction(fSimpleFunctionRegistry.entries[1].key), &fSimpleFunctionRegistry.entries[1]);
    EXPECT_EQ(fFindSimpleFunction(fSimpleFunctionRegistry.entries[81].key), &fSimpleFunctionRegistry.entries[81]);
    // Row 0 does have the key 0, yet the search must not return it: a key of 0 means no action.
    EXPECT_EQ(fFindSimpleAction(0), nullptr);
    EXPECT_EQ(fFindSimpleFunction(0), nullptr);
    EXPECT_EQ(fFindSimpleAction(bkStringLwrCRC("NoSuchAction", 0)), nullptr);
    EXPECT_EQ(fFindCompoundFunction(bkStringLwrCRC("ShowNode", 0)), nullptr);
    EXPECT_EQ(fFindSimpleFunction(bkStringLwrCRC("ffNodeExists", 0)),
              fFindSimpleFunction(bkStringLwrCRC("FfNodeExists", 0)));
    // Two null results would also have compared equal above, so this makes sure that the lookup
    // really finds the row.
    EXPECT_EQ(fFindSimpleFunction(bkStringLwrCRC("ffNodeExists", 0))->factory, PbfFfNodeExists);
}

// Checks two ways for a block to stay unread: a record whose signature does not match, and a block
// straight from its factory.
TEST_F(GameSchema, ABlockThatReadNothingHoldsZeros)
{
    WsAction action = Action("ShowNode", {{"fNode", "Door"}, {"fShow", 1}, {"fAllDescendants", 1}});
    // This signature replaces the right one, so the parser skips the arguments. All the values
    // given are non-zero, so the zeros below cannot have come from the record.
    action.signature = 0x0BADF00D;
    WsTokens tokens;
    wsActionList(&tokens, {action});
    CFActionListEntry* list = Stream(tokens, WsForm::Text).fParseActionList(1);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(AtEnd());   // its tokens skipped
    auto* show = static_cast<CFShowNode*>(list);
    EXPECT_EQ(show->fNode.crc, 0u);
    EXPECT_EQ(show->fShow, 0);
    EXPECT_EQ(show->fAllDescendants, 0);
    list->DeleteActionList();

    // Made by the factory alone and never part of a list, so it is freed with delete and not with
    // DeleteActionList().
    auto* create = static_cast<CFFaCreateNode*>(PbfFaCreateNode());
    EXPECT_EQ(create->fClassKey, 0u);
    EXPECT_EQ(create->fClass, 0u);
    EXPECT_EQ(create->fSector.sector, nullptr);
    delete create;
}

// Each case puts the same action in a list twice, so one name is asked for by two blocks, which
// must end up with one client and a count of 2.
TEST_F(GameSchema, TheResourceBlocksRegisterTheirClientsAndReleaseThem)
{
    struct Case {
        const char* identifier;
        const char* reference;
        EFResourceClientType type;
        WsValues values;
    };
    const Case cases[] = {
        {"StartHintPanel", "fStringTable", FRESOURCECLIENT_STRINGTABLE, {{"fStringTable", "hints"}}},
        {"StartVudorChat", "fStringTable", FRESOURCECLIENT_STRINGTABLE, {{"fStringTable", {0x1234u, 1}}}},
        {"faSetPropMesh", "fMesh", FRESOURCECLIENT_ACTOR, {{"fMesh", "mesh"}}},
        {"faLoadWorld", "fData", FRESOURCECLIENT_DATA, {{"fData", {0x99u, 2}}, {"fWorldName", "levels\\castle"}}},
        {"faCloseWorld", "fData", FRESOURCECLIENT_DATA, {{"fData", "data"}}},
    };
    for (const Case& c : cases) {
        WsTokens tokens;
        wsActionList(&tokens, {Action(c.identifier, c.values), Action(c.identifier, c.values)});
        CFActionListEntry* list = Stream(tokens, WsForm::Binary).fParseActionList(2);
        ASSERT_NE(list, nullptr) << c.identifier;
        frRegisterActionList(list, world, 1, 2);
        // The blocks have no common way to reach their reference, so the case's names choose the
        // class to cast to. A new case needs a branch here, because whatever is not matched is
        // taken for faCloseWorld. Returning a reference lets the client be read again after
        // unregistering.
        auto client = [&](CFActionListEntry* entry) -> TFResourceReference& {
            if (std::string(c.reference) == "fStringTable")
                return std::string(c.identifier) == "StartHintPanel" ? static_cast<CFStartHintPanel*>(entry)->fStringTable
                                                                     : static_cast<CFStartVudorChat*>(entry)->fStringTable;
            if (std::string(c.reference) == "fMesh")
                return static_cast<CFFaSetPropMesh*>(entry)->fMesh;
            return std::string(c.identifier) == "faLoadWorld" ? static_cast<CFFaLoadWorld*>(entry)->fData
                                                               : static_cast<CFFaCloseWorld*>(entry)->fData;
        };
        CFResourceClient* first = client(list).client;
        ASSERT_NE(first, nullptr) << c.identifier;
        EXPECT_EQ(first->fType, c.type) << c.identifier;
        EXPECT_EQ(client(list->fNext).client, first) << c.identifier;   // one shared client
        EXPECT_EQ(first->fRefCount, 2) << c.identifier;
        // Unregistered before the list is deleted. Both uses of the client are gone after this, so
        // only the block's pointer is checked and first is not read again.
        frUnregisterActionList(list);
        EXPECT_EQ(client(list).client, nullptr);
        list->DeleteActionList();
    }
}

// The world fragment of the tools with an identifier of every argument kind:
// an action list and an expression, through the registries into their
// placeholder handlers.
TEST_F(GameSchema, AnActionListAndAnExpressionOfEveryArgumentKindReachTheirHandlers)
{
    // Passed as the value of an argument below, so a list is encoded inside an action of the outer
    // list.
    const std::vector<WsAction> nested = {Action("faDebugEcho", {{"fText", "in a render pass"}})};
    // The order of the last three matters: the checks below reach them by stepping back from the
    // end of the list. An action added at the end shifts those steps and makes the casts wrong.
    const std::vector<WsAction> actions = {
        Action("ShowNode", {{"fNode", "Door"}, {"fShow", 1}}),                              // node, bytes
        Action("Set Sector Visibility", {{"fSector", "Hall"}, {"fVisible", 1}}),            // sector
        Action("PlayAnim", {{"fProp", "Crate"}, {"fAnimation", "open"}}),                   // hex by name
        Action("AlterBloom", {{"fValue6", -3}, {"fColour", {1, 2, 3}}}),                    // short, byte array
        Action("faSetUserFlag", {{"fNode", "Door"}, {"fFlag", 3u}, {"fSet", 1}}),           // u32
        Action("faSetNodeCounter", {{"fNode", "Door"}, {"fValue", -5}}),                    // s32
        Action("SetAnimRate", {{"fProp", "Crate"}, {"fSpeed", 0.5}}),                       // float
        Action("faMoveNode", {{"fNode", "Door"}, {"fOffset", {1, 2, 3}}}),                  // point
        Action("faDebugEcho", {{"fText", "hello"}}),                                        // token
        Action("StartHintPanel", {{"fStringTable", "hints"}, {"fText", "HINT_1"}}),         // string-table resource
        Action("faSetPropMesh", {{"fProp", "Crate"}, {"fMesh", "mesh"}}),                   // shared resource
        Action("faLoadWorld", {{"fData", "castle"}, {"fWorldName", "levels\\castle"}}),     // split around a token
        Action("faCreateNode", {{"fClassKey", "camera"}, {"fParent", "Door"}}),             // state
        Action("faAddRenderCallback", {{"fId", 7}, {"fActions", nested}}),                  // owned list
        Action("FSE_AlterWibble", {{"fValues", {1, 2, 3, 4, 5, 6, 7}}}),                    // float array
    };
    WsOperator all;
    all.kind = 2;   // none: every operand is evaluated
    // Every one of these must fail to hold with the values given, because a single one that holds
    // turns the "none" result to 0.
    all.operands = {
        Condition("IsSwitchOn", {{"fSwitch", "Lever"}}),                                    // node
        Condition("IsInSector", {{"fSector", "Hall"}}),                                     // sector
        Condition("IsRandomOdds", {{"fOdds", -50.0}}),                                      // float, never met
        Condition("DidCameraCrossTriggerPlane", {{"fLastPosition", {1, 2, 3}}}),            // point, flag
        Condition("ffCrossedTriggerPlane", {{"fLastSide", -1}}),                            // signed byte
        Condition("AreCollectiblesCollected", {{"fCollectibleType", 9}, {"fNumberRequired", 3}}),   // two tokens, one code
        Condition("IsConversationPlaying", {{"fConversation", "talk"}}),                    // item reference
        Condition("IsDoorInState", {{"fDoors", "Door"}, {"fDoorState", 6}}),                // enumeration
        Condition("IsLevelLoaded"),                                                         // none
    };
    for (WsForm form : {WsForm::Text, WsForm::Binary}) {
        // The list does not carry its own length, so the count, 15 here, goes in front as a token
        // and is read back to tell the parser how many actions follow.
        WsTokens tokens{wsInt(int32_t(actions.size()))};
        wsActionList(&tokens, actions);
        wsExpression(&tokens, all);
        CFWorldFileParser& stream = Stream(tokens, form);
        CFActionListEntry* list = stream.fParseActionList(stream.fGetNextInt());
        TFExpressionOperator expression;
        // The expression follows the list in the same stream, so a list that read one token too
        // many or too few shows up here.
        ASSERT_EQ(fParseOperatorFrom(&stream, &expression), 1);
        EXPECT_TRUE(AtEnd());
        ASSERT_NE(list, nullptr);
        // The list is circular, so the entry before the first is the last.
        EXPECT_EQ(list->fPrev->fRegistryEntry->key, wsKey("FSE_AlterWibble"));

        // Nodes are fixed up and resources registered before anything runs, since the handlers
        // work on the blocks as these steps leave them.
        fPostLoadFixupActionList(list, world);
        fPostLoadFixupOperator(&expression, world);
        frRegisterActionList(list, world, 1, 2);
        frRegisterExpression(&expression, world, 1, 2);
        frExecCompleteActionList(list);
        EXPECT_EQ(frEvaluateExpression(&expression), 1);
        // One step back from the first entry is the 15th action and two steps the 14th, the render
        // callback. Three steps give the 13th, faCreateNode, checked below.
        auto* callback = static_cast<CFFaAddRenderCallback*>(list->fPrev->fPrev);
        ASSERT_NE(callback->fActions, nullptr);
        EXPECT_STREQ(static_cast<CFFaDebugEcho*>(callback->fActions)->fText, "in a render pass");
        EXPECT_EQ(static_cast<CFFaCreateNode*>(list->fPrev->fPrev->fPrev)->fClassKey, bkStringLwrCRC("camera", 0));
        frUnregisterActionList(list);
        frUnregisterExpression(&expression);
        list->DeleteActionList();
        fFreeOperator(&expression);
    }
    // The records hold a key but no name, so the schema is searched for the identifier with that
    // key to get the name that Reports() needs.
    for (const WsAction& action : actions) {
        for (const WsIdentifierSchema& id : wsGameSchema.identifiers) {
            if (id.key == action.key) {
                EXPECT_EQ(Reports(id.name), PlaceholderReports(id.name)) << id.name;
            }
        }
    }
    for (const char* condition : {"IsSwitchOn", "IsInSector", "IsRandomOdds", "DidCameraCrossTriggerPlane",
                                  "ffCrossedTriggerPlane", "AreCollectiblesCollected", "IsConversationPlaying",
                                  "IsDoorInState", "IsLevelLoaded"})
        EXPECT_EQ(Reports(condition), PlaceholderReports(condition)) << condition;
}

TEST_F(GameSchema, DebugEchoWritesItsTextAndANewLineToTheLog)
{
    for (WsForm form : {WsForm::Text, WsForm::Binary}) {
        WsTokens tokens;
        // Each form has its own text, so output left from the first cannot pass for the second.
        // The one in text form has blanks and a comma, which must stay within a single token.
        const std::string text = form == WsForm::Text ? "echo in text, with blanks" : "echo in binary";
        wsActionList(&tokens, {Action("faDebugEcho", {{"fText", text}})});
        CFActionListEntry* list = Stream(tokens, form).fParseActionList(1);
        ASSERT_NE(list, nullptr);
        // gPrinted still holds the output of earlier tests, so only what is added from here on is
        // compared.
        const size_t before = gPrinted.size();
        frExecCompleteActionList(list);
        // Running the same list again must print the same again: the handler neither uses up its
        // text nor stops after the first run.
        frExecCompleteActionList(list);
        EXPECT_EQ(gPrinted.substr(before), text + "\n" + text + "\n");
        list->DeleteActionList();
    }
}

}   // namespace
