// The generated parameter-block pattern and registries, on the test
// schema's conditions and actions: zero blocks, records read in both forms,
// references, resources, owned lists, copies and the registry rows.
#include <algorithm>

#include "TestSchema/fScriptHandlers.h"
#include "bKernel/bString.h"
#include "frRuntime/frExpression.h"
#include "frRuntime/frRegistries.h"
#include "frSchemaTestSupport.h"

namespace {

using SchemaBlocks = frSchemaTest;

// The block of a record of the action, parsed from the form; owned by the caller.
template <class Block>
Block* ParsedAction(const WsAction& action, WsForm form = WsForm::Text)
{
    // The action is written as a list of one entry, so a record passes through the same list
    // parser that reads longer lists.
    WsTokens tokens;
    wsActionList(&tokens, {action});
    ScriptStream stream(tokens, form);
    CFActionListEntry* list = stream.parser.fParseActionList(1);
    // A token left over means that the block read fewer values than the record holds, so each test
    // using this helper also checks the record's length.
    EXPECT_TRUE(AtEnd(stream.parser));
    // The cast is unchecked: Block must be the type that the action's factory makes, or the fields
    // are read at wrong offsets. Callers that go on to read fields mostly assert against null
    // first.
    return static_cast<Block*>(list);
}

TEST_F(SchemaBlocks, ABlockNotParsedHoldsZerosAndItsStateConstants)
{
    // The factory hands out the base type, and the block belongs to the caller. It never joined a
    // list, so plain delete ends it here instead of DeleteActionList.
    auto* block = static_cast<CFTestAllAction*>(PbfTestAllAction());
    EXPECT_EQ(block->fLayoutSignature, 0x7E57A001u);
    EXPECT_EQ(block->fNode.crc, 0u);
    EXPECT_EQ(block->fSector.sector, nullptr);
    EXPECT_EQ(block->fSignedWord, 0);
    // The fourth component starts at one although the rest of the block is zero.
    EXPECT_EQ(block->fPoint[3], 1.0f);
    EXPECT_EQ(block->fText[0], 0);
    // The 7 is set when the block is made and does not come from a record; the tests below find it
    // again after a good record and after a refused one.
    EXPECT_EQ(block->fCache, 7u);
    EXPECT_EQ(block->fFlags, 0u);
    EXPECT_EQ(block->fRegistryEntry, nullptr);
    // Lists are circular, so a lone block is its own neighbour on both sides. A walk has to stop
    // on coming back to its head, not on null.
    EXPECT_EQ(block->fNext, block);
    EXPECT_EQ(block->fPrev, block);
    delete block;

    CFFunctionActionParms* condition = PbfTestAllCondition();
    EXPECT_EQ(condition->fLayoutSignature, 0x3E792594u);
    EXPECT_EQ(static_cast<CFTestAllCondition*>(condition)->fCount, 0);
    delete condition;
    condition = PbfTestNodeCondition();
    EXPECT_EQ(condition->fLayoutSignature, 0x59724EB8u);   // one node reference
    delete condition;
}

TEST_F(SchemaBlocks, ArgumentsByNameReachTheirFieldsInBothForms)
{
    // Both forms must give the same fields, so one set of expectations serves the two passes.
    for (WsForm form : {WsForm::Text, WsForm::Binary}) {
        auto* block = ParsedAction<CFTestAllAction>(Action("Test All Action", {{"fNode", "Lamp"},
                                                                              {"fSector", 0x1234u},
                                                                              {"fHex", "thump"},
                                                                              {"fByte", 300},
                                                                              {"fSignedByte", -2},
                                                                              {"fShort", 65535},
                                                                              {"fSignedShort", -300},
                                                                              {"fWord", 0xFFFFFFFFu},
                                                                              {"fSignedWord", -7},
                                                                              {"fReal", 2.5},
                                                                              {"fPoint", {1, 2, 3}},
                                                                              {"fText", "a text longer than sixteen"},
                                                                              {"fReals", {1, 2, 3}},
                                                                              {"fHexes", {5, 6}}}),
                                                    form);
        ASSERT_NE(block, nullptr);
        // Reading stores only the lower-cased hash of the name. The node pointer stays null until
        // PostLoadFixup looks for it.
        EXPECT_EQ(block->fNode.crc, bkStringLwrCRC("Lamp", 0));
        EXPECT_EQ(block->fNode.node, nullptr);
        // A number given for a reference is taken as the hash itself and is not hashed again.
        EXPECT_EQ(block->fSector.crc, 0x1234u);
        EXPECT_EQ(block->fHex, bkStringLwrCRC("thump", 0));
        // 300 is 256 + 44, and the byte keeps the low eight bits.
        EXPECT_EQ(block->fByte, 44);
        EXPECT_EQ(block->fSignedByte, -2);
        // 65535 fills an unsigned 16-bit field, while the -300 of the next field needs a signed
        // one; mixing up the two would turn 65535 into -1.
        EXPECT_EQ(block->fShort, 65535);
        EXPECT_EQ(block->fSignedShort, -300);
        EXPECT_EQ(block->fWord, 0xFFFFFFFFu);
        EXPECT_EQ(block->fSignedWord, -7);
        EXPECT_EQ(block->fReal, 2.5f);
        EXPECT_EQ(block->fPoint[2], 3.0f);
        // The record gives three components, so the fourth is still the one the block started
        // with.
        EXPECT_EQ(block->fPoint[3], 1.0f);
        // Fifteen characters remain, which leaves the sixteenth place for the terminator.
        EXPECT_STREQ(block->fText, "a text longer t");   // cut at its capacity
        EXPECT_EQ(block->fReals[2], 3.0f);
        EXPECT_EQ(block->fHexes[1], 6u);
        EXPECT_EQ(block->fCache, 7u);
        EXPECT_STREQ(block->GetObjectName(), "Test All Action");
        // This compares addresses, not text: the name is the registry row's own string, so the
        // block must not free it.
        EXPECT_EQ(block->GetObjectName(), block->fRegistryEntry->name);
        block->DeleteActionList();
    }
}

TEST_F(SchemaBlocks, ARecordOfAnotherLayoutLeavesTheBlockZero)
{
    WsAction action = Action("Test All Action", {{"fByte", 9}});
    // The signature is changed after the record is built, so the fields are still written in full
    // and only the layout check can keep 9 out of fByte.
    action.signature = 0x12345678;
    auto* block = ParsedAction<CFTestAllAction>(action);
    ASSERT_NE(block, nullptr);
    // The helper has also checked that the parser reached the end, so a refused record is still
    // consumed and whatever follows it in a stream stays readable.
    EXPECT_EQ(block->fByte, 0);
    EXPECT_EQ(block->fCache, 7u);
    block->DeleteActionList();
}

TEST_F(SchemaBlocks, ReferencesResolveOnFixUpAndStayNullWithoutAWorld)
{
    auto* block = ParsedAction<CFTestAllAction>(Action("Test All Action", {{"fNode", "Lamp"}}));
    // The block's own address serves as a stale pointer. It is never followed; it only has to be
    // non-null, so that the fix-up can be seen to overwrite it.
    block->fNode.node = reinterpret_cast<CFWorldNode*>(block);
    block->fSector.sector = reinterpret_cast<CFWorldSector*>(block);
    block->PostLoadFixup(nullptr);
    EXPECT_EQ(block->fNode.node, nullptr);
    EXPECT_EQ(block->fSector.sector, nullptr);
    block->fNode.node = reinterpret_cast<CFWorldNode*>(block);
    // A lookup that finds nothing must also write null, or the stale pointer from the line above
    // would survive.
    block->PostLoadFixup(world);   // a world without nodes or sectors yet
    EXPECT_EQ(block->fNode.node, nullptr);
    // The hash outlives a failed lookup, so the reference still knows its name.
    EXPECT_EQ(block->fNode.crc, bkStringLwrCRC("Lamp", 0));
    block->DeleteActionList();
}

TEST_F(SchemaBlocks, ResourceBlocksShareTheirClientsAndReleaseThem)
{
    auto* a = ParsedAction<CFTestSharedResource>(Action("TestSharedResource", {{"fMesh", "mesh"}}));
    auto* b = ParsedAction<CFTestSharedResource>(Action("TestSharedResource", {{"fMesh", "mesh"}}));
    // A mesh of 0 is a reference without a name, for which registering makes no client.
    auto* none = ParsedAction<CFTestSharedResource>(Action("TestSharedResource", {{"fMesh", 0}}));
    EXPECT_EQ(a->fMesh.deploy, 4);
    for (CFTestSharedResource* block : {a, b, none})
        block->RegisterResourceClients(world, 1, 2);
    ASSERT_NE(a->fMesh.client, nullptr);
    // Equal references lead to one client, which counts one reference for each of the two blocks.
    EXPECT_EQ(a->fMesh.client, b->fMesh.client);
    EXPECT_EQ(a->fMesh.client->fRefCount, 2);
    EXPECT_EQ(a->fMesh.client->fType, FRESOURCECLIENT_ACTOR);
    EXPECT_EQ(none->fMesh.client, nullptr);
    // The pointer is saved because unregistering sets a's field to null. It stays valid for the
    // next check, as b still holds a reference: the count goes from 2 to 1.
    CFResourceClient* mesh = a->fMesh.client;
    a->UnregisterResourceClients();
    EXPECT_EQ(a->fMesh.client, nullptr);
    EXPECT_EQ(mesh->fRefCount, 1);
    b->UnregisterResourceClients();
    // Unregistering a block that never got a client is allowed.
    none->UnregisterResourceClients();

    // A string table, and a data resource whose deploy location follows a token.
    auto* table = ParsedAction<CFTestStringTable>(Action("TestStringTable", {{"fTable", {0x55u, 1}}}));
    table->RegisterResourceClients(world, 1, 2);
    ASSERT_NE(table->fTable.client, nullptr);
    EXPECT_EQ(table->fTable.client->fType, FRESOURCECLIENT_STRINGTABLE);
    EXPECT_EQ(table->fTable.deploy, 1);
    auto* split = ParsedAction<CFTestSplitResource>(
        Action("TestSplitResource", {{"fData", {0x66u, 2}}, {"fWorldName", "levels\\castle"}}), WsForm::Binary);
    EXPECT_EQ(split->fData.crc, 0x66u);
    EXPECT_EQ(split->fData.deploy, 2);
    EXPECT_STREQ(split->fWorldName, "levels\\castle");
    split->RegisterResourceClients(world, 1, 2);
    ASSERT_NE(split->fData.client, nullptr);
    EXPECT_EQ(split->fData.client->fType, FRESOURCECLIENT_DATA);
    // The two blocks have different types, so the list names their common base. Clients are given
    // up before the block holding them is deleted.
    for (CFActionListEntry* block : std::initializer_list<CFActionListEntry*>{table, split}) {
        block->UnregisterResourceClients();
        block->DeleteActionList();
    }
    for (CFActionListEntry* block : std::initializer_list<CFActionListEntry*>{a, b, none})
        block->DeleteActionList();
}

TEST_F(SchemaBlocks, ABlockOwnsItsListCopiesItDeeplyAndFixesItUp)
{
    // The log action is put together by hand from its key and its parameters in order, without the
    // field names that Action takes.
    WsAction log;
    log.key = kLogKey();
    log.parameters = {wsString("inner"), wsInt(1)};
    auto* block = ParsedAction<CFTestOwnedList>(
        Action("TestOwnedList", {{"fId", 7}, {"fActions", std::vector<WsAction>{log, Action("TestPing")}}}));
    ASSERT_NE(block->fActions, nullptr);
    EXPECT_EQ(block->fActions->fNext->fNext, block->fActions);   // two entries
    // The log is cleared before each step, so that every comparison shows the notes of that step
    // alone.
    gSchemaLog.clear();
    block->PostLoadFixup(nullptr);
    // The outer block's fix-up reaches the entries of the list it owns. Only the log entry leaves
    // a note here; TestPing does not.
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"fixup inner"}));

    CFActionListEntry* copy = frReplicateActionList(block);
    auto* copied = static_cast<CFTestOwnedList*>(copy);
    EXPECT_EQ(copied->fId, 7u);
    ASSERT_NE(copied->fActions, nullptr);
    // A copied pointer would be equal here, and both blocks would then free the same entries.
    EXPECT_NE(copied->fActions, block->fActions);
    gSchemaLog.clear();
    // The original goes first and takes its inner list with it. The copy's list is run afterwards,
    // which would touch freed entries if the two shared any.
    block->DeleteActionList();
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"free inner"}));
    gSchemaLog.clear();
    frExecCompleteActionList(copied->fActions);
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"inner", "TestPing"}));
    copy->DeleteActionList();
}

TEST_F(SchemaBlocks, BlocksOnTheStackRunTheirHandlers)
{
    // These blocks are made without a factory or parser and handed straight to their handlers,
    // with no key lookup on the way.
    CFTestAllAction action;
    action.fByte = 3;
    CFTestNodeCondition condition;
    gSchemaLog.clear();
    TestAllAction(&action);
    EXPECT_EQ(TestNodeCondition(&condition), 1u);
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"TestAllAction", "TestNodeCondition"}));
}

TEST_F(SchemaBlocks, ConditionsReadEveryKindThroughAnExpression)
{
    WsOperand operand;
    std::string error;
    // The operand is built from field names of the test schema; a failure stops the test and
    // prints the reason left in error.
    ASSERT_TRUE(wsConditionOperand(wsTestSchema, "TestAllCondition",
                                   {{"fNode", "Lamp"}, {"fCount", 40000}, {"fItem", "item"}, {"fEnumeration", 3}},
                                   &operand, &error))
        << error;
    WsOperator op;
    op.operands = {operand};
    for (WsForm form : {WsForm::Text, WsForm::Binary}) {
        WsTokens tokens;
        wsExpression(&tokens, op);
        ScriptStream stream(tokens, form);
        TFExpressionOperator parsed;
        ASSERT_EQ(fParseOperatorFrom(&stream.parser, &parsed), 1);
        EXPECT_TRUE(AtEnd(stream.parser));
        // The parsed operand carries the condition's block, and the cast relies on the key written
        // above having selected this type.
        auto* block = static_cast<CFTestAllCondition*>(parsed.operands[0].condition.block);
        ASSERT_NE(block, nullptr);
        // 40000 does not fit in a signed 16-bit field, and wraps to 40000 - 65536 = -25536.
        EXPECT_EQ(block->fCount, int16_t(40000 - 65536));   // 16 bits, signed
        EXPECT_EQ(block->fItem, bkStringLwrCRC("item", 0));
        EXPECT_EQ(block->fEnumeration, 3u);
        EXPECT_EQ(block->fPoint[3], 1.0f);
        gSchemaLog.clear();
        // Evaluating calls the condition's handler, which notes its name, and its result becomes
        // the value of the one-operand expression.
        EXPECT_EQ(frEvaluateExpression(&parsed), 1);
        EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"TestAllCondition"}));
        // Each pass parses into a fresh operator, so each must free its own before the next form
        // is read.
        fFreeOperator(&parsed);
    }
}

TEST_F(SchemaBlocks, TheRegistriesFindEveryRowByItsKeyWhateverItsCase)
{
    for (bool conditions : {true, false}) {
        const int count = conditions ? fSimpleFunctionRegistry.count : fSimpleActionRegistry.count;
        // Row 0 is passed over in both registries, and key 0 is expected to find nothing below.
        for (int row = 1; row < count; row++) {
            const uint32_t key = conditions ? fSimpleFunctionRegistry.entries[row].key : fSimpleActionRegistry.entries[row].key;
            const void* found = conditions ? static_cast<const void*>(fFindSimpleFunction(key))
                                           : static_cast<const void*>(fFindSimpleAction(key));
            EXPECT_NE(found, nullptr) << row;
            // The order is checked from row 2 on, since row 1 has only the skipped row before it.
            // Strictly rising keys also mean that no two rows share one.
            if (row > 1) {
                EXPECT_LT(conditions ? fSimpleFunctionRegistry.entries[row - 1].key
                                     : fSimpleActionRegistry.entries[row - 1].key,
                          key);
            }
        }
    }
    EXPECT_EQ(fFindSimpleAction(0), nullptr);
    // An action's key is the hash of its name without spaces, while the row's name keeps them for
    // display.
    EXPECT_EQ(fFindSimpleAction(bkStringLwrCRC("Test All Action", 0)), nullptr);   // the spaced name
    // The hash lower-cases its input, so any spelling of the case gives the same key.
    const TFSimpleActionEntry* row = fFindSimpleAction(bkStringLwrCRC("TESTALLACTION", 0));
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->name, "Test All Action");
    EXPECT_EQ(row->factory, PbfTestAllAction);
    EXPECT_EQ(fFindSimpleFunction(bkStringLwrCRC("testnodecondition", 0))->factory, PbfTestNodeCondition);
    // Conditions and actions are looked up apart, so a key of one registry is unknown to the
    // other.
    EXPECT_EQ(fFindSimpleAction(bkStringLwrCRC("TestNodeCondition", 0)), nullptr);   // a condition's key
}

}   // namespace
